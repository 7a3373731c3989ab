// Which host paths the program may not write its views to: a path that names the language file
// the run reads, whatever the texts of the two.
#pragma once

#include <optional>
#include <string>

namespace zo {

// Whether `path` names the language file the run reads (that of --lng, `lng`, else errors.lng
// on drive C:), the same host file by device and inode, or would create it where none is yet.
bool names_language_file(const std::string& path, const std::optional<std::string>& lng);

} // namespace zo
