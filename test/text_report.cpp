/*
 * Prints the stress test's ruler, dumps and error report as console text, and builds the same
 * error report as a string for a caller that shows it elsewhere. Both forms use the same format
 * constants and the same test for a failed check, so a change of wording reaches both. The console
 * report keeps the iteration count of the error dump, so that dump has to come before the caught
 * error for the count to be printed. The summary report lets the report it wraps show a dump
 * first, then adds one line of totals and comment usage for the same heap.
 */
#include "test/text_report.hpp"

#include "console/console_line.hpp"
#include "machine/console.hpp"
#include "test/stress.hpp"
#include "views/stats.hpp"
#include "zoheap/heap_errors.hpp"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace zo {

namespace {

// The counter as the PC's 32-bit count prints it: it wraps, and prints as signed.
long pc_count(std::uint64_t iterations) {
    // Cutting to 32 bits comes before widening to the `long` that %ld expects: 3000000000
    // iterations print as -1294967296, and 4294967296 as 0.
    return static_cast<long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(iterations)));
}

// The lines of a caught error's report after its location line; the last one only for a failed
// check as you go (--check-every), the one line the text gains with that option.
constexpr const char* caught_format = "error caught in test block\n%s\n";
constexpr const char* check_iteration_format = "heap first found broken in iteration %ld\n";
constexpr const char* check_before_loop_text = "heap first found broken before the stress loop\n";

// Only the checks as you go raise heap_check_failure.
bool is_check_failure(const error& e) {
    // The pointer form of the cast gives null for other errors, where the reference form would
    // throw.
    return dynamic_cast<const heap_check_failure*>(&e) != nullptr;
}

// A text as printf would format it.
[[gnu::format(printf, 1, 2)]] std::string formatted(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list measuring;
    // Formatting uses up an argument list, so the measuring pass works on a copy and the original
    // stays fresh for the second pass.
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // A negative length means that formatting failed; it is taken as 0 and gives an empty text.
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    // The size passed includes the terminating null, which lands on the string's own terminator.
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

class text_report final : public stress_report {
  public:
    void ruler() override { machine::console_printf("12345678901234567890\n"); }

    void dump(const zoheap& heap, dump_moment moment, std::uint64_t iterations) override {
        // The count is stored before anything is printed, for caught_error to use later. Start and
        // final dumps get no heading.
        if (moment == dump_moment::error) {
            error_iteration_ = iterations;
        }
        if (moment == dump_moment::iteration) {
            machine::console_printf("\nafter %ld iterations\n", pc_count(iterations));
        } else if (moment == dump_moment::error) {
            machine::console_printf("snapshot at point of error:  %ld iterations\n",
                                    pc_count(iterations));
        }
        heap.dump();
    }

    void caught_error(const error& e) override {
        report_location(e);
        machine::console_printf(caught_format, e.text());
        if (is_check_failure(e)) {
            report_check_iteration();
        }
    }

    void undiagnosed_error() override { machine::console_printf("%s", undiagnosed_text); }

  private:
    void report_check_iteration() const {
        if (error_iteration_) {
            machine::console_printf(check_iteration_format, pc_count(*error_iteration_));
        } else {
            machine::console_printf("%s", check_before_loop_text);
        }
    }

    std::optional<std::uint64_t> error_iteration_; // the snapshot's iterations, once there is one
};

constexpr std::size_t summary_comment_slots = 16;

void put_blocks_and_bytes(console_line& line, std::uint16_t blocks, std::uint32_t bytes) {
    line.put_number(blocks);
    line.put(" blocks ");
    line.put_number(bytes);
    line.put(" bytes");
}

void put_totals(console_line& line, const heap_statistics& s) {
    line.put("summary: in use ");
    put_blocks_and_bytes(line, s.blocks_in_use, s.bytes_in_use);
    line.put(", free ");
    put_blocks_and_bytes(line, s.free_blocks, s.free_bytes);
    line.put(", largest ");
    line.put_number(s.largest_free);
    line.put(", fragmentation ");
    line.put_decimal(s.fragmentation(), 3);
    line.put(", ring ");
    line.put_number(s.ring_nodes);
    line.put(", spare ");
    line.put_number(s.spare_nodes);
    line.put(" (lowest ");
    line.put_number(s.lowest_spare);
    line.put(")");
}

void put_comment(console_line& line, const char* name, std::uint16_t blocks, std::uint32_t bytes) {
    line.put(name);
    line.put(' ');
    line.put_number(blocks);
    line.put('/');
    line.put_number(bytes);
}

void put_comments(console_line& line, const zoheap& heap) {
    // The slots start uninitialized; only the first `tally.used` of them are read below.
    std::array<comment_usage, summary_comment_slots> slots;
    const comment_tally tally = tally_comments(heap, slots);
    line.put("; comments (blocks/bytes): ");
    for (std::uint16_t i = 0; i < tally.used; ++i) {
        if (i > 0) {
            line.put(", ");
        }
        const comment_usage& c = slots[i];
        // Blocks without a comment have a null pointer here and are listed as "(none)"; 300 blocks
        // of 15000 bytes would read "(none) 300/15000".
        put_comment(line, c.comment != nullptr ? c.comment : "(none)", c.blocks, c.bytes);
    }
    if (tally.other_blocks != 0) {
        line.put(", ");
        put_comment(line, "(other)", tally.other_blocks, tally.other_bytes);
    }
}

} // namespace

// No state is kept here, so the caller passes the error dump's count, as page_report does from its
// own copy.
std::string error_report_text(const error& e, std::optional<std::uint64_t> error_iteration) {
    std::string text = formatted(location_format, location_marker, e.file, e.line) +
                       formatted(caught_format, e.text());
    if (is_check_failure(e)) {
        text += error_iteration ? formatted(check_iteration_format, pc_count(*error_iteration))
                                : check_before_loop_text;
    }
    return text;
}

stress_report& text_output() {
    // Every call answers the same object, built on the first one, so the count stored by a dump is
    // still there when the error is reported.
    static text_report report;
    return report;
}

void summary_report::dump(const zoheap& heap, dump_moment moment, std::uint64_t iterations) {
    forwarding_report::dump(heap, moment, iterations);
    console_line line;
    put_totals(line, gather_statistics(heap));
    put_comments(line, heap);
    line.end();
}

} // namespace zo
