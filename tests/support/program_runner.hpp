// Runs the built stress-test program in a fresh temporary folder and collects its standard output.
#pragma once

#include <cerrno>
#include <chrono>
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
#include <utility>
#include <vector>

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

// Whether `signal` is in the mask that /proc shows for the process under `field` ("SigCgt:" for
// the signals it catches, "SigIgn:" for those it ignores).
inline bool signal_in_mask(pid_t pid, const char* field, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signal - 1)) & 1;
        }
    }
    return false;
}

// Whether the process has a handler installed for SIGINT (its Ctrl-Break hook is in place).
// The null-terminated vector of C texts that execv and execve take: `first` (the program), then
// each of `rest`, which must outlive it.
inline std::vector<char*> c_texts(const char* first, const std::vector<std::string>& rest) {
    std::vector<char*> texts;
    if (first != nullptr) {
        texts.push_back(const_cast<char*>(first));
    }
    for (const std::string& t : rest) {
        texts.push_back(const_cast<char*>(t.c_str()));
    }
    texts.push_back(nullptr);
    return texts;
}

inline bool catches_sigint(pid_t pid) {
    return signal_in_mask(pid, "SigCgt:", SIGINT);
}

// The final dump: the last "free list" line and its node lines end the output, and no error
// report follows.
inline bool ends_with_final_dump(const std::string& out) {
    const std::size_t last = out.rfind("free list at ");
    if (last == std::string::npos || out.find("error caught in test block") != std::string::npos) {
        return false;
    }
    std::size_t at = out.find('\n', last) + 1;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        if (end == std::string::npos || end - at < 55 || out[at + 3] != ':') {
            return false;
        }
        at = end + 1;
    }
    return true;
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

// The program while `run_watched` runs it: its process id (alive or not yet reaped), what it has
// written so far, and the read end of its output pipe, which a watcher may close early.
struct watched_program {
    pid_t pid = -1;
    std::string output;
    std::string errors;
    int output_fd = -1;
    void close_output() {
        if (output_fd >= 0) {
            ::close(output_fd);
            output_fd = -1;
        }
    }
};

struct watched_run {
    std::string output;
    std::string errors;
    int status = -1;        // the wait status
    bool timed_out = false; // the watchdog killed the program
    bool exited_with(int code) const {
        return !timed_out && WIFEXITED(status) && WEXITSTATUS(status) == code;
    }
    bool killed_by(int signal) const {
        return !timed_out && WIFSIGNALED(status) && WTERMSIG(status) == signal;
    }
};

inline constexpr std::chrono::seconds watchdog_limit{20};

// Appends what `fd` has to `to`; at its end (or a failure) closes it and sets it to -1.
inline void read_available(int& fd, std::string& to) {
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        to.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
        ::close(fd);
        fd = -1;
    }
}

// Runs the program with `arguments` in `folder` with standard input on /dev/null and standard
// output and error on pipes. `child_setup` runs in the child just before the program starts, to
// change what it inherits. `watch` runs after each read and at least every 10 ms while the program
// lives. A program still running after `watchdog_limit` is killed and the run marked timed out.
inline watched_run run_watched(const std::filesystem::path& folder,
                               const std::function<void()>& child_setup,
                               const std::function<void(watched_program&)>& watch,
                               const std::vector<std::string>& arguments = {}) {
    int out_pipe[2];
    int err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) {
        std::abort();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const int null_fd = ::open("/dev/null", O_RDONLY);
        ::dup2(null_fd, 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        for (const int fd : {null_fd, out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
            if (fd > 2) {
                ::close(fd);
            }
        }
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        if (child_setup) {
            child_setup();
        }
        ::execv(ZO_HEAPTEST_PATH, c_texts(ZO_HEAPTEST_PATH, arguments).data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    watched_program program;
    program.pid = child;
    program.output_fd = out_pipe[0];
    int err_fd = err_pipe[0];
    watched_run run;
    const auto deadline = std::chrono::steady_clock::now() + watchdog_limit;
    bool ended = false;
    while (!ended || program.output_fd >= 0 || err_fd >= 0) {
        pollfd ready[] = {{program.output_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
        ::poll(ready, 2, 10);
        if (ready[0].revents != 0) {
            read_available(program.output_fd, program.output);
        }
        if (ready[1].revents != 0) {
            read_available(err_fd, program.errors);
        }
        ended = ended || ::waitpid(child, &run.status, WNOHANG) == child;
        if (!ended && watch) {
            watch(program);
        }
        if (!ended && !run.timed_out && std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            run.timed_out = true;
        }
    }
    run.output = std::move(program.output);
    run.errors = std::move(program.errors);
    return run;
}

} // namespace zo::testing
