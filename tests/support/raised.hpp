// raised<E>(f): runs f and answers a copy of the error of class E that it raised, for the test to
// read its fields. When f raises nothing, the test fails and ends there (through an exception that
// the test framework reports), so no test goes on reading an error that was never raised; an
// error of another class goes through to the framework as well.
#pragma once

#include <stdexcept>

namespace zo::testing {

class nothing_raised : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

template <class E, class F> E raised(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e;
    }
    throw nothing_raised("the expected error was not raised");
}

} // namespace zo::testing
