#include "file/readfile.hpp"

#include "except/error_classes.hpp"
#include "except/raise_site.hpp"
#include "file/primio.hpp"
#include "zoheap/global.hpp"

#include <cstddef>

namespace zo {

namespace {

// Raise site of the reader, a file_error raised through primio: code 4 ("Read") at the line of
// primio's short read. The file holds more than a 16-bit length counts.
constexpr raise_site too_long_file{primio_module, raise_line{189}, raise_code{4}};

// The first file length the reader refuses: its length and the NUL must fit 16 bits.
constexpr std::int32_t too_long = 0xFFFF;

constexpr std::int16_t from_start = 0;
constexpr std::int16_t from_end = 2;

// The file's length, with the file pointer back at its start.
std::uint16_t file_length(std::int16_t handle) {
    const std::int32_t size = primio_seek(handle, 0, from_end);
    if (size < 0 || size >= too_long) {
        raise_file_error(too_long_file.code, handle, too_long_file.line);
    }
    primio_seek(handle, 0, from_start);
    return static_cast<std::uint16_t>(size);
}

// Closes a handle on the way out of a failure, whose error is the one that goes on.
void close_after_failure(std::int16_t handle) noexcept {
    try {
        primio_close(handle);
    } catch (...) {
        // The failure that led here is the one reported.
    }
}

} // namespace

// 1. Open read-only.
// 2. Length, block of length + 1 bytes, the whole file and a NUL, and the close; any failure,
//    the close's own included, closes the file and releases the block before the error goes on.
// 3. The block and length go to the caller.
void readfile(const filename_t& name, char** result, std::uint16_t* length) {
    const std::int16_t handle = primio_open(name, false, true);
    char* block = nullptr;
    std::uint16_t n = 0;
    try {
        n = file_length(handle);
        block = static_cast<char*>(allocate_plain(std::size_t{n} + 1));
        primio_read(handle, block, n);
        block[n] = '\0';
        primio_close(handle);
    } catch (...) {
        close_after_failure(handle);
        zo::free(block);
        throw;
    }
    *result = block;
    *length = n;
}

} // namespace zo
