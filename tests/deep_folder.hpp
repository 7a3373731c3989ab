// A chain of nested folders below a base folder whose path is longer than any host path buffer
// (PATH_MAX, 4096 bytes): no single host path can name its deepest folder, so it is built, filled
// and removed through descriptors of each level, relative to the one above.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zo::testing {

class deep_folder {
  public:
    static constexpr std::size_t least_length = 5000; // bytes of the path below the base

    explicit deep_folder(const std::filesystem::path& base) {
        levels_.push_back(open_directory(AT_FDCWD, base.c_str()));
        while (below_base_.size() < least_length) {
            if (mkdirat(levels_.back(), level_name.c_str(), 0700) != 0) {
                std::abort();
            }
            levels_.push_back(open_directory(levels_.back(), level_name.c_str()));
            below_base_ += '/' + level_name;
        }
    }
    ~deep_folder() {
        for (const std::string& name : files_) {
            unlinkat(levels_.back(), name.c_str(), 0);
        }
        for (std::size_t level = levels_.size() - 1; level > 0; --level) {
            close(levels_[level]);
            unlinkat(levels_[level - 1], level_name.c_str(), AT_REMOVEDIR);
        }
        close(levels_.front());
    }
    deep_folder(const deep_folder&) = delete;
    deep_folder& operator=(const deep_folder&) = delete;

    // The path of the deepest folder below the base, starting with a slash.
    const std::string& below_base() const { return below_base_; }

    // Writes a file into the deepest folder.
    void write(const std::string& name, const std::string& content) {
        const int fd = openat(levels_.back(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
        if (fchdir(levels_.back()) != 0) {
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
    static inline const std::string level_name = std::string(250, 'd');

    static int open_directory(int at, const char* name) {
        const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd == -1) {
            std::abort();
        }
        return fd;
    }

    std::vector<int> levels_; // the base, then each level down to the deepest
    std::vector<std::string> files_;
    std::string below_base_;
};

} // namespace zo::testing
