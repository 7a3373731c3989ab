/*
 * Turns an option text into heap settings. The text is cut at its separators, the name of each
 * item is looked up in one table, and the reader in that row checks the value before it stores
 * anything, so a refused item leaves the settings as earlier items made them. A refusal becomes
 * one line, built in a fixed buffer and handed to the caller's callback, and reading goes on with
 * the next item.
 */
#include "zoheap/heap_options.hpp"

#include <charconv>
#include <optional>

namespace zo {

namespace {

// A decimal count from 0 to `highest`, digits only: no sign, no blank, no base prefix.
std::optional<std::uint32_t> count_up_to(std::string_view value, std::uint32_t highest) {
    std::uint32_t n = 0;
    const char* const end = value.data() + value.size();
    const auto [stop, failure] = std::from_chars(value.data(), end, n);
    // The empty test stands before value[0], which an empty view does not have. `stop != end`
    // refuses trailing characters, as in "12x", and a number too large for 32 bits, such as
    // 4294967296, comes back as a failure instead of wrapping.
    if (value.empty() || value[0] < '0' || value[0] > '9' || failure != std::errc{} ||
        stop != end || n > highest) {
        return std::nullopt;
    }
    return n;
}

bool read_fence(std::string_view value, heap_settings& settings) {
    const std::optional<std::uint32_t> n = count_up_to(value, zoheap::most_fence);
    if (n) {
        // The cast loses nothing, as count_up_to has already held the number to most_fence.
        settings.guards.fence = static_cast<std::uint8_t>(*n);
    }
    return n.has_value();
}

bool read_fill(std::string_view value, heap_settings& settings) {
    const std::optional<std::uint32_t> n = count_up_to(value, 1);
    if (n) {
        settings.guards.fill = *n == 1;
    }
    return n.has_value();
}

bool read_quarantine(std::string_view value, heap_settings& settings) {
    const std::optional<std::uint32_t> n = count_up_to(value, zoheap::most_quarantined);
    if (n) {
        settings.guards.quarantine = static_cast<std::uint16_t>(*n);
    }
    return n.has_value();
}

bool read_check_every(std::string_view value, heap_settings& settings) {
    const std::optional<std::uint32_t> n = count_up_to(value, UINT32_MAX);
    if (n) {
        settings.check_every = *n;
    }
    return n.has_value();
}

// A host path, any bytes but the separators; the settings keep a view of the caller's text.
bool read_page(std::string_view value, heap_settings& settings) {
    if (value.empty()) {
        return false;
    }
    settings.page = value;
    return true;
}

bool read_record_every(std::string_view value, heap_settings& settings) {
    const std::optional<std::uint32_t> n = count_up_to(value, UINT32_MAX);
    // Zero is refused because the interval must stay at least 1; the earlier value, 1024 by
    // default, then remains.
    if (n && *n != 0) {
        settings.record_every = *n;
    }
    return n && *n != 0;
}

constexpr std::uint16_t fewest_nodes = 2;    // a heap's node 0 and one spare
constexpr std::uint16_t most_nodes = 0x7FFF; // node indices are signed 16-bit

bool read_nodes(std::string_view value, heap_settings& settings) {
    const std::optional<std::uint32_t> n = count_up_to(value, most_nodes);
    // count_up_to holds the upper limit and this test the lower, so "1" is refused and "2" taken.
    if (n && *n >= fewest_nodes) {
        settings.nodes = static_cast<std::uint16_t>(*n);
        return true;
    }
    return false;
}

bool read_threads(std::string_view value, heap_settings& settings) {
    const std::optional<std::uint32_t> n = count_up_to(value, 1);
    if (n) {
        settings.threads = *n == 1;
    }
    return n.has_value();
}

constexpr heap_option_key keys[] = {
    {"fence", "fence=0..16", read_fence},
    {"fill", "fill=0|1", read_fill},
    {"quarantine", "quarantine=0..32767", read_quarantine},
    {"check_every", "check_every=N", read_check_every},
    {"page", "page=PATH", read_page},
    {"record_every", "record_every=N", read_record_every},
    {"nodes", "nodes=2..32767", read_nodes},
    {"threads", "threads=0|1", read_threads},
};
// The forms in the table are literals that cannot follow the constants, so a changed limit stops
// the build until its text is changed too.
static_assert(zoheap::most_fence == 16 && zoheap::most_quarantined == 32767 && fewest_nodes == 2 &&
                  most_nodes == 32767,
              "the accepted forms name the limits");

// The match is exact, case included, and null means no row has the name.
const heap_option_key* key_named(std::string_view name) {
    for (const heap_option_key& key : keys) {
        if (key.name == name) {
            return &key;
        }
    }
    return nullptr;
}

// One complaint line in a buffer of its own; what the user wrote goes in escaped and cut.
class complaint_line {
  public:
    complaint_line& text(std::string_view t) {
        for (const char c : t) {
            put(c);
        }
        return *this;
    }
    // Bytes outside printable ASCII as \xHH and the backslash doubled, so no control byte of the
    // environment reaches a terminal; cut after `shown_bytes` bytes.
    complaint_line& quoted(std::string_view t) {
        constexpr char digits[] = "0123456789abcdef";
        put('\'');
        for (const char c : t.substr(0, shown_bytes)) {
            // Unsigned, so that byte 0x9B gives the digit indices 9 and 11; a negative char would
            // index before the array.
            const auto byte = static_cast<unsigned char>(c);
            if (byte == '\\') {
                text("\\\\");
            } else if (byte < 0x20 || byte > 0x7E) {
                text("\\x");
                put(digits[byte >> 4]);
                put(digits[byte & 15]);
            } else {
                put(c);
            }
        }
        put('\'');
        // The dots stand outside the closing quote, which tells a cut from dots the user wrote.
        return text(t.size() > shown_bytes ? "..." : "");
    }
    // The view points into this object's buffer, so a callback that keeps the line must copy it.
    std::string_view line() const { return {bytes_, used_}; }

  private:
    static constexpr std::size_t shown_bytes = 64;
    // Bytes beyond the buffer are dropped, which cuts the line short.
    void put(char c) {
        if (used_ < sizeof bytes_) {
            bytes_[used_++] = c;
        }
    }
    // The longest unknown-key line fits: 64 quoted bytes at four characters each, two quotes and
    // three dots make 261, and the fixed words with the key list bring it to 424.
    char bytes_[512] = {};
    std::size_t used_ = 0;
};

constexpr std::string_view variable = "ZOHEAP_OPTIONS: ";

void complain_of_key(std::string_view name, heap_option_complaint complain) {
    complaint_line c;
    c.text(variable).text("unknown key ").quoted(name).text(" ignored; known keys: ");
    for (const heap_option_key& key : keys) {
        c.text(&key == keys ? "" : ", ").text(key.accepted);
    }
    complain(c.line());
}

// A value that holds another '=' is most likely two items run together ("fence=4;fill=1").
void complain_of_value(std::string_view item, std::string_view value, const heap_option_key& key,
                       heap_option_complaint complain) {
    complaint_line c;
    c.text(variable).quoted(item).text(" ignored; accepted: ").text(key.accepted);
    if (value.find('=') != std::string_view::npos) {
        c.text("; items are separated by ',' or ':'");
    }
    complain(c.line());
}

void read_item(std::string_view item, heap_settings& settings, heap_option_complaint complain) {
    const std::size_t equals = item.find('=');
    // Without an '=' this is the whole item, so a bare "fence" still finds its row and the
    // complaint can show the accepted form. Only the first '=' splits: "page=a=b" gives the path
    // "a=b".
    const std::string_view name = item.substr(0, equals);
    const heap_option_key* key = key_named(name);
    if (key == nullptr) {
        complain_of_key(name, complain);
        return;
    }
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1);
    if (equals == std::string_view::npos || !key->read(value, settings)) {
        complain_of_value(item, value, *key, complain);
    }
}

} // namespace

heap_settings read_heap_options(std::string_view text, heap_option_complaint complain) {
    heap_settings settings;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of(",:");
        const std::string_view item = text.substr(0, end);
        if (!item.empty()) {
            read_item(item, settings, complain);
        }
        // The last item needs its own case: npos + 1 wraps to 0, which would take the same text
        // again and never end.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return settings;
}

} // namespace zo
