// The settings of the global heap given from outside, without recompiling: the environment
// variable ZOHEAP_OPTIONS, read once at start-up before the global heap takes its first block
// (zoheap/global.cpp), and the reader of its text.
//
// The text is a list of items `key=value`, separated by ',' or ':'
// ("fence=4,fill=1:quarantine=64"); empty items are skipped and a later item overrides an earlier
// one of the same key. Each key is a `heap_option_key`, a row of the one table in heap_options.cpp
// (in the order a complaint about an unknown key lists them): its name, the form of its value as a
// complaint shows it, and how it reads that value into `heap_settings`. An item whose key no row
// names, or whose value its row refuses (a missing '=' among them), is one complaint, a line that
// names it and the accepted form; the other items still apply. Reading never allocates; only
// `page` makes the library write a file, the page of the heap, which a higher layer records
// (views/page_option.cpp). A page's path holds neither ',' nor ':'.
#pragma once

#include "zoheap/zoheap.hpp"

#include <cstdint>
#include <string_view>

namespace zo {

// What the variable asks of the global heap: its guards (zoheap::set_guards), its checks as you
// go (zoheap::check_every; 0 leaves them off), the host path of its page (none when empty; a
// view of the variable's text) recorded every `record_every` operations (at least 1), the
// entries of its node table (2 to 32767; the program's own 500 by default), and whether the C
// interface serializes its calls on its lock (threads=1, the default) or takes none (threads=0,
// for a program with one thread).
struct heap_settings {
    static constexpr std::uint16_t default_nodes = 500;
    heap_guards guards{};
    std::uint32_t check_every = 0;
    std::string_view page{};
    std::uint32_t record_every = 1024;
    std::uint16_t nodes = default_nodes;
    bool threads = true;
};

// One key: `name` as written before the '=', `accepted` the form a complaint shows ("fence=0..16"),
// and `read`, which stores the value in the settings and answers whether it took it (a value it
// refuses leaves them as they were).
struct heap_option_key {
    std::string_view name;
    std::string_view accepted;
    bool (*read)(std::string_view value, heap_settings& settings);
};

// Where the reader's complaints go, each one line without its line end.
using heap_option_complaint = void (*)(std::string_view line);

// The settings the text asks for, from the defaults; `complain` takes each complaint, in the
// order of the items.
heap_settings read_heap_options(std::string_view text, heap_option_complaint complain);

} // namespace zo
