// The reader of ZOHEAP_OPTIONS: each key with its values and limits, both separators, and one
// complaint per item it does not know, the other items applied.
#include "zoheap/heap_options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zo {
namespace {

// At namespace scope because collect receives nothing but the line and needs somewhere to put it.
// The tests share this vector, so each read starts with a clear; otherwise the lines of an earlier
// case would count against the next.
std::vector<std::string> complaints;

void collect(std::string_view line) {
    // Copies the characters, so a complaint can still be compared whatever becomes of the text the
    // view pointed into.
    complaints.emplace_back(line);
}

// The keys as a complaint lists them: a lane that adds a key adds it here.
constexpr const char* known_keys =
    " ignored; known keys: fence=0..16, fill=0|1, quarantine=0..32767, check_every=N, page=PATH, "
    "record_every=N, nodes=2..32767, threads=0|1";

// A text for the reader, the settings it must leave and the complaints it must raise, in the order
// of the items.
struct options_case {
    const char* text;
    // Filled in the order guards (fence, fill, quarantine), check_every, page, record_every,
    // nodes, threads. Members left out take the defaults of heap_settings, so a case also shows
    // that keys its text does not set keep theirs.
    heap_settings expected;
    std::vector<std::string> complaints;
};

// Limits are tried on both sides: fence=16 is taken and fence=17 refused. A refused item leaves
// its key as it was while its neighbours apply, so "fence=17,fill=1" gives fence 0 and fill on. A
// key given twice takes the later value, 5 for "fence=3,fence=5", and empty items between
// separators pass without a complaint. The last case has every item refused and so spells out the
// defaults: record_every 1024, nodes 500, threads on.
const options_case cases[] = {
    {"", {}, {}},
    {"fence=4,fill=1,quarantine=16,check_every=61", {{4, true, 16}, 61}, {}},
    {"fence=16:fill=0:quarantine=32767:check_every=4294967295",
     {{16, false, 32767}, 4294967295u},
     {}},
    {"fence=0,,fill=1,", {{0, true, 0}, 0}, {}},
    {":fence=2::", {{2, false, 0}, 0}, {}},
    {"fence=3,fence=5", {{5, false, 0}, 0}, {}},
    {"fence=17,fill=1",
     {{0, true, 0}, 0},
     {"ZOHEAP_OPTIONS: 'fence=17' ignored; accepted: fence=0..16"}},
    {"fill=2", {}, {"ZOHEAP_OPTIONS: 'fill=2' ignored; accepted: fill=0|1"}},
    {"fill", {}, {"ZOHEAP_OPTIONS: 'fill' ignored; accepted: fill=0|1"}},
    {"fill=", {}, {"ZOHEAP_OPTIONS: 'fill=' ignored; accepted: fill=0|1"}},
    {"quarantine=32768",
     {},
     {"ZOHEAP_OPTIONS: 'quarantine=32768' ignored; accepted: quarantine=0..32767"}},
    {"check_every=4294967296",
     {},
     {"ZOHEAP_OPTIONS: 'check_every=4294967296' ignored; accepted: check_every=N"}},
    {"fence=+4,fence=-1,fence= 4,fence=0x4",
     {},
     {"ZOHEAP_OPTIONS: 'fence=+4' ignored; accepted: fence=0..16",
      "ZOHEAP_OPTIONS: 'fence=-1' ignored; accepted: fence=0..16",
      "ZOHEAP_OPTIONS: 'fence= 4' ignored; accepted: fence=0..16",
      "ZOHEAP_OPTIONS: 'fence=0x4' ignored; accepted: fence=0..16"}},
    {"fences=4,quarantine=8",
     {{0, false, 8}, 0},
     {std::string("ZOHEAP_OPTIONS: unknown key 'fences'") + known_keys}},
    {"=1", {}, {std::string("ZOHEAP_OPTIONS: unknown key ''") + known_keys}},
    {"FENCE=4", {}, {std::string("ZOHEAP_OPTIONS: unknown key 'FENCE'") + known_keys}},
    {"\x1b[2J\\=1", {}, {std::string("ZOHEAP_OPTIONS: unknown key '\\x1b[2J\\\\'") + known_keys}},
    {"fence=4\xff", {}, {"ZOHEAP_OPTIONS: 'fence=4\\xff' ignored; accepted: fence=0..16"}},
    // Two items run together: the complaint names the separators.
    {"fence=4;fill=1 quarantine=8",
     {},
     {"ZOHEAP_OPTIONS: 'fence=4;fill=1 quarantine=8' ignored; accepted: fence=0..16; items are "
      "separated by ',' or ':'"}},
    {"page=out/run.html,record_every=64", {{}, 0, "out/run.html", 64}, {}},
    {"record_every=4294967295:page=a b.html", {{}, 0, "a b.html", 4294967295u}, {}},
    {"page=,record_every=0",
     {},
     {"ZOHEAP_OPTIONS: 'page=' ignored; accepted: page=PATH",
      "ZOHEAP_OPTIONS: 'record_every=0' ignored; accepted: record_every=N"}},
    {"nodes=2,threads=0", {{}, 0, {}, 1024, 2, false}, {}},
    {"nodes=32767:threads=1", {{}, 0, {}, 1024, 32767, true}, {}},
    {"nodes=1,nodes=32768,threads=2",
     {{}, 0, {}, 1024, 500, true},
     {"ZOHEAP_OPTIONS: 'nodes=1' ignored; accepted: nodes=2..32767",
      "ZOHEAP_OPTIONS: 'nodes=32768' ignored; accepted: nodes=2..32767",
      "ZOHEAP_OPTIONS: 'threads=2' ignored; accepted: threads=0|1"}},
};

TEST(ZoheapHeapOptionsTest, EachItemSetsItsKeyOrIsOneComplaint) {
    for (const options_case& c : cases) {
        SCOPED_TRACE(c.text);
        complaints.clear();
        const heap_settings s = read_heap_options(c.text, collect);
        // Compared field by field, so that a failure names the setting that differs.
        EXPECT_EQ(s.guards.fence, c.expected.guards.fence);
        EXPECT_EQ(s.guards.fill, c.expected.guards.fill);
        EXPECT_EQ(s.guards.quarantine, c.expected.guards.quarantine);
        EXPECT_EQ(s.check_every, c.expected.check_every);
        EXPECT_EQ(s.page, c.expected.page);
        EXPECT_EQ(s.record_every, c.expected.record_every);
        EXPECT_EQ(s.nodes, c.expected.nodes);
        EXPECT_EQ(s.threads, c.expected.threads);
        // Compares the whole list: number, order and exact wording. The four bad fence values in
        // one text must give four lines, in the order they stand there.
        EXPECT_EQ(complaints, c.complaints);
    }
}

TEST(ZoheapHeapOptionsTest, AComplaintShowsALongItemCut) {
    complaints.clear();
    // 100 characters, well past the 64 that a complaint shows. The dots follow the closing quote,
    // which tells a cut key from one that really ends in dots.
    const std::string key(100, 'k');
    (void)read_heap_options(key + "=1", collect);
    // Stops the test here if the count is wrong, as the next check reads the first element.
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_EQ(complaints[0],
              "ZOHEAP_OPTIONS: unknown key '" + std::string(64, 'k') + "'..." + known_keys);
}

} // namespace
} // namespace zo
