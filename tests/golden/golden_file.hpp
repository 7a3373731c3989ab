// The golden files of expected/ and their refresh. With ZO_GOLDEN_REFRESH set in the environment
// a comparison writes what the test got into its golden file instead of comparing; the target
// refresh_golden runs the golden tests so (tests/README.md).
#pragma once

#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zo::testing {

inline std::filesystem::path golden_path(const std::string& name) {
    return std::filesystem::path(ZO_GOLDEN_DIR) / name;
}

// `actual` is the golden file `name`; when refreshing, it becomes that file.
inline void expect_golden(const std::string& actual, const std::string& name) {
    if (std::getenv("ZO_GOLDEN_REFRESH") != nullptr) {
        std::ofstream(golden_path(name), std::ios::binary) << actual;
        return;
    }
    EXPECT_EQ(actual, contents(golden_path(name))) << "the golden file " << name;
}

} // namespace zo::testing
