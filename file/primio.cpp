#include "file/primio.hpp"

#include "console/critical.hpp"
#include "except/error_classes.hpp"
#include "except/message_tables.hpp"
#include "except/raise_site.hpp"
#include "file/dos.hpp"
#include "strings/strings.hpp"
#include "zoheap/global.hpp"

#include <cstring>

namespace zo {

namespace {

// Raise sites of file\primio, file_error with the operation's code.
// too long for DOS, or not one file without wildcards
constexpr raise_site bad_name{primio_module, raise_line{110}, raise_code{9}};
// DOS refused the open (missing file, no handle)
constexpr raise_site open_refused{primio_module, raise_line{119}, raise_code{2}};
// close of a handle not open through this module
constexpr raise_site close_bad_handle{primio_module, raise_line{151}, raise_code{8}};
// DOS refused the close, or the user gave up
constexpr raise_site close_refused{primio_module, raise_line{158}, raise_code{7}};
// seek on a handle not open through this module
constexpr raise_site seek_bad_handle{primio_module, raise_line{168}, raise_code{8}};
// DOS refused the seek (before the start)
constexpr raise_site seek_refused{primio_module, raise_line{174}, raise_code{3}};
// read on a handle not open through this module
constexpr raise_site read_bad_handle{primio_module, raise_line{183}, raise_code{8}};
// DOS refused the read, or the file ended first
constexpr raise_site read_short{primio_module, raise_line{189}, raise_code{4}};

// What the retry hook is told about each operation.
constexpr const char* open_message = "@%open";
constexpr const char* close_message = "@%close";
constexpr const char* seek_message = "Unable to seek";
constexpr const char* read_message = "@%read";

// Path texts handed to DOS: at most 67 characters and the NUL.
constexpr std::uint16_t path_limit = 67;

// DOS access modes.
constexpr std::uint16_t mode_read = 0;
constexpr std::uint16_t mode_write = 1;
constexpr std::uint16_t mode_read_write = 2;

constexpr std::int16_t no_handle = -1;

[[noreturn]] void raise_at(const raise_site& site, std::int16_t handle) {
    raise_file_error(site.code, handle, site.line);
}

bool in_table(std::int16_t handle) {
    return handle >= 0 && handle < primio_handle_count;
}

// Raises BadHandle unless the handle is open through this module.
void check_handle(std::int16_t handle, const raise_site& site) {
    if (!in_table(handle) || handle_open[handle] != 1) {
        raise_at(site, handle);
    }
}

// The outcome of a DOS call made under the retry protocol: the last call's result, and whether
// the user declined to repeat it after a critical error.
template <class Result> struct guarded_result {
    Result value;
    bool declined;
};

// Makes the DOS call, and after a critical error asks the hook whether to repeat it. The pending
// code is cleared before each call, so only a critical error of that call is asked about, whatever
// a replacement hook left behind.
template <class Call>
auto guarded(Call call, const char* message, std::int16_t handle)
    -> guarded_result<decltype(call())> {
    for (;;) {
        critical_code = 0;
        const auto value = call();
        if (critical_code == 0) {
            return {value, false};
        }
        if (retry_hook(message, handle) == 0) {
            return {value, true};
        }
    }
}

// Replaces the pending copy by a copy of text; the old copy goes only once the new one exists.
void set_pending_name(const char* text) {
    char* copy = str_duplicate(text);
    release_plain(pending_name);
    pending_name = copy;
}

std::uint16_t access_mode(bool write, bool read) {
    if (!read) {
        return mode_write;
    }
    return write ? mode_read_write : mode_read;
}

// The path text of the one file that `name` designates, into path (path_limit + 1 bytes); the
// pending copy records it, or what was produced of it when it does not fit.
void designated_path(const filename_t& name, char* path) {
    std::memset(path, 0, path_limit + 1);
    try {
        name.path_text(-1, path, path_limit, false);
    } catch (...) {
        set_pending_name(path);
        raise_at(bad_name, no_handle);
    }
    set_pending_name(path);
    if (name.ambiguous()) {
        raise_at(bad_name, no_handle);
    }
}

// A handle DOS answers outside the tables cannot be kept: it is given back and the open fails.
void check_new_handle(std::int16_t handle) {
    if (handle == no_handle) {
        raise_at(open_refused, no_handle);
    }
    if (!in_table(handle)) {
        dos_close(handle);
        raise_at(open_refused, no_handle);
    }
}

} // namespace

// The keys of this module, for the message catalogue.
const char* const& message_tables::open_key = open_message;
const char* const& message_tables::close_key = close_message;
const char* const& message_tables::read_key = read_message;

std::int16_t handle_open[primio_handle_count] = {};
retry_function retry_hook = critical_prompt;

void raise_file_error(std::int16_t code, std::int16_t handle, std::int16_t line) {
    throw file_error(code, handle, primio_module, line);
}

// 1. The path text, recorded as the pending name; a name that designates no one file stops here.
// 2. DOS opens it, under the retry protocol.
// 3. The handle's slot takes over the pending text and is marked open.
std::int16_t primio_open(const filename_t& name, bool write, bool read) {
    char path[path_limit + 1];
    designated_path(name, path);
    const std::uint16_t mode = access_mode(write, read);
    const std::int16_t handle =
        guarded([&] { return dos_open(path, mode); }, open_message, no_handle).value;
    check_new_handle(handle);
    release_plain(handle_names[handle]);
    handle_names[handle] = pending_name;
    pending_name = nullptr;
    handle_open[handle] = 1;
    return handle;
}

// A close the user gave up on counts as failed whatever DOS answered; the slot then stays open.
void primio_close(std::int16_t handle) {
    if (handle == no_handle) {
        return;
    }
    check_handle(handle, close_bad_handle);
    const auto closed = guarded([&] { return dos_close(handle); }, close_message, handle);
    if (closed.declined || closed.value == -1) {
        raise_at(close_refused, handle);
    }
    handle_open[handle] = 0;
}

std::int32_t primio_seek(std::int16_t handle, std::int32_t offset, std::int16_t method) {
    check_handle(handle, seek_bad_handle);
    const std::int32_t position =
        guarded([&] { return dos_seek(handle, offset, static_cast<std::uint16_t>(method)); },
                seek_message, handle)
            .value;
    if (position == -1) {
        raise_at(seek_refused, handle);
    }
    return position;
}

void primio_read(std::int16_t handle, void* buffer, std::uint16_t count) {
    check_handle(handle, read_bad_handle);
    const auto got =
        guarded([&] { return dos_read(handle, buffer, count); }, read_message, handle).value;
    if (got != count) {
        raise_at(read_short, handle);
    }
}

} // namespace zo
