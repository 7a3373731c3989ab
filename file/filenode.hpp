// filenode: one component of a path, a DOS name of at most 8 characters with an extension of at
// most 3 (kept in lower case), or a run of full stops such as the parent-directory name.
#pragma once

#include <cstdint>

namespace zo {

// The wild mark: as the first character of a component it marks the component as a pattern; the
// character itself is not stored.
inline constexpr char wild_mark = '\x1C';

// filenode_error: a component text that is not a DOS name. `code` is the parse code (5 "Bad
// character", 13 "identifier too long"); `position` the offset of the offending character in the
// component's text, the wild mark counted. No base class and no text: filenode::parse throws it
// and the file-name parser turns it into a parse_error that carries the column.
struct filenode_error {
    std::int16_t code;
    std::int16_t position;
};

// filenode: 15 bytes without gaps, the element size of the path arrays.
// - `flags`: bit 0 empty (set by the default constructor, cleared once the node holds a name),
//   bit 1 dot node, bit 2 wild mark; other bits 0.
// - `extension`: up to 3 characters and a NUL, lower case; for a dot node its first two bytes
//   hold the 16-bit number of dots instead.
// - `name`: up to 8 characters and a NUL, lower case.
// Copies are made byte for byte. Packed, so the record lives unaligned in array blocks.
struct [[gnu::packed]] filenode {
    static constexpr std::uint16_t empty_flag = 1;
    static constexpr std::uint16_t dots_flag = 2;
    static constexpr std::uint16_t wild_flag = 4;

    // Texts that name_text and extension_text write take at most these many characters.
    static constexpr std::uint16_t name_text_limit = 12;
    static constexpr std::uint16_t extension_limit = 3;
    static constexpr std::uint16_t name_limit = 8;

    std::uint16_t flags = empty_flag;
    char extension[extension_limit + 1] = {};
    char name[name_limit + 1] = {};

    // Builds a node from the text of one component. A text of full stops only (the empty text
    // included) is a dot node; a name without a full stop gets the extension "*" when
    // `wild_extension` is set. Throws filenode_error.
    static filenode parse(const char* text, bool wild_extension);

    // Makes the node a dot node of n dots; a negative n raises range_error.
    void make_dots(std::int16_t n);
    std::int16_t dot_count() const;
    // A wild mark, or an asterisk or question mark in name or extension; never for a dot node.
    bool has_wildcards() const;
    bool is_empty() const { return (flags & empty_flag) != 0; }
    bool is_wild() const { return (flags & wild_flag) != 0; }

    // The component as text, at most 12 characters: the dots of a dot node, else the name and, when
    // the extension is not empty, a full stop and the extension. Answers the buffer.
    char* name_text(char* buffer, bool upper) const;
    // The extension (empty for a dot node), at most 3 characters. Answers the buffer.
    char* extension_text(char* buffer, bool upper) const;
    // The dots of a dot node; raises message_error for another node and range_error when the dots
    // are `limit` or more. Answers the buffer.
    char* dots_text(char* buffer, std::uint16_t limit) const;
    // Replaces the extension; a text of more than 3 characters raises the string-limit error and
    // changes nothing.
    void set_extension(const char* text);
};
static_assert(sizeof(filenode) == 15 && alignof(filenode) == 1);

} // namespace zo
