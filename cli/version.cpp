/*
 * Builds the version text for the caller, printing nothing itself.
 */
#include "cli/version.hpp"

#include "zoheap/version.hpp"

namespace zo::cli {

std::string version_text(std::string_view program) {
    std::string text(program);
    // Adjacent literals join during compilation, so the macro must expand to a string literal.
    text += " " ZOHEAP_VERSION_STRING "\n"
            "Copyright (C) 2027 zoheap; MIT License (see the file LICENSE)\n";
    return text;
}

} // namespace zo::cli
