#include "console/console_line.hpp"

#include "machine/console.hpp"

#include <cstring>

namespace zo {

// A text longer than the room left: the buffer is handed over as often as it fills.
void console_line::put_in_pieces(std::string_view s) {
    while (!s.empty()) {
        make_room(1);
        const std::size_t n = s.size() < capacity - used_ ? s.size() : capacity - used_;
        std::memcpy(buffer_ + used_, s.data(), n);
        used_ += n;
        s.remove_prefix(n);
    }
}

void console_line::put_decimal(double value, int places) {
    make_room(longest_number + static_cast<std::size_t>(places));
    used_ = static_cast<std::size_t>(
        std::to_chars(buffer_ + used_, buffer_ + capacity, value, std::chars_format::fixed, places)
            .ptr -
        buffer_);
}

void console_line::hand_over() {
    machine::console_write(buffer_, used_);
    used_ = 0;
}

void console_line::end() {
    put('\n');
    hand_over();
    machine::console_flush();
}

} // namespace zo
