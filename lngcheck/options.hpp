// lngcheck's command line: lngcheck [--language NAME]... [--strict] [--json] FILE
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zo::lngcheck {

struct options {
    std::vector<std::string> languages; // in the order given; empty: every declared language
    bool strict = false;                // warnings fail too
    bool json = false;                  // one JSON document instead of lines
    bool help = false;                  // show the usage and do nothing else
    std::string file;
};

// The options, or in `problem` what is wrong with the command line. "--language=NAME" is the
// same as "--language NAME"; after "--" every argument is a file name. --help needs no FILE.
std::optional<options> parse_options(const std::vector<std::string>& arguments,
                                     std::string& problem);

// The usage text, ending in a line end.
std::string usage();

} // namespace zo::lngcheck
