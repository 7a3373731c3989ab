// The shipped language file: every set that the program's message tables and keys ask for, in
// English and in German, with the entry counts of the tables and the conversions of every format.
#include "except/message_store.hpp"
#include "except/messages.hpp"
#include "file/pool.hpp"
#include "otherlib/parser.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zo {
namespace {

std::string shipped_file() {
    std::ifstream in(std::filesystem::path(ZO_SOURCE_DIR) / "errors.lng", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A set the program asks for: its entry count, and for a table of formats the defaults whose
// conversions every translation keeps (empty for texts, which hold no conversion at all).
struct wanted_set {
    const char* name;
    std::uint16_t count;
    std::vector<const char*> formats;
};

const std::vector<wanted_set> wanted = {
    {"unknown error", 1, {}},
    {"fatal_abort", 1, {"\nfatal error! [%s(%d)]\n"}},
    {"range_error", 1, {"index of %d is out of range"}},
    {"memory_error", 1, {"out of memory allocating %ld bytes"}},
    {"memory_failure codes", 4, {}},
    {"memory_failure", 1, {"memory failure: %s"}},
    {"parse_error codes", 15, {}},
    {"parse_error text",
     3,
     {"col %d\n %s\n\"%s\"", "line %d, col %d\n%s\n\"%s\"", "--not available--"}},
    {"lng_parser codes", 13, {}},
    {"file_error text", 1, {"fileIO error  file %s\ndiagnostic %s\n%s"}},
    {"file_error codes", 9, {}},
    {"file_error dos", 37, {}},
    {"critical codes", 16, {}},
    {"@$filename_t", 5, {}},
    {"@%prompts", 2, {}},
    {"@$strlimit", 1, {}},
    {"@%open", 1, {}},
    {"@%close", 1, {}},
    {"@%read", 1, {}},
};

// The texts of every wanted set, as the language gives them.
using set_texts = std::vector<std::vector<std::string>>;

set_texts texts_for(const char* language) {
    const std::string text = shipped_file();
    memory_pool pool;
    message_store store;
    lng_parser parser(store, pool, text.c_str());
    parser.parse(language);
    set_texts all;
    for (const wanted_set& w : wanted) {
        SCOPED_TRACE(w.name);
        std::vector<const char*> found(w.count + 1, nullptr);
        EXPECT_EQ(store.fetch_messages(w.name, found.data(), nullptr, w.count + 1), w.count);
        std::vector<std::string> texts;
        for (std::uint16_t i = 0; i < w.count; ++i) {
            EXPECT_NE(found[i], nullptr) << i;
            texts.emplace_back(found[i] != nullptr ? found[i] : "");
            const char* model = w.formats.empty() ? "" : w.formats[i];
            EXPECT_TRUE(same_conversions(texts.back().c_str(), model)) << texts.back();
        }
        all.push_back(texts);
    }
    return all;
}

TEST(ErrorsLngTest, EnglishGivesEverySetWithItsCountAndConversions) {
    texts_for("English");
}

TEST(ErrorsLngTest, GermanTranslatesEverySetWithItsCountAndConversions) {
    const set_texts english = texts_for("English");
    const set_texts german = texts_for("Deutsch");
    for (std::size_t s = 0; s < wanted.size(); ++s) {
        EXPECT_NE(german[s], english[s]) << wanted[s].name << " falls back to English";
    }
}

TEST(ErrorsLngTest, TheFileIsCodePage437WithinTheReaderLimit) {
    const std::string text = shipped_file();
    EXPECT_LT(text.size(), 65535u);
    const std::string german_letters = "\x84\x94\x81\x8E\x99\x9A\xE1"; // ä ö ü Ä Ö Ü ß
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            EXPECT_NE(german_letters.find(c), std::string::npos) << static_cast<int>(c);
        }
    }
    EXPECT_NE(text.find("\x81"), std::string::npos);
}

} // namespace
} // namespace zo
