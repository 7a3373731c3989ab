// The known name nearest to a misspelt one, for "did you mean" hints.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zo::lngcheck {

// The number of single-byte insertions, deletions and replacements that turn a into b.
std::size_t edit_distance(std::string_view a, std::string_view b);

// The first of `names` at the least edit distance from `name`, when that distance is at most
// `most` (and not 0).
std::optional<std::string> nearest_name(std::string_view name, std::span<const std::string> names,
                                        std::size_t most);

} // namespace zo::lngcheck
