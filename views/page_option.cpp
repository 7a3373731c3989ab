// ZOHEAP_OPTIONS page=PATH (with record_every=N, 1024 unless given): the page of the global heap
// without a line of code. At start-up, right after the global heap's own, a recorder of the
// global heap is made and the heap is told to tell it of its operations (zoheap::observe): after
// every N operations the heap is recorded, "after N operations", and once more at exit; each
// failure an operation raises is recorded with its report as it leaves the operation, so the page
// opens on the moment of the fault. The page is written to PATH when the program exits, and also
// at the first failure and at std::terminate, so that a program that dies of its fault (an
// uncaught error, an abort in an error handler) still leaves the page of it. A page that cannot
// be written is one line on standard error. The path comes from the environment, with no command
// line to check it against: it may replace only a page of an earlier run, or nothing, so that a
// slip of the keyboard never overwrites a source file; another file there is one line on
// standard error, and nothing is recorded.
//
// Nothing calls into this file: it registers itself at start-up. A program linked with the
// static library keeps it because the library's users are told to keep the symbol
// zo_page_option (CMakeLists.txt, zoheap.pc).
#include "machine/host_files.hpp"
#include "views/heap_page_template.hpp"
#include "views/heap_recorder.hpp"
#include "zoheap/global.hpp"
#include "zoheap/heap_observer.hpp"
#include "zoheap/version.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

extern "C" const char zo_page_option = 0;

namespace zo {

namespace {

// A path as a complaint shows it: the bytes outside printable ASCII as \xHH, so that none
// reaches a terminal.
std::string shown(std::string_view path) {
    constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || byte == '\\') {
            out += byte == '\\' ? std::string("\\\\")
                                : std::string{'\\', 'x', digits[byte >> 4], digits[byte & 15]};
        } else {
            out += c;
        }
    }
    return out;
}

// page_option: fields in this order.
// - `path`: where the page goes; `recorder`: the global heap's, by operations.
// - `observer`: what the heap calls; `failure_written`: whether the first failure's page was.
struct page_option {
    page_option(std::string_view page, std::uint32_t every);

    std::string path;
    heap_recorder recorder{global_heap, "operations"};
    heap_observer observer{};
    bool failure_written = false;
};

// Made at start-up and never destroyed: the handlers at exit and at a terminate run after static
// destructors that a destroyed recorder would not survive, as the global heap itself is never
// torn down.
page_option* option = nullptr;
std::terminate_handler earlier_terminate = nullptr;

void write_page() {
    if (!option->recorder.write_page(option->path.c_str())) {
        machine::write_host_stream(machine::host_stream::error,
                                   "zoheap: cannot write the page '" + shown(option->path) +
                                       "': " + option->recorder.failure() + "\n");
    }
}

// The bytes of the template's beginning that tell a page of this library from another file: its
// doctype and the first line of its comment.
constexpr std::size_t page_signature = 64;

void record_moment(const zoheap&, std::uint64_t operation, void*) {
    option->recorder.record_at("after " + std::to_string(operation) + " operations", operation);
}

void record_failure(const zoheap& heap, const error& e, void*) {
    option->recorder.record_failure_at(e, heap.observed);
    if (!option->failure_written) {
        option->failure_written = true;
        write_page();
    }
}

page_option::page_option(std::string_view page, std::uint32_t every) : path(page) {
    observer = heap_observer{every, record_moment, record_failure, nullptr};
}

// At exit the heap stops telling, so that what static destructors release later finds the
// recorder gone without calling it.
void write_at_exit() {
    const std::uint64_t operations = global_heap.observed;
    global_heap.observe(nullptr);
    option->recorder.record_at("at exit, after " + std::to_string(operations) + " operations",
                               operations);
    write_page();
}

[[noreturn]] void write_at_terminate() {
    write_page();
    if (earlier_terminate != nullptr) {
        earlier_terminate();
    }
    std::abort();
}

// Nothing at the path, or a file that begins as the page's template does.
bool may_replace(const std::string& path) {
    if (!machine::host_file_identity(path.c_str())) {
        return true;
    }
    const std::string_view page = heap_page_template().front();
    const std::string_view beginning = page.substr(0, std::min(page.size(), page_signature));
    return machine::read_host_file_start(path.c_str(), beginning.size()) == beginning;
}

struct page_option_start {
    page_option_start() {
        const heap_settings& settings = global_heap_settings();
        if (settings.page.empty()) {
            return;
        }
        const std::string path(settings.page);
        if (!may_replace(path)) {
            machine::write_host_stream(machine::host_stream::error,
                                       "zoheap: nothing is recorded: the page '" + shown(path) +
                                           "' would replace a file that is no page\n");
            return;
        }
        option = new page_option(settings.page, settings.record_every);
        option->recorder.describe_run(
            {"",
             ZOHEAP_VERSION_STRING,
             {{"recorded by", "ZOHEAP_OPTIONS page="},
              {"recorded every", std::to_string(settings.record_every) + " operations"}},
             {}});
        option->recorder.record_at("at the start", 0);
        global_heap.observe(&option->observer);
        std::atexit(write_at_exit);
        earlier_terminate = std::set_terminate(write_at_terminate);
    }
};

[[gnu::init_priority(102)]] page_option_start start_page_option;

} // namespace

} // namespace zo
