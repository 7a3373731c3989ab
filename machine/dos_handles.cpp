// DOS handles over host descriptors: open and create through the drive's resolution, close,
// read, write and seek.
#include "machine/dos_files.hpp"

#include "machine/dos_internal.hpp"

#include <iterator>

#include <fcntl.h>

namespace zo::machine {

namespace detail {

namespace {

// One DOS handle. A standard slot uses a host descriptor that it does not own; a file slot owns
// its descriptor; a null device has none.
enum class slot_kind : std::uint8_t { closed, standard, file, null_device };

constexpr std::uint8_t access_read = 0;
constexpr std::uint8_t access_write = 1;
constexpr std::uint8_t access_read_write = 2;
constexpr std::uint16_t first_free_handle = 5;

struct handle_slot {
    slot_kind kind = slot_kind::closed;
    int fd = -1;
    std::uint8_t access = access_read_write;
};

handle_slot handles[dos_handle_count] = {
    {slot_kind::standard, 0, access_read_write},     // 0 standard input
    {slot_kind::standard, 1, access_read_write},     // 1 standard output
    {slot_kind::standard, 2, access_read_write},     // 2 standard error
    {slot_kind::null_device, -1, access_read_write}, // 3 auxiliary device
    {slot_kind::null_device, -1, access_read_write}, // 4 printer
};

handle_slot* slot_of(std::uint16_t handle) {
    if (handle >= dos_handle_count || handles[handle].kind == slot_kind::closed) {
        return nullptr;
    }
    return &handles[handle];
}

std::optional<std::uint16_t> free_handle() {
    for (std::uint16_t h = first_free_handle; h < dos_handle_count; ++h) {
        if (handles[h].kind == slot_kind::closed) {
            return h;
        }
    }
    return std::nullopt;
}

// Takes an open descriptor as handle `h` once it shows a regular file; `emptying` sets its size
// to 0 first. Clearing O_NONBLOCK makes later reads and writes wait as DOS does.
outcome take_handle(std::uint16_t h, descriptor fd, std::uint8_t access, bool emptying) {
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return dos_failure(dos_error_access_denied);
    }
    if (emptying && retrying([&] { return ftruncate(fd.get(), 0); }) != 0) {
        return host_failure(errno);
    }
    if (fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) == -1) {
        return host_failure(errno);
    }
    handles[h] = {slot_kind::file, fd.release(), access};
    return answer(h);
}

// Opens the regular file that `name` leads to in `directory` and gives it the lowest free
// handle. The entry is looked at first, so a FIFO or a device is refused without being opened; one
// put in its place meanwhile is opened with O_NONBLOCK, so nothing blocks, and refused by its
// descriptor. With O_CREAT a missing file is made; a file there is never opened with O_TRUNC but
// emptied through its descriptor once that shows a regular file. The last name is opened with
// O_NOFOLLOW from the directory that holds it: a link put in its place after it was looked at
// sends the open round again, to be followed inside the drive or refused.
outcome open_regular(const directory_chain& directory, const std::string& name, int flags,
                     mode_t mode, std::uint8_t access) {
    const bool creating = (flags & O_CREAT) != 0;
    for (int round = 0; round < max_links; ++round) {
        const entry e = find_entry(directory, name);
        const bool missing = e.failure.host_error == ENOENT;
        if (e.failure.failed() && !(creating && missing)) {
            return e.failure;
        }
        if (!missing && !S_ISREG(e.status.st_mode)) {
            return dos_failure(dos_error_access_denied);
        }
        const std::optional<std::uint16_t> h = free_handle();
        if (!h) {
            return dos_failure(dos_error_too_many_open_files);
        }
        descriptor fd = opened([&] {
            return openat(e.directory.back()->fd.get(), e.name.c_str(),
                          flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
        });
        if (fd) {
            return take_handle(*h, std::move(fd), access, creating);
        }
        if (errno != ELOOP) {
            return host_failure(errno);
        }
    }
    return host_failure(ELOOP);
}

// The directory and host name of the file a DOS path names (an empty name: the directory).
struct file_target {
    outcome failure;
    directory_chain directory;
    std::string name;
};

file_target target_of(const char* path) {
    located l = locate(path);
    if (l.walk.failure.failed()) {
        return {l.walk.failure, {}, {}};
    }
    if (!valid_name(l.name, false)) {
        return {dos_failure(dos_error_file_not_found), {}, {}};
    }
    std::string name = l.name.empty() ? l.name : host_name(*l.walk.directory.back(), l.name);
    return {{}, std::move(l.walk.directory), std::move(name)};
}

outcome open_file(const char* path, std::uint8_t mode) {
    const std::uint8_t access = mode & 0x07;
    if (access > access_read_write) {
        return dos_failure(dos_error_invalid_access);
    }
    const file_target t = target_of(path);
    if (t.failure.failed()) {
        return t.failure;
    }
    constexpr int flags[] = {O_RDONLY, O_WRONLY, O_RDWR}; // by access code
    return open_regular(t.directory, t.name, flags[access], 0, access);
}

outcome create_file(const char* path, std::uint16_t attribute) {
    if ((attribute & (attribute_volume | attribute_directory)) != 0) {
        return dos_failure(dos_error_access_denied);
    }
    const file_target t = target_of(path);
    if (t.failure.failed()) {
        return t.failure;
    }
    const mode_t mode = (attribute & attribute_read_only) != 0 ? 0444 : 0666;
    return open_regular(t.directory, t.name, O_RDWR | O_CREAT, mode, access_read_write);
}

outcome close_handle(std::uint16_t handle) {
    handle_slot* slot = slot_of(handle);
    if (slot == nullptr) {
        return dos_failure(dos_error_invalid_handle);
    }
    const handle_slot was = *slot;
    *slot = handle_slot{};
    // The host releases the descriptor even when it reports a failure, so the handle is free.
    if (was.kind == slot_kind::file && close(was.fd) != 0 && errno != EINTR) {
        return host_failure(errno);
    }
    return answer(0);
}

outcome read_handle(std::uint16_t handle, void* buffer, std::uint16_t count) {
    const handle_slot* slot = slot_of(handle);
    if (slot == nullptr) {
        return dos_failure(dos_error_invalid_handle);
    }
    if (slot->access == access_write) {
        return dos_failure(dos_error_access_denied);
    }
    if (slot->kind == slot_kind::null_device) {
        return answer(0);
    }
    const ssize_t n = retrying([&] { return read(slot->fd, buffer, count); });
    return n < 0 ? host_failure(errno) : answer(static_cast<std::uint32_t>(n));
}

// A write of 0 bytes sets the size of a file to its current position.
outcome truncate_at_position(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return answer(0);
    }
    const off_t position = lseek(fd, 0, SEEK_CUR);
    if (position < 0 || retrying([&] { return ftruncate(fd, position); }) != 0) {
        return host_failure(errno);
    }
    return answer(0);
}

outcome write_all(int fd, const void* buffer, std::uint16_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t n = retrying([&] { return write(fd, bytes + done, count - done); });
        if (n <= 0) {
            if (done == 0 && n < 0) {
                return host_failure(errno);
            }
            break;
        }
        done += static_cast<std::uint32_t>(n);
    }
    return answer(done);
}

outcome write_handle(std::uint16_t handle, const void* buffer, std::uint16_t count) {
    const handle_slot* slot = slot_of(handle);
    if (slot == nullptr) {
        return dos_failure(dos_error_invalid_handle);
    }
    if (slot->access == access_read) {
        return dos_failure(dos_error_access_denied);
    }
    if (slot->kind == slot_kind::null_device) {
        return answer(count);
    }
    return count == 0 ? truncate_at_position(slot->fd) : write_all(slot->fd, buffer, count);
}

outcome seek_handle(std::uint16_t handle, std::int32_t offset, std::uint8_t method) {
    const handle_slot* slot = slot_of(handle);
    if (slot == nullptr) {
        return dos_failure(dos_error_invalid_handle);
    }
    constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END}; // by method: start, current, end
    if (method >= std::size(whence)) {
        return dos_failure(dos_error_invalid_function);
    }
    if (slot->kind == slot_kind::null_device) {
        return answer(0);
    }
    const off_t position = lseek(slot->fd, offset, whence[method]);
    if (position < 0) {
        // A device has no position: DOS answers 0 for it.
        return errno == ESPIPE ? answer(0) : host_failure(errno);
    }
    if (position > off_t{0xFFFFFFFF}) {
        return dos_failure(dos_error_invalid_function);
    }
    return answer(static_cast<std::uint32_t>(position));
}

} // namespace

} // namespace detail

dos_result dos_create_file(const char* path, std::uint16_t attribute) {
    return detail::run_service(dos_service::create,
                               [&] { return detail::create_file(path, attribute); });
}

dos_result dos_open_file(const char* path, std::uint8_t mode) {
    return detail::run_service(dos_service::open, [&] { return detail::open_file(path, mode); });
}

dos_result dos_close_file(std::uint16_t handle) {
    return detail::run_service(dos_service::close, [&] { return detail::close_handle(handle); });
}

dos_result dos_read_file(std::uint16_t handle, void* buffer, std::uint16_t count) {
    return detail::run_service(dos_service::read,
                               [&] { return detail::read_handle(handle, buffer, count); });
}

dos_result dos_write_file(std::uint16_t handle, const void* buffer, std::uint16_t count) {
    return detail::run_service(dos_service::write,
                               [&] { return detail::write_handle(handle, buffer, count); });
}

dos_result dos_seek_file(std::uint16_t handle, std::int32_t offset, std::uint8_t method) {
    return detail::run_service(dos_service::seek,
                               [&] { return detail::seek_handle(handle, offset, method); });
}

std::optional<host_place> dos_file_place(const char* path) {
    const detail::file_target t = detail::target_of(path);
    if (t.failure.failed()) {
        return std::nullopt;
    }
    struct stat own {};
    const bool any_case =
        !t.name.empty() &&
        fstatat(t.directory.back()->fd.get(), t.name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT;
    const detail::entry e = detail::find_entry(t.directory, t.name);
    if (e.failure.failed() && e.failure.host_error != ENOENT) {
        return std::nullopt;
    }
    struct stat folder {};
    if (fstat(e.directory.back()->fd.get(), &folder) != 0) {
        return std::nullopt;
    }
    const auto identity = [](const struct stat& status) {
        return host_file_id{static_cast<std::uint64_t>(status.st_dev),
                            static_cast<std::uint64_t>(status.st_ino)};
    };
    host_place place{std::nullopt, identity(folder), e.name, any_case};
    if (!e.failure.failed()) {
        place.file = identity(e.status);
    }
    return place;
}

} // namespace zo::machine
