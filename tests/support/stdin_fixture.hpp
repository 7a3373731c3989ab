// Standard input replaced by a pipe for the length of a test, so that the keyboard reads what the
// test writes, sees no key while the pipe is empty and open, and meets the end of its input once
// the test closes the pipe. The descriptor that was standard input is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include <unistd.h>

namespace zo::testing {

class piped_stdin : public ::testing::Test {
  protected:
    void SetUp() override {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        saved_ = dup(STDIN_FILENO);
        ASSERT_GE(saved_, 0);
        ASSERT_EQ(dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
        close(ends[0]);
        writer_ = ends[1];
    }

    void TearDown() override {
        end_input();
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }

    void type(std::string_view bytes) const {
        ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    void end_input() {
        if (writer_ >= 0) {
            close(writer_);
            writer_ = -1;
        }
    }

  private:
    int saved_ = -1;
    int writer_ = -1;
};

} // namespace zo::testing
