// lng_file: a language file loaded for one language, answering lookups of its message sets; and
// the installed variant that the program makes its message source.
#pragma once

#include "except/messages.hpp"
#include "file/pool.hpp"
#include "otherlib/message_store.hpp"
#include "otherlib/parser.hpp"

#include <cstdint>

namespace zo {

class filename_t;

// The whole text of a language file, already in memory: NUL-terminated, owned by the caller, who
// keeps it while a load reads it.
struct lng_text {
    const char* text;
};

// lng_file: fields in this order.
// - `sets` (of the message_store base): the file's sets in file order, each with the entries of
//   the best language line for the selected language. The table block is a plain heap block.
// - `pool`: every set name, entry and text of the file, in 1024-byte blocks commented
//   "language file" (the pool object too); owned; null only while the constructor runs.
// A constructed object never changes. A constructor that fails leaves nothing allocated.
class lng_file : public message_store {
  public:
    static constexpr std::uint16_t pool_block_size = 1024;

    memory_pool* pool = nullptr;

    // Reads and parses the file for `language`, compared exactly with the file's language names.
    // Raises the file_error of the file layer, lng_parser_error for a broken file (also for a
    // Ctrl-Break while it is parsed), and memory_error or range_error unchanged.
    lng_file(const filename_t& name, const char* language);
    // Parses a text in memory as the file's text is parsed, with the same errors but those of the
    // file layer; the observer, when given, hears of every kept set and entry.
    lng_file(lng_text source, const char* language, lng_observer* observer = nullptr);
    ~lng_file();
    lng_file(const lng_file&) = delete;
    lng_file& operator=(const lng_file&) = delete;

  private:
    void load(const filename_t& name, const char* language, char*& text);
    void create_pool();
    void parse_text(const char* text, const char* language, lng_observer* observer);
    void discard_pool() noexcept;
};

// lng_declarations: the languages that a language file's header declares, in file order, as the
// parser's own header step reads them. A header that breaks the grammar or declares no language
// raises the parser's lng_parser_error. The names are the parser's and live as long as the object;
// the text must too.
class lng_declarations {
  public:
    explicit lng_declarations(lng_text source);

    std::int16_t count() const { return parser_.declared_count; }
    // Language i, 0 <= i < count().
    const char* operator[](std::int16_t i) const { return parser_.declared[i]; }

  private:
    message_store unused_store_;
    memory_pool unused_pool_;
    lng_parser parser_;
};

// installed_lng_file: an lng_file that, once loaded, stores its own address into the pointer that
// `slot` designates and makes its pool permanent, so that texts taken from it stay valid until
// the program ends. Destroying it stores null there (it does not restore an earlier value).
class installed_lng_file : public lng_file {
  public:
    message_lookup** slot;

    installed_lng_file(message_lookup** target_slot, const filename_t& name, const char* language);
    // The same for a text already in memory, read from wherever the caller found the file.
    installed_lng_file(message_lookup** target_slot, lng_text source, const char* language);
    ~installed_lng_file();

  private:
    void install();
};

// The language file's DOS path, in the current directory.
inline constexpr const char* lng_file_name = "errors.lng";

// The language of the program's texts unless another is chosen.
inline constexpr const char* default_language = "English";

// Loads "errors.lng" from the current directory for `language` and installs it as the message
// source (`message_source`), on the first call of the run that loads it; a later call changes
// nothing, whatever its language. Errors go to the caller; every table then keeps its built-in
// texts, and the next call tries the load again.
void load_error_texts(const char* language);
// The same for the default language.
void load_error_texts();
// The same for a language file's text that the caller read (NUL-terminated, kept by the caller
// while the call runs), in place of "errors.lng": its parse errors go to the caller as those of
// "errors.lng" do.
void load_error_texts(const char* language, lng_text source);

} // namespace zo
