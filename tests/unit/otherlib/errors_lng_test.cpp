// The shipped language file: every set that the program's message tables and keys ask for, in
// English and in German, with the entry counts of the tables and the conversions of every format.
// A table that another test has localized holds only formats with its defaults' conversions, so
// the catalogue's texts serve as the models whenever this runs.
#include "support/temp_folder.hpp"

#include "except/catalogue.hpp"
#include "except/messages.hpp"
#include "file/pool.hpp"
#include "otherlib/message_store.hpp"
#include "otherlib/parser.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zo {
namespace {

std::string shipped_file() {
    return testing::contents(std::filesystem::path(ZO_SOURCE_DIR) / "errors.lng");
}

// The texts of every set the program asks for (the catalogue, whose own test pins the list), as
// the language gives them; every set has exactly the table's count, and every format keeps the
// conversions of its built-in text (a text has none).
using set_texts = std::vector<std::vector<std::string>>;

set_texts texts_for(const char* language) {
    const std::string text = shipped_file();
    memory_pool pool;
    message_store store;
    lng_parser parser(store, pool, text.c_str());
    parser.parse(language);
    set_texts all;
    for (const catalogued_set* set : message_catalogue()) {
        SCOPED_TRACE(set->name());
        const auto count = static_cast<std::uint16_t>(set->size());
        std::vector<const char*> found(count + 1u, nullptr);
        EXPECT_EQ(store.fetch_messages(set->name(), found.data(), nullptr, count + 1), count);
        std::vector<std::string> texts;
        for (std::uint16_t i = 0; i < count; ++i) {
            EXPECT_NE(found[i], nullptr) << i;
            texts.emplace_back(found[i] != nullptr ? found[i] : "");
            const bool format = set->kind(i) == message_kind::formats;
            EXPECT_TRUE(same_conversions(texts.back().c_str(), format ? set->text(i) : ""))
                << texts.back();
        }
        all.push_back(texts);
    }
    return all;
}

TEST(OtherlibErrorsLngTest, EnglishGivesEverySetWithItsCountAndConversions) {
    texts_for("English");
}

TEST(OtherlibErrorsLngTest, GermanTranslatesEverySetWithItsCountAndConversions) {
    const set_texts english = texts_for("English");
    const set_texts german = texts_for("Deutsch");
    const auto sets = message_catalogue();
    for (std::size_t s = 0; s < sets.size(); ++s) {
        EXPECT_NE(german[s], english[s]) << sets[s]->name() << " falls back to English";
    }
}

TEST(OtherlibErrorsLngTest, TheFileIsCodePage437WithinTheReaderLimit) {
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
