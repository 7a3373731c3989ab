// A raise site's row names what its numbers are: rows of bare numbers, or with the line and the
// code in the other order, do not compile.
#include "except/raise_site.hpp"

namespace zo {
namespace {

template <class... Fields>
concept site_row = requires(Fields... fields) {
    raise_site{fields...};
};

static_assert(site_row<const char*, raise_line, raise_code>);
static_assert(site_row<const char*, raise_line>);
static_assert(!site_row<const char*, int, int>);
static_assert(!site_row<const char*, raise_code, raise_line>);
static_assert(!site_row<const char*, int, raise_code>);
static_assert(!site_row<const char*, raise_line, int>);

constexpr raise_site without_code{"m", raise_line{166}};
static_assert(without_code.line == 166 && without_code.code == raise_code::none);

} // namespace
} // namespace zo
