#include "machine/dos_files.hpp"

#include "machine/dos_memory.hpp"
#include "machine/interrupts.hpp"
#include "machine/memory.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zo::machine {

namespace {

// ---------------------------------------------------------------------------------------------
// Outcomes and the error tables

// What the host work behind one service came to: a value, the errno of the host call that
// failed, or a DOS error found before the host was asked.
struct outcome {
    std::uint32_t value = 0;
    int host_error = 0;
    std::uint16_t dos_error = 0;
    bool failed() const { return host_error != 0 || dos_error != 0; }
};

outcome answer(std::uint32_t value) {
    return {value, 0, 0};
}
outcome host_failure(int error) {
    return {0, error, 0};
}
outcome dos_failure(std::uint16_t code) {
    return {0, 0, code};
}

constexpr std::uint16_t dos_error_not_same_device = 17;
constexpr std::uint16_t dos_error_sharing_violation = 32;
constexpr std::uint16_t dos_error_disk_full = 39;
constexpr std::uint16_t dos_error_file_exists = 80;

struct errno_row {
    int host;
    std::uint16_t dos;
};

// Host errors of ordinary failures, as DOS error codes. An errno not listed is a general failure.
constexpr errno_row dos_errors[] = {
    // errno        DOS error code
    {ENOENT, dos_error_file_not_found},
    {ENOTDIR, dos_error_path_not_found},
    {ENAMETOOLONG, dos_error_path_not_found},
    {ELOOP, dos_error_path_not_found},
    {EMFILE, dos_error_too_many_open_files},
    {ENFILE, dos_error_too_many_open_files},
    {EACCES, dos_error_access_denied},
    {EPERM, dos_error_access_denied},
    {EISDIR, dos_error_access_denied},
    {EBADF, dos_error_invalid_handle},
    {ENOMEM, dos_error_insufficient_memory},
    {EINVAL, dos_error_invalid_function}, // an argument the host refuses (a position before 0)
    {EOVERFLOW, dos_error_invalid_function},
    {EXDEV, dos_error_not_same_device},
    {ETXTBSY, dos_error_sharing_violation},
    {EBUSY, dos_error_sharing_violation},
    {ENOSPC, dos_error_disk_full},
    {EEXIST, dos_error_file_exists},
};

// Host errors that stand for a hardware fault, as DOS critical-error numbers.
constexpr errno_row critical_errors[] = {
    // errno        critical-error number
    {EROFS, critical_write_protected},     {ENXIO, critical_unknown_unit},
    {ENODEV, critical_unknown_unit},
#ifdef ENOMEDIUM
    {ENOMEDIUM, critical_drive_not_ready},
#endif
#ifdef EMEDIUMTYPE
    {EMEDIUMTYPE, critical_unknown_media},
#endif
    {EIO, critical_general_failure},
};

std::uint16_t dos_error_of(int host_error) {
    for (const errno_row& row : dos_errors) {
        if (row.host == host_error) {
            return row.dos;
        }
    }
    return dos_error_general_failure;
}

std::optional<std::uint8_t> critical_number_of(int host_error) {
    for (const errno_row& row : critical_errors) {
        if (row.host == host_error) {
            return static_cast<std::uint8_t>(row.dos);
        }
    }
    return std::nullopt;
}

// Repeats a host call that a signal interrupted.
template <class Call> auto retrying(Call call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR) {
            return result;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Critical errors

// An injected fault: the next `remaining` calls of a service fail with critical error `number`.
struct injection {
    std::uint16_t remaining = 0;
    std::uint8_t number = 0;
};
std::array<injection, 256> injections; // by function number

std::optional<std::uint8_t> take_injection(dos_service service) {
    injection& i = injections[static_cast<std::uint8_t>(service)];
    if (i.remaining == 0) {
        return std::nullopt;
    }
    --i.remaining;
    return i.number;
}

constexpr std::uint8_t drive_c_unit = 2;             // AL on entry to 24h: 0 = A:
constexpr std::uint8_t critical_flags = 0x08 | 0x10; // fail and retry allowed
constexpr std::uint8_t critical_write_flag = 0x01;
constexpr std::uint8_t critical_answer_retry = 1;

// Enters vector 24h; answers whether its routine asked for the call to be repeated.
bool critical_retry(std::uint8_t number, bool writing) {
    if (get_interrupt_vector(int_critical_error).routine == nullptr) {
        return false;
    }
    const auto flags =
        static_cast<std::uint8_t>(critical_flags | (writing ? critical_write_flag : 0));
    const interrupt_frame frame = raise_interrupt(
        int_critical_error, {static_cast<std::uint16_t>(flags << 8 | drive_c_unit), number});
    return (frame.ax & 0xFF) == critical_answer_retry;
}

dos_result success(std::uint32_t value) {
    return {false, static_cast<std::uint16_t>(value), static_cast<std::uint16_t>(value >> 16)};
}
dos_result failure(std::uint16_t code) {
    return {true, code, 0};
}

// Runs the host work of a service under the critical-error protocol.
template <class Host> dos_result run_service(dos_service service, Host host) {
    for (;;) {
        std::optional<std::uint8_t> critical = take_injection(service);
        if (!critical) {
            const outcome o = host();
            if (!o.failed()) {
                return success(o.value);
            }
            if (o.dos_error != 0) {
                return failure(o.dos_error);
            }
            critical = critical_number_of(o.host_error);
            if (!critical) {
                return failure(dos_error_of(o.host_error));
            }
        }
        if (!critical_retry(*critical, service == dos_service::write)) {
            return failure(static_cast<std::uint16_t>(dos_error_critical_base + *critical));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Drive C:

// The mounted folder and the DOS current directory, as host names below the folder's root.
struct drive_state {
    bool mounted = false;
    std::string root; // fully resolved host folder; empty when the start folder is unknown
    std::vector<std::string> current;
};
drive_state drive;

std::optional<std::string> resolved(const std::string& host) {
    char* real = realpath(host.c_str(), nullptr);
    if (real == nullptr) {
        return std::nullopt;
    }
    std::string text(real);
    std::free(real);
    return text;
}

const drive_state& mounted_drive() {
    if (!drive.mounted) {
        std::array<char, 4096> start{};
        if (getcwd(start.data(), start.size()) != nullptr) {
            drive.root = resolved(start.data()).value_or("");
        }
        drive.mounted = true;
    }
    return drive;
}

std::string host_path(std::span<const std::string> parts) {
    std::string path = mounted_drive().root;
    for (const std::string& part : parts) {
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        path += part;
    }
    return path;
}

// Whether the host resolves a path to a place inside the mounted folder.
bool inside_drive(const std::string& host) {
    const std::string& root = mounted_drive().root;
    const std::optional<std::string> real = resolved(host);
    if (!real || root.empty()) {
        return false;
    }
    if (root == "/" || *real == root) {
        return true;
    }
    return real->size() > root.size() && real->compare(0, root.size(), root) == 0 &&
           (*real)[root.size()] == '/';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upper(x) == upper(y); });
}

// The names of a directory other than "." and "..", in byte order; empty when it cannot be read.
struct listing {
    int error = 0;
    std::vector<std::string> names;
};

listing list_directory(const std::string& host) {
    listing l;
    DIR* d = opendir(host.c_str());
    if (d == nullptr) {
        l.error = errno;
        return l;
    }
    while (const dirent* e = readdir(d)) {
        const std::string_view name(e->d_name);
        if (name != "." && name != "..") {
            l.names.emplace_back(name);
        }
    }
    closedir(d);
    std::sort(l.names.begin(), l.names.end());
    return l;
}

// The host's spelling of a DOS name in a directory: the exact name when it exists, else the first
// that differs only in case, else the name as written.
std::string host_name(const std::string& directory, const std::string& name) {
    struct stat st {};
    if (lstat((directory + '/' + name).c_str(), &st) == 0 || errno != ENOENT) {
        return name;
    }
    for (const std::string& candidate : list_directory(directory).names) {
        if (same_ignoring_case(candidate, name)) {
            return candidate;
        }
    }
    return name;
}

// ---------------------------------------------------------------------------------------------
// DOS paths

constexpr std::string_view invalid_name_characters = "\"+,:;<=>[]|";

bool valid_name(std::string_view name, bool wildcards) {
    return std::none_of(name.begin(), name.end(), [wildcards](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || invalid_name_characters.find(c) != std::string_view::npos ||
               (!wildcards && (c == '*' || c == '?'));
    });
}

bool separator(char c) {
    return c == '\\' || c == '/';
}

// A DOS path taken apart: whether it starts at the root, and its names.
struct dos_path {
    std::uint16_t error = 0; // invalid drive
    bool from_root = false;
    std::vector<std::string> names;
};

dos_path parse_dos_path(std::string_view text) {
    dos_path p;
    if (text.size() >= 2 && text[1] == ':') {
        if (upper(text[0]) != 'C') {
            p.error = dos_error_invalid_drive;
            return p;
        }
        text.remove_prefix(2);
    }
    p.from_root = !text.empty() && separator(text.front());
    while (!text.empty()) {
        const auto end = std::find_if(text.begin(), text.end(), separator);
        const auto length = static_cast<std::size_t>(end - text.begin());
        if (length > 0) {
            p.names.emplace_back(text.substr(0, length));
        }
        text.remove_prefix(end == text.end() ? length : length + 1);
    }
    return p;
}

// A walk through directories: the host names below the root where it ended, or why it stopped.
struct walk_result {
    outcome failure;
    std::vector<std::string> parts;
};

walk_result walk(std::vector<std::string> parts, std::span<const std::string> names) {
    if (mounted_drive().root.empty()) {
        return {dos_failure(dos_error_path_not_found), {}};
    }
    for (const std::string& name : names) {
        if (name == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        if (name == ".") {
            continue;
        }
        if (!valid_name(name, false)) {
            return {dos_failure(dos_error_path_not_found), {}};
        }
        const std::string directory = host_path(parts);
        parts.push_back(host_name(directory, name));
        struct stat st {};
        if (stat(host_path(parts).c_str(), &st) != 0) {
            const bool missing = errno == ENOENT || errno == ENOTDIR;
            return {missing ? dos_failure(dos_error_path_not_found) : host_failure(errno), {}};
        }
        if (!S_ISDIR(st.st_mode)) {
            return {dos_failure(dos_error_path_not_found), {}};
        }
    }
    if (!inside_drive(host_path(parts))) {
        return {dos_failure(dos_error_access_denied), {}};
    }
    return {{}, std::move(parts)};
}

walk_result walk_path(const dos_path& p) {
    return walk(p.from_root ? std::vector<std::string>{} : mounted_drive().current, p.names);
}

// Where a DOS path leads: the directory that holds its last name, and that name as written
// (empty when the path names a directory itself, as with a last name of "." or "..").
struct located {
    outcome failure;
    std::vector<std::string> directory;
    std::string name;
};

located locate(std::string_view text) {
    dos_path p = parse_dos_path(text);
    if (p.error != 0) {
        return {dos_failure(p.error), {}, {}};
    }
    if (p.names.empty()) {
        return {dos_failure(dos_error_path_not_found), {}, {}};
    }
    std::string name = p.names.back();
    if (name == "." || name == "..") {
        name.clear();
    } else {
        p.names.pop_back();
    }
    walk_result w = walk_path(p);
    return {w.failure, std::move(w.parts), std::move(name)};
}

// The host file a DOS path names, and whether something of that name exists there.
struct file_target {
    outcome failure;
    std::string host;
    bool exists = false;
};

file_target resolve_file(std::string_view text) {
    const located l = locate(text);
    if (l.failure.failed()) {
        return {l.failure, {}, false};
    }
    const std::string directory = host_path(l.directory);
    if (l.name.empty()) {
        return {{}, directory, true};
    }
    if (!valid_name(l.name, false)) {
        return {dos_failure(dos_error_file_not_found), {}, false};
    }
    std::string host = directory + '/' + host_name(directory, l.name);
    struct stat st {};
    if (lstat(host.c_str(), &st) != 0) {
        return {errno == ENOENT ? outcome{} : host_failure(errno), host, false};
    }
    if (S_ISLNK(st.st_mode) && !inside_drive(host)) {
        return {dos_failure(dos_error_access_denied), {}, false};
    }
    return {{}, std::move(host), true};
}

// ---------------------------------------------------------------------------------------------
// Handles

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

// Opens a regular host file without blocking and gives it the lowest free handle.
outcome open_handle(const std::string& host, int flags, mode_t mode, std::uint8_t access) {
    const std::optional<std::uint16_t> h = free_handle();
    if (!h) {
        return dos_failure(dos_error_too_many_open_files);
    }
    const int fd = retrying(
        [&] { return open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode); });
    if (fd == -1) {
        return host_failure(errno);
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return dos_failure(dos_error_access_denied);
    }
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == -1) {
        const int error = errno;
        close(fd);
        return host_failure(error);
    }
    handles[*h] = {slot_kind::file, fd, access};
    return answer(*h);
}

// Only regular files open: looking before opening keeps a FIFO or a device from blocking.
outcome require_regular(const std::string& host) {
    struct stat st {};
    if (stat(host.c_str(), &st) != 0) {
        return host_failure(errno);
    }
    return S_ISREG(st.st_mode) ? answer(0) : dos_failure(dos_error_access_denied);
}

outcome open_file(const char* path, std::uint8_t mode) {
    const std::uint8_t access = mode & 0x07;
    if (access > access_read_write) {
        return dos_failure(dos_error_invalid_access);
    }
    const file_target t = resolve_file(path);
    if (t.failure.failed()) {
        return t.failure;
    }
    if (const outcome regular = require_regular(t.host); regular.failed()) {
        return regular;
    }
    constexpr int flags[] = {O_RDONLY, O_WRONLY, O_RDWR}; // by access code
    return open_handle(t.host, flags[access], 0, access);
}

outcome create_file(const char* path, std::uint16_t attribute) {
    if ((attribute & (attribute_volume | attribute_directory)) != 0) {
        return dos_failure(dos_error_access_denied);
    }
    const file_target t = resolve_file(path);
    if (t.failure.failed()) {
        return t.failure;
    }
    const mode_t mode = (attribute & attribute_read_only) != 0 ? 0444 : 0666;
    if (!t.exists) {
        return open_handle(t.host, O_RDWR | O_CREAT | O_EXCL, mode, access_read_write);
    }
    if (const outcome regular = require_regular(t.host); regular.failed()) {
        return regular;
    }
    return open_handle(t.host, O_RDWR | O_TRUNC, 0, access_read_write);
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

// ---------------------------------------------------------------------------------------------
// Current directory

constexpr std::uint8_t drive_number_c = 3; // 1 = A:

std::string dos_directory_text(std::span<const std::string> parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) {
            text += '\\';
        }
        std::transform(part.begin(), part.end(), std::back_inserter(text), upper);
    }
    return text;
}

outcome change_directory(const char* path) {
    const dos_path p = parse_dos_path(path);
    if (p.error != 0) {
        return dos_failure(p.error);
    }
    if (p.names.empty() && !p.from_root) {
        return dos_failure(dos_error_path_not_found);
    }
    walk_result w = walk_path(p);
    if (w.failure.failed()) {
        return w.failure;
    }
    if (dos_directory_text(w.parts).size() >= current_directory_size) {
        return dos_failure(dos_error_path_not_found);
    }
    mounted_drive();
    drive.current = std::move(w.parts);
    return answer(0);
}

outcome current_directory(std::uint8_t number, char* buffer) {
    if (number != 0 && number != drive_number_c) {
        return dos_failure(dos_error_invalid_drive);
    }
    const std::string text = dos_directory_text(mounted_drive().current);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return answer(0);
}

// ---------------------------------------------------------------------------------------------
// Directory search

void* dta = far_pointer_of(std::uint32_t{program_psp} * 16 + 0x80);

// A name as the 11 characters of an 8+3 field name: name padded with blanks, then extension.
using field_name = std::array<char, 11>;

void put_field(field_name& field, std::size_t start, std::size_t width, std::string_view part) {
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
        if (part[i] == '*') {
            std::fill(field.begin() + static_cast<std::ptrdiff_t>(start + i),
                      field.begin() + static_cast<std::ptrdiff_t>(start + width), '?');
            return;
        }
        field[start + i] = upper(part[i]);
    }
}

field_name pattern_field(std::string_view pattern) {
    field_name field;
    field.fill(' ');
    const std::size_t dot = pattern.find('.');
    put_field(field, 0, 8, pattern.substr(0, dot));
    if (dot != std::string_view::npos) {
        put_field(field, 8, 3, pattern.substr(dot + 1));
    }
    return field;
}

// The field name of a host name that DOS can show: 1-8 characters, optionally a dot and 1-3 more,
// printable ASCII without the characters DOS refuses.
std::optional<field_name> entry_field(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    const bool printable = std::all_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    if (!printable || !valid_name(name, false) || base.empty() || base.size() > 8 ||
        extension.size() > 3 || extension.find('.') != std::string_view::npos ||
        (dot != std::string_view::npos && extension.empty())) {
        return std::nullopt;
    }
    return pattern_field(name);
}

bool field_matches(const field_name& pattern, const field_name& name) {
    return std::equal(pattern.begin(), pattern.end(), name.begin(),
                      [](char p, char n) { return p == '?' || p == n; });
}

std::string field_text(const field_name& field) {
    std::string text(field.begin(), std::find(field.begin(), field.begin() + 8, ' '));
    const auto extension_end = std::find(field.begin() + 8, field.end(), ' ');
    if (extension_end != field.begin() + 8) {
        text += '.';
        text.append(field.begin() + 8, extension_end);
    }
    return text;
}

// A directory entry as the search reports it.
struct entry_info {
    std::uint8_t attribute;
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t size;
};

void dos_time_of(std::time_t t, std::uint16_t& time, std::uint16_t& date) {
    std::tm local{};
    localtime_r(&t, &local);
    if (local.tm_year + 1900 < 1980) {
        time = 0;
        date = 1 << 5 | 1; // 1 January 1980, the first day DOS can show
        return;
    }
    const int year = std::min(local.tm_year + 1900, 2107);
    time = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    date = static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

// Regular files and directories inside the drive are visible; links are shown as what they lead
// to, and every other kind of entry is not.
std::optional<entry_info> visible_entry(const std::string& host) {
    struct stat st {};
    if (lstat(host.c_str(), &st) != 0) {
        return std::nullopt;
    }
    if (S_ISLNK(st.st_mode) && (!inside_drive(host) || stat(host.c_str(), &st) != 0)) {
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        return std::nullopt;
    }
    entry_info e{};
    if (S_ISDIR(st.st_mode)) {
        e.attribute = attribute_directory;
    } else {
        e.attribute = attribute_archive | ((st.st_mode & S_IWUSR) == 0 ? attribute_read_only : 0);
        e.size =
            st.st_size > off_t{0xFFFFFFFF} ? 0xFFFFFFFF : static_cast<std::uint32_t>(st.st_size);
    }
    dos_time_of(st.st_mtime, e.time, e.date);
    return e;
}

// The directories searched so far; a search keeps its directory's number in its record.
std::vector<std::vector<std::string>> searched_directories;

std::optional<std::uint16_t> directory_number(std::vector<std::string> directory) {
    const auto found =
        std::find(searched_directories.begin(), searched_directories.end(), directory);
    if (found != searched_directories.end()) {
        return static_cast<std::uint16_t>(found - searched_directories.begin());
    }
    if (searched_directories.size() >= 0xFFFF) {
        return std::nullopt;
    }
    searched_directories.push_back(std::move(directory));
    return static_cast<std::uint16_t>(searched_directories.size() - 1);
}

// The search state in the reserved bytes of a find record.
struct search_state {
    std::uint8_t drive;
    field_name pattern;
    std::uint8_t mask;
    std::uint16_t next_entry;
    std::uint16_t directory;
};

search_state state_of(const find_record& r) {
    search_state s{};
    s.drive = r.reserved[0];
    std::memcpy(s.pattern.data(), r.reserved + 1, 11);
    s.mask = r.reserved[12];
    std::memcpy(&s.next_entry, r.reserved + 13, 2);
    std::memcpy(&s.directory, r.reserved + 15, 2);
    return s;
}

void store_state(find_record& r, const search_state& s) {
    std::memset(r.reserved, 0, sizeof r.reserved);
    r.reserved[0] = s.drive;
    std::memcpy(r.reserved + 1, s.pattern.data(), 11);
    r.reserved[12] = s.mask;
    std::memcpy(r.reserved + 13, &s.next_entry, 2);
    std::memcpy(r.reserved + 15, &s.directory, 2);
}

void store_entry(find_record& r, const entry_info& e, const field_name& name) {
    r.attribute = e.attribute;
    std::memcpy(r.time_bytes, &e.time, 2);
    std::memcpy(r.date_bytes, &e.date, 2);
    std::memcpy(r.size_bytes, &e.size, 4);
    std::memset(r.name, 0, sizeof r.name);
    const std::string text = field_text(name);
    std::memcpy(r.name, text.data(), text.size());
}

constexpr std::uint8_t special_attributes =
    attribute_hidden | attribute_system | attribute_directory;

// Goes on with the search that the record at the transfer address holds.
outcome search(search_state s) {
    const std::string directory = host_path(searched_directories[s.directory]);
    const listing l = list_directory(directory);
    if (l.error != 0) {
        return l.error == ENOENT || l.error == ENOTDIR ? dos_failure(dos_error_path_not_found)
                                                       : host_failure(l.error);
    }
    for (std::size_t i = s.next_entry; i < l.names.size(); ++i) {
        const std::optional<field_name> name = entry_field(l.names[i]);
        if (!name || !field_matches(s.pattern, *name)) {
            continue;
        }
        const std::optional<entry_info> e = visible_entry(directory + '/' + l.names[i]);
        if (!e || (e->attribute & special_attributes & ~s.mask) != 0) {
            continue;
        }
        find_record r{};
        s.next_entry = static_cast<std::uint16_t>(std::min<std::size_t>(i + 1, 0xFFFF));
        store_state(r, s);
        store_entry(r, *e, *name);
        std::memcpy(dta, &r, sizeof r);
        return answer(0);
    }
    return dos_failure(dos_error_no_more_files);
}

outcome find_first(const char* pattern, std::uint16_t attributes) {
    const located l = locate(pattern);
    if (l.failure.failed()) {
        return l.failure;
    }
    if (!valid_name(l.name, true)) {
        return dos_failure(dos_error_file_not_found);
    }
    const std::optional<std::uint16_t> number = directory_number(l.directory);
    if (!number) {
        return dos_failure(dos_error_insufficient_memory);
    }
    return search(
        {drive_number_c, pattern_field(l.name), static_cast<std::uint8_t>(attributes), 0, *number});
}

outcome find_next() {
    find_record r;
    std::memcpy(&r, dta, sizeof r);
    const search_state s = state_of(r);
    if (s.drive != drive_number_c || s.directory >= searched_directories.size()) {
        return dos_failure(dos_error_no_more_files);
    }
    return search(s);
}

} // namespace

dos_result dos_change_directory(const char* path) {
    return run_service(dos_service::change_directory, [&] { return change_directory(path); });
}

dos_result dos_create_file(const char* path, std::uint16_t attribute) {
    return run_service(dos_service::create, [&] { return create_file(path, attribute); });
}

dos_result dos_open_file(const char* path, std::uint8_t mode) {
    return run_service(dos_service::open, [&] { return open_file(path, mode); });
}

dos_result dos_close_file(std::uint16_t handle) {
    return run_service(dos_service::close, [&] { return close_handle(handle); });
}

dos_result dos_read_file(std::uint16_t handle, void* buffer, std::uint16_t count) {
    return run_service(dos_service::read, [&] { return read_handle(handle, buffer, count); });
}

dos_result dos_write_file(std::uint16_t handle, const void* buffer, std::uint16_t count) {
    return run_service(dos_service::write, [&] { return write_handle(handle, buffer, count); });
}

dos_result dos_seek_file(std::uint16_t handle, std::int32_t offset, std::uint8_t method) {
    return run_service(dos_service::seek, [&] { return seek_handle(handle, offset, method); });
}

dos_result dos_get_current_directory(std::uint8_t drive_number, char* buffer) {
    return run_service(dos_service::current_directory,
                       [&] { return current_directory(drive_number, buffer); });
}

dos_result dos_find_first_file(const char* pattern, std::uint16_t attributes) {
    return run_service(dos_service::find_first, [&] { return find_first(pattern, attributes); });
}

dos_result dos_find_next_file() {
    return run_service(dos_service::find_next, [] { return find_next(); });
}

void* dos_get_dta() noexcept {
    return dta;
}

void dos_set_dta(void* address) noexcept {
    dta = address;
}

bool mount_drive_c(const std::string& host_folder) {
    std::optional<std::string> root = resolved(host_folder);
    struct stat st {};
    if (!root || stat(root->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    drive.root = std::move(*root);
    drive.current.clear();
    drive.mounted = true;
    return true;
}

std::string drive_c_folder() {
    return mounted_drive().root;
}

void inject_critical_error(dos_service service, std::uint8_t critical_number, std::uint16_t count) {
    injections[static_cast<std::uint8_t>(service)] = {count, critical_number};
}

} // namespace zo::machine
