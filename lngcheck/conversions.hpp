// The conversions a format text holds, as the file writes them, for showing why the program
// refuses a translated format. Whether it refuses is the program's rule (`accepts_message`).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zo::lngcheck {

// Every conversion of the text in order, each as written: "%", its flags, width, precision and
// length letters, and its conversion letter ("%d", "%ld", "%-5s", "%x"). "%%" is no conversion.
std::vector<std::string> conversions_of(std::string_view text);

// The conversions joined by blanks; empty when there is none.
std::string conversion_list(std::string_view text);

} // namespace zo::lngcheck
