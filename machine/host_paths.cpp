#include "machine/host_paths.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace zo::machine {

namespace {

// Links followed in the last name before the path counts as a loop, as many as the host allows.
constexpr int link_limit = 40;

host_file_id identity_of(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// The folder part of a path text ("." for a bare name, "/" for a name in the root) and its last
// name.
struct split_path {
    std::string folder;
    std::string name;
};

split_path split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The text of the link at `path`, of whatever length; none when it is no link.
std::optional<std::string> link_text(const std::string& path) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// The path with the links of its last name followed, to a name that is no link or is missing;
// none when they loop.
std::optional<std::string> last_name_followed(std::string path) {
    for (int links = 0; links <= link_limit; ++links) {
        const std::optional<std::string> target = link_text(path);
        if (!target) {
            return path;
        }
        path = target->starts_with('/') ? *target : split(path).folder + '/' + *target;
    }
    return std::nullopt;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

std::optional<host_place> host_place_of(const char* path) {
    const std::optional<std::string> followed = last_name_followed(path);
    if (!followed) {
        return std::nullopt;
    }
    split_path parts = split(*followed);
    struct stat folder;
    if (::stat(parts.folder.c_str(), &folder) != 0) {
        return std::nullopt;
    }
    return host_place{host_file_identity(path), identity_of(folder), std::move(parts.name), false};
}

bool same_file(const host_place& a, const host_place& b) {
    if (a.file && a.file == b.file) {
        return true;
    }
    if (a.folder != b.folder) {
        return false;
    }
    return a.any_case || b.any_case ? same_ignoring_case(a.name, b.name) : a.name == b.name;
}

std::optional<host_file_id> standard_output_identity() noexcept {
    struct stat status;
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return identity_of(status);
}

} // namespace zo::machine
