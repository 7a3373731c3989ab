#include "test/output_paths.hpp"

#include "machine/dos_files.hpp"
#include "machine/host_files.hpp"
#include "otherlib/lngfile.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace zo {

namespace {

// A host path split into its folder ("." for a bare name) and its last name.
struct folder_and_name {
    std::string folder;
    std::string name;
};

folder_and_name split_path(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool same_name_any_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Whether a path that names no file yet would create the language file the run then cannot
// read: errors.lng in the folder drive C: stands for (the current one, any letter case, as DOS
// finds names), or the --lng path itself.
bool would_be_language_file(const std::string& path, const std::optional<std::string>& lng) {
    const folder_and_name out = split_path(path);
    const std::optional<machine::host_file_id> folder =
        machine::host_file_identity(out.folder.c_str());
    if (!folder) {
        return false;
    }
    if (!lng) {
        return folder == machine::host_file_identity(".") &&
               same_name_any_case(out.name, lng_file_name);
    }
    const folder_and_name in = split_path(*lng);
    return folder == machine::host_file_identity(in.folder.c_str()) && out.name == in.name;
}

} // namespace

bool names_language_file(const std::string& path, const std::optional<std::string>& lng) {
    const std::optional<machine::host_file_id> file = machine::host_file_identity(path.c_str());
    if (!file) {
        return would_be_language_file(path, lng);
    }
    return lng ? file == machine::host_file_identity(lng->c_str())
               : file == machine::dos_file_identity(lng_file_name);
}

} // namespace zo
