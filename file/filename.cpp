#include "file/filename.hpp"

#include "except/error_classes.hpp"
#include "except/raise_site.hpp"
#include "file/dos.hpp"
#include "strings/strings.hpp"

#include <cstddef>
#include <cstring>

namespace zo {

namespace {

// Raise sites of file\filename: parse_error with a parse code, then the file-name errors of
// the "@$filename_t" set.
// two separators in a row, or a stray semicolon
constexpr raise_site empty_component{filename_module, raise_line{332}, raise_code{4}};
// not a DOS name; the code is the node's, 5 or 13
constexpr raise_site bad_component{filename_module, raise_line{357}};
// something other than a library error failed
constexpr raise_site unexpected{filename_module, raise_line{362}, raise_code{6}};
// a dot name where a file name belongs
constexpr raise_site dots_as_name{filename_module, raise_line{64}, raise_code{0}};
// wildcards in a directory component
constexpr raise_site wild_directory{filename_module, raise_line{75}, raise_code{1}};

// A component token keeps at most this many characters; the rest of the component is passed over.
constexpr std::size_t token_limit = 67;

// The index of path_text that asks for every file name.
constexpr std::int16_t all_names = -1;

// DOS answers a current directory in a buffer of this size.
constexpr std::size_t directory_scratch_size = machine::current_directory_size;

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool ends_token(char c) {
    return c == '\0' || c == ';' || is_separator(c);
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char upper_letter(char c) {
    return static_cast<char>(char_upper(static_cast<unsigned char>(c)));
}

// Copies the component at p (at most token_limit characters) into token; answers the character
// that ends the component, which is not consumed.
const char* read_token(const char* p, char (&token)[token_limit + 1]) {
    std::size_t n = 0;
    for (; !ends_token(*p); ++p) {
        if (n < token_limit) {
            token[n++] = *p;
        }
    }
    token[n] = '\0';
    return p;
}

// Writes pieces of text into a caller's buffer within a limit, keeping it NUL-terminated.
class text_writer {
  public:
    text_writer(char* buffer, std::uint16_t limit) : end_(buffer), room_(limit) { *end_ = '\0'; }

    // Raises the string-limit error, writing nothing, when the piece does not fit what is left.
    void put(const char* piece) {
        check_string_limit(piece, room_);
        const std::size_t n = std::strlen(piece);
        std::memcpy(end_, piece, n + 1);
        end_ += n;
        room_ = static_cast<std::uint16_t>(room_ - n);
    }
    void put(char c) {
        const char piece[2] = {c, '\0'};
        put(piece);
    }

  private:
    char* end_;
    std::uint16_t room_;
};

// A name of the path: the wild mark when it carries one, then its text.
void put_name(text_writer& out, const filenode& node, bool upper) {
    char text[filenode::name_text_limit + 1];
    if (node.is_wild()) {
        out.put(wild_mark);
    }
    out.put(node.name_text(text, upper));
}

} // namespace

filename_t::filename_t(const char* text, std::int16_t is_directory, const char* default_extension) {
    parse(text, is_directory, default_extension);
}

void filename_t::clear() {
    drive = 0;
    directories.remove(directories.count, 0);
    names.remove(names.count, 0);
    rooted = 0;
}

// 1. Drive letter and colon, then a separator for the root.
// 2. Components up to the end of the text, each ended by a separator (a directory), a semicolon
//    (a file name of a list) or the end (the last file name, or directory with is_directory).
// 3. A component that is not a DOS name becomes a parse_error at the column of its offending
//    character, counted from the first component; library errors pass on unchanged.
void filename_t::parse(const char* text, std::int16_t is_directory, const char* default_extension) {
    clear();
    if (text == nullptr || *text == '\0') {
        return;
    }
    const char* p = text;
    if (is_ascii_letter(p[0]) && p[1] == ':') {
        drive = upper_letter(p[0]);
        p += 2;
    }
    if (is_separator(*p)) {
        rooted = 1;
        ++p;
    }
    const auto base = static_cast<std::int16_t>(p - text);
    try {
        while (*p != '\0') {
            char token[token_limit + 1];
            p = read_token(p, token);
            if (token[0] == '\0') {
                throw parse_error(str_duplicate(text), empty_component.code, base,
                                  empty_component.module, empty_component.line);
            }
            if (is_separator(*p)) {
                add_directory(filenode::parse(token, false));
                ++p;
            } else if (*p == ';') {
                add_name(filenode::parse(token, true));
                is_directory = 0;
                ++p;
            } else if (is_directory != 0) {
                add_directory(filenode::parse(token, false));
            } else {
                filenode node = filenode::parse(token, true);
                char extension[filenode::extension_limit + 1];
                if (default_extension != nullptr &&
                    std::strcmp(node.extension_text(extension, false), "*") == 0) {
                    node.set_extension(default_extension);
                }
                add_name(node);
            }
        }
    } catch (const filenode_error& e) {
        throw parse_error(str_duplicate(text), e.code, static_cast<std::int16_t>(base + e.position),
                          bad_component.module, bad_component.line);
    } catch (const error&) {
        throw;
    } catch (...) {
        throw parse_error(str_duplicate(text), unexpected.code, base, unexpected.module,
                          unexpected.line);
    }
}

void filename_t::add_directory(const filenode& node) {
    if (node.has_wildcards()) {
        raise_filename_error(wild_directory.code, wild_directory.line);
    }
    if (node.is_empty()) {
        return;
    }
    directories.insert(1, -1);
    directories[static_cast<std::int16_t>(directories.count - 1)] = node;
}

void filename_t::add_name(const filenode& node) {
    if (node.dot_count() > 0) {
        raise_filename_error(dots_as_name.code, dots_as_name.line);
    }
    if (node.is_empty()) {
        return;
    }
    names.insert(1, -1);
    names[static_cast<std::int16_t>(names.count - 1)] = node;
}

char* filename_t::directory_text(char* buffer, std::uint16_t limit, bool upper) const {
    text_writer out(buffer, limit);
    if (drive != 0) {
        const char piece[3] = {drive, ':', '\0'};
        out.put(piece);
    }
    if (rooted != 0) {
        out.put('\\');
    }
    for (std::int16_t i = 0; i < directories.count; ++i) {
        char piece[filenode::name_text_limit + 2];
        std::strcat(directories[i].name_text(piece, upper), "\\");
        out.put(piece);
    }
    return buffer;
}

char* filename_t::path_text(std::int16_t index, char* buffer, std::uint16_t limit,
                            bool upper) const {
    directory_text(buffer, limit, upper);
    const std::size_t used = std::strlen(buffer);
    text_writer out(buffer + used, static_cast<std::uint16_t>(limit - used));
    if (index != all_names) {
        put_name(out, names[index], upper);
        return buffer;
    }
    for (std::int16_t i = 0; i < names.count; ++i) {
        if (i > 0) {
            out.put(';');
        }
        put_name(out, names[i], upper);
    }
    return buffer;
}

bool filename_t::ambiguous() const {
    return names.count != 1 || names[0].has_wildcards();
}

// 1. A letter names its drive (A 1, B 2 ...), character 0 the current drive; nothing else does.
// 2. DOS tells the drive's current directory.
// 3. The text is copied within the caller's limit.
std::int16_t drive_directory(char* buffer, std::uint16_t limit, char drive_letter) {
    const char letter = upper_letter(drive_letter);
    std::uint16_t drive_number = 0;
    if (letter >= 'A' && letter <= 'Z') {
        drive_number = static_cast<std::uint16_t>(letter - 'A' + 1);
    } else if (letter != '\0') {
        return 0;
    }
    char scratch[directory_scratch_size];
    if (!dos_current_directory(drive_number, scratch)) {
        return 0;
    }
    str_copy_limited(buffer, scratch, limit);
    return 1;
}

} // namespace zo
