// A temporary drive C: for tests of the file layer, which puts the layer's process-wide state back
// afterwards: handles the test left open are closed, pending critical-error injections end, the
// retry hook, the critical-error vector, the last critical code and the last DOS error are
// restored, and the recorded names of closed handles are forgotten before the heap's blocks are
// counted, so each test must give back every block it took.
#pragma once

#include "support/drive_fixture.hpp"
#include "support/heap_fixture.hpp"

#include "console/critical.hpp"
#include "except/error_classes.hpp"
#include "file/dos.hpp"
#include "file/primio.hpp"
#include "machine/console.hpp"
#include "machine/dos_files.hpp"
#include "machine/interrupts.hpp"
#include "zoheap/global.hpp"

#include <gtest/gtest.h>

#include <array>

namespace zo::testing {

class file_layer_test : public temporary_drive {
  protected:
    void SetUp() override {
        temporary_drive::SetUp();
        for (std::int16_t h = 0; h < primio_handle_count; ++h) {
            was_open_[static_cast<std::size_t>(h)] = handle_open[h];
        }
        forget_closed_names();
        machine::console_write("", 0); // the console takes its lasting buffer at its first output
        blocks_before_ = testing::blocks_in_use();
    }

    void TearDown() override {
        for (std::int16_t h = 0; h < primio_handle_count; ++h) {
            if (handle_open[h] != 0 && was_open_[static_cast<std::size_t>(h)] == 0) {
                dos_close(h);
                handle_open[h] = 0;
            }
        }
        for (const machine::dos_service s :
             {machine::dos_service::open, machine::dos_service::close, machine::dos_service::read,
              machine::dos_service::seek}) {
            machine::inject_critical_error(s, 0, 0);
        }
        retry_hook = saved_hook_;
        machine::set_interrupt_vector(machine::int_critical_error, saved_vector_);
        critical_code = 0;
        last_dos_error = saved_dos_error_;
        forget_closed_names();
        EXPECT_EQ(testing::blocks_in_use(), blocks_before_);
        temporary_drive::TearDown();
    }

    // The handle of the one file of `text`, opened read-only.
    static std::int16_t open_for_reading(const char* text) {
        return primio_open(filename_t(text), false, true);
    }

    // Whether a handle that the test opened is still open.
    bool handle_left_open() const {
        for (std::int16_t h = 0; h < primio_handle_count; ++h) {
            if (handle_open[h] != 0 && was_open_[static_cast<std::size_t>(h)] == 0) {
                return true;
            }
        }
        return false;
    }

  private:
    static void forget_closed_names() {
        for (std::int16_t h = 0; h < primio_handle_count; ++h) {
            if (handle_open[h] == 0) {
                release_plain(handle_names[h]);
                handle_names[h] = nullptr;
            }
        }
        release_plain(pending_name);
        pending_name = nullptr;
    }

    std::array<std::int16_t, primio_handle_count> was_open_{};
    retry_function saved_hook_ = retry_hook;
    machine::interrupt_vector saved_vector_ =
        machine::get_interrupt_vector(machine::int_critical_error);
    std::uint16_t saved_dos_error_ = last_dos_error;
    std::uint16_t blocks_before_ = 0;
};

} // namespace zo::testing
