#include "machine/keyboard.hpp"

#include "machine/key_decoder.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zo::machine {

namespace {

// ---------------------------------------------------------------------------------------------
// The BIOS key buffer

// The BIOS key buffer: a ring of 15 words, `count` of them waiting from `head` on, oldest first.
struct key_ring {
    std::array<std::uint16_t, key_buffer_size> words{};
    std::size_t head = 0;
    std::size_t count = 0;
};
key_ring key_buffer;

std::optional<std::uint16_t> front_key() {
    if (key_buffer.count == 0) {
        return std::nullopt;
    }
    return key_buffer.words[key_buffer.head];
}

void drop_front_key() {
    key_buffer.head = (key_buffer.head + 1) % key_buffer_size;
    --key_buffer.count;
}

// ---------------------------------------------------------------------------------------------
// The terminal's settings while a service reads

constexpr int keyboard_fd = STDIN_FILENO;
constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT};

// The settings to put back, and the descriptor that is raw (-1 when none is); the signal handler
// reads both, so the descriptor is published after the settings are stored.
struct termios saved_settings {};
std::atomic<int> raw_descriptor{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void put_settings_back() noexcept {
    const int fd = raw_descriptor.exchange(-1);
    if (fd >= 0) {
        while (tcsetattr(fd, TCSANOW, &saved_settings) != 0 && errno == EINTR) {
        }
    }
}

void restore_at_exit() {
    put_settings_back();
}

// Entered with the default disposition back in force (SA_RESETHAND); the signal raised again is
// delivered when the handler returns and ends the process as it would have.
void restore_and_end(int signal) {
    const int saved_errno = errno;
    put_settings_back();
    std::raise(signal);
    errno = saved_errno;
}

// Raw mode for the lifetime of the object, when standard input is a terminal.
class raw_terminal {
  public:
    raw_terminal() {
        if (tcgetattr(keyboard_fd, &saved_settings) != 0) {
            return;
        }
        static const bool registered = std::atexit(restore_at_exit) == 0;
        (void)registered;
        catch_ending_signals();
        raw_descriptor.store(keyboard_fd);
        struct termios raw = saved_settings;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        raw.c_cc[VSUSP] = _POSIX_VDISABLE;
        while (tcsetattr(keyboard_fd, TCSANOW, &raw) != 0 && errno == EINTR) {
        }
        active_ = true;
    }
    ~raw_terminal() {
        if (active_) {
            put_settings_back();
            release_ending_signals();
        }
    }
    raw_terminal(const raw_terminal&) = delete;
    raw_terminal& operator=(const raw_terminal&) = delete;

  private:
    // Only signals that would end the process untouched get the handler; a handler of the
    // program's own (the Ctrl-Break hook) and an ignored signal stay as they are.
    void catch_ending_signals() {
        for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
            struct sigaction current {};
            sigaction(ending_signals[i], nullptr, &current);
            caught_[i] = current.sa_handler == SIG_DFL && (current.sa_flags & SA_SIGINFO) == 0;
            if (caught_[i]) {
                struct sigaction action {};
                action.sa_handler = restore_and_end;
                sigemptyset(&action.sa_mask);
                action.sa_flags = SA_RESETHAND;
                sigaction(ending_signals[i], &action, &previous_[i]);
            }
        }
    }
    void release_ending_signals() {
        for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
            if (caught_[i]) {
                sigaction(ending_signals[i], &previous_[i], nullptr);
            }
        }
    }

    bool active_ = false;
    std::array<bool, std::size(ending_signals)> caught_{};
    std::array<struct sigaction, std::size(ending_signals)> previous_{};
};

// ---------------------------------------------------------------------------------------------
// Host input

constexpr int escape_wait_ms = 50;
constexpr int wait_forever = -1;
constexpr int no_wait = 0;

// Bytes read from standard input and not yet taken as keys.
struct pending_input {
    std::array<char, 64> bytes{};
    std::size_t count = 0;
    std::string_view view() const { return {bytes.data(), count}; }
    void drop(std::size_t n) {
        std::memmove(bytes.data(), bytes.data() + n, count - n);
        count -= n;
    }
};
pending_input pending;

enum class input_state { read, none, ended };

// Waits up to `timeout_ms` for standard input and reads what it has.
input_state read_input(int timeout_ms) {
    pollfd p{keyboard_fd, POLLIN, 0};
    int ready;
    while ((ready = poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
    }
    if (ready == 0) {
        return input_state::none;
    }
    ssize_t n;
    const std::size_t room = pending.bytes.size() - pending.count;
    while ((n = read(keyboard_fd, pending.bytes.data() + pending.count, room)) < 0 &&
           errno == EINTR) {
    }
    if (n < 0 && errno == EAGAIN) {
        return input_state::none;
    }
    if (n <= 0) {
        return input_state::ended;
    }
    pending.count += static_cast<std::size_t>(n);
    return input_state::read;
}

// The next key of the pending bytes, if they hold one; reads on while an Escape may start a
// sequence.
std::optional<std::uint16_t> pending_key(bool terminal) {
    while (pending.count > 0) {
        terminal_key k =
            terminal ? decode_terminal_key(pending.view(), false)
                     : terminal_key{decode_status::key,
                                    byte_key_word(static_cast<unsigned char>(pending.bytes[0])), 1};
        if (k.status == decode_status::incomplete) {
            if (pending.count < pending.bytes.size() &&
                read_input(escape_wait_ms) == input_state::read) {
                continue;
            }
            k = decode_terminal_key(pending.view(), true);
        }
        pending.drop(k.length);
        if (k.status == decode_status::key) {
            return k.word;
        }
    }
    return std::nullopt;
}

// A key from standard input; when `wait`, waits for one and answers Escape at the input's end.
std::optional<std::uint16_t> host_key(bool wait) {
    const bool terminal = isatty(keyboard_fd) == 1;
    std::optional<raw_terminal> raw;
    if (terminal) {
        raw.emplace();
    }
    for (;;) {
        if (const std::optional<std::uint16_t> k = pending_key(terminal)) {
            return k;
        }
        const input_state s = read_input(wait ? wait_forever : no_wait);
        if (s == input_state::ended) {
            return wait ? std::optional<std::uint16_t>{key_word_escape} : std::nullopt;
        }
        if (s == input_state::none && !wait) {
            return std::nullopt;
        }
    }
}

} // namespace

std::uint16_t keyboard_read_key() {
    if (const std::optional<std::uint16_t> k = front_key()) {
        drop_front_key();
        return *k;
    }
    return *host_key(true);
}

std::optional<std::uint16_t> keyboard_peek_key() {
    if (const std::optional<std::uint16_t> k = front_key()) {
        return k;
    }
    const std::optional<std::uint16_t> k = host_key(false);
    if (k) {
        type_ahead(*k);
    }
    return k;
}

std::uint8_t keyboard_shift_flags() {
    return 0;
}

bool type_ahead(std::uint16_t word) {
    if (key_buffer.count == key_buffer_size) {
        return false;
    }
    key_buffer.words[(key_buffer.head + key_buffer.count) % key_buffer_size] = word;
    ++key_buffer.count;
    return true;
}

} // namespace zo::machine
