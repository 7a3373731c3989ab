// The raise sites of the error module "except", whose operations stand in two files: the fatal
// abort of the text buffer (error.cpp) and the raise operations beside the error classes
// (error_classes.cpp).
#pragma once

#include "except/raise_site.hpp"

namespace zo::except_sites {

inline constexpr const char* module_name = "except";
// fatal_abort: a formatted text did not fit its reserved space
inline constexpr raise_site text_too_long{module_name, raise_line{61}};
// message_error: a bounded copy was handed a text over its limit
inline constexpr raise_site string_limit{module_name, raise_line{166}};
// message_error: a caller's condition did not hold
inline constexpr raise_site failed_check{module_name, raise_line{173}};

} // namespace zo::except_sites
