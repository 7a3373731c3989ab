/*
 * Cuts a format text into its conversions in one pass from left to right; the joined list comes
 * from the same pass, so the two cannot disagree.
 */
#include "lngcheck/conversions.hpp"

namespace zo::lngcheck {

namespace {

// The characters that may stand between "%" and the conversion letter.
constexpr std::string_view modifiers = "-+ #0123456789.*hlLqjzt";

} // namespace

std::vector<std::string> conversions_of(std::string_view text) {
    std::vector<std::string> found;
    std::size_t i = 0;
    while ((i = text.find('%', i)) != std::string_view::npos) {
        if (i + 1 < text.size() && text[i + 1] == '%') {
            i += 2;
            continue;
        }
        std::size_t end = i + 1;
        // In "%-5ld" this passes "-5l" and stops at "d". A text that ends in "%-5" still yields
        // "%-5", without a letter.
        while (end < text.size() && modifiers.find(text[end]) != std::string_view::npos) {
            ++end;
        }
        if (end < text.size()) {
            ++end; // the conversion letter
        }
        found.emplace_back(text.substr(i, end - i));
        i = end;
    }
    return found;
}

std::string conversion_list(std::string_view text) {
    std::string list;
    for (const std::string& c : conversions_of(text)) {
        list += (list.empty() ? "" : " ") + c;
    }
    return list;
}

} // namespace zo::lngcheck
