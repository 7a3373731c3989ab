// The DOS error codes of host errors and the critical-error protocol that every file service
// runs under.
#include "machine/dos_files.hpp"

#include "machine/dos_internal.hpp"
#include "machine/dos_memory.hpp"
#include "machine/interrupts.hpp"

#include <array>
#include <cerrno>
#include <optional>

namespace zo::machine {

namespace detail {

namespace {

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

// An injected fault: the next `remaining` calls of a service fail with critical error `number`.
struct injection {
    std::uint16_t remaining = 0;
    std::uint8_t number = 0;
};
std::array<injection, 256> injections; // by function number

constexpr std::uint8_t drive_c_unit = 2;             // AL on entry to 24h: 0 = A:
constexpr std::uint8_t critical_flags = 0x08 | 0x10; // fail and retry allowed
constexpr std::uint8_t critical_write_flag = 0x01;
constexpr std::uint8_t critical_answer_retry = 1;

} // namespace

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

std::optional<std::uint8_t> take_injection(dos_service service) {
    injection& i = injections[static_cast<std::uint8_t>(service)];
    if (i.remaining == 0) {
        return std::nullopt;
    }
    --i.remaining;
    return i.number;
}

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

} // namespace detail

void inject_critical_error(dos_service service, std::uint8_t critical_number, std::uint16_t count) {
    detail::injections[static_cast<std::uint8_t>(service)] = {count, critical_number};
}

} // namespace zo::machine
