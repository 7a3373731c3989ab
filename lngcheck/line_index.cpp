#include "lngcheck/line_index.hpp"

#include <algorithm>

namespace zo::lngcheck {

line_index::line_index(std::string_view text) : start_(text.data()), line_starts_{0} {
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
        line_starts_.push_back(static_cast<std::uint32_t>(i + 1));
    }
}

// The line is the last one that starts at or before the byte.
place line_index::place_of(const char* at) const {
    const auto offset = static_cast<std::uint32_t>(at - start_);
    const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    const auto line = static_cast<std::uint32_t>(after - line_starts_.begin() - 1);
    return {line + 1, offset - line_starts_[line] + 1};
}

} // namespace zo::lngcheck
