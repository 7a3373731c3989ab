// Path text -> filename_t::parse, then path_text and ambiguous. Every input parses or raises an
// error of the library; whatever parses and can be written back parses again to the same
// components, the wild mark included.
#include "except/error_classes.hpp"
#include "file/filename.hpp"
#include "fuzz/fuzz_support.hpp"
#include "zoheap/global.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using zo::fuzz::blocks_in_use;
using zo::fuzz::require;

// A file name written with a final full stop has an empty extension, and its text carries no
// full stop (a DOS name without extension), which parses back as "any extension": the one
// difference a round trip may show.
bool same_node(const zo::filenode& original, zo::filenode again, bool file_name) {
    if (file_name && original.dot_count() == 0 && original.extension[0] == '\0' &&
        std::strcmp(again.extension, "*") == 0) {
        std::memset(again.extension, 0, sizeof again.extension);
    }
    return std::memcmp(&original, &again, sizeof(zo::filenode)) == 0;
}

bool same_nodes(const zo::vararray<zo::filenode>& a, const zo::vararray<zo::filenode>& b,
                bool file_names) {
    if (a.count != b.count) {
        return false;
    }
    for (std::int16_t i = 0; i < a.count; ++i) {
        if (!same_node(a[i], b[i], file_names)) {
            return false;
        }
    }
    return true;
}

// Written back with the largest limit a caller may give: anything longer raises instead.
constexpr std::uint16_t text_limit = 1023;

void round_trip(const zo::filename_t& parsed, std::int16_t is_directory) {
    char text[text_limit + 1];
    try {
        parsed.path_text(-1, text, text_limit, false);
    } catch (const zo::error&) {
        return; // too long for the buffer, or a dot run beyond what a name shows
    }
    (void)parsed.ambiguous();
    zo::filename_t again;
    again.parse(text, parsed.names.count == 0 ? is_directory : 0);
    require(again.drive == parsed.drive && again.rooted == parsed.rooted);
    require(same_nodes(parsed.directories, again.directories, false));
    require(same_nodes(parsed.names, again.names, true));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::int16_t is_directory = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::uint32_t blocks = blocks_in_use();
    {
        zo::filename_t name;
        try {
            name.parse(text.c_str(), is_directory, (data[0] & 2) ? "doc" : nullptr);
            round_trip(name, is_directory);
        } catch (const zo::error&) {
        }
    }
    require(blocks_in_use() == blocks);
    return 0;
}
