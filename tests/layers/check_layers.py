#!/usr/bin/env python3
"""The include check of the layers.

Reads the order of the layers and the allowed upward includes from the architecture notes
(docs/architecture.md below the given source folder: the table whose header is
"| layer | folders | what it is |" and the one whose header is "| file | includes | why |"),
then every include of every C++ file in the listed folders. A folder may include its own
headers and those of folders on lower layers; an include of a folder on its own layer or a higher
one fails the check unless the list allows exactly that file to include exactly that header. A
folder with C++ files that the table does not place, and an allowed include that no file makes any
more, fail it too.

Host headers are the machine's: a file of a folder above the lowest layer (the machine) and below
the highest (the tests, which drive the built code from the host) includes with angle brackets
only the C++ standard library's headers and the project's own. Any other, a POSIX, Linux or C
library header (<unistd.h>, <sys/stat.h>, <stdio.h>) or a tool's, fails the check; the C++ forms
of the C headers (<cstdio>, <csignal>) are the standard library's. A C header (*.h, the C
interface) includes its own language's: the freestanding headers of C11 (<stddef.h>, <stdint.h>),
and the two that declare the routines it stands in for, <stdlib.h> and <string.h>, whose
declarations its routing of those calls must come after.

The table is the one record of the order: the library's folders that CMakeLists.txt lists
(ZO_LIBRARY_FOLDERS), where the source folder has one, must be the table's folders from the lowest
layer up, layer by layer, each of their layers whole (the folders of one layer in any order).

Exit status 0 when the tree follows the layers, 1 with one line per fault.
"""

import os
import re
import sys

LAYER_HEADER = ["layer", "folders", "what it is"]
UPWARD_HEADER = ["file", "includes", "why"]
SOURCE = re.compile(r"\.(cpp|hpp|h)$")
LIBRARY_FOLDERS = re.compile(r"set\(ZO_LIBRARY_FOLDERS\s+([^)]*)\)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')

# The headers of the C++ standard library, up to C++23.
STANDARD_HEADERS = set(
    """
    algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
    chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
    coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
    cwctype deque exception execution expected filesystem flat_map flat_set format forward_list
    fstream functional future generator initializer_list iomanip ios iosfwd iostream istream
    iterator latch limits list locale map mdspan memory memory_resource mutex new numbers numeric
    optional ostream print queue random ranges ratio regex scoped_allocator semaphore set
    shared_mutex source_location span spanstream sstream stack stacktrace stdexcept stdfloat
    stop_token streambuf string string_view strstream syncstream system_error thread tuple
    type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
    version
    """.split()
)

# The headers of C11 that a freestanding implementation has too: types and limits, no services;
# and the two whose allocation routines the C interface's routing renames (malloc, free, strdup).
C_HEADERS = set(
    "float.h iso646.h limits.h stdalign.h stdarg.h stdbool.h stddef.h stdint.h stdnoreturn.h "
    "stdlib.h string.h".split()
)


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def table(lines, header):
    """The rows of the markdown table with this header, as lists of cells; None if there is none."""
    for i, line in enumerate(lines):
        if line.startswith("|") and cells(line) == header:
            rows = []
            for row in lines[i + 2 :]:
                if not row.startswith("|"):
                    break
                rows.append(cells(row))
            return rows
    return None


def ticked(cell):
    return re.findall(r"`([^`]+)`", cell)


def read_rules(root):
    path = os.path.join(root, "docs", "architecture.md")
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    layers = table(lines, LAYER_HEADER)
    upward = table(lines, UPWARD_HEADER)
    if not layers:
        sys.exit(f"{path}: no table headed {' | '.join(LAYER_HEADER)}")
    level = {}
    for row in layers:
        for folder in ticked(row[1]):
            level[folder.rstrip("/")] = int(row[0])
    allowed = {}
    for row in upward or []:
        files, headers = ticked(row[0]), ticked(row[1])
        if len(files) != 1 or len(headers) != 1 or not row[2]:
            sys.exit(f"{path}: an upward include names one file, one header and its reason: {row}")
        allowed[(files[0], headers[0])] = row[2]
    return level, allowed


def sources(root, folder):
    for directory, subfolders, names in os.walk(os.path.join(root, folder)):
        subfolders.sort()
        for name in sorted(names):
            if SOURCE.search(name):
                path = os.path.join(directory, name)
                yield os.path.relpath(path, root).replace(os.sep, "/"), path


def unplaced_folders(root, level):
    for entry in sorted(os.listdir(root)):
        path = os.path.join(root, entry)
        if entry.startswith((".", "build")) or entry in level or not os.path.isdir(path):
            continue
        if any(SOURCE.search(name) for name in os.listdir(path)):
            yield entry


def included_folder(header, level):
    """The folder a header lies in; an installed header's path ("zoheap/file/dos.hpp") begins with
    the prefix of the install tree, which names no folder of its own."""
    parts = header.split("/")
    if len(parts) > 2 and parts[0] == "zoheap" and parts[1] in level:
        return parts[1]
    return parts[0]


def includes(path):
    """The includes of a file: line number, whether in angle brackets, the header's path."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1) == "<", match.group(2)


def is_host_header(header, level, path):
    standard = C_HEADERS if path.endswith(".h") else STANDARD_HEADERS
    return included_folder(header, level) not in level and header not in standard


def library_order_faults(root, level):
    """CMake's list of the library's folders against the table's order."""
    path = os.path.join(root, "CMakeLists.txt")
    if not os.path.exists(path):
        return
    with open(path, encoding="utf-8") as f:
        match = LIBRARY_FOLDERS.search(f.read())
    if not match:
        return
    listed = match.group(1).split()
    placed = [level.get(f, -1) for f in listed]
    expected = [f for f in level if level[f] <= max(placed, default=-1)]
    if placed != sorted(placed) or sorted(listed) != sorted(expected):
        yield (
            f"CMakeLists.txt: ZO_LIBRARY_FOLDERS is {' '.join(listed)}; the layer table has "
            f"{' '.join(expected)}"
        )


def faults(root):
    level, allowed = read_rules(root)
    yield from library_order_faults(root, level)
    lowest, highest = min(level.values()), max(level.values())
    machine = "".join(f"{f}/" for f in level if level[f] == lowest)
    used = set()
    for folder in unplaced_folders(root, level):
        yield f"{folder}/: a folder of C++ files that the layer table does not place"
    for folder in level:
        for name, path in sources(root, folder):
            for number, angled, header in includes(path):
                if angled and is_host_header(header, level, path):
                    if lowest < level[folder] < highest:
                        yield (
                            f"{name}:{number}: includes <{header}>: a host header, which only "
                            f"layer {lowest} ({machine}) includes"
                        )
                    continue
                target = included_folder(header, level)
                if target == folder or target not in level or level[target] < level[folder]:
                    continue
                if (name, header) in allowed:
                    used.add((name, header))
                    continue
                yield (
                    f"{name}:{number}: includes {header}: layer {level[target]} ({target}/) "
                    f"is not below layer {level[folder]} ({folder}/)"
                )
    for name, header in sorted(set(allowed) - used):
        yield f"{name}: the allowed upward include of {header} is made no more"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    found = list(faults(root))
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
