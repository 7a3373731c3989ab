#include "lngcheck/options.hpp"

namespace zo::lngcheck {

namespace {

constexpr std::string_view language_option = "--language";

// Takes one argument into `o`; answers false with `problem` set when it is wrong.
class option_reader {
  public:
    explicit option_reader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    std::optional<options> read(std::string& problem) {
        for (i_ = 0; i_ < arguments_.size(); ++i_) {
            if (!take(arguments_[i_], problem)) {
                return std::nullopt;
            }
        }
        if (!result_.help && files_.empty()) {
            problem = "no FILE given";
            return std::nullopt;
        }
        if (files_.size() > 1) {
            problem = "more than one FILE given";
            return std::nullopt;
        }
        if (!files_.empty()) {
            result_.file = files_.front();
        }
        return result_;
    }

  private:
    const std::vector<std::string>& arguments_;
    std::size_t i_ = 0;
    bool only_files_ = false;
    options result_;
    std::vector<std::string> files_;

    bool take(const std::string& a, std::string& problem) {
        if (only_files_ || a.empty() || a[0] != '-' || a == "-") {
            files_.push_back(a);
        } else if (a == "--") {
            only_files_ = true;
        } else if (a == "--strict") {
            result_.strict = true;
        } else if (a == "--json") {
            result_.json = true;
        } else if (a == "--help") {
            result_.help = true;
        } else if (a == language_option) {
            if (i_ + 1 == arguments_.size()) {
                problem = "--language needs a NAME";
                return false;
            }
            result_.languages.push_back(arguments_[++i_]);
        } else if (a.starts_with(std::string(language_option) + "=")) {
            result_.languages.push_back(a.substr(language_option.size() + 1));
        } else {
            problem = "unknown option '" + a + "'";
            return false;
        }
        return true;
    }
};

} // namespace

std::optional<options> parse_options(const std::vector<std::string>& arguments,
                                     std::string& problem) {
    return option_reader(arguments).read(problem);
}

std::string usage() {
    return "usage: lngcheck [--language NAME]... [--strict] [--json] FILE\n"
           "Checks a language file for every language its header declares, as the program\n"
           "loads it, against the message sets the program asks for.\n"
           "  --language NAME  check NAME only (may be given again)\n"
           "  --strict         fail on warnings too\n"
           "  --json           write the findings as one JSON document\n"
           "  --help           show this text\n"
           "Exit status: 0 clean, 1 errors (with --strict also warnings), 2 usage error.\n";
}

} // namespace zo::lngcheck
