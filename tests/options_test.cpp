#include "test/options.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zo {
namespace {

parsed_options parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "heaptest");
    return parse_options(static_cast<int>(arguments.size()), arguments.data());
}

TEST(OptionsTest, ReadsTheFlagsOrTheFirstComplaint) {
    const struct {
        std::vector<const char*> arguments;
        bool help;
        bool version;
        const char* complaint;
    } cases[] = {
        {{}, false, false, ""},
        {{"--help"}, true, false, ""},
        {{"--version"}, false, true, ""},
        {{"--version", "--help"}, true, true, ""},
        {{"--help", "--help"}, true, false, ""},
        {{"--"}, false, false, "unknown option '--'"},
        {{"--hel"}, false, false, "unknown option '--hel'"},
        {{"--HELP"}, false, false, "unknown option '--HELP'"},
        {{"--help=yes"}, false, false, "option '--help' takes no value"},
        {{"--help="}, false, false, "option '--help' takes no value"},
        {{"--nope=1"}, false, false, "unknown option '--nope'"},
        {{"-"}, false, false, "unexpected argument '-'"},
        {{""}, false, false, "unexpected argument ''"},
        {{"--x", "--y"}, false, false, "unknown option '--x'"},
    };
    for (const auto& c : cases) {
        const parsed_options parsed = parse(c.arguments);
        const std::string line = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(parsed.complaint, c.complaint) << line;
        if (parsed.complaint.empty()) {
            EXPECT_EQ(parsed.chosen.help, c.help) << line;
            EXPECT_EQ(parsed.chosen.version, c.version) << line;
        }
    }
}

TEST(OptionsTest, AnEmptyCommandLineKeepsEveryDefault) {
    const char* const argv[] = {nullptr};
    const parsed_options parsed = parse_options(0, argv);
    EXPECT_EQ(parsed.complaint, "");
    EXPECT_FALSE(parsed.chosen.help);
    EXPECT_FALSE(parsed.chosen.version);
}

} // namespace
} // namespace zo
