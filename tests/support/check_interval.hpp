// How often the tests' heaps check themselves as they go: before every operation, unless the
// environment variable ZO_TEST_CHECK_EVERY names another interval. The Valgrind run of the unit
// tests sets it, since a whole-heap check per operation costs minutes under memcheck.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace zo::testing {

inline std::uint32_t check_interval() {
    const char* const chosen = std::getenv("ZO_TEST_CHECK_EVERY");
    if (chosen == nullptr) {
        return 1;
    }
    const std::string_view text(chosen);
    std::uint32_t n = 1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    return error == std::errc{} && end == text.data() + text.size() ? n : 1;
}

} // namespace zo::testing
