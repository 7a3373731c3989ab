// A file name and bytes -> machine::host_output_file in a folder of its own, with either kind of
// temporary file, over an old file, a link to one (there or not), a folder or nothing, committed or
// dropped. Afterwards the folder holds what it held before, but that a commit that answered true
// has the path's file (the link's target) hold exactly the bytes written; no other name is ever
// left, and a file that could not be made says why and takes nothing.
#include "fuzz/fuzz_support.hpp"
#include "machine/host_output_file.hpp"
#include "tests/support/temp_folder.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace {

using zo::fuzz::require;
namespace fs = std::filesystem;

// The folder the runs work in: on a memory file system where there is one, as a commit flushes
// its file to the disk.
std::filesystem::path folder_base() {
    std::error_code error;
    const bool memory = fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0;
    return memory ? fs::path("/dev/shm") : fs::temp_directory_path();
}

void empty(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder)) {
        fs::remove_all(e.path());
    }
}

// What the folder holds: each name, with a file's bytes, a link's target or "/" for a folder.
using folder_state = std::map<std::string, std::string>;

folder_state state_of(const fs::path& folder) {
    folder_state state;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (e.is_symlink()) {
            state[name] = "link to " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            state[name] = "/";
        } else {
            state[name] = zo::testing::contents(e.path());
        }
    }
    return state;
}

// The choices of the first byte.
constexpr std::uint8_t held_in_memory = 0x01; // the temporary file kind named_at_commit
constexpr std::uint8_t old_file = 0x02;       // a file of the target's name is there
constexpr std::uint8_t through_link = 0x04;   // the path is a link "link" to the target
constexpr std::uint8_t committed = 0x08;      // the file is committed, else dropped
constexpr std::uint8_t a_folder = 0x10;       // the target is a folder (old_file ignored)

// The target's name: the input's up to its first NUL, a slash made '_', or "file" without a NUL.
std::string target_name(std::string_view& rest) {
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) {
        return "file";
    }
    std::string name(rest.substr(0, end));
    for (char& c : name) {
        c = c == '/' ? '_' : c;
    }
    rest.remove_prefix(end + 1);
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zo::testing::temp_folder folder("zo-fuzz-", folder_base());
    if (size < 2) {
        return 0;
    }
    empty(folder.path());
    const std::uint8_t choices = data[0];
    const std::size_t pieces = data[1] % 8;
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string name = target_name(rest);
    const bool plain_name = !name.empty() && name != "." && name != ".." && name.size() < 200;
    if (plain_name && (choices & a_folder) != 0) {
        fs::create_directory(folder.path() / name);
    } else if (plain_name && (choices & old_file) != 0) {
        folder.write(name, "old");
    }
    const bool linked = plain_name && name != "link" && (choices & through_link) != 0;
    if (linked) {
        fs::create_symlink(name, folder.path() / "link");
    }
    const folder_state before = state_of(folder.path());
    const fs::path path = folder.path() / (linked ? "link" : name);
    const auto kind = (choices & held_in_memory) != 0 ? zo::machine::temporary_file::named_at_commit
                                                      : zo::machine::temporary_file::unnamed;
    bool written = false;
    {
        zo::machine::host_output_file file(path.c_str(), kind);
        if (!file.is_open()) {
            require(*file.failure() != '\0');
            require(!file.write("x") && !file.commit());
        } else {
            for (std::size_t i = 0; i < pieces; ++i) {
                const std::size_t begin = rest.size() * i / pieces;
                const std::size_t end = rest.size() * (i + 1) / pieces;
                require(file.write(rest.substr(begin, end - begin)));
            }
            require(pieces > 0 || file.write(rest)); // the bytes go out in one write at least
            require(state_of(folder.path()) == before);
            if ((choices & committed) != 0) {
                written = file.commit();
                require(written == (*file.failure() == '\0'));
            }
        }
    }
    folder_state expected = before;
    if (written) {
        expected[name] = std::string(rest);
    }
    require(state_of(folder.path()) == expected);
    return 0;
}
