// lngcheck's command line: lngcheck [--language NAME]... [--strict] [--json] FILE, read against
// its table of options as heaptest reads its own (cli/command_line.hpp).
#pragma once

#include <string>
#include <vector>

namespace zo::lngcheck {

struct options {
    std::vector<std::string> languages; // in the order given; empty: every declared language
    bool strict = false;                // warnings fail too
    bool json = false;                  // one JSON document instead of lines
    bool help = false;                  // show the usage and do nothing else
    bool version = false;               // show the version and do nothing else
    std::string file;
};

// A command line read: the options, or the complaint (one line, empty when the line is good).
// "--language=NAME" is the same as "--language NAME"; after "--" every argument is a file name.
// --help and --version need no FILE.
struct parsed_options {
    options chosen;
    std::string complaint;
};

parsed_options parse_options(int argc, const char* const argv[]);

// The usage text, ending in a line end.
std::string usage();

} // namespace zo::lngcheck
