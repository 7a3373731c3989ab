/*
 * Checks how file errors, file name errors and critical codes turn numbers into texts, inside the
 * tables' ranges and beyond them. The file errors depend on the global last_dos_error, which is
 * read when the error is constructed, so the tests set it first and build the error afterwards.
 * The critical texts depend on the global critical_code, which reading the text sets back to zero.
 * Translations are tried in child processes, because tables already consulted here would keep
 * their defaults.
 */
#include "support/message_source_fixture.hpp"
#include "support/raised.hpp"

#include "console/critical.hpp"
#include "except/error_classes.hpp"
#include "file/dos.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zo {
namespace {

using testing::raised;

using testing::test_source;

// Sets last_dos_error for the length of a test and puts the old value back.
class ExceptFileErrorTest : public ::testing::Test {
  protected:
    // Runs after a failed assertion as well, so one test's DOS code doesn't leak into the next.
    void TearDown() override { last_dos_error = saved_; }

  private:
    // Filled when the fixture is constructed, which happens anew for each test and before its body
    // changes the global.
    std::uint16_t saved_ = last_dos_error;
};

TEST_F(ExceptFileErrorTest, TheConstructorTakesTheLastDosErrorOfThatMoment) {
    last_dos_error = 5;
    const file_error e(2, 7, "file\\primio", 119);
    // Changed after the construction on purpose: the error must still hold 5, so it keeps a copy
    // and doesn't read the global later.
    last_dos_error = 6;
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(e.handle, 7);
    EXPECT_EQ(e.dos_error, 5);
    EXPECT_STREQ(e.file, "file\\primio");
    EXPECT_EQ(e.line, 119);
}

TEST_F(ExceptFileErrorTest, CodesNameTheOperationAndOthersReadAsUnknown) {
    const char* names[] = {"Signature", "Create", "Open",  "Seek",     "Read",
                           "Write",     "CRC",    "Close", "BadHandle"};
    // Codes 0 to 8 cover the nine names of the set, one for each index.
    for (std::int16_t code = 0; code <= 8; ++code) {
        EXPECT_STREQ(file_error(code, -1, "m", 1).code_text(), names[code]);
    }
    // One below the range, the first index past the nine names, and the largest sixteen-bit value.
    // None may be used as an index into the table.
    for (const std::int16_t code : {-1, 9, 32767}) {
        EXPECT_STREQ(file_error(code, -1, "m", 1).code_text(), "unknown error") << code;
    }
}

TEST_F(ExceptFileErrorTest, DosCodesWithoutATranslationReadAsTheEmptyText) {
    // The first, an inner and the last index of the 37 elements. Inside the table a missing
    // translation gives an empty text, not "unknown error".
    for (const std::uint16_t dos : {0, 2, 36}) {
        last_dos_error = dos;
        EXPECT_STREQ(file_error(2, -1, "m", 1).dos_text(), "") << dos;
    }
    // 37 is the first index past the table and 0xFFFF the largest value the field can hold; from
    // here on the text is "unknown error".
    for (const std::uint16_t dos : {37, 0xFFFF}) {
        last_dos_error = dos;
        EXPECT_STREQ(file_error(2, -1, "m", 1).dos_text(), "unknown error") << dos;
    }
}

TEST_F(ExceptFileErrorTest, TheTextNamesAHandleWithoutARecordedNameByItsNumber) {
    // DOS code 2 has an empty default text, so the expected strings below contain nothing from
    // that table.
    last_dos_error = 2;
    struct {
        std::int16_t code;
        std::int16_t handle;
        const char* text;
    } const cases[] = {
        {8, 25, "fileIO error  file 25\ndiagnostic BadHandle\n"},
        {8, 0, "fileIO error  file 0\ndiagnostic BadHandle\n"},
        {8, -32768, "fileIO error  file -32768\ndiagnostic BadHandle\n"},
        {9, 20, "fileIO error  file 20\ndiagnostic unknown error\n"},
    };
    // The handles include 0 and the lowest sixteen-bit value, which must appear as a signed
    // number. Code 9 with handle 20 shows that an unknown code still yields a complete text.
    for (const auto& c : cases) {
        EXPECT_STREQ(file_error(c.code, c.handle, "file\\primio", 1).text(), c.text);
    }
}

TEST_F(ExceptFileErrorTest, FileNameErrorsAreMessageErrorsOfTheFileNameModule) {
    const char* texts[] = {"dots", "wild", "back", "noName", "noDrive", "unknown error"};
    // Codes 0 to 4 have names in the set; 5 is the first past its end and must raise an ordinary
    // message error with the unknown text, not read beyond the table.
    for (std::int16_t code = 0; code <= 5; ++code) {
        const message_error e = raised<message_error>([&] { raise_filename_error(code, 64); });
        EXPECT_STREQ(e.text(), texts[code]);
        EXPECT_STREQ(e.file, "file\\filename");
        EXPECT_EQ(e.line, 64);
    }
}

TEST_F(ExceptFileErrorTest, CriticalCodeTextNamesTheCodeAndResetsIt) {
    const char* names[] = {"CRIT_Ok",           "CRIT_WriteProtOn", "CRIT_UnknwnUnit",
                           "CRIT_DrvNotRdy",    "CRIT_InvaldCmd",   "CRIT_DataErr",
                           "CRIT_BadReqLength", "CRIT_Seek",        "CRIT_NotDosDisk",
                           "CRIT_SctrNotFnd",   "CRIT_OutOfPaper",  "CRIT_WrtFault",
                           "CRIT_ReadFault",    "CRIT_GenFail",     "CRIT_BadDskChange"};
    for (std::uint16_t code = 0; code <= 14; ++code) {
        // Has to be set again in each round, since the call below clears it.
        critical_code = code;
        EXPECT_STREQ(critical_code_text(), names[code]);
        // Reading the text consumes the code: a second call without a new code would answer
        // "CRIT_Ok".
        EXPECT_EQ(critical_code, 0);
    }
    critical_code = 16;
    // A code without a name of its own is shown with its number in brackets, so that it isn't lost
    // when the global is cleared.
    EXPECT_STREQ(critical_code_text(), "CRIT_Unknown (16)");
    // Nothing was set in between, so this reads the zero that the previous call left behind.
    EXPECT_STREQ(critical_code_text(), "CRIT_Ok");
    // The low byte of 256 is zero, so a code cut to eight bits would wrongly read as "CRIT_Ok".
    critical_code = 256;
    EXPECT_STREQ(critical_code_text(), "CRIT_Unknown (256)");
}

// The tables are process-wide and consulted once, so the translations run in a child process.
using ExceptFileErrorTranslationTest = ::testing::Test;

TEST(ExceptFileErrorTranslationTest, TheLanguageFileGivesFormatCodeNamesAndDosTexts) {
    // The source is in place before the first text is asked for. Its format receives the handle,
    // the code name and the DOS text, in that order. The code list stops after three names, so
    // code 3 keeps its default "Seek", and the null given for DOS code 0 leaves the empty default.
    EXPECT_EXIT(
        {
            test_source src({{"file_error text", {"Dateifehler %s: %s (%s)"}},
                             {"file_error codes", {"Signatur", "Anlegen", "Oeffnen"}},
                             {"file_error dos", {nullptr, "", "Datei fehlt"}}});
            last_dos_error = 2;
            const file_error open(2, 40, "file\\primio", 119);
            bool ok = std::string(open.text()) == "Dateifehler 40: Oeffnen (Datei fehlt)";
            ok = ok && std::string(file_error(3, 40, "m", 1).code_text()) == "Seek";
            last_dos_error = 0;
            ok = ok && std::string(file_error(3, 40, "m", 1).dos_text()).empty();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ExceptFileErrorTranslationTest, CriticalCodesAreLookedUpUntilALanguageGivesThem) {
    // The first source lacks the set, so the default shows, and that miss must not be final: the
    // second source still gets its chance in the same process. There a null element keeps its
    // default, as code 2 shows. Code 99 takes the text of the last element, 200 letters long,
    // which may be cut but must keep at least 80 characters and hold nothing else.
    EXPECT_EXIT(
        {
            bool ok = true;
            {
                test_source without({{"other", {"x"}}});
                critical_code = 3;
                ok = ok && std::string(critical_code_text()) == "CRIT_DrvNotRdy";
            }
            {
                const std::string long_name(200, 'u');
                test_source with({{"critical codes",
                                   {"ok", "schreibgeschuetzt", nullptr, "nicht bereit", "", "", "",
                                    "", "", "", "", "", "", "", "", long_name.c_str()}}});
                critical_code = 3;
                ok = ok && std::string(critical_code_text()) == "nicht bereit";
                critical_code = 2;
                ok = ok && std::string(critical_code_text()) == "CRIT_UnknwnUnit";
                critical_code = 99;
                const std::string cut = critical_code_text();
                ok = ok && cut.size() >= 80 && cut == std::string(cut.size(), 'u');
                std::exit(ok ? 0 : 1);
            }
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace zo
