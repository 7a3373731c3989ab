// The findings as one JSON document, for editors and CI.
//
//   { "file": F, "status": 0|1, "findings": [ finding... ],
//     "languages": [ { "language": L, "loaded": bool, "findings": [ finding... ],
//                      "summary": { "sets_used", "sets_known", "elements_translated",
//                                   "elements_known", "errors", "warnings", "notes" } } ] }
//
// A finding: "file", "line" and "column" (1-based; null without a place), "severity" ("error",
// "warning", "note"), "kind", "code" (the parse code, or null), "message"; and when they apply
// "set", "element" (1-based), "suggestion", "texts" (an object of the texts shown, by label:
// "line", "translation", "built_in") and "conversions" ({"found": [...], "expected": [...]}).
// The document is UTF-8; "file" is the path as given, its bytes outside UTF-8 mapped to
// U+EF80-U+EFFF one to one (json_bytes::host), so any path gives valid JSON.
#pragma once

#include "lngcheck/findings.hpp"

#include <string>

namespace zo::lngcheck {

std::string json_report(const file_report& report, bool strict);

} // namespace zo::lngcheck
