// The records a message source holds and the lookup by set name over them.
#pragma once

#include "containers/plain_vararray.hpp"
#include "except/messages.hpp"
#include "machine/memory.hpp"

#include <cstdint>
#include <cstring>

namespace zo {

// message_entry: one text of a set, 10 bytes inside a memory pool, fields in this order.
// `next` is the next entry of the set (null after the last); `text` the NUL-terminated text, null
// for an absent text (an asterisk in a language file); `number` the number written after the
// text, 0 when none. Pool pieces are unaligned: every field has alignment 1.
struct message_entry {
    machine::far_ptr<message_entry> next;
    machine::far_ptr<char> text;
    machine::unaligned<std::int16_t> number;
};
static_assert(sizeof(message_entry) == 10 && alignof(message_entry) == 1);

// message_set: one set, 8 bytes in the sets table: its name (NUL-terminated, compared exactly) and
// its first entry (never null for a set the parser built).
struct message_set {
    machine::far_ptr<char> name;
    machine::far_ptr<message_entry> first;
};
static_assert(sizeof(message_set) == 8 && alignof(message_set) == 1);

// message_store: an ordered list of message sets, looked up as a message source. The first set of
// a name is the one found.
class message_store : public message_lookup {
  public:
    plain_vararray<message_set> sets;

    std::uint16_t fetch_messages(const char* name, const char** texts, std::int16_t* numbers,
                                 std::uint16_t n) const override;
};

} // namespace zo
