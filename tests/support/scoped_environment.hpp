// An environment variable set for the programs a test starts while it lives, and put back as it
// was (unset, or its old value) at its end. Each test runs in a process of its own, so nothing else
// reads the environment meanwhile.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace zo::testing {

class scoped_environment {
  public:
    scoped_environment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name); old != nullptr) {
            old_ = old;
        }
        ::setenv(name, value, 1);
    }
    ~scoped_environment() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    scoped_environment(const scoped_environment&) = delete;
    scoped_environment& operator=(const scoped_environment&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

} // namespace zo::testing
