#include "machine/keyboard.hpp"

#include <algorithm>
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
// Decoding

constexpr char escape = 0x1B;

struct layout_row {
    std::uint8_t first_scan;
    std::string_view plain;
    std::string_view shifted;
};

// The keys of the US layout with a character, by scan code.
constexpr layout_row layout[] = {
    // first scan code, unshifted characters, shifted characters
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x39, " ", " "},
};

std::uint8_t scan_of(char c) {
    for (const layout_row& row : layout) {
        for (std::string_view keys : {row.plain, row.shifted}) {
            if (const auto at = keys.find(c); at != std::string_view::npos) {
                return static_cast<std::uint8_t>(row.first_scan + at);
            }
        }
    }
    return 0;
}

struct byte_key {
    unsigned char byte;
    std::uint16_t word;
};

// Bytes whose key is not the character's own key.
constexpr byte_key special_bytes[] = {
    // byte  BIOS word
    {0x00, 0x0300},          // Ctrl-2 (Ctrl-@)
    {0x08, 0x0E08},          // backspace
    {0x09, 0x0F09},          // tab
    {0x0A, key_word_enter},  // line feed
    {0x0D, key_word_enter},  // carriage return
    {0x1B, key_word_escape}, // escape
    {0x7F, 0x0E08},          // delete sent by the backspace key
};

std::uint16_t word_of_byte(unsigned char c) {
    for (const byte_key& k : special_bytes) {
        if (k.byte == c) {
            return k.word;
        }
    }
    // A control character is Ctrl with the letter's key.
    const char key = c >= 1 && c <= 26 ? static_cast<char>('a' + c - 1) : static_cast<char>(c);
    return static_cast<std::uint16_t>(scan_of(key) << 8 | c);
}

struct final_key {
    char final;
    std::uint16_t word;
};

// Sequences ESC [ ... final and ESC O ... final, by their final byte.
constexpr final_key final_keys[] = {
    // final  BIOS word
    {'A', 0x4800}, // up
    {'B', 0x5000}, // down
    {'C', 0x4D00}, // right
    {'D', 0x4B00}, // left
    {'H', 0x4700}, // home
    {'F', 0x4F00}, // end
    {'P', 0x3B00}, // F1
    {'Q', 0x3C00}, // F2
    {'R', 0x3D00}, // F3
    {'S', 0x3E00}, // F4
    {'Z', 0x0F00}, // shift-tab
};

struct number_key {
    int number;
    std::uint16_t word;
};

// Sequences ESC [ number ~, by their number.
constexpr number_key tilde_keys[] = {
    // number  BIOS word
    {1, 0x4700},  // home
    {2, 0x5200},  // insert
    {3, 0x5300},  // delete
    {4, 0x4F00},  // end
    {5, 0x4900},  // page up
    {6, 0x5100},  // page down
    {7, 0x4700},  // home
    {8, 0x4F00},  // end
    {11, 0x3B00}, // F1
    {12, 0x3C00}, // F2
    {13, 0x3D00}, // F3
    {14, 0x3E00}, // F4
    {15, 0x3F00}, // F5
    {17, 0x4000}, // F6
    {18, 0x4100}, // F7
    {19, 0x4200}, // F8
    {20, 0x4300}, // F9
    {21, 0x4400}, // F10
    {23, 0x8500}, // F11
    {24, 0x8600}, // F12
};

// Sequences ESC [ [ letter of the Linux console, by their letter.
constexpr final_key console_keys[] = {
    // letter  BIOS word
    {'A', 0x3B00}, // F1
    {'B', 0x3C00}, // F2
    {'C', 0x3D00}, // F3
    {'D', 0x3E00}, // F4
    {'E', 0x3F00}, // F5
};

template <class Row, class Key> std::uint16_t look_up(const Row& rows, Key key) {
    for (const auto& row : rows) {
        if (row.final == key) {
            return row.word;
        }
    }
    return 0;
}

std::uint16_t tilde_word(int number) {
    for (const number_key& k : tilde_keys) {
        if (k.number == number) {
            return k.word;
        }
    }
    return 0;
}

constexpr terminal_key escape_alone{decode_status::key, key_word_escape, 1};
constexpr terminal_key need_more{decode_status::incomplete, 0, 0};
constexpr std::size_t longest_sequence = 16;

terminal_key sequence_key(std::uint16_t word, std::size_t length) {
    return {word != 0 ? decode_status::key : decode_status::ignored, word, length};
}

// ESC [ [ letter.
terminal_key console_sequence(std::string_view bytes, bool complete) {
    if (bytes.size() < 4) {
        return complete ? escape_alone : need_more;
    }
    return sequence_key(look_up(console_keys, bytes[3]), 4);
}

// ESC [ or ESC O, then parameters (digits and semicolons), then a final byte.
terminal_key control_sequence(std::string_view bytes, bool complete) {
    if (bytes[1] == '[' && bytes.size() > 2 && bytes[2] == '[') {
        return console_sequence(bytes, complete);
    }
    std::size_t i = 2;
    int first = 0;
    bool in_first = true;
    while (i < bytes.size() && i < longest_sequence &&
           ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
        in_first = in_first && bytes[i] != ';';
        if (in_first) {
            first = std::min(first * 10 + (bytes[i] - '0'), 1000); // no key has a number above 99
        }
        ++i;
    }
    if (i == bytes.size()) {
        return complete ? escape_alone : need_more;
    }
    const char final = bytes[i];
    if (final < 0x40 || final > 0x7E) {
        return {decode_status::ignored, 0, i};
    }
    return sequence_key(final == '~' ? tilde_word(first) : look_up(final_keys, final), i + 1);
}

bool letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

terminal_key decode_terminal_key(std::string_view bytes, bool complete) {
    if (bytes[0] != escape) {
        return {decode_status::key, word_of_byte(static_cast<unsigned char>(bytes[0])), 1};
    }
    if (bytes.size() == 1) {
        return complete ? escape_alone : need_more;
    }
    if (bytes[1] == '[' || bytes[1] == 'O') {
        return control_sequence(bytes, complete);
    }
    if (letter(bytes[1])) {
        // Alt with a letter: the letter's key without a character.
        const char lower = bytes[1] >= 'a' ? bytes[1] : static_cast<char>(bytes[1] - 'A' + 'a');
        return {decode_status::key, static_cast<std::uint16_t>(scan_of(lower) << 8), 2};
    }
    return escape_alone;
}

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
                                    word_of_byte(static_cast<unsigned char>(pending.bytes[0])), 1};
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
