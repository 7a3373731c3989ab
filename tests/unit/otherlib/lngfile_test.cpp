/*
 * Loads language files from the test drive or from memory and checks the lookups, the heap blocks
 * behind them and what a failed load leaves. An lng_file keeps its sets in an array and its texts
 * in a pool; the tests reach the pool's blocks through blocks_of and their heap comments through
 * node_of. An installed_lng_file also puts itself in a lookup slot and leaves its pool blocks
 * behind when it ends, so those tests collect the blocks while the file lives and release them
 * afterwards. Loads into the process-wide message source run in child processes that report
 * through their exit status.
 */
#include "support/raised.hpp"

#include "otherlib/lngfile.hpp"

#include "except/error_classes.hpp"
#include "except/messages.hpp"
#include "file/filename.hpp"
#include "file/pool.hpp"
#include "support/file_layer_fixture.hpp"
#include "zoheap/global.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zo {
namespace {

using testing::raised;

// Finds the heap's record of a block from its address; the tests read the block's comment there.
const zoheap_node& node_of(const void* block) {
    return global_heap.nodes[global_heap.node_of(block)];
}

// The heap blocks of a pool, newest first.
std::vector<void*> blocks_of(const memory_pool& pool) {
    // The addresses stay usable after the pool object has gone, which lets a test release blocks
    // that the pool was told to keep.
    std::vector<void*> blocks;
    for (pool_block* b = pool.blocks; b != nullptr; b = b->older) {
        blocks.push_back(b);
    }
    return blocks;
}

// Each test gives back every heap block it took (the file layer's names of closed files aside).
// The shared error-text buffer, a lasting block taken at the first error text, exists before.
class OtherlibLngfileTest : public testing::file_layer_test {
  protected:
    void SetUp() override {
        error_text_buffer.reserve(64);
        file_layer_test::SetUp();
    }
};

// Ten lines with one case each: an absent entry, a name used twice and a set without an English
// text. Line numbers in the tests below count from here.
const std::string lookup_file = "#English, Deutsch\n"
                                "#Deutsch\n"
                                "[three]\n"
                                "English: 'one', 1, *, 2, 'three', 3\n"
                                "[twice]\n"
                                "English: 'first'\n"
                                "[twice]\n"
                                "English: 'second'\n"
                                "[german only]\n"
                                "Deutsch: 'f\x81r'\n";

TEST_F(OtherlibLngfileTest, LookupsAnswerTheFirstSetOfANameUpToNEntries) {
    put_on_drive("texts.lng", lookup_file);
    const lng_file file(filename_t("texts.lng"), "English");
    // Both sets named twice are stored, though a lookup reaches only the first.
    ASSERT_EQ(file.sets.count, 4);

    const char* texts[20];
    std::int16_t numbers[20];
    // A marker in every slot shows which ones a lookup wrote and which it left alone.
    for (auto& t : texts) {
        t = "default";
    }
    // The limit of 1 stops the lookup after the first entry, and the answer is the number of
    // entries given, not the 3 that the set holds.
    EXPECT_EQ(file.fetch_messages("three", texts, numbers, 1), 1);
    EXPECT_STREQ(texts[0], "one");
    EXPECT_STREQ(texts[1], "default");
    EXPECT_EQ(numbers[0], 1);

    EXPECT_EQ(file.fetch_messages("three", texts, numbers, 20), 3);
    EXPECT_EQ(texts[1], nullptr); // the asterisk: absent, but counted
    EXPECT_STREQ(texts[2], "three");
    EXPECT_EQ(numbers[2], 3);
    for (int i = 3; i < 20; ++i) {
        EXPECT_STREQ(texts[i], "default");
    }

    EXPECT_EQ(file.fetch_messages("twice", texts, nullptr, 20), 1);
    EXPECT_STREQ(texts[0], "first");
    // The set has no English line, so its Deutsch text is given even though English was chosen.
    EXPECT_EQ(file.fetch_messages("german only", texts, nullptr, 1), 1);
    EXPECT_STREQ(texts[0], "f\x81r");
    texts[0] = "default";
    // Names must match in full and in case; a miss answers 0 and writes nothing.
    EXPECT_EQ(file.fetch_messages("Three", texts, nullptr, 20), 0);
    EXPECT_EQ(file.fetch_messages("thre", texts, nullptr, 20), 0);
    EXPECT_STREQ(texts[0], "default");
}

TEST_F(OtherlibLngfileTest, ThePoolAndItsBlocksAreCommentedLanguageFile) {
    std::string many = "#English\n";
    // The texts alone take 40 * (22 + 13) = 1400 bytes with their terminators, more than one pool
    // block of 1024, so that a later block's comment is checked too.
    for (int i = 0; i < 40; ++i) {
        many +=
            "[set " + std::to_string(i) + "]\nEnglish: 'a text of some length', 'and one more'\n";
    }
    put_on_drive("many.lng", many);
    const lng_file file(filename_t("many.lng"), "English");
    EXPECT_STREQ(node_of(file.pool).comment, "language file");
    const std::vector<void*> blocks = blocks_of(*file.pool);
    EXPECT_GT(blocks.size(), 1u);
    for (void* b : blocks) {
        EXPECT_STREQ(node_of(b).comment, "language file");
    }
    // The array of sets is a heap block of its own outside the pool, and carries no comment.
    EXPECT_EQ(node_of(file.sets.data).comment, nullptr);
    EXPECT_EQ(file.pool->block_size, 1024);
    EXPECT_EQ(file.pool->keep, 0);
}

TEST_F(OtherlibLngfileTest, AFailedLoadLeavesNothingBehind) {
    std::string broken_late = "#English\n";
    // The error comes only in the last line, when 30 sets have already been built and have to be
    // given back.
    for (int i = 0; i < 30; ++i) {
        broken_late += "[set " + std::to_string(i) + "]\nEnglish: 'a text of some length'\n";
    }
    put_on_drive("late.lng", broken_late + "[last]\nEnglish: 'no end\n");
    put_on_drive("early.lng", "#English German\n");
    const lng_parser_error broken =
        raised<lng_parser_error>([&] { const lng_file file(filename_t("late.lng"), "English"); });
    EXPECT_EQ(broken.code, 7);
    EXPECT_EQ(broken.input_line + 1, 63);
    EXPECT_STREQ(broken.subject, "English: 'no end");
    // The header lacks its comma, so this load fails before any set is read.
    EXPECT_THROW(lng_file(filename_t("early.lng"), "English"), lng_parser_error);
    EXPECT_THROW(lng_file(filename_t("late.lng"), "Deutsch"), lng_parser_error);
    const file_error missing =
        raised<file_error>([&] { const lng_file file(filename_t("missing.lng"), "English"); });
    EXPECT_EQ(missing.code, 2);
}

TEST_F(OtherlibLngfileTest, AnInstalledFileSetsItsSlotAndKeepsItsTextsAfterItsEnd) {
    put_on_drive("texts.lng", lookup_file);
    message_lookup* slot = nullptr;
    const char* text = nullptr;
    std::vector<void*> kept;
    {
        const installed_lng_file file(&slot, filename_t("texts.lng"), "English");
        EXPECT_EQ(slot, &file);
        EXPECT_EQ(file.slot, &slot);
        // With keep set, the pool's blocks outlive the pool; a plain lng_file has 0 here.
        EXPECT_EQ(file.pool->keep, 1);
        file.fetch_messages("three", &text, nullptr, 1);
        // The blocks have to be listed now, as the pool that links them ends with the file.
        kept = blocks_of(*file.pool);
    }
    EXPECT_EQ(slot, nullptr);
    // The text lies in the kept block, so it can still be read until that block is released below.
    EXPECT_STREQ(text, "one");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_STREQ(node_of(kept[0]).comment, "language file");
    global_heap.release(kept[0]);
}

TEST_F(OtherlibLngfileTest, AFailedInstallationLeavesItsSlotAlone) {
    put_on_drive("texts.lng", lookup_file);
    message_store before;
    // The slot starts at a real store instead of null, so that both setting and clearing it would
    // show.
    message_lookup* slot = &before;
    EXPECT_THROW(installed_lng_file(&slot, filename_t("texts.lng"), "Latin"), lng_parser_error);
    EXPECT_EQ(slot, &before);
}

TEST_F(OtherlibLngfileTest, AFormatWithOtherConversionsLeavesTheDefaultInUse) {
    // The %d and %s here do not match the single %s of the default, and using this format would
    // read the error's name as a number.
    put_on_drive("formats.lng", "#English\n"
                                "[memory_failure]\n"
                                "English: 'failure %d in %s'\n");
    std::vector<void*> kept;
    {
        const installed_lng_file file(&message_source, filename_t("formats.lng"), "English");
        kept = blocks_of(*file.pool);
        message_table<1> format("memory_failure", message_kind::formats, {"memory failure: %s"});
        // The answer is true although the default stays, so it does not tell whether a format was
        // replaced.
        EXPECT_TRUE(format.localize());
        EXPECT_STREQ(format[0], "memory failure: %s");
        EXPECT_STREQ(memory_failure(EmptyList, "zoheap\\zoheap", 122).text(),
                     "memory failure: EmptyList");
    }
    EXPECT_EQ(message_source, nullptr);
    for (void* b : kept) {
        global_heap.release(b);
    }
}

// The installed file is process-wide and loaded once, so each load runs in a freshly started
// child process (the threadsafe style re-executes the test program), on the shipped file.
class OtherlibLngfileErrorTextsTest : public OtherlibLngfileTest {
  protected:
    void SetUp() override {
        // Set before any EXPECT_EXIT runs. The child starts the test from its beginning, so it
        // passes through this SetUp and has its own errors.lng on the drive.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        OtherlibLngfileTest::SetUp();
        put_on_drive("errors.lng",
                     testing::contents(std::filesystem::path(ZO_SOURCE_DIR) / "errors.lng"));
    }
};

TEST_F(OtherlibLngfileErrorTextsTest, TheChosenLanguageGivesTheErrorTexts) {
    const struct {
        const char* language;
        const char* text;
    } cases[] = {
        {"English", "memory failure: BadPtr1"},
        {"Deutsch", "Speicherfehler: ung\x81ltiger Zeiger 1"},
    };
    for (const auto& c : cases) {
        // The child compares the text itself and passes only the outcome on as its exit status,
        // since nothing it loads reaches the parent.
        EXPECT_EXIT(
            {
                load_error_texts(c.language);
                load_error_texts("English"); // a later call changes nothing
                const std::string text = memory_failure(BadPtr1, "zoheap\\zoheap", 185).text();
                std::exit(text == c.text ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.language;
    }
}

TEST_F(OtherlibLngfileErrorTextsTest, ALanguageTheFileDoesNotListFailsTheLoad) {
    EXPECT_EXIT(
        {
            try {
                load_error_texts("Klingon");
            } catch (const lng_parser_error& e) {
                // Exit 0 needs both an untouched message source and the expected error text; 1
                // means that one of them was wrong, and the 2 below that nothing was thrown.
                std::exit(message_source == nullptr &&
                                  std::string(e.text()).find("LangNotListed") != std::string::npos
                              ? 0
                              : 1);
            }
            std::exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}

// The sets of a store, one line each: the name and every entry's text (* for an absent one).
std::string sets_of(const message_store& store) {
    // Entry numbers are left out, so two stores that differ only in those give the same string.
    std::string out;
    for (std::int16_t s = 0; s < store.sets.count; ++s) {
        out += store.sets[s].name.get();
        for (const message_entry* e = store.sets[s].first.get(); e != nullptr; e = e->next.get()) {
            out += std::string(" ") + (e->text.get() != nullptr ? e->text.get() : "*");
        }
        out += "\n";
    }
    return out;
}

TEST_F(OtherlibLngfileTest, AFileAndTheSameTextInMemoryLoadAlike) {
    put_on_drive("texts.lng", lookup_file);
    const lng_file from_file(filename_t("texts.lng"), "English");
    const lng_file from_memory(lng_text{lookup_file.c_str()}, "English");
    EXPECT_EQ(sets_of(from_memory), sets_of(from_file));
    // Sets appear in file order, with both sets named twice and the absent entry as an asterisk.
    EXPECT_EQ(sets_of(from_memory), "three one * three\ntwice first\ntwice second\n"
                                    "german only f\x81r\n");
    EXPECT_STREQ(node_of(from_memory.pool).comment, "language file");
    EXPECT_STREQ(node_of(blocks_of(*from_memory.pool).front()).comment, "language file");
}

TEST_F(OtherlibLngfileTest, AFailedLoadFromMemoryLeavesNothingBehind) {
    const std::string late = lookup_file + "[last]\nEnglish: 'no end\n";
    const lng_parser_error e =
        raised<lng_parser_error>([&] { const lng_file file(lng_text{late.c_str()}, "English"); });
    EXPECT_EQ(e.code, 7);
    EXPECT_EQ(e.input_line + 1, 12);
    EXPECT_THROW(lng_file(lng_text{lookup_file.c_str()}, "Latin"), lng_parser_error);
}

TEST_F(OtherlibLngfileTest, TheDeclarationsAreTheHeadersLanguagesInFileOrder) {
    {
        const lng_declarations declared(lng_text{lookup_file.c_str()});
        // The second header line, #Deutsch, adds no third language.
        ASSERT_EQ(declared.count(), 2);
        EXPECT_STREQ(declared[0], "English");
        EXPECT_STREQ(declared[1], "Deutsch");
    }
    // Without the comma the header fails here too, although no language was asked for.
    EXPECT_THROW(lng_declarations(lng_text{"#English German\n[a]\n"}), lng_parser_error);
}

} // namespace
} // namespace zo
