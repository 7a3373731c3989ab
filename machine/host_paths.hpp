// Where host paths lead, for telling whether two of them name one file, including one that is not
// there yet: the program's outputs must not replace, or create, a file it reads or writes
// otherwise.
//
// Contract of this header:
// - `host_place_of(path)` follows the links of the path's last name, as many as the host follows
//   (a relative target from the link's folder), whether or not the name they end at exists, and
//   answers the folder that holds that name (its device and inode, the links of the folder part
//   followed as the host follows them) and the name. `file` is the identity of the file at the
//   path itself, as `host_file_identity` answers it, so a magic link such as /dev/stdout counts
//   by the file it stands for. None when the folder is not there or the links loop.
// - `same_file(a, b)` is true when the two places hold one file: both have a file and it is the
//   same, or they are one name in one folder; a place marked `any_case` takes the other's name in
//   any letter case (DOS finds a missing name so).
// - `standard_output_identity()` is the identity of the regular file open on descriptor 1; none
//   when the descriptor is closed or no regular file (a terminal, a pipe, a device), which no
//   output file could replace anyway.
#pragma once

#include "machine/host_files.hpp"

#include <optional>
#include <string>

namespace zo::machine {

// host_place: `file` the file there (none when nothing is), `folder` the folder that holds or
// would hold it, `name` its name there, `any_case` whether a name there that differs only in
// letter case stands for it too.
struct host_place {
    std::optional<host_file_id> file;
    host_file_id folder;
    std::string name;
    bool any_case = false;
};

std::optional<host_place> host_place_of(const char* path);

bool same_file(const host_place& a, const host_place& b);

std::optional<host_file_id> standard_output_identity() noexcept;

} // namespace zo::machine
