// DOS paths on drive C:: DOS names and their host spellings, walks of DOS names from the root to
// open directories, and the DOS current directory.
#include "machine/dos_files.hpp"

#include "machine/dos_internal.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <fcntl.h>

namespace zo::machine {

namespace detail {

namespace {

// ---------------------------------------------------------------------------------------------
// DOS names

constexpr std::string_view invalid_name_characters = "\"+,:;<=>[]|";

// The sizes are compared first because std::equal reads as many bytes of b as a has.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upper(x) == upper(y); });
}

bool separator(char c) {
    return c == '\\' || c == '/';
}

// A DOS path taken apart: whether it starts at the root, and its names.
struct dos_path {
    std::uint16_t error = 0; // invalid drive
    bool from_root = false;
    std::vector<std::string> names;
};

// Empty names between separators are dropped, while "." and ".." are kept for the walk to resolve.
// "C:\GAMES\\SAVE" gives from_root with GAMES and SAVE; "C:SAVE" gives SAVE alone, relative to the
// current directory.
dos_path parse_dos_path(std::string_view text) {
    dos_path p;
    if (text.size() >= 2 && text[1] == ':') {
        if (upper(text[0]) != 'C') {
            p.error = dos_error_invalid_drive;
            return p;
        }
        text.remove_prefix(2);
    }
    p.from_root = !text.empty() && separator(text.front());
    while (!text.empty()) {
        const auto end = std::find_if(text.begin(), text.end(), separator);
        const auto length = static_cast<std::size_t>(end - text.begin());
        if (length > 0) {
            p.names.emplace_back(text.substr(0, length));
        }
        // The separator goes with the name, except at the end of the text, where there is none to
        // remove.
        text.remove_prefix(end == text.end() ? length : length + 1);
    }
    return p;
}

// The names of a DOS path from the drive's root: the current directory's first unless the path
// starts at the root.
std::vector<std::string> names_from_root(dos_path p) {
    if (p.from_root) {
        return std::move(p.names);
    }
    std::vector<std::string> names = current_parts();
    names.insert(names.end(), p.names.begin(), p.names.end());
    return names;
}

// ---------------------------------------------------------------------------------------------
// Current directory

std::string dos_directory_text(std::span<const std::string> parts) {
    // The root gives an empty text, and a separator stands only between names: {"games", "Save"}
    // becomes GAMES\SAVE.
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) {
            text += '\\';
        }
        std::transform(part.begin(), part.end(), std::back_inserter(text), upper);
    }
    return text;
}

outcome change_directory(const char* path) {
    dos_path p = parse_dos_path(path);
    if (p.error != 0) {
        return dos_failure(p.error);
    }
    // An empty path or a bare "C:" is refused, while "\" also has no names but leads to the root.
    if (p.names.empty() && !p.from_root) {
        return dos_failure(dos_error_path_not_found);
    }
    dos_walk w = walk_from_root(names_from_root(std::move(p)));
    if (w.failure.failed()) {
        return w.failure;
    }
    // A text of exactly current_directory_size is refused too, as current_directory copies a
    // terminator after it.
    if (dos_directory_text(w.parts).size() >= current_directory_size) {
        return dos_failure(dos_error_path_not_found);
    }
    // Set only after the checks, so a failed change leaves the current directory as it was.
    set_current_parts(std::move(w.parts));
    return answer(0);
}

outcome current_directory(std::uint8_t number, char* buffer) {
    if (number != 0 && number != drive_number_c) {
        return dos_failure(dos_error_invalid_drive);
    }
    const std::string text = dos_directory_text(current_parts());
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return answer(0);
}

} // namespace

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Checks characters only: an empty name passes, and so do any length and any number of dots.
bool valid_name(std::string_view name, bool wildcards) {
    return std::none_of(name.begin(), name.end(), [wildcards](char c) {
        // Where char is signed, bytes from 80h would be negative and fail the control character
        // test without this cast.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || invalid_name_characters.find(c) != std::string_view::npos ||
               (!wildcards && (c == '*' || c == '?'));
    });
}

std::string host_name(const directory_step& directory, const std::string& name) {
    struct stat st {};
    // An exact spelling wins over one that differs in case, and a link counts even when it leads
    // nowhere. An error other than absence also keeps the name as given.
    if (fstatat(directory.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
        errno != ENOENT) {
        return name;
    }
    for (const std::string& candidate : list_directory(directory).names) {
        if (same_ignoring_case(candidate, name)) {
            return candidate;
        }
    }
    return name;
}

// `levels` starts with the root's chain and so holds one more than `parts`; the two must be pushed
// and popped together. For GAMES, "..", DATA the walk enters GAMES, drops it and enters DATA from
// the root, so GAMES has to exist.
dos_walk walk_from_root(std::span<const std::string> names) {
    std::shared_ptr<const directory_step> root = drive_root();
    if (!root) {
        return {dos_failure(dos_error_path_not_found), {}, {}};
    }
    // One way down for each DOS name walked: ".." goes back to the way before, as DOS sees it,
    // whatever links the name went through.
    std::vector<directory_chain> levels{{std::move(root)}};
    std::vector<std::string> parts;
    for (const std::string& name : names) {
        if (name == "..") {
            // At the root, ".." stays at the root instead of failing.
            if (!parts.empty()) {
                parts.pop_back();
                levels.pop_back();
            }
            continue;
        }
        if (name == ".") {
            continue;
        }
        if (!valid_name(name, false)) {
            return {dos_failure(dos_error_path_not_found), {}, {}};
        }
        // Entering works on a copy, so the parent's chain is still intact when a later ".."
        // returns to it.
        directory_chain at = levels.back();
        std::string host = host_name(*at.back(), name);
        if (const outcome o = enter_directory(at, host); o.failed()) {
            return {o, {}, {}};
        }
        levels.push_back(std::move(at));
        // The host's spelling is kept, so walking these parts again finds the exact name without
        // listing the directory.
        parts.push_back(std::move(host));
    }
    return {{}, std::move(levels.back()), std::move(parts)};
}

located locate(std::string_view path) {
    dos_path p = parse_dos_path(path);
    if (p.error != 0) {
        return {{dos_failure(p.error), {}, {}}, {}};
    }
    if (p.names.empty()) {
        return {{dos_failure(dos_error_path_not_found), {}, {}}, {}};
    }
    std::string name = p.names.back();
    // A final "." or ".." stays in the walk and the name comes back empty: "\A\B\.." walks to A.
    if (name == "." || name == "..") {
        name.clear();
    } else {
        p.names.pop_back();
    }
    // The last name is returned unchecked, since a search pattern may hold wildcards that the walk
    // refuses.
    return {walk_from_root(names_from_root(std::move(p))), std::move(name)};
}

} // namespace detail

dos_result dos_change_directory(const char* path) {
    return detail::run_service(dos_service::change_directory,
                               [&] { return detail::change_directory(path); });
}

// For a directory that dos_change_directory accepted, the text with its terminator takes at most
// current_directory_size bytes, so `buffer` needs that much room.
dos_result dos_get_current_directory(std::uint8_t drive_number, char* buffer) {
    return detail::run_service(dos_service::current_directory,
                               [&] { return detail::current_directory(drive_number, buffer); });
}

} // namespace zo::machine
