// The findings as lines for a terminal or an editor: "FILE:LINE:COL: severity: message", the
// texts of a finding below it, and a summary line per language.
#pragma once

#include "lngcheck/findings.hpp"

#include <string>

namespace zo::lngcheck {

// The whole report in UTF-8. Findings are in file order, those without a place last. A finding
// that several languages share is shown once, with the languages after it in brackets; a finding
// of the file as a whole has no brackets.
std::string text_report(const file_report& report);

} // namespace zo::lngcheck
