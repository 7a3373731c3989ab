// Runs the built stress-test program in a fresh temporary folder and collects its standard output.
#pragma once

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zo::testing {

// A temporary folder, removed with everything in it.
class temp_folder {
  public:
    temp_folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zo-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
    }
    ~temp_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }

  private:
    std::filesystem::path path_;
};

// A temporary folder that holds the shipped language file, as the README runs the program.
struct program_folder {
    temp_folder folder;
    program_folder() {
        const auto shipped = std::filesystem::path(ZO_SOURCE_DIR) / "errors.lng";
        if (std::filesystem::exists(shipped)) {
            std::filesystem::copy_file(shipped, folder.path() / "errors.lng");
        }
    }
};

struct program_run {
    std::string output;
    int status = -1; // the wait status
    bool exited_zero() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Whether the process has a handler installed for SIGINT (its Ctrl-Break hook is in place).
inline bool catches_sigint(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (SIGINT - 1)) & 1;
        }
    }
    return false;
}

// Starts the program in `folder` with standard input closed and reads its standard output to the
// end. `on_start` runs once the child exists; after each read, `on_output` may answer true to
// have SIGINT sent (once).
inline program_run run_program(const std::filesystem::path& folder,
                               const std::function<bool(const std::string&)>& on_output,
                               const std::function<void(pid_t)>& on_start = {}) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        std::abort();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe_fds[1], 1);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        const int null_fd = ::open("/dev/null", O_RDONLY);
        ::dup2(null_fd, 0);
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        ::execl(ZO_HEAPTEST_PATH, ZO_HEAPTEST_PATH, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    if (on_start) {
        on_start(child);
    }
    program_run run;
    bool interrupted = false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(n));
        if (!interrupted && on_output(run.output)) {
            ::kill(child, SIGINT);
            interrupted = true;
        }
    }
    ::close(pipe_fds[0]);
    ::waitpid(child, &run.status, 0);
    return run;
}

} // namespace zo::testing
