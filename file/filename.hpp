// filename_t: a path parsed once into its drive, root flag, directory components and file names,
// so that the file layer never handles raw path texts. It writes itself back as a DOS path text
// and tells whether it designates exactly one file.
#pragma once

#include "containers/vararray.hpp"
#include "file/filenode.hpp"

#include <cstdint>

namespace zo {

// filename_t: fields in this order.
// - `drive`: the drive letter in upper case; 0 when the text names none.
// - `directories`: the directory components in text order.
// - `names`: the file names in text order; more than one when the text lists names separated by
//   semicolons.
// - `rooted`: 1 when the path begins at the root directory, else 0.
// Both arrays are made with room for 5 components, so each object owns two "vararray" heap blocks
// from its construction to its destruction; clearing and parsing reuse them. A component written
// without an extension reads as any extension ("*"), so a name designates one file only when it
// has an extension, ends in a full stop, or was given a default extension.
class filename_t {
  public:
    char drive = 0;
    vararray<filenode> directories;
    vararray<filenode> names;
    std::int16_t rooted = 0;

    filename_t() = default;
    // Parses `text` as parse() does.
    explicit filename_t(const char* text, std::int16_t is_directory = 0,
                        const char* default_extension = nullptr);
    filename_t(const filename_t& source) = default;
    filename_t& operator=(const filename_t& source) = default;
    ~filename_t() = default; // names first, then directories

    // No drive, no components (the blocks are kept), not rooted.
    void clear();
    // Rebuilds the object from a path text. With `is_directory` the last component is a directory;
    // `default_extension` replaces the "*" of a last name written without one. Raises parse_error
    // ("file\filename") for bad text and the file-name errors for dots or wildcards in the wrong
    // place; components added before a failure stay.
    void parse(const char* text, std::int16_t is_directory = 0,
               const char* default_extension = nullptr);
    // Append one component: a directory with wildcards raises the file-name error "wild", a dot
    // name as a file name the error "dots"; an empty node is ignored.
    void add_directory(const filenode& node);
    void add_name(const filenode& node);

    // Drive, root and directories, each directory followed by a backslash. `limit` counts the
    // characters the buffer takes besides its NUL; a longer text raises the string-limit error,
    // leaving the buffer NUL-terminated after the pieces that fitted. Answers the buffer.
    char* directory_text(char* buffer, std::uint16_t limit, bool upper) const;
    // The directory text followed by file name `index`, or by every name joined with semicolons
    // for index -1; a name that carries the wild mark is written with it in front. Any other index
    // outside `names` raises range_error ("VARARRAY", 96). Limits as directory_text. Answers the
    // buffer.
    char* path_text(std::int16_t index, char* buffer, std::uint16_t limit, bool upper) const;
    // False only when there is exactly one file name and it has no wildcards.
    bool ambiguous() const;
};

// The current directory of a drive (0 the current drive, a letter of either case) into buffer,
// without drive letter and leading backslash: 1 on success, 0 for another character or when DOS
// cannot tell. A text over `limit` raises the string-limit error.
std::int16_t drive_directory(char* buffer, std::uint16_t limit, char drive_letter);

} // namespace zo
