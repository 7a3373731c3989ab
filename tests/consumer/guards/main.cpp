// A program with one memory bug, run with the guards the environment variable ZOHEAP_OPTIONS sets
// on the global heap. Its argument names the bug; it runs its steps up to the bug, then the
// operation that must meet it, and checks that this operation raised, at the guard's line (or,
// with check_every=1 in the variable, at the check's), a failure whose what() names the block; a
// bug that no operation meets is left to the check at exit, whose report the test reads.
// With no argument it runs the bugs' steps without their bugs, which must raise nothing. Exit
// status 0 when all is as it must be.
#include <zoheap/except/error_classes.hpp>
#include <zoheap/machine/memory.hpp>
#include <zoheap/zoheap/global.hpp>
#include <zoheap/zoheap/heap_errors.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

zo::zoheap& heap = zo::global_heap;

// An address as the reports name it: its five hex digits and the host pointer a debugger shows.
std::string at(std::uint32_t a) {
    char text[48];
    std::snprintf(text, sizeof text, "%05lx (0x%lx)", static_cast<unsigned long>(a),
                  static_cast<unsigned long>(zo::machine::host_address(a)));
    return text;
}

std::uint32_t address(const void* p, std::uint32_t offset = 0) {
    return zo::machine::linear_address(p) + offset;
}

// The node of the block whose user pointer p was, in use or free.
std::int16_t node_at(const void* p) {
    for (std::int16_t k = 0; k < heap.node_capacity; ++k) {
        if (heap.nodes[k].prev != -1 && heap.nodes[k].start + 2 == address(p)) {
            return k;
        }
    }
    return -1;
}

// A block in the dump's notation, as the reports name it.
std::string block(std::int16_t k) {
    const zo::zoheap_node& n = heap.nodes[k];
    return std::to_string(k) + ": " + at(n.start) + (n.serial != 0 ? " + " : " - ") +
           std::to_string(n.size) + " serial " + std::to_string(n.serial) + " \"" + n.comment +
           "\"";
}

std::string bytes_at(std::uint32_t a, std::uint32_t count) {
    std::string shown;
    for (std::uint32_t i = 0; i < count; ++i) {
        char text[8];
        std::snprintf(
            text, sizeof text, " %02x",
            unsigned{*reinterpret_cast<const unsigned char*>(zo::machine::far_pointer_of(a + i))});
        shown += text;
    }
    return shown;
}

// A bug planted: the operation that must meet it, the line its guard raises at, what what() must
// name, and whether it damages the heap (a check as you go then finds it first).
struct planted {
    std::function<void()> meet;
    std::int16_t line;
    std::string names;
    bool damage;
};

// strcpy of a 5-letter name into a block of 5: its NUL falls past the request.
planted odd_overrun(bool bug) {
    auto* name = static_cast<char*>(zo::allocate_commented(5, "name"));
    std::memcpy(name, "hello", 5);
    if (bug) {
        name[5] = '\0';
    }
    return {[name] { zo::release_plain(name); }, 190,
            "fence of " + block(node_at(name)) + " changed at " + at(address(name, 5)) +
                ", 0 bytes past the request's end: found 00 f7 f7 f7 f7",
            true};
}

// A 4-letter text with its NUL in a block of 4, the block above it released: the NUL lands in the
// free block's header, where the next allocation would write its own.
planted overrun_into_free_neighbour(bool bug) {
    auto* code = static_cast<char*>(zo::allocate_commented(4, "code"));
    void* next = zo::allocate_commented(4, "next");
    zo::release_plain(next);
    std::memcpy(code, "ABCD", 4);
    if (bug) {
        code[4] = '\0';
    }
    const std::string names = "header of free block " + block(node_at(next)) + " changed at " +
                              at(address(code, 4)) + ": found" + bytes_at(address(code, 4), 2) +
                              "; the block below is " + block(node_at(code));
    return {[] { zo::release_plain(zo::allocate_plain(4)); }, 132, names, true};
}

planted write_after_free(bool bug) {
    auto* record = static_cast<char*>(zo::allocate_commented(20, "record"));
    zo::release_plain(record);
    if (bug) {
        record[3] = 'x';
    }
    return {[] { zo::release_plain(zo::allocate_plain(20)); }, 132,
            "free block " + block(node_at(record)) + " changed at " + at(address(record, 3)) +
                ", 3 bytes past its user pointer: found 78 f5 f5 f5 f5 f5 f5 f5",
            true};
}

// The same write, into a block that no allocation takes again: nothing meets it on the way, and
// the check at exit finds it (the test reads the report on standard error).
planted write_after_free_at_exit(bool bug) {
    auto* record = static_cast<char*>(zo::allocate_commented(20, "record"));
    zo::release_plain(record);
    if (bug) {
        record[3] = 'x';
    }
    return {[] {}, 0, "", true};
}

// The block is released, the memory taken again by another, and the first pointer released again.
planted double_free_after_reuse(bool bug) {
    void* first = zo::allocate_commented(20, "first");
    zo::release_plain(first);
    void* second = zo::allocate_commented(20, "second");
    const std::string names =
        "at " + at(address(first)) + ": header " + std::to_string(node_at(first));
    return {[bug, first, second] {
                zo::release_plain(bug ? first : second);
                if (bug) {
                    zo::release_plain(second);
                }
            },
            186, names, false};
}

// strcpy of a 7-letter text into a block of 6: its last letter and the NUL over the header of the
// block above, which its release (or the check before it) finds, naming that block and the one
// below it, the likely writer.
planted overrun_over_a_header(bool bug) {
    auto* code = static_cast<char*>(zo::allocate_commented(6, "code"));
    void* next = zo::allocate_commented(10, "next");
    std::memcpy(code, "ABCDEF", 6);
    if (bug) {
        std::memcpy(code + 6, "G", 2);
    }
    const std::string names = "; the block here is " + block(node_at(next)) +
                              "; the block below is " + block(node_at(code));
    return {[next] { zo::release_plain(next); }, 185, names, true};
}

// a[-1] = x, then its release: the byte before the user bytes is the header's.
planted underrun(bool bug) {
    void* below = zo::allocate_commented(20, "below");
    auto* victim = static_cast<char*>(zo::allocate_commented(20, "victim"));
    if (bug) {
        victim[-1] = 'x';
    }
    const std::string names = "; the block here is " + block(node_at(victim)) +
                              "; the block below is " + block(node_at(below));
    return {[victim] { zo::release_plain(victim); }, 185, names, true};
}

struct bug {
    const char* name;
    planted (*plant)(bool bug);
};
constexpr bug bugs[] = {
    {"odd-overrun", odd_overrun},
    {"overrun-into-free-neighbour", overrun_into_free_neighbour},
    {"write-after-free", write_after_free},
    {"write-after-free-at-exit", write_after_free_at_exit},
    {"double-free-after-reuse", double_free_after_reuse},
    {"overrun-over-a-header", overrun_over_a_header},
    {"underrun", underrun},
};

bool meets(const bug& b) {
    const planted p = b.plant(true);
    if (p.line == 0) {
        p.meet(); // met by no operation: left to the check at exit
        return true;
    }
    const bool checked = heap.check_interval == 1 && p.damage;
    const std::int16_t line = checked ? 260 : p.line;
    try {
        p.meet();
    } catch (const zo::error& e) {
        const std::string what = e.what();
        std::printf("%s: raised at %s(%d):\n%s\n", b.name, e.file, int{e.line}, what.c_str());
        if (e.line != line || what.find(p.names) == std::string::npos) {
            std::printf("expected at line %d, naming\n%s\n", int{line}, p.names.c_str());
            return false;
        }
        return true;
    }
    std::printf("%s: nothing raised\n", b.name);
    return false;
}

bool none_meets() {
    for (const bug& b : bugs) {
        try {
            b.plant(false).meet();
        } catch (const zo::error& e) {
            std::printf("%s without its bug raised:\n%s\n", b.name, e.what());
            return false;
        }
    }
    std::printf("the steps without their bugs raise nothing\n");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return none_meets() ? 0 : 1;
    }
    for (const bug& b : bugs) {
        if (std::strcmp(argv[1], b.name) == 0) {
            return meets(b) ? 0 : 1;
        }
    }
    std::printf("no bug named %s\n", argv[1]);
    return 2;
}
