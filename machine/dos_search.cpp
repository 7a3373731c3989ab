// Directory search (find first, find next) and the disk transfer address that receives its
// records.
#include "machine/dos_files.hpp"

#include "machine/dos_internal.hpp"
#include "machine/dos_memory.hpp"
#include "machine/memory.hpp"

#include <algorithm>
#include <array>
#include <ctime>

namespace zo::machine {

namespace detail {

namespace {

void* dta = far_pointer_of(std::uint32_t{program_psp} * 16 + 0x80);

// A name as the 11 characters of an 8+3 field name: name padded with blanks, then extension.
using field_name = std::array<char, 11>;

void put_field(field_name& field, std::size_t start, std::size_t width, std::string_view part) {
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
        if (part[i] == '*') {
            std::fill(field.begin() + static_cast<std::ptrdiff_t>(start + i),
                      field.begin() + static_cast<std::ptrdiff_t>(start + width), '?');
            return;
        }
        field[start + i] = upper(part[i]);
    }
}

field_name pattern_field(std::string_view pattern) {
    field_name field;
    field.fill(' ');
    const std::size_t dot = pattern.find('.');
    put_field(field, 0, 8, pattern.substr(0, dot));
    if (dot != std::string_view::npos) {
        put_field(field, 8, 3, pattern.substr(dot + 1));
    }
    return field;
}

// The name of an entry as the record shows it: name, then a dot and the extension when there is
// one, without the blanks that pad them.
std::string field_text(const field_name& field) {
    const auto trimmed = [](auto begin, auto end) {
        while (end != begin && *(end - 1) == ' ') {
            --end;
        }
        return std::string(begin, end);
    };
    std::string text = trimmed(field.begin(), field.begin() + 8);
    if (const std::string extension = trimmed(field.begin() + 8, field.end()); !extension.empty()) {
        text += '.' + extension;
    }
    return text;
}

// The field name of a host name that DOS can show: a name that opens (every byte a name
// character, those from 80h included, and no wildcard), of 1-8 characters, optionally a dot and
// 1-3 more, that the record gives back as it is; a blank ending the name or the extension would
// be lost there.
std::optional<field_name> entry_field(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (!valid_name(name, false) || base.empty() || base.size() > 8 || extension.size() > 3 ||
        extension.find('.') != std::string_view::npos ||
        (dot != std::string_view::npos && extension.empty())) {
        return std::nullopt;
    }
    const field_name field = pattern_field(name);
    std::string shown(name);
    std::transform(shown.begin(), shown.end(), shown.begin(), upper);
    if (field_text(field) != shown) {
        return std::nullopt;
    }
    return field;
}

bool field_matches(const field_name& pattern, const field_name& name) {
    return std::equal(pattern.begin(), pattern.end(), name.begin(),
                      [](char p, char n) { return p == '?' || p == n; });
}

// A directory entry as the search reports it.
struct entry_info {
    std::uint8_t attribute;
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t size;
};

void dos_time_of(std::time_t t, std::uint16_t& time, std::uint16_t& date) {
    std::tm local{};
    localtime_r(&t, &local);
    if (local.tm_year + 1900 < 1980) {
        time = 0;
        date = 1 << 5 | 1; // 1 January 1980, the first day DOS can show
        return;
    }
    const int year = std::min(local.tm_year + 1900, 2107);
    time = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    date = static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

// Regular files and directories are visible; a link is shown as what it leads to when that lies
// inside the drive, and every other kind of entry is not.
std::optional<entry_info> visible_entry(const directory_chain& directory, const std::string& name) {
    const entry found = find_entry(directory, name);
    const struct stat& st = found.status;
    if (found.failure.failed() || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
        return std::nullopt;
    }
    entry_info e{};
    if (S_ISDIR(st.st_mode)) {
        e.attribute = attribute_directory;
    } else {
        e.attribute = attribute_archive | ((st.st_mode & S_IWUSR) == 0 ? attribute_read_only : 0);
        e.size =
            st.st_size > off_t{0xFFFFFFFF} ? 0xFFFFFFFF : static_cast<std::uint32_t>(st.st_size);
    }
    dos_time_of(st.st_mtime, e.time, e.date);
    return e;
}

// The directories searched so far, as host names below the root; a search keeps its directory's
// number in its record.
std::vector<std::vector<std::string>> searched_directories;

std::optional<std::uint16_t> directory_number(std::vector<std::string> directory) {
    const auto found =
        std::find(searched_directories.begin(), searched_directories.end(), directory);
    if (found != searched_directories.end()) {
        return static_cast<std::uint16_t>(found - searched_directories.begin());
    }
    if (searched_directories.size() >= 0xFFFF) {
        return std::nullopt;
    }
    searched_directories.push_back(std::move(directory));
    return static_cast<std::uint16_t>(searched_directories.size() - 1);
}

// The search state in the reserved bytes of a find record.
struct search_state {
    std::uint8_t drive;
    field_name pattern;
    std::uint8_t mask;
    std::uint16_t next_entry;
    std::uint16_t directory;
};

search_state state_of(const find_record& r) {
    search_state s{};
    s.drive = r.reserved[0];
    std::memcpy(s.pattern.data(), r.reserved + 1, 11);
    s.mask = r.reserved[12];
    std::memcpy(&s.next_entry, r.reserved + 13, 2);
    std::memcpy(&s.directory, r.reserved + 15, 2);
    return s;
}

void store_state(find_record& r, const search_state& s) {
    std::memset(r.reserved, 0, sizeof r.reserved);
    r.reserved[0] = s.drive;
    std::memcpy(r.reserved + 1, s.pattern.data(), 11);
    r.reserved[12] = s.mask;
    std::memcpy(r.reserved + 13, &s.next_entry, 2);
    std::memcpy(r.reserved + 15, &s.directory, 2);
}

void store_entry(find_record& r, const entry_info& e, const field_name& name) {
    r.attribute = e.attribute;
    std::memcpy(r.time_bytes, &e.time, 2);
    std::memcpy(r.date_bytes, &e.date, 2);
    std::memcpy(r.size_bytes, &e.size, 4);
    std::memset(r.name, 0, sizeof r.name);
    const std::string text = field_text(name);
    std::memcpy(r.name, text.data(), text.size());
}

constexpr std::uint8_t special_attributes =
    attribute_hidden | attribute_system | attribute_directory;

// Goes on with a search in the directory it searches, as found now.
outcome search(search_state s, const directory_chain& directory) {
    const listing l = list_directory(*directory.back());
    if (l.error != 0) {
        return l.error == ENOENT || l.error == ENOTDIR ? dos_failure(dos_error_path_not_found)
                                                       : host_failure(l.error);
    }
    for (std::size_t i = s.next_entry; i < l.names.size(); ++i) {
        const std::optional<field_name> name = entry_field(l.names[i]);
        if (!name || !field_matches(s.pattern, *name)) {
            continue;
        }
        const std::optional<entry_info> e = visible_entry(directory, l.names[i]);
        if (!e || (e->attribute & special_attributes & ~s.mask) != 0) {
            continue;
        }
        find_record r{};
        s.next_entry = static_cast<std::uint16_t>(std::min<std::size_t>(i + 1, 0xFFFF));
        store_state(r, s);
        store_entry(r, *e, *name);
        std::memcpy(dta, &r, sizeof r);
        return answer(0);
    }
    return dos_failure(dos_error_no_more_files);
}

outcome find_first(const char* pattern, std::uint16_t attributes) {
    const located l = locate(pattern);
    if (l.walk.failure.failed()) {
        return l.walk.failure;
    }
    if (!valid_name(l.name, true)) {
        return dos_failure(dos_error_file_not_found);
    }
    const std::optional<std::uint16_t> number = directory_number(l.walk.parts);
    if (!number) {
        return dos_failure(dos_error_insufficient_memory);
    }
    return search(
        {drive_number_c, pattern_field(l.name), static_cast<std::uint8_t>(attributes), 0, *number},
        l.walk.directory);
}

outcome find_next() {
    find_record r;
    std::memcpy(&r, dta, sizeof r);
    const search_state s = state_of(r);
    if (s.drive != drive_number_c || s.directory >= searched_directories.size()) {
        return dos_failure(dos_error_no_more_files);
    }
    // The directory is walked to again, as any path is: what it lists lies inside the drive even
    // when its name now leads elsewhere.
    const dos_walk w = walk_from_root(searched_directories[s.directory]);
    if (w.failure.failed()) {
        return w.failure;
    }
    return search(s, w.directory);
}

} // namespace

} // namespace detail

dos_result dos_find_first_file(const char* pattern, std::uint16_t attributes) {
    return detail::run_service(dos_service::find_first,
                               [&] { return detail::find_first(pattern, attributes); });
}

dos_result dos_find_next_file() {
    return detail::run_service(dos_service::find_next, [] { return detail::find_next(); });
}

void* dos_get_dta() noexcept {
    return detail::dta;
}

void dos_set_dta(void* address) noexcept {
    detail::dta = address;
}

} // namespace zo::machine
