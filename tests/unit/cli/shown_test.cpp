#include "cli/shown.hpp"

#include <gtest/gtest.h>

namespace zo::cli {
namespace {

// Control bytes as the language file's texts escape them; C1, bidirectional and line-breaking
// controls and bytes outside UTF-8 as \xNN; a backslash doubled; every other character as it is.
TEST(CliShownTest, WhatAUserTypedIsShownWithoutItsControls) {
    const struct {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"errors.lng", "errors.lng"},
        {"x\x1b[2J\a.lng", "x\\x1b[2J\\a.lng"},
        {"\t\n\r\b\f\v\x7f", "\\t\\n\\r\\b\\f\\v\\x7f"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"a\\b", "a\\\\b"},
        {"f\xc3\xbcr", "f\xc3\xbcr"},
        {"csi\xc2\x9b", "csi\\xc2\\x9b"},
        {"raw\x9b\xff", "raw\\x9b\\xff"},
        {"cut\xe2\x82", "cut\\xe2\\x82"},
        {"evil\xe2\x80\xae.lng", "evil\\xe2\\x80\\xae.lng"},                // U+202E
        {"\xe2\x80\xaa\xe2\x80\xac", "\\xe2\\x80\\xaa\\xe2\\x80\\xac"},     // U+202A, U+202C
        {"\xe2\x81\xa6\xe2\x81\xa9", "\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},     // U+2066, U+2069
        {"a\xe2\x80\xa8-\xe2\x80\xa9", "a\\xe2\\x80\\xa8-\\xe2\\x80\\xa9"}, // U+2028, U+2029
        {"\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",                // their neighbours pass
         "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.bytes), c.shown) << c.shown;
    }
}

} // namespace
} // namespace zo::cli
