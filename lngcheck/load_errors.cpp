#include "lngcheck/load_errors.hpp"

#include "except/error.hpp"
#include "except/errors.hpp"
#include "lngcheck/render.hpp"

namespace zo::lngcheck {

// Positions are 16-bit patterns that the program shows unsigned.
finding parse_error_finding(const lng_parser_error& e) {
    finding f = make_finding(severity::error, "parse-error",
                             std::string(e.code_text()) + " (code " + std::to_string(e.code) + ")");
    f.at = place{std::uint32_t{static_cast<std::uint16_t>(e.input_line)} + 1,
                 std::uint32_t{static_cast<std::uint16_t>(e.column)} + 1};
    f.code = e.code;
    f.texts.push_back({"line", e.subject != nullptr ? e.subject : ""});
    return f;
}

finding load_error_finding(const error& e) {
    return make_finding(severity::error, "load-error",
                        "the load ends with an error of " + escaped(e.file) + "(" +
                            std::to_string(e.line) + "): " + escaped(e.text()));
}

} // namespace zo::lngcheck
