/*
 * Fetches replacement texts from the installed source and filters them before they enter a table.
 * A table's lookup lets localize_messages fill a scratch copy, then hands that copy to
 * accept_messages, which overwrites the live elements one by one. A format passes only if
 * same_conversions, walking both strings with next_conversion, finds equal sequences.
 */
#include "except/messages.hpp"

namespace zo {

message_lookup* message_source = nullptr;

bool localize_messages(const char* name, const char** table, std::uint16_t n) {
    if (message_source == nullptr) {
        return false;
    }
    // A throwing source counts as not consulted, so message_table keeps its flag false and asks
    // again at its next use.
    try {
        message_source->fetch_messages(name, table, nullptr, n);
    } catch (...) {
        return false;
    }
    return true;
}

const char* localize_key(const char* key) {
    const char* result = key;
    if (message_source != nullptr) {
        message_source->fetch_messages(key, &result, nullptr, 1);
    }
    return result != nullptr ? result : key;
}

namespace {

// The next conversion of a format from `p` on: 'd', 'l' (for %ld), 's', 0 at the end of the text,
// or '?' for anything this system does not pass (flags, widths, precisions, other letters).
char next_conversion(const char*& p) {
    for (; *p != '\0'; ++p) {
        if (*p != '%') {
            continue;
        }
        ++p;
        switch (*p) {
        case '%':
            // Goes on to the loop's ++p, which steps over the second percent sign, so "%%d" yields
            // no conversion.
            continue;
        case 'd':
        case 's':
            return *p++;
        case 'l':
            if (p[1] == 'd') {
                p += 2;
                return 'l';
            }
            return '?';
        default:
            return '?';
        }
    }
    return 0;
}

} // namespace

bool same_conversions(const char* candidate, const char* model) {
    for (;;) {
        const char c = next_conversion(candidate);
        const char m = next_conversion(model);
        // Two '?' also fail: they may stand for different conversions, and the scan has not moved
        // past them.
        if (c != m || c == '?') {
            return false;
        }
        if (c == 0) {
            return true;
        }
    }
}

bool accepts_message(const char* found, const char* current, message_kind kind) {
    if (found == nullptr) {
        return false;
    }
    return kind != message_kind::formats || same_conversions(found, current);
}

void accept_messages(const char** table, const char* const* found, const message_kind* kinds,
                     std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (accepts_message(found[i], table[i], kinds[i])) {
            table[i] = found[i];
        }
    }
}

} // namespace zo
