// raise_site: where one failure is raised, as the user sees it: the module name, the source line
// and the code the raised error carries. Each module keeps its sites in one table, a named row
// per failure with a one-line comment on its likely cause.
//
// A row gives the line and the code as what they are, `{module_name, raise_line{185},
// raise_code{BadPtr1}}`, and leaves the code out where the error's class has none (it is then
// `raise_code::none`). The two are types of their own with explicit constructors, so a row of bare
// numbers (`{module_name, 185, 1}`) does not compile, nor does one with the two in the other
// order: a row copied from one table into another keeps its meaning.
#pragma once

#include <cstdint>

namespace zo {

// The source line of a raise: a fixed number the user sees, never `__LINE__`.
struct raise_line {
    constexpr explicit raise_line(std::int16_t line) : value(line) {}
    constexpr operator std::int16_t() const { return value; }

    std::int16_t value;
};

// The code a raise gives its error: an operation code, a parse code, a heap failure code.
struct raise_code {
    constexpr explicit raise_code(std::int16_t code) : value(code) {}
    constexpr operator std::int16_t() const { return value; }

    static const raise_code none; // the site of an error class without codes

    std::int16_t value;
};
inline constexpr raise_code raise_code::none{-1};

struct raise_site {
    const char* module;
    raise_line line;
    raise_code code = raise_code::none;
};
static_assert(sizeof(raise_site) == 2 * sizeof(const char*)); // the two numbers share a word

} // namespace zo
