#include "otherlib/lngfile.hpp"

#include "except/messages.hpp"
#include "file/filename.hpp"
#include "file/pool.hpp"
#include "file/readfile.hpp"
#include "otherlib/parser.hpp"
#include "zoheap/global.hpp"

#include <utility>

namespace zo {

namespace {

constexpr const char* pool_comment = "language file";
constexpr std::uint16_t path_limit = 85; // characters of the path text besides its NUL

} // namespace

// Everything the load made is released when it fails: the file's text and the pool with its
// blocks here, the set table by the base's destruction.
lng_file::lng_file(const filename_t& name, const char* language) {
    char* text = nullptr;
    try {
        load(name, language, text);
        release_plain(std::exchange(text, nullptr));
    } catch (...) {
        zo::free(text);
        discard_pool();
        throw;
    }
}

lng_file::lng_file(lng_text source, const char* language, lng_observer* observer) {
    try {
        create_pool();
        parse_text(source.text, language, observer);
    } catch (...) {
        discard_pool();
        throw;
    }
}

// 1. The file name as a path text.
// 2. The pool.
// 3. The whole file, as one NUL-terminated text.
// 4. The parse of that text.
void lng_file::load(const filename_t& name, const char* language, char*& text) {
    char path[path_limit + 1];
    name.path_text(-1, path, path_limit, false);
    create_pool();
    filename_t file_name(path);
    std::uint16_t length = 0;
    readfile(file_name, &text, &length);
    parse_text(text, language, nullptr);
}

// Commented "language file", for blocks commented the same.
void lng_file::create_pool() {
    pool = create_commented<memory_pool>(pool_comment, pool_block_size);
    pool->block_comment = pool_comment;
}

// The parse appends the kept sets to `sets`.
void lng_file::parse_text(const char* text, const char* language, lng_observer* observer) {
    lng_parser parser(*this, *pool, text);
    parser.observer = observer;
    parser.parse(language);
}

lng_file::~lng_file() {
    discard_pool();
}

// Its blocks go with it unless the pool was made permanent.
void lng_file::discard_pool() noexcept {
    if (pool != nullptr) {
        pool->~memory_pool();
        zo::free(pool);
        pool = nullptr;
    }
}

installed_lng_file::installed_lng_file(message_lookup** target_slot, const filename_t& name,
                                       const char* language)
    : lng_file(name, language), slot(target_slot) {
    install();
}

installed_lng_file::installed_lng_file(message_lookup** target_slot, lng_text source,
                                       const char* language)
    : lng_file(source, language), slot(target_slot) {
    install();
}

void installed_lng_file::install() {
    *slot = this;
    pool->keep = 1;
}

installed_lng_file::~installed_lng_file() {
    *slot = nullptr;
}

// The header step keeps nothing: the store and the pool are never used.
lng_declarations::lng_declarations(lng_text source)
    : parser_(unused_store_, unused_pool_, source.text) {
    parser_.parse_header();
}

void load_error_texts(const char* language) {
    const filename_t name(lng_file_name);
    static installed_lng_file error_texts(&message_source, name, language);
}

void load_error_texts() {
    load_error_texts(default_language);
}

void load_error_texts(const char* language, lng_text source) {
    static installed_lng_file error_texts(&message_source, source, language);
}

} // namespace zo
