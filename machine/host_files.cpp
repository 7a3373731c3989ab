#include "machine/host_files.hpp"

#include "machine/process.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zo::machine {

host_output_file::host_output_file(const char* path) noexcept
    : fd_(::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666)) {
    if (fd_ < 0) {
        error_ = errno;
    }
}

host_output_file::~host_output_file() {
    (void)close();
}

bool host_output_file::write(std::string_view bytes) noexcept {
    if (fd_ < 0 || error_ != 0) {
        return false;
    }
    error_ = write_fully(fd_, bytes.data(), bytes.size());
    return error_ == 0;
}

// The host has closed the descriptor even when it reports an error, interruption included.
bool host_output_file::close() noexcept {
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && error_ == 0) {
            error_ = errno;
        }
        fd_ = -1;
    }
    return error_ == 0;
}

const char* host_output_file::failure() const noexcept {
    return error_ == 0 ? "" : std::strerror(error_);
}

} // namespace zo::machine
