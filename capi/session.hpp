// How a call of the C interface runs: on the interface's one lock, its C++ errors turned into C
// answers. The interface's calls (capi/calls.cpp, capi/inspect.cpp) are each one `serve`.
//
// A request the heap cannot meet (memory_error, memory_failure EmptyList) sets errno to ENOMEM. Any
// other error of the library (a bad pointer, a check as you go, a guard's finding) is kept as the
// calling thread's report, "<call>: " and the error's what() (and recorded in the global heap's
// recorder first, once the program has recorded a moment: capi/record.cpp), and once the lock is
// let go the error handler is called with it. Either way the call answers its refusal.
#pragma once

#include "except/error.hpp"
#include "except/error_classes.hpp"
#include "machine/process.hpp"

#include <mutex>

namespace zo::c_interface {

// Whether the calls take the lock from now on, over ZOHEAP_OPTIONS's threads=0|1 (on by default),
// for a program that measures or tests either; set before a second thread uses the interface.
void set_locking(bool on) noexcept;

// The interface's lock, held while it lives when locking is on.
class session {
  public:
    session() noexcept;
    ~session();
    session(const session&) = delete;
    session& operator=(const session&) = delete;

  private:
    std::unique_lock<std::mutex> lock_;
};

// Keeps the report of error e raised in the call named `call`, and the handler to show it to.
void keep_report(const char* call, const error& e) noexcept;
// Calls the handler kept with the report, outside the lock.
void report_kept() noexcept;

// Runs f() in a session and answers what it answers; on an error answers `refused` (see above).
template <class R, class F> R serve(const char* call, R refused, F&& f) noexcept {
    {
        const session held;
        try {
            return f();
        } catch (const memory_error&) {
            machine::set_c_error(machine::c_error::no_memory);
            return refused;
        } catch (const memory_failure& e) {
            if (e.code == EmptyList) {
                machine::set_c_error(machine::c_error::no_memory);
                return refused;
            }
            keep_report(call, e);
        } catch (const error& e) {
            keep_report(call, e);
        }
    }
    report_kept();
    return refused;
}

} // namespace zo::c_interface
