/*
 * Records what the parser reports: entry positions wait in a pending list until their set is kept
 * and takes them over.
 */
#include "lngcheck/kept_sets.hpp"

#include "otherlib/message_store.hpp"

#include <utility>

namespace zo::lngcheck {

std::vector<const char*> kept_set::texts() const {
    std::vector<const char*> texts;
    for (const message_entry* e = first; e != nullptr; e = e->next.get()) {
        texts.push_back(e->text.get());
    }
    return texts;
}

void kept_sets::entry_kept(const char* at) {
    pending_.push_back(at);
}

void kept_sets::set_kept(const message_set& set, const char* name_at, const char* line_at,
                         const char* language) {
    // The exchange empties pending_, so the next set starts without these positions.
    sets_.push_back(
        {set.name.get(), set.first.get(), name_at, line_at, language, std::exchange(pending_, {})});
}

} // namespace zo::lngcheck
