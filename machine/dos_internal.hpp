// What the parts of the DOS file services (machine/dos_files.hpp) share; nothing outside machine/
// includes it. dos_files.cpp holds the error tables and runs each service under the critical-error
// protocol; dos_drive.cpp keeps drive C: open and resolves host names inside it; dos_paths.cpp
// takes DOS paths to open directories there and keeps the current directory; dos_handles.cpp
// opens files and keeps the handles; dos_search.cpp searches directories.
//
// Every host object a service reaches, it reaches from the open descriptor of the mounted folder,
// one name at a time, each opened with O_NOFOLLOW and never by "..": the services read links and
// follow them themselves, only while they stay inside the folder. So what a service opens,
// creates, truncates or lists lies inside the folder by construction, whatever another process
// does to the names meanwhile.
#pragma once

#include "machine/dos_files.hpp"
#include "machine/process.hpp"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace zo::machine::detail {

// What the host work behind one service came to: a value, the errno of the host call that
// failed, or a DOS error found before the host was asked (0 when there is none).
struct outcome {
    std::uint32_t value = 0;
    int host_error = 0;
    std::uint16_t dos_error = 0;
    bool failed() const { return host_error != 0 || dos_error != 0; }
};

inline outcome answer(std::uint32_t value) {
    return {value, 0, 0};
}
inline outcome host_failure(int error) {
    return {0, error, 0};
}
inline outcome dos_failure(std::uint16_t code) {
    return {0, 0, code};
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

inline constexpr std::uint8_t drive_number_c = 3; // 1 = A:

// ---------------------------------------------------------------------------------------------
// The critical-error protocol (dos_files.cpp)

std::optional<std::uint8_t> take_injection(dos_service service);
std::uint16_t dos_error_of(int host_error);
std::optional<std::uint8_t> critical_number_of(int host_error);
// Enters vector 24h; answers whether its routine asked for the call to be repeated.
bool critical_retry(std::uint8_t number, bool writing);

// Runs the host work of a service: an injected or hardware fault enters vector 24h, which may
// have the work repeated; any other failure answers its DOS error code.
template <class Host> dos_result run_service(dos_service service, Host host) {
    for (;;) {
        std::optional<std::uint8_t> critical = take_injection(service);
        if (!critical) {
            const outcome o = host();
            if (!o.failed()) {
                return {false, static_cast<std::uint16_t>(o.value),
                        static_cast<std::uint16_t>(o.value >> 16)};
            }
            if (o.dos_error != 0) {
                return {true, o.dos_error, 0};
            }
            critical = critical_number_of(o.host_error);
            if (!critical) {
                return {true, dos_error_of(o.host_error), 0};
            }
        }
        if (!critical_retry(*critical, service == dos_service::write)) {
            return {true, static_cast<std::uint16_t>(dos_error_critical_base + *critical), 0};
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Directories inside the drive (dos_drive.cpp)

// An owned host descriptor, closed when destroyed; -1 holds none.
class descriptor {
  public:
    explicit descriptor(int fd = -1) noexcept : fd_(fd) {}
    descriptor(descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    descriptor& operator=(descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    int get() const noexcept { return fd_; }
    int release() noexcept { return std::exchange(fd_, -1); }
    explicit operator bool() const noexcept { return fd_ >= 0; }

  private:
    int fd_;
};

// The descriptor a host call opens, the call repeated while a signal interrupts it, kept clear
// of the standard descriptors 0-2.
template <class Open> descriptor opened(Open open) {
    return descriptor(clear_of_standard(retrying(open)));
}

// One directory on a way down from the drive's root: its open descriptor (one that only looks
// names up, where the host has such descriptors) and the host name under which the directory above
// holds it (empty for the top).
struct directory_step {
    directory_step(descriptor d, std::string n) : fd(std::move(d)), name(std::move(n)) {}
    descriptor fd;
    std::string name;
};

// The directories from the drive's root down to one inside it, the root first and never empty;
// each was opened from the one before it by its name alone. Ways share the steps they have in
// common.
using directory_chain = std::vector<std::shared_ptr<const directory_step>>;

// The mounted folder's directory, the root of every way down; null when the start folder could not
// be opened. The first use mounts the start folder.
std::shared_ptr<const directory_step> drive_root();

// The DOS current directory, as host names below the root.
const std::vector<std::string>& current_parts();
void set_current_parts(std::vector<std::string> parts);

// Goes down from `at` into the directory `name` (an exact host name), following a link there as
// long as it stays inside the drive. A name that is missing or no directory is "path not found",
// a link that leads outside "access denied".
outcome enter_directory(directory_chain& at, const std::string& name);

// The names of a directory other than "." and "..", in byte order, or the errno that kept it
// from being read.
struct listing {
    int error = 0;
    std::vector<std::string> names;
};
listing list_directory(const directory_step& directory);

// What a host name in a directory leads to once the links in its way are followed, inside the
// drive: the directory that holds it, its name there (empty: that directory itself) and its
// status. A failure with ENOENT means nothing of that name is in that directory.
struct entry {
    outcome failure;
    directory_chain directory;
    std::string name;
    struct stat status {};
};
entry find_entry(directory_chain directory, std::string name);

// Links followed in one resolution before it is "path not found", as many as the host allows.
inline constexpr int max_links = 40;

// ---------------------------------------------------------------------------------------------
// DOS paths (dos_paths.cpp)

bool valid_name(std::string_view name, bool wildcards);
char upper(char c);

// The host's spelling of a DOS name in a directory: the exact name when it exists, else the first
// that differs only in case, else the name as written.
std::string host_name(const directory_step& directory, const std::string& name);

// A walk of DOS names from the drive's root: the directory where it ended and the host names
// below the root that lead there (the DOS current directory's form), or why it stopped.
struct dos_walk {
    outcome failure;
    directory_chain directory;
    std::vector<std::string> parts;
};
dos_walk walk_from_root(std::span<const std::string> names);

// Where a DOS path leads: the walk to the directory that holds its last name, and that name as
// written (empty when the path names a directory itself, as with a last name of "." or "..").
struct located {
    dos_walk walk;
    std::string name;
};
located locate(std::string_view path);

} // namespace zo::machine::detail
