// The host process around the machine: its environment, its standard descriptors, and how output
// to them fails.
//
// - `environment_value(name)` is the value of the host's environment variable `name`, null when
//   it is not set; valid until the environment changes. The library's settings from outside
//   (ZOHEAP_OPTIONS) are read through it.
// - `open_standard_descriptors` is the machine's first start-up step, run before anything opens a
//   file. Each of descriptors 0, 1 and 2 that the program was started without is opened on
//   /dev/null (0 for reading, 1 and 2 for writing). The host gives a new file the lowest free
//   descriptor, so without this step a DOS file could land on a standard descriptor: console
//   output would go into it, or its bytes would be read as keys. Answers false when a descriptor
//   stays closed.
// - `clear_of_standard(fd)` takes a descriptor the machine has just opened and answers one of 3 or
//   above with close-on-exec: `fd` itself, or a duplicate from 3 up with `fd` closed. Every
//   descriptor the machine opens for itself (DOS files, the drive's directories, host files read
//   or written) passes through it, so none takes a standard descriptor that the host program
//   closed after start-up, where console output or key reads would reach it. A failed open (-1)
//   is answered as it is, and so is a failed duplicate, errno telling why.
// - `write_fully` writes every byte or answers the errno that stopped it (0 when all were
//   written). An interrupted write is repeated, and a write that would block (a non-blocking
//   descriptor) waits until the descriptor is writable, so no byte is dropped.
// - `end_on_write_error` ends the process as a standard tool ends on an output failure, without
//   exit handlers or static destructors (they could write again). EPIPE ends it as SIGPIPE does,
//   whatever SIGPIPE's disposition or mask was (status 128 + SIGPIPE should the signal not end
//   it); any other error prints one line on standard error, "<program>: write error on <stream>:
//   <error text>", and ends it with status 1.
// - `set_c_error` sets the host C library's errno, for an interface that answers the C way: a
//   request that cannot be met (ENOMEM), an argument outside the call's domain (EINVAL).
#pragma once

#include <cstddef>

namespace zo::machine {

[[nodiscard]] const char* environment_value(const char* name) noexcept;

[[nodiscard]] bool open_standard_descriptors() noexcept;

[[nodiscard]] int clear_of_standard(int fd) noexcept;

[[nodiscard]] int write_fully(int fd, const char* data, std::size_t length) noexcept;

[[noreturn]] void end_on_write_error(const char* stream, int error) noexcept;

enum class c_error : unsigned char { no_memory, invalid_argument };
void set_c_error(c_error error) noexcept;

} // namespace zo::machine
