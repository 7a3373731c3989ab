// Which host paths the program may not write a view (the map, the page) to: one that would
// replace or create a file the run reads or writes otherwise, whatever the texts of the paths
// (another spelling, a link, a link to a file not there yet).
#pragma once

#include <optional>
#include <string>

namespace zo {

// Why a view may not be written to `path`, the first that holds of these, checked in this order;
// none when it may:
// 1. "it is the language file": the file the run reads its texts from (that of --lng, `lng`,
//    else errors.lng on drive C:) is the one at `path`, or `path` would create it where none is
//    yet, where its link leads included;
// 2. "it is the program's standard output": the regular file open there is the one at `path`;
// 3. "it is the <earlier_what> file": `path` names the file of the view made before this one,
//    at `earlier`, existing or not.
// A path that leads nowhere (its folder missing) passes, for the file to refuse it as it does.
std::optional<std::string> refusal_of_view_path(const std::string& path,
                                                const std::optional<std::string>& lng,
                                                const char* earlier_what,
                                                const std::optional<std::string>& earlier);

} // namespace zo
