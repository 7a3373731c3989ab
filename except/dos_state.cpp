/*
 * Holds the process-wide DOS error state and looks up path texts by handle.
 */
#include "except/dos_state.hpp"

namespace zo {

std::uint16_t last_dos_error = 0;
std::uint16_t critical_code = 0;
char* handle_names[primio_handle_count] = {};
char* pending_name = nullptr;

const char* primio_name(std::int16_t handle) {
    if (handle == -1) {
        return pending_name;
    }
    // The range test guards the index: 20 or -2 gives null.
    return handle >= 0 && handle < primio_handle_count ? handle_names[handle] : nullptr;
}

} // namespace zo
