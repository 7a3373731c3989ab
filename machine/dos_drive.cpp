// Drive C: over the host: the mounted folder, held open, and the resolution of host names below
// it, which reads and follows links itself so that it never leaves the folder.
#include "machine/dos_files.hpp"

#include "machine/dos_internal.hpp"

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>

namespace zo::machine {

namespace detail {

namespace {

// How a directory on a way down is opened: never through a link, and, where the host can, only
// for looking names up, so that a folder that may be searched but not read can be passed.
#ifdef O_PATH
constexpr int directory_flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int directory_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

using shared_step = std::shared_ptr<const directory_step>;

// The names of a host path text, without the empty ones between repeated slashes.
std::vector<std::string_view> components(std::string_view text) {
    std::vector<std::string_view> names;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('/'), text.size());
        if (end > 0) {
            names.push_back(text.substr(0, end));
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return names;
}

// The target of a link, of whatever length; none when the name is no link (any more).
std::optional<std::string> read_link(const directory_step& directory, const std::string& name) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n =
            readlinkat(directory.fd.get(), name.c_str(), target.data(), target.size());
        if (n < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Resolution of host names below the top of a tree, the drive's root. A place is a chain of
// directories from the top. Links are read and followed here, each name opened from the directory
// before it with O_NOFOLLOW. A link's target that leaves the top (by ".." above it, or from "/")
// is followed by its text alone, touching nothing outside, and comes back in only where that text
// reaches the top's own host names again; a target that ends outside is "access denied".
class resolver {
  public:
    resolver(shared_step top, const std::vector<std::string>& top_names)
        : top_(std::move(top)), top_names_(top_names) {}

    // Goes down from `at` into the directory `name` (an exact host name), following a link there.
    // A name that is missing or no directory is "path not found".
    outcome enter(directory_chain& at, const std::string& name) {
        descriptor fd =
            opened([&] { return openat(at.back()->fd.get(), name.c_str(), directory_flags); });
        if (fd) {
            at.push_back(std::make_shared<const directory_step>(std::move(fd), name));
            return answer(0);
        }
        const int error = errno;
        if (error != ENOTDIR && error != ELOOP) {
            return error == ENOENT ? dos_failure(dos_error_path_not_found) : host_failure(error);
        }
        const std::optional<std::string> target = read_link(*at.back(), name);
        if (!target) {
            return dos_failure(dos_error_path_not_found);
        }
        if (++links_ > max_links) {
            return host_failure(ELOOP);
        }
        return follow(at, *target);
    }

    // Follows a path text from `at` through directories only (a link's target from the link's
    // directory, or a folder's path from the top).
    outcome follow(directory_chain& at, std::string_view text) {
        place p = start(at, text);
        for (const std::string_view name : components(text)) {
            if (const outcome o = step(p, name); o.failed()) {
                return o;
            }
        }
        return arrive(p, at);
    }

    // Follows the links at `name` in the last directory of `at` until it names no link, and
    // takes its status. `at` and `name` are left where that ended.
    outcome settle(directory_chain& at, std::string& name, struct stat& status) {
        for (;;) {
            const int directory = at.back()->fd.get();
            const int looked = name.empty()
                                   ? fstat(directory, &status)
                                   : fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW);
            if (looked != 0) {
                return host_failure(errno);
            }
            if (!S_ISLNK(status.st_mode)) {
                return answer(0);
            }
            if (++links_ > max_links) {
                return host_failure(ELOOP);
            }
            if (const std::optional<std::string> target = read_link(*at.back(), name)) {
                if (const outcome o = follow_to_entry(at, name, *target); o.failed()) {
                    return o;
                }
            }
        }
    }

  private:
    // Where a resolution stands: inside, at the chain's last directory; or outside the top, at
    // the host names from "/" that its text has reached.
    struct place {
        directory_chain at;
        std::optional<std::vector<std::string>> outside;
    };

    place start(const directory_chain& at, std::string_view text) const {
        place p{at, std::nullopt};
        if (!text.empty() && text.front() == '/') {
            p.outside.emplace();
            come_back(p);
        }
        return p;
    }

    // Inside again once the text outside reaches the top's own names.
    void come_back(place& p) const {
        if (p.outside && *p.outside == top_names_) {
            p.at = {top_};
            p.outside.reset();
        }
    }

    outcome step(place& p, std::string_view name) {
        if (p.outside) {
            step_outside(p, name);
            return answer(0);
        }
        if (name == ".") {
            return answer(0);
        }
        if (name == "..") {
            if (p.at.size() > 1) {
                p.at.pop_back();
            } else {
                p.outside = top_names_;
                step_outside(p, name);
            }
            return answer(0);
        }
        return enter(p.at, std::string(name));
    }

    void step_outside(place& p, std::string_view name) const {
        if (name == "..") {
            if (!p.outside->empty()) {
                p.outside->pop_back();
            }
        } else if (name != ".") {
            p.outside->emplace_back(name);
        }
        come_back(p);
    }

    outcome arrive(place& p, directory_chain& at) const {
        if (p.outside) {
            return dos_failure(dos_error_access_denied);
        }
        at = std::move(p.at);
        return answer(0);
    }

    // Follows a link's target to the entry it names: its directories, then its last name, which
    // is looked at but not entered (empty when the target names a directory itself).
    outcome follow_to_entry(directory_chain& at, std::string& name, std::string_view target) {
        place p = start(at, target);
        const std::vector<std::string_view> names = components(target);
        for (std::size_t i = 0; i + 1 < names.size(); ++i) {
            if (const outcome o = step(p, names[i]); o.failed()) {
                return o;
            }
        }
        std::string last = names.empty() ? std::string() : std::string(names.back());
        if (!last.empty() && (p.outside || last == "." || last == "..")) {
            if (const outcome o = step(p, last); o.failed()) {
                return o;
            }
            last.clear();
        }
        if (const outcome o = arrive(p, at); o.failed()) {
            return o;
        }
        name = std::move(last);
        return answer(0);
    }

    shared_step top_;
    const std::vector<std::string>& top_names_;
    int links_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Drive C:

// The mounted folder and the DOS current directory. `root` is the folder's open directory, or
// null when the start folder could not be opened (every path is then "path not found"); `names`
// are the host names from "/" that its path text shows, for showing and for link texts that name
// it; `current` the host names below the root of the DOS current directory.
struct drive_state {
    bool mounted = false;
    shared_step root;
    std::vector<std::string> names;
    std::vector<std::string> current;
};
drive_state drive;

// The host's current folder as text, of whatever length.
std::optional<std::string> current_folder_text() {
    std::string text(256, '\0');
    while (getcwd(text.data(), text.size()) == nullptr) {
        if (errno != ERANGE) {
            return std::nullopt;
        }
        text.resize(text.size() * 2);
    }
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The host names from "/" that a folder's path text shows, made absolute from the current folder
// and with "." and ".." taken out by the text alone; none when the current folder has no text.
std::optional<std::vector<std::string>> shown_names(const std::string& folder) {
    std::string text = folder;
    if (text.front() != '/') {
        const std::optional<std::string> current = current_folder_text();
        if (!current) {
            return std::nullopt;
        }
        text = folder == "." ? *current : *current + '/' + folder;
    }
    std::vector<std::string> names;
    for (const std::string_view name : components(text)) {
        if (name == "..") {
            if (!names.empty()) {
                names.pop_back();
            }
        } else if (name != ".") {
            names.emplace_back(name);
        }
    }
    return names;
}

// The longest path text opened in one host call; a longer one is opened a piece at a time, each
// from the folder the one before opened, so that a folder of any depth opens.
constexpr std::size_t path_piece_limit = 2048;

// Where the first piece of a path text ends: after its last slash within the limit.
std::size_t piece_end(std::string_view path) {
    if (path.size() <= path_piece_limit) {
        return path.size();
    }
    const std::size_t slash = path.rfind('/', path_piece_limit - 1);
    if (slash != std::string_view::npos) {
        return slash + 1;
    }
    return std::min(path.find('/'), path.size()); // one name past the limit: the host refuses it
}

// Opens a host folder by its path from the current folder, following links as the host does,
// holding no more than the descriptor of the piece before while it goes.
descriptor open_folder(std::string_view path) {
    constexpr int folder_flags = directory_flags & ~O_NOFOLLOW;
    descriptor folder;
    while (!path.empty()) {
        const std::string piece(path.substr(0, piece_end(path)));
        path.remove_prefix(piece.size());
        const int from = folder ? folder.get() : AT_FDCWD;
        folder = opened([&] { return openat(from, piece.c_str(), folder_flags); });
        if (!folder) {
            break;
        }
    }
    return folder;
}

// Sets the drive on a host folder, opened once: "." is the folder the process has open. Its names
// are kept for showing and for the texts of links that come back into it, never looked up again.
bool mount(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    descriptor root = open_folder(folder);
    if (!root) {
        return false;
    }
    std::optional<std::vector<std::string>> names = shown_names(folder);
    if (!names) {
        return false;
    }
    drive.root = std::make_shared<const directory_step>(std::move(root), "");
    drive.names = std::move(*names);
    drive.current.clear();
    drive.mounted = true;
    return true;
}

const drive_state& mounted_drive() {
    if (!drive.mounted && !mount(".")) {
        drive.mounted = true;
    }
    return drive;
}

} // namespace

std::shared_ptr<const directory_step> drive_root() {
    return mounted_drive().root;
}

const std::vector<std::string>& current_parts() {
    return mounted_drive().current;
}

void set_current_parts(std::vector<std::string> parts) {
    mounted_drive();
    drive.current = std::move(parts);
}

outcome enter_directory(directory_chain& at, const std::string& name) {
    return resolver(mounted_drive().root, drive.names).enter(at, name);
}

entry find_entry(directory_chain directory, std::string name) {
    entry e{{}, std::move(directory), std::move(name), {}};
    e.failure = resolver(mounted_drive().root, drive.names).settle(e.directory, e.name, e.status);
    return e;
}

listing list_directory(const directory_step& directory) {
    listing l;
    descriptor fd =
        opened([&] { return openat(directory.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    DIR* d = fd ? fdopendir(fd.get()) : nullptr;
    if (d == nullptr) {
        l.error = errno;
        return l;
    }
    fd.release(); // the stream owns it now
    while (const dirent* e = readdir(d)) {
        const std::string_view name(e->d_name);
        if (name != "." && name != "..") {
            l.names.emplace_back(name);
        }
    }
    closedir(d);
    std::sort(l.names.begin(), l.names.end());
    return l;
}

} // namespace detail

bool mount_drive_c(const std::string& host_folder) {
    return detail::mount(host_folder);
}

std::string drive_c_folder() {
    const detail::drive_state& d = detail::mounted_drive();
    if (!d.root) {
        return {};
    }
    std::string text;
    for (const std::string& name : d.names) {
        text += '/' + name;
    }
    return text.empty() ? "/" : text;
}

} // namespace zo::machine
