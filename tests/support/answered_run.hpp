// Runs the built program with arguments to its end, its standard output and error going to files,
// for tests of a run that ends by itself.
#pragma once

#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

namespace zo::testing {

struct answered_run {
    std::string out;
    std::string err;
    int status = -1;     // the wait status
    bool killed = false; // it ran on (flooding its output or hanging) and was killed
};

inline std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program with `arguments` in `folder`, standard output and error going to the files
// "out" and "err" there. A program that runs on floods its output; it is killed once that passes
// `output_limit` bytes or after ten seconds.
inline answered_run run_with(const std::filesystem::path& folder,
                             const std::vector<std::string>& arguments,
                             std::uintmax_t output_limit = 1u << 20) {
    const std::filesystem::path out = folder / "out";
    const std::filesystem::path err = folder / "err";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        ::execv(ZO_HEAPTEST_PATH, c_texts(ZO_HEAPTEST_PATH, arguments).data());
        ::_exit(127);
    }
    answered_run run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(child, &run.status, WNOHANG) == 0) {
        std::error_code not_yet;
        const bool flooding = std::filesystem::exists(out, not_yet) &&
                              std::filesystem::file_size(out, not_yet) > output_limit;
        if (flooding || std::chrono::steady_clock::now() > deadline) {
            run.killed = true;
            ::kill(child, SIGKILL);
            ::waitpid(child, &run.status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.out = contents(out);
    run.err = contents(err);
    return run;
}

// The same in a fresh folder that holds the shipped language file.
inline answered_run run_with(const std::vector<std::string>& arguments) {
    const program_folder f;
    return run_with(f.folder.path(), arguments);
}

inline int exit_status(const answered_run& run) {
    return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
}

// Whether the program answered and ended by itself; its output is then short enough to show.
inline ::testing::AssertionResult answered(const answered_run& run) {
    if (run.killed) {
        return ::testing::AssertionFailure() << "it ran on and was killed; its output began\n"
                                             << run.out.substr(0, 300);
    }
    return ::testing::AssertionSuccess();
}

} // namespace zo::testing
