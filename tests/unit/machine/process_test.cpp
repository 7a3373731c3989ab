/*
 * Checks write_fully on descriptors that take data slowly and on ones that refuse it. One test
 * pushes a long text through a small non-blocking pipe to a slow reader and compares what arrives;
 * the other expects the errno value of the failed write as the answer.
 */
#include "machine/process.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace zo::machine {
namespace {

// A pipe whose write end does not block, with the smallest buffer the host allows.
struct non_blocking_pipe {
    int read_end = -1;
    int write_end = -1;
    non_blocking_pipe() {
        int fds[2];
        if (::pipe(fds) != 0) {
            std::abort();
        }
        read_end = fds[0];
        write_end = fds[1];
        ::fcntl(write_end, F_SETPIPE_SZ, 4096);
        ::fcntl(write_end, F_SETFL, ::fcntl(write_end, F_GETFL) | O_NONBLOCK);
    }
    ~non_blocking_pipe() {
        ::close(read_end);
        // A test that closes the write end itself sets it to -1, so that it is not closed twice.
        if (write_end >= 0) {
            ::close(write_end);
        }
    }
};

TEST(MachineProcessTest, WriteFullyWaitsUntilANonBlockingPipeTakesMore) {
    non_blocking_pipe pipe;
    std::string sent(256 * 1024, '\0');
    // The pattern repeats every 23 bytes, so a lost block of 4096 shifts the rest by 2 (4096 = 178
    // * 23 + 2) and shows.
    for (std::size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<char>('a' + i % 23);
    }
    std::string received;
    std::thread slow_reader([&] {
        char buffer[1000];
        ssize_t n;
        while ((n = ::read(pipe.read_end, buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(n));
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    EXPECT_EQ(write_fully(pipe.write_end, sent.data(), sent.size()), 0);
    ::close(pipe.write_end);
    // The reader's loop ends only once the write end is closed, so the close comes before the
    // join.
    pipe.write_end = -1;
    slow_reader.join();
    EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
}

TEST(MachineProcessTest, WriteFullyAnswersTheErrorThatStopsIt) {
    struct sigaction ignore {};
    // By default SIGPIPE would end the test program before write could answer EPIPE.
    ignore.sa_handler = SIG_IGN;
    struct sigaction earlier {};
    ::sigaction(SIGPIPE, &ignore, &earlier);
    int reader_gone[2];
    ASSERT_EQ(::pipe(reader_gone), 0);
    ::close(reader_gone[0]);
    struct {
        const char* name;
        int fd;
        int error;
    } const cases[] = {
        {"full device", ::open("/dev/full", O_WRONLY), ENOSPC},
        {"read-only descriptor", ::open("/dev/null", O_RDONLY), EBADF},
        {"pipe without reader", reader_gone[1], EPIPE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(write_fully(c.fd, "some bytes", 10), c.error) << c.name;
        ::close(c.fd);
    }
    ::sigaction(SIGPIPE, &earlier, nullptr);
}

} // namespace
} // namespace zo::machine
