/*
 * Presents the message tables, name arrays and single texts of the library through one interface,
 * so that a caller can walk them or find one by name without knowing their types or sizes. Three
 * adapters refer to the original objects instead of copying their texts. The first call to
 * message_catalogue builds the adapters and the list of pointers to them; catalogued searches that
 * same list.
 */
#include "except/catalogue.hpp"

#include "except/message_tables.hpp"

#include <array>
#include <cstring>

namespace zo {

namespace {

// A message table, element by element.
template <std::size_t N> class table_set final : public catalogued_set {
  public:
    // Keeps only a reference, so the table must outlive this adapter; N is deduced from the
    // argument, which lets tables of different lengths share the catalogued_set interface.
    explicit table_set(const message_table<N>& table) : table_(table) {}
    const char* name() const override { return table_.name(); }
    std::size_t size() const override { return N; }
    const char* text(std::size_t i) const override { return table_[i]; }
    message_kind kind(std::size_t i) const override { return table_.kind(i); }

  private:
    const message_table<N>& table_;
};

// A table of names that its user fetches from the source itself.
template <std::size_t N> class array_set final : public catalogued_set {
  public:
    // Both arguments are bound by reference, so later changes to the name pointer or to an array
    // element show through this adapter. Temporaries would be left dangling.
    array_set(const char* const& name, const std::array<const char*, N>& texts)
        : name_(name), texts_(texts) {}
    const char* name() const override { return name_; }
    std::size_t size() const override { return N; }
    // The array access is unchecked: i must be below size().
    const char* text(std::size_t i) const override { return texts_[i]; }
    message_kind kind(std::size_t) const override { return message_kind::texts; }

  private:
    const char* const& name_;
    const std::array<const char*, N>& texts_;
};

// A set of one text: a message key, shown as itself until a source gives it, or the fallback
// code name.
class word_set final : public catalogued_set {
  public:
    // The name pointer is copied here, while the text pointer is bound by reference. When one
    // variable is passed for both, as for open_key, a later change to that variable alters text()
    // but name() keeps the pointer it had at construction, so lookups by name still match.
    word_set(const char* name, const char* const& text) : name_(name), text_(text) {}
    const char* name() const override { return name_; }
    std::size_t size() const override { return 1; }
    // The index is ignored; with size() being 1, callers have only 0 to pass.
    const char* text(std::size_t) const override { return text_; }
    message_kind kind(std::size_t) const override { return message_kind::texts; }

  private:
    const char* name_;
    const char* const& text_;
};

} // namespace

// Made at the first call, from the objects themselves.
std::span<const catalogued_set* const> message_catalogue() {
    namespace t = message_tables;
    // Function-local statics are built once and last until the program ends, so the addresses
    // collected below stay valid for callers that keep them.
    static const word_set unknown_error(t::unknown_error_name, t::unknown_error);
    static const table_set fatal_abort(t::fatal_abort);
    static const table_set range_error(t::range_error);
    static const table_set memory_error(t::memory_error);
    static const table_set memory_failure_codes(t::memory_failure_codes);
    static const table_set memory_failure(t::memory_failure);
    static const table_set parse_error_codes(t::parse_error_codes);
    static const table_set parse_error_text(t::parse_error_text);
    static const table_set lng_parser_codes(t::lng_parser_codes);
    static const table_set file_error_text(t::file_error_text);
    static const table_set file_error_codes(t::file_error_codes);
    static const table_set file_error_dos(t::file_error_dos);
    static const array_set critical_codes(t::critical_codes_name, t::critical_codes);
    static const table_set filename_errors(t::filename_errors);
    static const table_set prompts(t::prompts);
    static const word_set string_limit(t::string_limit_key, t::string_limit_key);
    static const word_set open(t::open_key, t::open_key);
    static const word_set close(t::close_key, t::close_key);
    static const word_set read(t::read_key, t::read_key);
    // Static because the returned span only points into this array. The length must match the
    // list: with 20 and no new entry, the last element would be null and the loop in catalogued
    // would dereference it.
    static const std::array<const catalogued_set*, 19> sets = {&unknown_error,
                                                               &fatal_abort,
                                                               &range_error,
                                                               &memory_error,
                                                               &memory_failure_codes,
                                                               &memory_failure,
                                                               &parse_error_codes,
                                                               &parse_error_text,
                                                               &lng_parser_codes,
                                                               &file_error_text,
                                                               &file_error_codes,
                                                               &file_error_dos,
                                                               &critical_codes,
                                                               &filename_errors,
                                                               &prompts,
                                                               &string_limit,
                                                               &open,
                                                               &close,
                                                               &read};
    return sets;
}

// The match is exact, including case, and the first set in list order wins if names repeat. An
// unknown name gives null, which callers must test; name itself must not be null, since strcmp
// reads it.
const catalogued_set* catalogued(const char* name) {
    for (const catalogued_set* set : message_catalogue()) {
        if (std::strcmp(set->name(), name) == 0) {
            return set;
        }
    }
    return nullptr;
}

} // namespace zo
