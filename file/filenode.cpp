#include "file/filenode.hpp"

#include "except/error_classes.hpp"
#include "except/raise_site.hpp"
#include "strings/strings.hpp"

#include <cstddef>
#include <cstring>

namespace zo {

namespace {

// Raise sites of file\filenode: message_error, then range_error with the count.
constexpr const char* module_name = "file\\filenode";
// dots asked of a node that holds a name
constexpr raise_site not_dot_node{module_name, raise_line{25}};
// more dots than the caller's text takes
constexpr raise_site too_many_dots{module_name, raise_line{26}};
// a dot node of a negative count was asked for
constexpr raise_site negative_dots{module_name, raise_line{73}};

constexpr const char* not_dot_node_text = "Not a dot node";

// Parse codes of filenode_error.
constexpr std::int16_t bad_character = 5;
constexpr std::int16_t identifier_too_long = 13;

// The most dots a 16-bit count holds; a longer run of full stops is stored as this many.
constexpr std::size_t most_dots = 0x7FFF;

bool only_full_stops(const char* text) {
    return text[std::strspn(text, ".")] == '\0';
}

bool ends_component(char c) {
    return c == ':' || c == '\\' || c == '/';
}

bool has_wild_character(const char* text) {
    return std::strpbrk(text, "*?") != nullptr;
}

std::int16_t position_in(const char* text, const char* p) {
    return static_cast<std::int16_t>(p - text);
}

// Appends c to the field of `length` characters while it has fewer than `limit`.
void append_within(char* field, std::size_t limit, char c, const char* text, const char* p) {
    const std::size_t length = std::strlen(field);
    if (length == limit) {
        throw filenode_error{identifier_too_long, position_in(text, p)};
    }
    field[length] = c;
}

} // namespace

// 1. A text of full stops only is a dot node.
// 2. A leading wild mark marks the node and is skipped.
// 3. Name characters up to a full stop, then extension characters up to the end; a full stop
//    with nothing after it leaves the extension empty whatever the wild-extension flag.
// 4. Lower case; an empty name reads as "*"; the node is no longer empty.
filenode filenode::parse(const char* text, bool wild_extension) {
    filenode node;
    if (only_full_stops(text)) {
        const std::size_t n = std::strlen(text);
        node.make_dots(static_cast<std::int16_t>(n < most_dots ? n : most_dots));
        return node;
    }
    const char* p = text;
    if (*p == wild_mark) {
        node.flags = wild_flag;
        ++p;
    }
    for (; *p != '.'; ++p) {
        if (*p == '\0') {
            if (wild_extension) {
                node.extension[0] = '*';
            }
            break;
        }
        if (ends_component(*p)) {
            throw filenode_error{bad_character, position_in(text, p)};
        }
        append_within(node.name, name_limit, *p, text, p);
    }
    if (*p == '.') {
        for (++p; *p != '\0'; ++p) {
            if (*p == '.' || ends_component(*p)) {
                throw filenode_error{bad_character, position_in(text, p)};
            }
            append_within(node.extension, extension_limit, *p, text, p);
        }
    }
    str_lower(node.name);
    str_lower(node.extension);
    if (node.name[0] == '\0') {
        node.name[0] = '*';
    }
    node.flags = static_cast<std::uint16_t>(node.flags & ~empty_flag);
    return node;
}

void filenode::make_dots(std::int16_t n) {
    if (n < 0) {
        throw range_error(n, negative_dots.module, negative_dots.line);
    }
    flags = static_cast<std::uint16_t>((flags | dots_flag) & ~empty_flag);
    std::memcpy(extension, &n, sizeof n);
}

std::int16_t filenode::dot_count() const {
    if ((flags & dots_flag) == 0) {
        return 0;
    }
    std::int16_t n;
    std::memcpy(&n, extension, sizeof n);
    return n;
}

bool filenode::has_wildcards() const {
    if ((flags & dots_flag) != 0) {
        return false;
    }
    return is_wild() || has_wild_character(name) || has_wild_character(extension);
}

char* filenode::name_text(char* buffer, bool upper) const {
    if (dot_count() > 0) {
        return dots_text(buffer, name_text_limit);
    }
    std::strcpy(buffer, name);
    if (extension[0] != '\0') {
        std::strcat(buffer, ".");
        std::strcat(buffer, extension);
    }
    if (upper) {
        str_upper(buffer);
    }
    return buffer;
}

char* filenode::extension_text(char* buffer, bool upper) const {
    if (dot_count() > 0) {
        buffer[0] = '\0';
        return buffer;
    }
    std::strcpy(buffer, extension);
    if (upper) {
        str_upper(buffer);
    }
    return buffer;
}

char* filenode::dots_text(char* buffer, std::uint16_t limit) const {
    if ((flags & dots_flag) == 0) {
        throw message_error(not_dot_node_text, not_dot_node.module, not_dot_node.line);
    }
    const std::int16_t n = dot_count();
    if (n >= limit) {
        throw range_error(n, too_many_dots.module, too_many_dots.line);
    }
    str_fill(buffer, '.', static_cast<std::uint16_t>(n));
    return buffer;
}

void filenode::set_extension(const char* text) {
    str_copy_limited(extension, text, extension_limit);
    str_lower(extension);
    if (extension[0] != '\0') {
        flags = static_cast<std::uint16_t>(flags & ~empty_flag);
    }
}

} // namespace zo
