// The heap stress test program. It reads no command line and always ends with status 0.
#include "test/stress.hpp"

int main() {
    return zo::run_stress_test();
}
