// A chain of nested folders below a base folder: by default one whose path is longer than any host
// path buffer (PATH_MAX, 4096 bytes), so that no single host path can name its deepest folder, or
// any number of levels of one name. It is built, filled and removed through descriptors of one
// level at a time, relative to the one above, so that it holds one descriptor however deep it is.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zo::testing {

class deep_folder {
  public:
    // 20 levels of 250 bytes: 5020 bytes of path below the base.
    explicit deep_folder(const std::filesystem::path& base)
        : deep_folder(base, 20, std::string(250, 'd')) {}

    deep_folder(const std::filesystem::path& base, std::size_t levels, std::string level_name)
        : level_name_(std::move(level_name)), levels_(levels) {
        deepest_ = open_directory(AT_FDCWD, base.c_str());
        for (std::size_t level = 0; level < levels_; ++level) {
            if (mkdirat(deepest_, level_name_.c_str(), 0700) != 0) {
                std::abort();
            }
            const int below = open_directory(deepest_, level_name_.c_str());
            close(deepest_);
            deepest_ = below;
            below_base_ += '/' + level_name_;
        }
    }
    ~deep_folder() {
        for (const std::string& name : files_) {
            unlinkat(deepest_, name.c_str(), 0);
        }
        for (std::size_t level = levels_; level > 0; --level) {
            const int above = open_directory(deepest_, "..");
            close(deepest_);
            unlinkat(above, level_name_.c_str(), AT_REMOVEDIR);
            deepest_ = above;
        }
        close(deepest_);
    }
    deep_folder(const deep_folder&) = delete;
    deep_folder& operator=(const deep_folder&) = delete;

    // The path of the deepest folder below the base, starting with a slash.
    const std::string& below_base() const { return below_base_; }

    // Writes a file into the deepest folder.
    void write(const std::string& name, const std::string& content) {
        const int fd = openat(deepest_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd == -1 ||
            ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
            std::abort();
        }
        close(fd);
        files_.push_back(name);
    }

    // Runs `work` with the deepest folder as the current folder, and answers what it answers.
    template <class Work> auto from_inside(Work work) const {
        const int saved = open_directory(AT_FDCWD, ".");
        if (fchdir(deepest_) != 0) {
            std::abort();
        }
        auto result = work();
        if (fchdir(saved) != 0) {
            std::abort();
        }
        close(saved);
        return result;
    }

  private:
    static int open_directory(int at, const char* name) {
        const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd == -1) {
            std::abort();
        }
        return fd;
    }

    std::string level_name_;
    std::size_t levels_;
    int deepest_ = -1; // the deepest level made so far, the base before the first
    std::vector<std::string> files_;
    std::string below_base_;
};

} // namespace zo::testing
