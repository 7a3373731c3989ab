// The program among the host's processes: started without standard descriptors, writing to a full
// device, a pipe closed early or a non-blocking pipe, and stopped by SIGTERM or SIGHUP. Every run
// is bounded by the runner's watchdog.
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

namespace zo {
namespace {

using testing::catches_sigint;
using testing::contents;
using testing::ends_with_final_dump;
using testing::program_folder;
using testing::program_run;
using testing::running_program;
using testing::signal_in_mask;
using testing::watchdog_limit;

constexpr const char* after_0 = "\nafter 0 iterations\n";
constexpr const char* after_1024 = "\nafter 1024 iterations\n";

// The output up to the dump after 1024 iterations, the same in every run.
std::string golden_start() {
    return contents(std::filesystem::path(ZO_GOLDEN_DIR) / "heaptest_start.txt");
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A run of the program in `folder`, bounded by the watchdog.
program_run run_watched(const program_folder& folder, const std::function<void()>& child_setup,
                        const std::function<void(running_program&)>& watch) {
    return testing::run({.folder = folder.path(),
                         .child_setup = child_setup,
                         .watch = watch,
                         .time_limit = watchdog_limit});
}

// What descriptor `fd` of the process stands on and with which access, or "closed".
std::string descriptor_of(pid_t pid, int fd) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    const auto target = std::filesystem::read_symlink(proc + "/fd/" + std::to_string(fd), error);
    if (error) {
        return "closed";
    }
    std::ifstream info(proc + "/fdinfo/" + std::to_string(fd));
    std::string field;
    std::string flags;
    while (info >> field >> flags && field != "flags:") {
    }
    const int access = static_cast<int>(std::stol(flags, nullptr, 8)) & O_ACCMODE;
    return target.string() + (access == O_RDONLY ? " read" : access == O_WRONLY ? " write" : " rw");
}

// Sends `signal` once, the first time `ready` answers true.
struct signal_once {
    int signal;
    bool sent = false;
    void operator()(running_program& p, bool ready) {
        if (ready && !sent) {
            ::kill(p.pid, signal);
            sent = true;
        }
    }
};

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Closed standard descriptors are opened on /dev/null before anything else, so errors.lng gets a
// descriptor of its own: console output never goes into it and its bytes are never read as keys.
TEST(HeaptestHostTest, ClosedStandardDescriptorsAreOpenedOnTheNullDevice) {
    const std::string expected[] = {"/dev/null read", "/dev/null write", "/dev/null write"};
    const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 1, 2}};
    for (const std::vector<int>& closed : cases) {
        const std::string name = "closed " + ::testing::PrintToString(closed);
        program_folder folder;
        const std::string language_bytes = contents(folder.language_file);
        const bool output_readable = std::find(closed.begin(), closed.end(), 1) == closed.end();
        std::vector<std::string> seen;
        signal_once interrupt{SIGINT};
        const program_run run = run_watched(
            folder,
            [&] {
                for (const int fd : closed) {
                    ::close(fd);
                }
            },
            [&](running_program& p) {
                if (seen.empty() && catches_sigint(p.pid)) {
                    for (const int fd : closed) {
                        seen.push_back(descriptor_of(p.pid, fd));
                    }
                }
                // Where the output can be read, the break comes in the stress loop.
                interrupt(p, !seen.empty() && (!output_readable || contains(p.output, after_0)));
            });
        ASSERT_TRUE(run.exited_with(0)) << name << " status " << run.status;
        ASSERT_EQ(seen.size(), closed.size()) << name;
        for (std::size_t i = 0; i < closed.size(); ++i) {
            EXPECT_EQ(seen[i], expected[closed[i]]) << name;
        }
        EXPECT_EQ(contents(folder.language_file), language_bytes) << name;
        if (output_readable) {
            EXPECT_TRUE(ends_with_final_dump(run.output)) << name;
        }
    }
}

TEST(HeaptestHostTest, StandardOutputOnAFullDeviceEndsWithOneLineNamingTheError) {
    program_folder folder;
    const program_run run = run_watched(folder,
                                        [] {
                                            const int full = ::open("/dev/full", O_WRONLY);
                                            ::dup2(full, 1);
                                            ::close(full);
                                        },
                                        {});
    EXPECT_TRUE(run.exited_with(1)) << run.status;
    EXPECT_EQ(run.errors, std::string("heaptest: write error on standard output: ") +
                              std::strerror(ENOSPC) + "\n");
}

// Ignored or blocked, SIGPIPE still ends the program once its reader is gone, quietly.
TEST(HeaptestHostTest, APipeClosedEarlyEndsTheProgramAsSigpipeWould) {
    struct {
        const char* name;
        void (*setup)();
    } const cases[] = {
        {"default", [] {}},
        {"ignored", [] { ::signal(SIGPIPE, SIG_IGN); }},
        {"blocked",
         [] {
             sigset_t pipe_signal;
             sigemptyset(&pipe_signal);
             sigaddset(&pipe_signal, SIGPIPE);
             ::sigprocmask(SIG_BLOCK, &pipe_signal, nullptr);
         }},
    };
    for (const auto& c : cases) {
        program_folder folder;
        const program_run run = run_watched(folder, c.setup, [](running_program& p) {
            if (!p.output.empty()) {
                p.close_output();
            }
        });
        EXPECT_TRUE(run.killed_by(SIGPIPE) || run.exited_with(128 + SIGPIPE))
            << c.name << " status " << run.status;
        EXPECT_EQ(run.errors, "") << c.name;
    }
}

// A write that would block waits: a slow reader of a small non-blocking pipe gets every byte.
TEST(HeaptestHostTest, ANonBlockingPipeWithASlowReaderGetsEveryDumpWhole) {
    program_folder folder;
    const std::string golden = golden_start();
    signal_once interrupt{SIGINT};
    const program_run run = run_watched(
        folder,
        [] {
            ::fcntl(1, F_SETPIPE_SZ, 4096);
            ::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_NONBLOCK);
        },
        [&](running_program& p) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            interrupt(p, p.output.size() >= golden.size());
        });
    EXPECT_TRUE(run.exited_with(0)) << run.status;
    EXPECT_TRUE(starts_with(run.output, golden));
    EXPECT_TRUE(ends_with_final_dump(run.output));
}

// A request to end and a closed terminal stop the stress loop as Ctrl-Break does.
TEST(HeaptestHostTest, SigtermAndSighupEndTheStressLoopWithACompleteFinalDump) {
    const std::string golden = golden_start();
    for (const int signal : {SIGTERM, SIGHUP}) {
        program_folder folder;
        signal_once stop{signal};
        const program_run run = run_watched(
            folder, {}, [&](running_program& p) { stop(p, contains(p.output, after_1024)); });
        EXPECT_TRUE(run.exited_with(0)) << signal << " status " << run.status;
        EXPECT_TRUE(starts_with(run.output, golden)) << signal;
        EXPECT_TRUE(ends_with_final_dump(run.output)) << signal;
    }
}

// Started with SIGHUP ignored (as nohup starts it), the program keeps ignoring it.
TEST(HeaptestHostTest, AnIgnoredSighupStaysIgnored) {
    program_folder folder;
    bool ignored = false;
    bool caught = true;
    signal_once hang_up{SIGHUP};
    signal_once interrupt{SIGINT};
    const program_run run = run_watched(
        folder, [] { ::signal(SIGHUP, SIG_IGN); },
        [&](running_program& p) {
            const bool hooked = contains(p.output, after_0); // the hook came before the first dump
            if (hooked && !hang_up.sent) {
                ignored = signal_in_mask(p.pid, "SigIgn:", SIGHUP);
                caught = signal_in_mask(p.pid, "SigCgt:", SIGHUP);
            }
            hang_up(p, hooked);
            interrupt(p, contains(p.output, after_1024));
        });
    EXPECT_TRUE(ignored);
    EXPECT_FALSE(caught);
    EXPECT_TRUE(run.exited_with(0)) << run.status;
    EXPECT_TRUE(contains(run.output, after_1024)) << "the hang-up ended the stress loop";
    EXPECT_TRUE(ends_with_final_dump(run.output));
}

} // namespace
} // namespace zo
