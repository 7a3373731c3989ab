/*
 * Scans the sets in table order and copies the first match's entry chain into the caller's arrays.
 */
#include "otherlib/message_store.hpp"

#include <cstring>

namespace zo {

std::uint16_t message_store::fetch_messages(const char* name, const char** texts,
                                            std::int16_t* numbers, std::uint16_t n) const {
    for (std::int16_t s = 0; s < sets.count; ++s) {
        const message_set& set = sets[s];
        if (std::strcmp(set.name.get(), name) != 0) {
            continue;
        }
        std::uint16_t stored = 0;
        // With n = 2 and three entries, the third is dropped and 2 is answered.
        for (const message_entry* e = set.first.get(); e != nullptr && stored < n;
             e = e->next.get()) {
            // An absent text is stored as null and still counted.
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

} // namespace zo
