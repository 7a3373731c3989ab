// line_index: where each line of a text starts, found in one pass, so that the place of any byte
// is a binary search instead of a count from the text's start. A place is the one the program's
// parser gives (position_in of otherlib/parser.hpp, 1-based here): only an LF ends a line, and a
// CR or a tab is one more column.
#pragma once

#include "lngcheck/findings.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zo::lngcheck {

class line_index {
  public:
    explicit line_index(std::string_view text);

    // The place of the byte at `at`, which lies in the text or at its end.
    place place_of(const char* at) const;

  private:
    const char* start_;
    std::vector<std::uint32_t> line_starts_; // offsets, the first 0, ascending
};

} // namespace zo::lngcheck
