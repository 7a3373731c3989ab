#include "test/text_report.hpp"

#include "console/console_line.hpp"
#include "machine/console.hpp"
#include "test/stress.hpp"
#include "views/stats.hpp"
#include "zoheap/heap_errors.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace zo {

namespace {

// The counter as the PC's 32-bit count prints it: it wraps, and prints as signed.
long pc_count(std::uint64_t iterations) {
    return static_cast<long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(iterations)));
}

class text_report final : public stress_report {
  public:
    void ruler() override { machine::console_printf("12345678901234567890\n"); }

    void dump(const zoheap& heap, dump_moment moment, std::uint64_t iterations) override {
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
        machine::console_printf("error caught in test block\n%s\n", e.text());
        if (dynamic_cast<const heap_check_failure*>(&e) != nullptr) {
            report_check_iteration();
        }
    }

    void undiagnosed_error() override { machine::console_printf("undiagnosed error\n"); }

  private:
    // Only the checks as you go (--check-every) raise heap_check_failure: the one line the text
    // gains with that option.
    void report_check_iteration() const {
        if (error_iteration_) {
            machine::console_printf("heap first found broken in iteration %ld\n",
                                    pc_count(*error_iteration_));
        } else {
            machine::console_printf("heap first found broken before the stress loop\n");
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
    std::array<comment_usage, summary_comment_slots> slots;
    const comment_tally tally = tally_comments(heap, slots);
    line.put("; comments (blocks/bytes): ");
    for (std::uint16_t i = 0; i < tally.used; ++i) {
        if (i > 0) {
            line.put(", ");
        }
        const comment_usage& c = slots[i];
        put_comment(line, c.comment != nullptr ? c.comment : "(none)", c.blocks, c.bytes);
    }
    if (tally.other_blocks != 0) {
        line.put(", ");
        put_comment(line, "(other)", tally.other_blocks, tally.other_bytes);
    }
}

} // namespace

stress_report& text_output() {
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
