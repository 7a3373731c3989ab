/*
 * Turns a moment into a string literal, which callers need not free.
 */
#include "views/dump_moment.hpp"

namespace zo {

const char* moment_name(dump_moment moment) noexcept {
    switch (moment) {
    case dump_moment::start:
        return "start";
    case dump_moment::iteration:
        return "iteration";
    case dump_moment::error:
        return "error";
    case dump_moment::final:
        return "final";
    case dump_moment::record:
        return "record";
    }
    // Reached only by a value that matches no enumerator.
    return "";
}

} // namespace zo
