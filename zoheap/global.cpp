#include "zoheap/global.hpp"

#include "machine/console.hpp"
#include "machine/dos_memory.hpp"
#include "machine/host_files.hpp"
#include "machine/memory.hpp"
#include "machine/process.hpp"
#include "zoheap/heap_errors.hpp"
#include "zoheap/heap_observer.hpp"
#include "zoheap/heap_options.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace zo {

namespace {

constexpr std::uint16_t most_global_nodes = 0x7FFF; // the most ZOHEAP_OPTIONS nodes= asks for
constexpr const char* malloc_comment = "old-style malloc()";
constexpr std::size_t largest_block_request = 0xFFFF;  // requests are 16-bit byte counts
constexpr std::size_t largest_shown_size = 0x7FFFFFFF; // what memory_error's 32-bit size holds

// Host memory the table's untouched entries never take: only the `nodes` first are built.
zoheap_node global_nodes[most_global_nodes];
// Constant-initialised, so the start-up step below writes it before any other initialiser reads it.
constinit heap_settings options_given{};
std::uint16_t region_paragraphs = 0;
std::uint16_t free_running = 0; // re-entry flag of free

// The size a refused request shows, as the heap shows every size it cannot serve: the block it
// would take, (n + 3) with bit 0 cleared. One whose block the 32-bit signed size cannot hold
// (from n = 7FFFFFFDh on, up to SIZE_MAX) shows that size's largest value, 7FFFFFFFh; testing
// before adding keeps n + 3 from wrapping.
std::int32_t shown_block_size(std::size_t n) {
    if (n > largest_shown_size - 3) {
        return static_cast<std::int32_t>(largest_shown_size);
    }
    return static_cast<std::int32_t>((n + 3) & ~std::size_t{1});
}

std::uint32_t checked_request(std::size_t n) {
    if (n > largest_block_request) { // shown as the heap's own out-of-memory, the limit in what()
        raise_over_routing_limit(shown_block_size(n), n, largest_block_request);
    }
    return static_cast<std::uint32_t>(n);
}

void* console_buffer_allocation(std::size_t n) {
    return malloc(n);
}

// The errors' release: free's, answering whether the block went back.
bool release_error_heap_block(void* p) noexcept {
    try {
        global_heap.release(p);
        return true;
    } catch (...) {
        return false;
    }
}

// A complaint of the options' reader, as one line on standard error written at once.
void complain_on_standard_error(std::string_view line) {
    char shown[600];
    const std::size_t n = std::min(line.size(), sizeof shown - 1);
    std::copy_n(line.data(), n, shown);
    shown[n] = '\n';
    machine::write_host_stream(machine::host_stream::error, {shown, n + 1});
}

// What ZOHEAP_OPTIONS asks of the global heap, kept for the layers above (the page's recorder, the
// C interface's lock); unset or empty, the defaults. The page's path is a view of the
// environment's text, which lives as long as the program.
heap_settings read_startup_settings() {
    const char* text = machine::environment_value("ZOHEAP_OPTIONS");
    if (text == nullptr || *text == '\0') {
        return heap_settings{};
    }
    return read_heap_options(text, complain_on_standard_error);
}

// The settings of the built heap, before its first block; the reader keeps them within limits.
void apply_heap_options() {
    global_heap.set_guards(options_given.guards);
    if (options_given.check_every != 0) {
        global_heap.check_every(options_given.check_every);
    }
}

// Start-up: hands all the DOS memory that is left to the global heap. Runs before every other
// dynamic initialiser of the library and the program, and before the console's first output.
//  0. The machine's first step: the standard descriptors are open before anything opens a file.
//  1. The near-data heap of the PC's run time has nothing to grow into on this host: no step.
//  2. Ask DOS for FFFFh paragraphs; the refusal reports the largest free block.
//  3. Allocate exactly that block; the region starts at its offset 0.
//  4. Read the settings of the environment variable ZOHEAP_OPTIONS (zoheap/heap_options.hpp) and
//     build the heap over the block with the node table of their size, 500 entries by default.
//  5. Apply the other settings, before the heap's first block.
struct dos_memory_grab {
    dos_memory_grab() {
        if (!machine::open_standard_descriptors()) {
            machine::startup_failure("the standard descriptors could not be opened");
        }
        machine::dos_memory& dos = machine::dos_memory_services();
        const machine::dos_allocation query = dos.allocate(0xFFFF);
        region_paragraphs = query.ok ? 0xFFFF : query.largest;
        const machine::dos_allocation block = dos.allocate(region_paragraphs);
        if (!block.ok || region_paragraphs == 0) {
            machine::startup_failure("not enough DOS memory to build the global heap");
        }
        options_given = read_startup_settings();
        if (!global_heap.init(global_nodes, options_given.nodes, dos.segment_pointer(block.segment),
                              std::uint32_t{region_paragraphs} * 16)) {
            machine::startup_failure("the global heap could not be built");
        }
        apply_heap_options();
        machine::set_console_allocator(console_buffer_allocation);
        set_error_heap({allocate_plain, release_error_heap_block});
    }
};

// The guards and checks that ZOHEAP_OPTIONS sets see the run to its end: a fault no operation met
// (a write into a released block never handed out again, the fence of a block never released)
// is found by one whole-heap check as the program exits, after the program's own exit handlers
// and static destructors, and before the page of page= is written, which records it. The
// report goes to standard error, "zoheap: at exit: node K, VERDICT" and the lines of facts of
// the failure's what(); the exit status stays the program's.
void check_at_exit() {
    const heap_verdict found = global_heap.verify();
    if (found.verdict == nullptr) {
        return;
    }
    try {
        raise_check_failure(global_heap, global_heap.operations, found);
    } catch (const error& e) {
        if (const heap_observer* o = global_heap.observer; o != nullptr) {
            o->failure(global_heap, e, o->context);
        }
        char line[160];
        const int n = std::snprintf(line, sizeof line, "zoheap: at exit: node %d, %s",
                                    int{found.node}, found.verdict);
        const std::string_view what = e.what();
        const std::size_t facts = std::min(what.find('\n'), what.size());
        machine::write_host_stream(machine::host_stream::error,
                                   {line, std::min(sizeof line - 1, static_cast<std::size_t>(n))});
        machine::write_host_stream(machine::host_stream::error, what.substr(facts));
        machine::write_host_stream(machine::host_stream::error, "\n");
    }
}

// Registered after the page's recording (views/page_option.cpp, 102), so that it runs before it.
struct exit_check_start {
    exit_check_start() {
        const heap_guards& g = options_given.guards;
        if (g.fence != 0 || g.fill || g.quarantine != 0 || options_given.check_every != 0) {
            std::atexit(check_at_exit);
        }
    }
};

} // namespace

zoheap global_heap;

[[gnu::init_priority(101)]] dos_memory_grab grab_dos_memory;
[[gnu::init_priority(103)]] exit_check_start start_exit_check;

const heap_settings& global_heap_settings() noexcept {
    return options_given;
}

void* malloc(std::size_t n) {
    void* p = global_heap.allocate(checked_request(n));
    global_heap.set_comment(p, malloc_comment);
    return p;
}

void free(void* p) noexcept {
    if (free_running != 0) {
        return;
    }
    free_running = 1;
    try {
        global_heap.release(p);
    } catch (...) {
        // A bad pointer given to free is ignored by contract.
    }
    free_running = 0;
}

void* allocate_plain(std::size_t n) {
    return global_heap.allocate(checked_request(n));
}

void release_plain(void* p) {
    global_heap.release(p);
}

void* allocate_commented(std::size_t n, const char* comment) {
    void* p = global_heap.allocate(checked_request(n));
    global_heap.set_comment(p, comment);
    return p;
}

} // namespace zo

void* operator new(std::size_t n, const char* comment) {
    return zo::allocate_commented(n, comment);
}

void operator delete(void* p, const char*) noexcept {
    zo::free(p);
}
