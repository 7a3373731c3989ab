#!/usr/bin/env python3
"""The data that the page of --html carries, against the JSON lines of the same run.

One run with --json and --html: the page lists every dump of the JSON output, in order, with its
moment, iteration count and statistics; it keeps the blocks of dumps 0, S, 2S, ... and of the
last one (S its sampling step, the fewest that keep at most 256); each kept dump's free list,
rover and blocks are the JSON dump's, every block's line the text dump's line written from the
JSON node, its kind that of the comment's owner, and 300 blocks the test's between the start and
the final dump; and the part of the region in use ends where the highest block in use ends. A
run whose language file is damaged gives a page without dumps that carries the error report as
the text run prints it.

usage: check_page.py HEAPTEST ERRORS_LNG
Exits 0 when every check passes, 1 when one fails.
"""

import json
import os
import re
import shutil
import sys
import tempfile

from view_checks import check, failures, run_program

HEAPTEST, ERRORS_LNG = (os.path.abspath(a) for a in sys.argv[1:3])
ITERATIONS = 300033  # 296 dumps: more than the page keeps the blocks of, the last one odd
KEPT_LIMIT = 256
STATISTICS = ["blocks_in_use", "bytes_in_use", "free_blocks", "free_bytes", "largest_free",
              "ring_nodes", "spare_nodes", "lowest_spare"]
TEST_COMMENTS = {"original", "this is a use comment"}
# The PC's pictures of the bytes 00h-1Fh, as the page shows them (00h a blank).
CONTROL_GLYPHS = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a"
                  "\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192"
                  "\u2190\u221f\u2194\u25b2\u25bc")


def run(folder, *arguments):
    return run_program(HEAPTEST, folder, *arguments, timeout=120)


def page_data(path):
    with open(path, encoding="utf-8") as page:
        html = page.read()
    found = re.search(r'<script type="application/json" id="heap-data">(.*?)</script>', html,
                      re.S)
    return json.loads(found.group(1)) if found else None


def node_line(n):
    """The text dump's line of a JSON node, by the dump's own format."""
    status = "+" if n["status"] == "in use" else "-"
    return "%3d: %05x %c %6d %5u   %3d %3d  %-17s %s" % (
        n["node"], n["address"], status, n["size"], n["serial"], n["next"], n["prev"],
        n["verdict"], n["comment"] or "")


def expected_kept(count):
    step = 1
    while (count + step - 1) // step > KEPT_LIMIT:
        step *= 2
    kept = list(range(0, count, step))
    return kept if kept[-1] == count - 1 else kept + [count - 1]


def check_run_table(data, dumps):
    table = data["run"]
    check(table["dump"] == [d["dump"] for d in dumps], "the dumps' moments differ")
    check(table["iteration"] == [d["iteration"] for d in dumps], "the iteration counts differ")
    for name in STATISTICS:
        check(table[name] == [d["statistics"][name] for d in dumps], f"the {name} differ")


def check_kept_dump(data, kept, dump):
    where = f"kept dump {kept['dump']}"
    check(kept["free_list"] == dump["free_list"] and kept["rover"] == dump["rover"],
          f"{where}: free list and rover differ")
    records = kept["blocks"].split("\n") if kept["blocks"] else []
    if not check(len(records) == len(dump["nodes"]), f"{where}: {len(records)} blocks"):
        return
    for record, n in zip(records, dump["nodes"]):
        kind, rest = record[0], record[1:]
        index, numbers = rest.split("|", 1)
        texts = data["texts"][int(index)]
        line = numbers + texts["tail"]
        check(line == node_line(n), f"{where}: {line!r} is not {node_line(n)!r}")
        check(texts["verdict"] == n["verdict"] and texts["comment"] == n["comment"],
              f"{where}: the texts of node {n['node']} differ")
        if n["status"] == "free":
            check(kind == "f", f"{where}: free node {n['node']} is of kind {kind}")
        elif n["comment"] is not None:
            want = "t" if n["comment"] in TEST_COMMENTS else "o"
            check(kind == want, f"{where}: node {n['node']} ({n['comment']}) is of kind {kind}")
    # Between the start and the final dump the 300 test blocks are all in use.
    tests = sum(1 for record in records if record[0] == "t")
    want = 300 if dump["dump"] == "iteration" else 0
    check(tests == want, f"{where}: {tests} test blocks")


def check_sampled_run(folder):
    done = run(folder, "--iterations", str(ITERATIONS), "--json", "--html", "page.html")
    if not check(done.returncode == 0 and done.stderr == b"", f"the run failed: {done.stderr!r}"):
        return
    dumps = [o for o in map(json.loads, done.stdout.splitlines()) if o["kind"] == "dump"]
    data = page_data(os.path.join(folder, "page.html"))
    if not check(data is not None, "the page has no data element"):
        return
    check_run_table(data, dumps)
    numbers = [k["dump"] for k in data["dumps"]]
    check(len(dumps) > KEPT_LIMIT, f"only {len(dumps)} dumps: the run samples none")
    check(numbers == expected_kept(len(dumps)), f"the kept dumps are {numbers}")
    check(data["step"] == numbers[1] - numbers[0], f"the step is {data['step']}")
    for kept in data["dumps"]:
        check_kept_dump(data, kept, dumps[kept["dump"]])
    check(data["error"] is None, "a run without error carries an error report")
    used_end = max(n["address"] + n["size"] for d in dumps for n in d["nodes"]
                   if n["status"] == "in use")
    check(data["region"] == {"start": 0x2A4C0, "end": 0x9FC00, "used_end": used_end},
          f"the region is {data['region']}, not up to {used_end:x} in use")


def check_error_run(folder):
    with open(os.path.join(folder, "errors.lng"), "wb") as damaged:
        damaged.write(b'English: "unknown error\n')
    text = run(folder)
    paged = run(folder, "--html", "page.html")
    check(paged.stdout == text.stdout, "--html changes the output of a damaged language file")
    data = page_data(os.path.join(folder, "page.html"))
    if not check(data is not None, "the error run's page has no data element"):
        return
    check(data["run"]["dump"] == [] and data["dumps"] == [], "the error run's page has dumps")
    report = text.stdout[text.stdout.index(b"\x10"):]
    shown = "".join(CONTROL_GLYPHS[b] if b < 0x20 and b not in b"\n\t" else bytes([b]).decode("cp437")
                    for b in report)
    check(data["error"] == shown, f"the page's error report is {data['error']!r}, not {shown!r}")


def main():
    folder = tempfile.mkdtemp(prefix="zo-page-")
    try:
        shutil.copy(ERRORS_LNG, os.path.join(folder, "errors.lng"))
        check_sampled_run(folder)
        check_error_run(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures[:20]:
        print("check_page:", failure)
    print(f"check_page: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
