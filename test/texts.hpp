// Where the program's texts come from: errors.lng on drive C:, or a language file anywhere on the
// host (--lng), read whole with the reader's size limit and loaded as errors.lng is.
#pragma once

#include "except/error.hpp"

namespace zo {

// Loads and installs the texts of `language`: from the host file at `path`, or from errors.lng on
// drive C: when `path` is null. Every failure goes to the caller as an error: a file that cannot
// be read as message_error of "test\texts" naming the path and the host's reason; the rest
// (a parse error, an exhausted heap) as the load of errors.lng raises it.
void load_texts(const char* language, const char* path);

// After `e` ended the test: when it is the parse error of a language the file does not list, one
// line on standard error naming `language` and the languages the header declares; when it is the
// file error of errors.lng missing from drive C: (no --lng `path`), one line saying so and naming
// --lng with the path of the installed copy.
void explain_load_error(const error& e, const char* language, const char* path);

} // namespace zo
