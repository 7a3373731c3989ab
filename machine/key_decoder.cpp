#include "machine/key_decoder.hpp"

#include <algorithm>
#include <string_view>

namespace zo::machine {

namespace {

constexpr char escape = 0x1B;

struct layout_row {
    std::uint8_t first_scan;
    std::string_view plain;
    std::string_view shifted;
};

// The keys of the US layout with a character, by scan code.
constexpr layout_row layout[] = {
    // first scan code, unshifted characters, shifted characters
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x39, " ", " "},
};

std::uint8_t scan_of(char c) {
    for (const layout_row& row : layout) {
        for (std::string_view keys : {row.plain, row.shifted}) {
            if (const auto at = keys.find(c); at != std::string_view::npos) {
                return static_cast<std::uint8_t>(row.first_scan + at);
            }
        }
    }
    return 0;
}

// A row of a key table: what the terminal sends for the key (a byte, a final byte, a number) and
// the key's BIOS word, never 0.
template <class Key> struct key_row {
    Key key;
    std::uint16_t word;
};

// The word of `key` in a table; 0 when no row has it.
template <class Key, std::size_t N> std::uint16_t look_up(const key_row<Key> (&rows)[N], Key key) {
    for (const key_row<Key>& row : rows) {
        if (row.key == key) {
            return row.word;
        }
    }
    return 0;
}

// Bytes whose key is not the character's own key.
constexpr key_row<unsigned char> special_bytes[] = {
    // byte  BIOS word
    {0x00, 0x0300},          // Ctrl-2 (Ctrl-@)
    {0x08, 0x0E08},          // backspace
    {0x09, 0x0F09},          // tab
    {0x0A, key_word_enter},  // line feed
    {0x0D, key_word_enter},  // carriage return
    {0x1B, key_word_escape}, // escape
    {0x7F, 0x0E08},          // delete sent by the backspace key
};

// Sequences ESC [ ... final and ESC O ... final, by their final byte.
constexpr key_row<char> final_keys[] = {
    // final  BIOS word
    {'A', 0x4800}, // up
    {'B', 0x5000}, // down
    {'C', 0x4D00}, // right
    {'D', 0x4B00}, // left
    {'H', 0x4700}, // home
    {'F', 0x4F00}, // end
    {'P', 0x3B00}, // F1
    {'Q', 0x3C00}, // F2
    {'R', 0x3D00}, // F3
    {'S', 0x3E00}, // F4
    {'Z', 0x0F00}, // shift-tab
};

// Sequences ESC [ number ~, by their number.
constexpr key_row<int> tilde_keys[] = {
    // number  BIOS word
    {1, 0x4700},  // home
    {2, 0x5200},  // insert
    {3, 0x5300},  // delete
    {4, 0x4F00},  // end
    {5, 0x4900},  // page up
    {6, 0x5100},  // page down
    {7, 0x4700},  // home
    {8, 0x4F00},  // end
    {11, 0x3B00}, // F1
    {12, 0x3C00}, // F2
    {13, 0x3D00}, // F3
    {14, 0x3E00}, // F4
    {15, 0x3F00}, // F5
    {17, 0x4000}, // F6
    {18, 0x4100}, // F7
    {19, 0x4200}, // F8
    {20, 0x4300}, // F9
    {21, 0x4400}, // F10
    {23, 0x8500}, // F11
    {24, 0x8600}, // F12
};

// Sequences ESC [ [ letter of the Linux console, by their letter.
constexpr key_row<char> console_keys[] = {
    // letter  BIOS word
    {'A', 0x3B00}, // F1
    {'B', 0x3C00}, // F2
    {'C', 0x3D00}, // F3
    {'D', 0x3E00}, // F4
    {'E', 0x3F00}, // F5
};

constexpr terminal_key escape_alone{decode_status::key, key_word_escape, 1};
constexpr terminal_key need_more{decode_status::incomplete, 0, 0};
constexpr std::size_t longest_sequence = 16;

terminal_key sequence_key(std::uint16_t word, std::size_t length) {
    return {word != 0 ? decode_status::key : decode_status::ignored, word, length};
}

// ESC [ [ letter.
terminal_key console_sequence(std::string_view bytes, bool complete) {
    if (bytes.size() < 4) {
        return complete ? escape_alone : need_more;
    }
    return sequence_key(look_up(console_keys, bytes[3]), 4);
}

// ESC [ or ESC O, then parameters (digits and semicolons), then a final byte.
terminal_key control_sequence(std::string_view bytes, bool complete) {
    if (bytes[1] == '[' && bytes.size() > 2 && bytes[2] == '[') {
        return console_sequence(bytes, complete);
    }
    std::size_t i = 2;
    int first = 0;
    bool in_first = true;
    while (i < bytes.size() && i < longest_sequence &&
           ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
        in_first = in_first && bytes[i] != ';';
        if (in_first) {
            first = std::min(first * 10 + (bytes[i] - '0'), 1000); // no key has a number above 99
        }
        ++i;
    }
    if (i == bytes.size()) {
        return complete ? escape_alone : need_more;
    }
    const char final = bytes[i];
    if (final < 0x40 || final > 0x7E) {
        return {decode_status::ignored, 0, i};
    }
    return sequence_key(final == '~' ? look_up(tilde_keys, first) : look_up(final_keys, final),
                        i + 1);
}

bool letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::uint16_t byte_key_word(unsigned char c) {
    if (const std::uint16_t word = look_up(special_bytes, c); word != 0) {
        return word;
    }
    // A control character is Ctrl with the letter's key.
    const char key = c >= 1 && c <= 26 ? static_cast<char>('a' + c - 1) : static_cast<char>(c);
    return static_cast<std::uint16_t>(scan_of(key) << 8 | c);
}

terminal_key decode_terminal_key(std::string_view bytes, bool complete) {
    if (bytes[0] != escape) {
        return {decode_status::key, byte_key_word(static_cast<unsigned char>(bytes[0])), 1};
    }
    if (bytes.size() == 1) {
        return complete ? escape_alone : need_more;
    }
    if (bytes[1] == '[' || bytes[1] == 'O') {
        return control_sequence(bytes, complete);
    }
    if (letter(bytes[1])) {
        // Alt with a letter: the letter's key without a character.
        const char lower = bytes[1] >= 'a' ? bytes[1] : static_cast<char>(bytes[1] - 'A' + 'a');
        return {decode_status::key, static_cast<std::uint16_t>(scan_of(lower) << 8), 2};
    }
    return escape_alone;
}

} // namespace zo::machine
