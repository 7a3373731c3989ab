#include "capi/session.hpp"

#include "machine/console.hpp"
#include "views/heap_recorder.hpp"
#include "zoheap/global.hpp"
#include "zoheap/zoheap.h"

#include <cstdio>

namespace zo::c_interface {

namespace {

std::mutex interface_lock;
// ZOHEAP_OPTIONS's threads, read when the global heap was built, before this initialiser; a call
// made by an initialiser that runs earlier, before any thread can start, takes no lock.
bool locking = global_heap_settings().threads;

// The handler and its context, read and set in a session.
void default_handler(const char* report, void*) {
    machine::abort_with_report("zoheap: ", report);
}
zo_error_handler handler = default_handler;
void* handler_context = nullptr;

// What the failing call of this thread hands to the handler once its session has ended. The
// report is cut at its room; what() is seldom more than a few lines of 100 characters.
struct kept_report {
    char text[1024];
    zo_error_handler handler;
    void* context;
};
thread_local kept_report kept{};

} // namespace

void set_locking(bool on) noexcept {
    locking = on;
}

session::session() noexcept : lock_(interface_lock, std::defer_lock) {
    if (locking) {
        lock_.lock();
    }
}

session::~session() = default;

// A program that records its heap's page (zo_record) has the failure recorded first, so that its
// page opens on the fault.
void keep_report(const char* call, const error& e) noexcept {
    try {
        if (heap_recorder& recorder = global_recorder(); recorder.moments() != 0) {
            recorder.record_failure(e);
        }
    } catch (...) {
        // The host memory a recording takes was not there: the report goes out all the same.
    }
    std::snprintf(kept.text, sizeof kept.text, "%s: %s", call, e.what());
    kept.handler = handler;
    kept.context = handler_context;
}

void report_kept() noexcept {
    kept.handler(kept.text, kept.context);
}

} // namespace zo::c_interface

void zo_set_error_handler(zo_error_handler handler, void* context) noexcept {
    const zo::c_interface::session held;
    zo::c_interface::handler = handler != nullptr ? handler : zo::c_interface::default_handler;
    zo::c_interface::handler_context = context;
}
