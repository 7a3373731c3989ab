// The page template of --html (views/page/: its markup, style and scripts), built into the
// program: plain HTML with its style and script, which holds the marker "@HEAP_DATA@" once, where
// the run's JSON text goes. It comes in pieces, in order, each within the string literal length
// that every compiler takes; the marker stands inside one of them.
#pragma once

#include <span>
#include <string_view>

namespace zo {

std::span<const std::string_view> heap_page_template() noexcept;

} // namespace zo
