// The page template of --html (views/heap_page.html), built into the program: plain HTML with its
// style and script, which holds the marker "@HEAP_DATA@" once, where the run's JSON text goes.
#pragma once

#include <string_view>

namespace zo {

std::string_view heap_page_template() noexcept;

} // namespace zo
