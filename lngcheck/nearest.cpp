#include "lngcheck/nearest.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

namespace zo::lngcheck {

// One row of the distance table at a time: row[j] is the distance from the first i bytes of a to
// the first j bytes of b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t replaced = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, replaced});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::optional<std::string> nearest_name(std::string_view name, std::span<const std::string> names,
                                        std::size_t most) {
    std::optional<std::string> best;
    std::size_t best_distance = most + 1;
    for (const std::string& candidate : names) {
        const std::size_t d = edit_distance(name, candidate);
        if (d != 0 && d < best_distance) {
            best = candidate;
            best_distance = d;
        }
    }
    return best;
}

} // namespace zo::lngcheck
