// Language-file text -> the whole load path (file on drive C:, whole-file read, parse into a pool)
// for "English" and for "Deutsch". Every input either loads or raises an error of the library,
// nothing else; a failed load leaves no heap block behind, and so does a loaded file once gone.
#include "except/error_classes.hpp"
#include "file/filename.hpp"
#include "fuzz/fuzz_support.hpp"
#include "machine/dos_files.hpp"
#include "otherlib/lngfile.hpp"
#include "tests/support/temp_folder.hpp"
#include "zoheap/global.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using zo::fuzz::blocks_in_use;
using zo::fuzz::require;

// A private folder mounted as drive C: for the whole run, removed when the run ends.
struct private_drive {
    zo::testing::temp_folder folder{"zo-fuzz-"};
    private_drive() { require(zo::machine::mount_drive_c(folder.path().string())); }
};

const std::filesystem::path& drive_folder() {
    static const private_drive drive;
    return drive.folder.path();
}

void write_file(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen((drive_folder() / "fuzz.lng").c_str(), "wb");
    require(f != nullptr);
    require(std::fwrite(data, 1, size, f) == size);
    std::fclose(f);
}

void load(const char* language) {
    const std::uint32_t blocks = blocks_in_use();
    {
        const zo::filename_t name("fuzz.lng");
        try {
            const zo::lng_file file(name, language);
            const char* text = nullptr;
            file.fetch_messages("memory_failure", &text, nullptr, 1);
        } catch (const zo::error& e) {
            require(e.text() != nullptr);
        }
    }
    if (blocks_in_use() != blocks) {
        std::fprintf(stderr, "blocks in use: %u before the load of %s, %u after\n", blocks,
                     language, blocks_in_use());
        zo::global_heap.dump();
        std::abort();
    }
}

} // namespace

// The first load leaves the blocks that live for the whole run: the name the file layer keeps for
// the handle and the shared error-text buffer. Later loads must leave the heap as they found it.
void warm_up() {
    static const bool done = [] {
        write_file(nullptr, 0);
        try {
            const zo::lng_file file(zo::filename_t("fuzz.lng"), "English");
        } catch (const zo::error& e) {
            e.text();
        }
        return true;
    }();
    (void)done;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    warm_up();
    write_file(data, size);
    load("English");
    load("Deutsch");
    return 0;
}
