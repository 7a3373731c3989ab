// readfile: a whole text file read into one heap block that ends with a NUL, so that a parser can
// scan it as one text.
#pragma once

#include "file/filename.hpp"

#include <cstdint>

namespace zo {

// Reads the file that `name` designates. *result becomes a plain heap block (no use comment) of
// the file's bytes and one NUL, owned by the caller, who gives it back with the plain release;
// *length the number of bytes. A file of 65535 bytes or more is refused with file_error 4
// ("Read"); every other failure is primio's file_error or the heap's memory_error, and leaves the
// file closed and no block behind.
void readfile(const filename_t& name, char** result, std::uint16_t* length);

} // namespace zo
