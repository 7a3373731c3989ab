// The check of a language file: for each language, the file is loaded exactly as the program
// loads it (the library's parser and loader), and what the program would take from it is compared
// with the message catalogue, the sets and elements the program asks for.
#pragma once

#include "lngcheck/findings.hpp"

#include <string>
#include <vector>

namespace zo::lngcheck {

// Checks the file at the host path `path` for each of `languages`, or, when none is named, for
// every language its header declares and for English, which the program loads by default: a
// header without English then gives the program's own parse error (LangNotListed) for English.
// A named language the header does not declare is an error finding; a file that cannot be read
// or whose header is broken is checked for no language.
file_report check_file(const std::string& path, const std::vector<std::string>& languages);

} // namespace zo::lngcheck
