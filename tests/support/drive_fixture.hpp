// A temporary host folder mounted as drive C: for the length of a test. The drive is the folder's
// subfolder "c", so that a test can put files beside the drive, out of its reach. The mounted
// folder (and with it the current directory) and the disk transfer address are put back after.
#pragma once

#include "machine/dos_files.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zo::testing {

class temporary_drive : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string name = (std::filesystem::temp_directory_path() / "zo-drive-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        folder_ = name;
        drive_ = folder_ / "c";
        std::filesystem::create_directory(drive_);
        saved_folder_ = machine::drive_c_folder();
        saved_dta_ = machine::dos_get_dta();
        ASSERT_TRUE(machine::mount_drive_c(drive_.string()));
    }

    void TearDown() override {
        machine::mount_drive_c(saved_folder_);
        machine::dos_set_dta(saved_dta_);
        std::filesystem::remove_all(folder_);
    }

    // Writes a file at a path relative to the drive's root (or to the folder beside it).
    static void put(const std::filesystem::path& path, const std::string& content) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    void put_on_drive(const std::string& relative, const std::string& content) const {
        put(drive_ / relative, content);
    }

    std::filesystem::path folder_;
    std::filesystem::path drive_;

  private:
    std::string saved_folder_;
    void* saved_dta_ = nullptr;
};

} // namespace zo::testing
