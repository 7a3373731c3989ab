// Text -> parse_fixed for every decimals value from -1 to 6, then format_fixed of what it answers.
// Every input either parses or raises parse_error; a parsed value formats within the 12 bytes of
// format_value and parses back to the same value.
#include "except/error_classes.hpp"
#include "fuzz/fuzz_support.hpp"
#include "strings/strcvt.hpp"
#include "zoheap/global.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using zo::fuzz::blocks_in_use;
using zo::fuzz::require;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size); // NUL-terminated copy
    const std::uint32_t blocks = blocks_in_use();
    for (std::int16_t decimals = -1; decimals <= 6; ++decimals) {
        std::int16_t value = 0;
        try {
            value = zo::parse_fixed(text.c_str(), decimals);
        } catch (const zo::parse_error& e) {
            require(e.code >= 2 && e.code <= 4); // the column is an unsigned 16-bit position
            require(static_cast<std::uint16_t>(e.column) <= std::strlen(text.c_str()));
            continue;
        }
        require(zo::parse_position > 0 &&
                static_cast<std::size_t>(zo::parse_position) <= std::strlen(text.c_str()));
        const std::string written = zo::format_value(value, decimals);
        if (value == 0 && decimals == -1) {
            require(written.empty()); // zero as a whole number has no digits
            continue;
        }
        require(zo::parse_fixed(written.c_str(), decimals) == value);
        require(static_cast<std::size_t>(zo::parse_position) == written.size());
    }
    require(blocks_in_use() == blocks);
    return 0;
}
