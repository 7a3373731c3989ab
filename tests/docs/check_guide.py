#!/usr/bin/env python3
"""The guide quotes the examples as they are: each block of docs/library.md marked
"<!-- quoted from FILE -->" is a verbatim part of that file, and each block marked
"<!-- output of examples/NAME -->" a verbatim part of the expected output NAME.txt that the
install tests compare the example's output with.

usage: check_guide.py SOURCE_DIR
"""

import pathlib
import re
import sys

MARKED_BLOCK = re.compile(r"<!-- (quoted from|output of) (\S+) -->\n```[a-z]*\n(.*?)```", re.S)


def main():
    source = pathlib.Path(sys.argv[1])
    guide = (source / "docs" / "library.md").read_text(encoding="utf-8")
    blocks = MARKED_BLOCK.findall(guide)
    failures = []
    for kind, name, text in blocks:
        if kind == "quoted from":
            quoted = source / name
        else:
            quoted = source / "tests" / "consumer" / "examples" / (pathlib.Path(name).name + ".txt")
        if text not in quoted.read_text(encoding="utf-8"):
            failures.append(f"the block {kind} {name} is not in {quoted}:\n{text}")
    if not blocks:
        failures.append("the guide marks no quoted block")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


sys.exit(main())
