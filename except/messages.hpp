// Message tables: every text the library shows has a default here in the program and may be
// replaced, once, from the installed message source (the loaded language file).
//
// A table is a static array of text pointers (literals at start) with its set name, its element
// count and a `looked_up` flag. While the flag is false, the table's user localizes it right before
// reading it: once a source exists the set of the table's name is consulted exactly once and its
// texts replace the defaults in place, element i by entry i; a set missing from the source leaves
// the defaults for the rest of the run.
//
// Replacement texts are outside input. A null text (an absent entry) never replaces a default. An
// element that is a format takes a replacement only when its conversions are exactly those of the
// default (%d, %ld, %s in the same order, %% a literal, nothing else), so no language file can
// make a format read or write through a wrong conversion; an element that is a text (a name or
// word, only ever shown through %s) takes any replacement.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zo {

// message_lookup: what a message source answers. `fetch_messages` stores the texts (and, when
// `numbers` is given, the numbers) of the first n entries of the first set named `name` into the
// outputs and answers how many were stored, 0 when no set has the name; outputs beyond the stored
// entries keep their values. The language files' store (otherlib/message_store.hpp) is the one
// the program installs.
class message_lookup {
  public:
    virtual std::uint16_t fetch_messages(const char* name, const char** texts,
                                         std::int16_t* numbers, std::uint16_t n) const = 0;

  protected:
    ~message_lookup() = default;
};

// The installed message source; null while none is installed.
extern message_lookup* message_source;

// Consults the set `name` for up to n texts into `table`; answers whether the set was consulted
// (false when there is no source or the lookup raised). Writes the source's texts as they are,
// absent (null) ones included; message tables filter them (below).
bool localize_messages(const char* name, const char** table, std::uint16_t n);

// The text of the one-entry set named by `key`, or the key itself (also for an absent text).
const char* localize_key(const char* key);

// Whether `candidate` has exactly the conversions of `model`, in the same order.
bool same_conversions(const char* candidate, const char* model);

enum class message_kind : std::uint8_t {
    texts,   // names and words, shown as data
    formats, // printf formats whose arguments the program fixes
};

// Whether a table takes `found` in place of its element `current` of the given kind: a non-null
// text, and for a format only one with exactly the conversions of `current`.
bool accepts_message(const char* found, const char* current, message_kind kind);

// Copies the accepted elements of a consulted set over the table: non-null ones, and of the
// elements whose kind is a format only those whose conversions match the default they replace.
void accept_messages(const char** table, const char* const* found, const message_kind* kinds,
                     std::size_t n);

// The kinds of a table whose elements are all of one kind.
template <std::size_t N> constexpr std::array<message_kind, N> all_of_kind(message_kind kind) {
    std::array<message_kind, N> kinds{};
    kinds.fill(kind);
    return kinds;
}

// A table of N texts, each of the kind given for it (or all of one kind).
template <std::size_t N> class message_table {
  public:
    constexpr message_table(const char* set_name, std::array<message_kind, N> kinds,
                            std::array<const char*, N> defaults)
        : name_(set_name), kinds_(kinds), texts_(defaults) {}
    constexpr message_table(const char* set_name, message_kind kind,
                            std::array<const char*, N> defaults)
        : message_table(set_name, all_of_kind<N>(kind), defaults) {}

    // Localizes the table while it has not been consulted; answers whether it now has been.
    bool localize() {
        if (!looked_up_) {
            std::array<const char*, N> found = texts_;
            looked_up_ = localize_messages(name_, found.data(), static_cast<std::uint16_t>(N));
            if (looked_up_) {
                accept_messages(texts_.data(), found.data(), kinds_.data(), N);
            }
        }
        return looked_up_;
    }
    // Element i; the caller has localized the table and bounds the index.
    const char* operator[](std::size_t i) const { return texts_[i]; }
    const char* name() const { return name_; }
    // The kind of element i; the caller bounds the index.
    message_kind kind(std::size_t i) const { return kinds_[i]; }
    bool looked_up() const { return looked_up_; }
    static constexpr std::size_t size() { return N; }

  private:
    const char* name_;
    std::array<message_kind, N> kinds_;
    std::array<const char*, N> texts_;
    bool looked_up_ = false;
};

} // namespace zo
