// Runs a built program as a child process and collects what it writes: in a folder, with its
// arguments and, where given, only the environment given; standard input on /dev/null or on a
// pseudo-terminal, standard output and error on pipes, in files or on the pseudo-terminal. A
// watcher sees the program while it runs and may signal it; a limit of time or of output ends a
// program that runs on.
#pragma once

#include "support/temp_folder.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zo::testing {

// The time limit of a run that a test watches: one that hangs fails instead of stalling.
inline constexpr std::chrono::seconds watchdog_limit{20};

// A temporary folder that holds the shipped language file, as the README runs the program.
struct program_folder {
    temp_folder folder;
    std::filesystem::path language_file = folder.path() / "errors.lng";
    program_folder() {
        const auto shipped = std::filesystem::path(ZO_SOURCE_DIR) / "errors.lng";
        if (std::filesystem::exists(shipped)) {
            std::filesystem::copy_file(shipped, language_file);
        }
    }
    const std::filesystem::path& path() const { return folder.path(); }
};

// A pseudo-terminal for a program to run on. This side holds its master end; the terminal end is
// opened by name, so that its settings can be read and set between runs.
class pseudo_terminal {
  public:
    pseudo_terminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
            name_ = ::ptsname(master_);
        }
    }
    ~pseudo_terminal() {
        if (master_ >= 0) {
            ::close(master_);
        }
    }
    pseudo_terminal(const pseudo_terminal&) = delete;
    pseudo_terminal& operator=(const pseudo_terminal&) = delete;

    // Whether this host gives out pseudo-terminals (a container may have none).
    static bool available() { return pseudo_terminal().is_open(); }

    bool is_open() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    int master() const { return master_; }

    // The terminal's settings into `settings`; false if they cannot be read.
    bool settings(termios& settings) const {
        const int terminal = ::open(name_.c_str(), O_RDWR | O_NOCTTY);
        const bool read = terminal >= 0 && ::tcgetattr(terminal, &settings) == 0;
        if (terminal >= 0) {
            ::close(terminal);
        }
        return read;
    }

    // Output processing off, so that a line end the program writes stays a line feed.
    void keep_line_feeds() const {
        const int terminal = ::open(name_.c_str(), O_RDWR | O_NOCTTY);
        termios s{};
        if (terminal < 0 || ::tcgetattr(terminal, &s) != 0) {
            std::abort();
        }
        s.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ::tcsetattr(terminal, TCSANOW, &s);
        ::close(terminal);
    }

  private:
    int master_;
    std::string name_;
};

// Where a program's standard output and error go.
enum class output_to {
    pipes,    // a pipe each, read as the program writes
    files,    // the files "out" and "err" in its folder, read when it has ended
    terminal, // both on the request's pseudo-terminal, read as the program writes
};

// The program while it runs: its process id (alive or not yet reaped), what it has written so
// far, and the read end of its output pipe, which a watcher may close early.
struct running_program {
    pid_t pid = -1;
    std::string output;
    std::string errors;
    int output_fd = -1;
    bool interrupted = false;

    // Ctrl-C: SIGINT, sent once however often it is asked for.
    void interrupt() {
        if (!interrupted) {
            ::kill(pid, SIGINT);
            interrupted = true;
        }
    }
    void close_output() {
        if (output_fd >= 0) {
            ::close(output_fd);
            output_fd = -1;
        }
    }
};

struct run_request {
    const char* program = ZO_HEAPTEST_PATH;
    std::filesystem::path folder{}; // where it runs
    std::vector<std::string> arguments{};
    std::optional<std::vector<std::string>> environment{}; // only these variables, when given
    output_to output = output_to::pipes;
    const pseudo_terminal* terminal = nullptr; // for output_to::terminal
    bool input_from_terminal = false;          // else standard input is /dev/null
    // Runs in the child just before the program starts, to change what it inherits.
    std::function<void()> child_setup{};
    // Runs once the child exists, then after each read and at least every 10 ms while it lives.
    std::function<void(running_program&)> watch{};
    // A program still running after this long, or past this many bytes of output, is killed.
    std::chrono::milliseconds time_limit{0}; // 0: none
    std::uintmax_t output_limit = 0;         // 0: none
};

struct program_run {
    std::string output; // standard output, on a terminal with standard error
    std::string errors;
    int status = -1;     // the wait status
    bool killed = false; // the runner killed it: it ran past its time or output limit
    bool exited_with(int code) const {
        return !killed && WIFEXITED(status) && WEXITSTATUS(status) == code;
    }
    bool exited_zero() const { return exited_with(0); }
    bool killed_by(int signal) const {
        return !killed && WIFSIGNALED(status) && WTERMSIG(status) == signal;
    }
    int exit_status() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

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

namespace detail {

// The two ends of where the child's output goes: the child's to write, this side's to read.
struct output_ends {
    int out_write = -1, err_write = -1, out_read = -1, err_read = -1;
};

inline output_ends open_output(const run_request& r) {
    output_ends ends;
    switch (r.output) {
    case output_to::pipes: {
        int out[2];
        int err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0) {
            std::abort();
        }
        ends = {out[1], err[1], out[0], err[0]};
        break;
    }
    case output_to::files:
        ends.out_write = ::open((r.folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ends.err_write = ::open((r.folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        break;
    case output_to::terminal:
        // Opened before the child starts and held by it to its end, so that the master side
        // reads every byte and then its end, never an end before the child has the terminal.
        ends.out_write = ::open(r.terminal->name().c_str(), O_RDWR | O_NOCTTY);
        ends.out_read = ::dup(r.terminal->master());
        break;
    }
    if (ends.out_write < 0 || (r.output != output_to::terminal && ends.err_write < 0)) {
        std::abort();
    }
    return ends;
}

[[noreturn]] inline void start_child(const run_request& r, const output_ends& ends) {
    int output = ends.out_write;
    int errors = ends.err_write;
    if (r.output == output_to::terminal) {
        ::setsid();
        output = errors = ::open(r.terminal->name().c_str(), O_RDWR); // the controlling terminal
    }
    const int input = r.input_from_terminal ? output : ::open("/dev/null", O_RDONLY);
    ::dup2(input, 0);
    ::dup2(output, 1);
    ::dup2(errors, 2);
    for (const int fd :
         {input, output, errors, ends.out_write, ends.err_write, ends.out_read, ends.err_read}) {
        if (fd > 2) {
            ::close(fd);
        }
    }
    if (::chdir(r.folder.c_str()) != 0) {
        ::_exit(126);
    }
    if (r.child_setup) {
        r.child_setup();
    }
    const std::vector<char*> arguments = c_texts(r.program, r.arguments);
    if (r.environment) {
        ::execve(r.program, arguments.data(), c_texts(nullptr, *r.environment).data());
    } else {
        ::execv(r.program, arguments.data());
    }
    ::_exit(127);
}

// Appends what `fd` has to `to`; at its end (or a failure: a pseudo-terminal answers EIO once
// the program has closed it) closes it and sets it to -1.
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

inline std::uintmax_t output_size(const run_request& r, const running_program& p) {
    if (r.output != output_to::files) {
        return p.output.size();
    }
    std::error_code not_yet;
    const std::uintmax_t size = std::filesystem::file_size(r.folder / "out", not_yet);
    return not_yet ? 0 : size;
}

} // namespace detail

inline program_run run(const run_request& r) {
    const detail::output_ends ends = detail::open_output(r);
    const pid_t child = ::fork();
    if (child == 0) {
        detail::start_child(r, ends);
    }
    for (const int fd : {ends.out_write, ends.err_write}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    running_program program;
    program.pid = child;
    program.output_fd = ends.out_read;
    int err_fd = ends.err_read;
    program_run run;
    const auto deadline = std::chrono::steady_clock::now() + r.time_limit;
    bool ended = false;
    if (r.watch) {
        r.watch(program);
    }
    while (!ended || program.output_fd >= 0 || err_fd >= 0) {
        pollfd ready[] = {{program.output_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
        ::poll(ready, 2, r.output == output_to::files ? 2 : 10);
        if (ready[0].revents != 0) {
            detail::read_available(program.output_fd, program.output);
        }
        if (ready[1].revents != 0) {
            detail::read_available(err_fd, program.errors);
        }
        ended = ended || ::waitpid(child, &run.status, WNOHANG) == child;
        if (ended || run.killed) {
            continue;
        }
        if (r.watch) {
            r.watch(program);
        }
        const bool past_time =
            r.time_limit.count() > 0 && std::chrono::steady_clock::now() > deadline;
        const bool past_output =
            r.output_limit > 0 && detail::output_size(r, program) > r.output_limit;
        if (past_time || past_output) {
            ::kill(child, SIGKILL);
            run.killed = true;
        }
    }
    if (r.output == output_to::files) {
        program.output = contents(r.folder / "out");
        program.errors = contents(r.folder / "err");
    }
    run.output = std::move(program.output);
    run.errors = std::move(program.errors);
    return run;
}

// A watcher that interrupts the program (Ctrl-C) once its output holds `marker`; each look
// searches only what is new.
inline std::function<void(running_program&)> interrupt_at(std::string marker) {
    return [marker = std::move(marker), searched = std::size_t{0}](running_program& p) mutable {
        const std::size_t from = searched < marker.size() ? 0 : searched - marker.size();
        searched = p.output.size();
        if (p.output.find(marker, from) != std::string::npos) {
            p.interrupt();
        }
    };
}

// The program in a fresh folder that holds the shipped language file, interrupted once its output
// holds `marker`.
inline program_run run_until(const std::string& marker) {
    const program_folder f;
    return run({.folder = f.path(), .watch = interrupt_at(marker)});
}

// A run that ends by itself, of the program with `arguments` in `folder`: its standard output and
// error go to the files "out" and "err" there. A program that runs on floods its output; it is
// killed once that passes `output_limit` bytes or after ten seconds.
inline program_run run_with(const std::filesystem::path& folder,
                            const std::vector<std::string>& arguments,
                            std::uintmax_t output_limit = 1u << 20) {
    return run({.folder = folder,
                .arguments = arguments,
                .output = output_to::files,
                .time_limit = std::chrono::seconds(10),
                .output_limit = output_limit});
}

// The same in a fresh folder that holds the shipped language file.
inline program_run run_with(const std::vector<std::string>& arguments) {
    const program_folder f;
    return run_with(f.path(), arguments);
}

// Whether the program answered and ended by itself; its output is then short enough to show.
inline ::testing::AssertionResult answered(const program_run& run) {
    if (run.killed) {
        return ::testing::AssertionFailure() << "it ran on and was killed; its output began\n"
                                             << run.output.substr(0, 300);
    }
    return ::testing::AssertionSuccess();
}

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

} // namespace zo::testing
