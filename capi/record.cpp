// The C interface's page of the global heap: its calls over the global heap's recorder.
#include "capi/session.hpp"
#include "views/heap_recorder.hpp"
#include "zoheap/zoheap.h"

#include <cstdio>

namespace {

// Why the calling thread's last write failed.
thread_local char write_failure[512];

const char* failed(const char* why) {
    std::snprintf(write_failure, sizeof write_failure, "%s", why);
    return write_failure;
}

// Writes what the recorder recorded to `path` with `write`; NULL when written, else why not.
const char* write_to(const char* path, bool (zo::heap_recorder::*write)(const char*)) {
    if (path == nullptr) {
        return failed("no path given");
    }
    zo::heap_recorder& recorder = zo::global_recorder();
    return (recorder.*write)(path) ? nullptr : failed(recorder.failure());
}

} // namespace

void zo_record(const char* label) noexcept {
    const zo::c_interface::session held;
    zo::global_recorder().record(label != nullptr ? label : "");
}

const char* zo_write_page(const char* path) noexcept {
    const zo::c_interface::session held;
    return write_to(path, &zo::heap_recorder::write_page);
}

const char* zo_write_map(const char* path) noexcept {
    const zo::c_interface::session held;
    return write_to(path, &zo::heap_recorder::write_map);
}
