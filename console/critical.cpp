#include "console/critical.hpp"

#include "console/keyboard.hpp"
#include "except/dos_state.hpp"
#include "except/error_classes.hpp"
#include "except/message_tables.hpp"
#include "except/messages.hpp"
#include "machine/console.hpp"
#include "machine/interrupts.hpp"

namespace zo {

namespace {

constexpr std::uint16_t key_enter = 13;
constexpr std::uint16_t key_escape = 27;

// The DOS answer that fails the call in which the critical error happened.
constexpr std::uint16_t fail_the_call = 3;

// The prompt's first and last lines.
message_table<2> prompts("@%prompts", message_kind::texts,
                         {"Critical Error!", "Enter:Retry, ESC:abort"});

// Entered by DOS with the critical-error code in the low byte of di; notes it and answers "fail".
void record_critical_error(machine::interrupt_frame& frame) noexcept {
    critical_code = static_cast<std::uint16_t>((frame.di & 0xFF) + 1);
    frame.ax = static_cast<std::uint16_t>((frame.ax & 0xFF00) | fail_the_call);
}

// A "@%" key is shown as its text in the language file; anything else as it stands.
const char* shown_message(const char* message) {
    if (message[0] == '@' && message[1] == '%') {
        return localize_key(message);
    }
    return message;
}

// Waits for Enter or Escape; every other key is ignored without echo.
std::uint16_t answer_key() {
    for (;;) {
        const std::uint16_t key = get_key();
        if (key == key_enter || key == key_escape) {
            return key;
        }
    }
}

} // namespace

// The table of this module, for the message catalogue.
const message_table<2>& message_tables::prompts = zo::prompts;

void install_critical_handler() {
    machine::set_interrupt_vector(machine::int_critical_error, {record_critical_error});
}

// 1. The prompt texts are localized once a language file is installed.
// 2. Five lines: title, file name (empty when none is recorded), critical code, operation, choice.
// 3. The lines are on the screen before the wait for Enter or Escape; one newline follows it.
std::int16_t critical_prompt(const char* message, std::int16_t handle) {
    prompts.localize();
    const char* name = primio_name(handle);
    machine::console_puts(prompts[0]);
    machine::console_puts(name != nullptr ? name : "");
    machine::console_puts(critical_code_text());
    machine::console_puts(shown_message(message));
    machine::console_puts(prompts[1]);
    machine::console_flush();
    const std::uint16_t key = answer_key();
    machine::console_putchar('\n');
    machine::console_flush();
    return key == key_enter ? 1 : 0;
}

} // namespace zo
