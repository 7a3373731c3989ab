// What a load keeps for one language, with the places in the text, as the parser tells its
// observer.
#pragma once

#include "otherlib/parser.hpp"

#include <string>
#include <vector>

namespace zo::lngcheck {

// kept_set: one set the load kept. `name` and the entries from `first` live in the loaded file's
// pool (valid while it lives); `name_at` is the set's "[", `line_at` the start of the kept line,
// `entries_at[i]` the text value of entry i, all pointers into the parsed text. `language` is the
// kept line's language.
struct kept_set {
    const char* name;
    const message_entry* first;
    const char* name_at;
    const char* line_at;
    std::string language;
    std::vector<const char*> entries_at;

    // The entries' texts in file order, null for an absent one.
    std::vector<const char*> texts() const;
};

class kept_sets final : public lng_observer {
  public:
    void entry_kept(const char* at) override;
    void set_kept(const message_set& set, const char* name_at, const char* line_at,
                  const char* language) override;

    const std::vector<kept_set>& sets() const { return sets_; }

  private:
    std::vector<kept_set> sets_;
    std::vector<const char*> pending_; // the entries of the set being read
};

} // namespace zo::lngcheck
