#include "except/messages.hpp"

#include "except/message_store.hpp"

namespace zo {

message_store* message_source = nullptr;

std::uint16_t message_store::fetch_messages(const char* name, const char** texts,
                                            std::int16_t* numbers, std::uint16_t n) const {
    for (std::int16_t s = 0; s < sets.count; ++s) {
        const message_set& set = sets[s];
        if (std::strcmp(set.name.get(), name) != 0) {
            continue;
        }
        std::uint16_t stored = 0;
        for (const message_entry* e = set.first.get(); e != nullptr && stored < n;
             e = e->next.get()) {
            texts[stored] = e->text.get();
            if (numbers != nullptr) {
                numbers[stored] = e->number.get();
            }
            ++stored;
        }
        return stored;
    }
    return 0;
}

bool localize_messages(const char* name, const char** table, std::uint16_t n) {
    if (message_source == nullptr) {
        return false;
    }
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
