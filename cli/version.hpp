// What --version of both programs prints: the program's name and the library's version on the
// first line ("heaptest 1.1.0"), the copyright and the licence on the second.
#pragma once

#include <string>
#include <string_view>

namespace zo::cli {

std::string version_text(std::string_view program);

} // namespace zo::cli
