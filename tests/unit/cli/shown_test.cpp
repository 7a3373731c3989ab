#include "cli/shown.hpp"

#include <gtest/gtest.h>

namespace zo::cli {
namespace {

// Control bytes as the language file's texts escape them, C1 controls and bytes outside UTF-8
// as \xNN, a backslash doubled; every other character as it is.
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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.bytes), c.shown) << c.shown;
    }
}

} // namespace
} // namespace zo::cli
