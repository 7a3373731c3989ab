// A message source of the tests' own: sets of texts copied into heap blocks of simulated memory,
// installed as `message_source` while the fixture lives.
#pragma once

#include "except/messages.hpp"
#include "otherlib/message_store.hpp"
#include "zoheap/global.hpp"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace zo::testing {

// A text's place in `texts` becomes its message number, counted from 0, and an absent text still
// takes one: {"a", nullptr, "b"} gives entries 0, 1 and 2, with a null text in entry 1.
struct set_spec {
    const char* name;
    std::vector<const char*> texts; // nullptr stands for an absent text
};

// Sources that overlap must end in reverse order of their making, since each puts back the pointer
// it found.
class test_source {
  public:
    explicit test_source(std::initializer_list<set_spec> sets) : previous_(message_source) {
        for (const set_spec& s : sets) {
            add(s);
        }
        message_source = &store_;
    }
    ~test_source() {
        // The old source returns before the blocks go, so `message_source` never leads to released
        // entries.
        message_source = previous_;
        for (void* block : blocks_) {
            release_plain(block);
        }
    }
    // A copy would release the same blocks a second time.
    test_source(const test_source&) = delete;
    test_source& operator=(const test_source&) = delete;

    message_store store_;

  private:
    char* copy(const char* text) {
        char* p = static_cast<char*>(allocate_plain(std::strlen(text) + 1));
        std::strcpy(p, text);
        blocks_.push_back(p);
        return p;
    }
    void add(const set_spec& s) {
        message_entry* first = nullptr;
        message_entry* last = nullptr;
        std::int16_t number = 0;
        for (const char* t : s.texts) {
            auto* e = static_cast<message_entry*>(allocate_plain(sizeof(message_entry)));
            blocks_.push_back(e);
            e->next = nullptr;
            e->text = t != nullptr ? copy(t) : nullptr;
            e->number = number++;
            // Linking at the tail keeps the entries in ascending number order.
            if (last != nullptr) {
                last->next = e;
            } else {
                first = e;
            }
            last = e;
        }
        // The set just added is filled in at count - 1; with no texts its `first` stays null.
        store_.sets.insert(1, -1);
        store_.sets[static_cast<std::int16_t>(store_.sets.count - 1)] =
            message_set{copy(s.name), first};
    }

    message_lookup* previous_;
    std::vector<void*> blocks_;
};

} // namespace zo::testing
