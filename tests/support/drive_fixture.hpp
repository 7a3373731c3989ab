// A temporary host folder mounted as drive C: for the length of a test. The drive is the folder's
// subfolder "c", so that a test can put files beside the drive, out of its reach. The mounted
// folder (and with it the current directory) and the disk transfer address are put back after.
#pragma once

#include "machine/dos_files.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zo::testing {

class temporary_drive : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(drive_);
        saved_folder_ = machine::drive_c_folder();
        saved_dta_ = machine::dos_get_dta();
        ASSERT_TRUE(machine::mount_drive_c(drive_.string()));
    }

    void TearDown() override {
        machine::mount_drive_c(saved_folder_);
        machine::dos_set_dta(saved_dta_);
    }

    // Writes a file at a path relative to the drive's root (or to the folder beside it).
    static void put(const std::filesystem::path& path, const std::string& content) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    void put_on_drive(const std::string& relative, const std::string& content) const {
        put(drive_ / relative, content);
    }

    temp_folder base_{"zo-drive-"};
    const std::filesystem::path folder_ = base_.path();
    const std::filesystem::path drive_ = folder_ / "c";

  private:
    std::string saved_folder_;
    void* saved_dta_ = nullptr;
};

} // namespace zo::testing
