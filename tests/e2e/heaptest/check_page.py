#!/usr/bin/env python3
"""The data that the page of --html carries, against the JSON lines of the same run.

A run with --json and --html whose dumps outnumber the page's buckets and its kept dumps: the
page counts every dump; each bucket of its statistics holds the first, last, least and most value
of each statistic (and of the bytes in use per comment) over its dumps, as the JSON lines give
them; it keeps the start, the final dump and the loop's dumps 0, S, 2S, ... (S the fewest power
of two that keeps at most 256 of them), each with its moment, position, statistics, free list,
rover and blocks as the JSON dump has them, every block's texts and kind those of its node; the
comments are listed once in the order of their bytes; the run's record names the program, its
settings and its arguments; and the part of the region in use ends where the highest block in use
ends. A run whose language file is damaged gives a page without dumps that carries the error
report as the text run prints it, and points at nothing in the heap.

usage: check_page.py HEAPTEST ERRORS_LNG
Exits 0 when every check passes, 1 when one fails.
"""

import json
import math
import os
import re
import shutil
import sys
import tempfile

from view_checks import check, failures, run_program

HEAPTEST, ERRORS_LNG = (os.path.abspath(a) for a in sys.argv[1:3])
# 1175 dumps: more than the page keeps the blocks of, and more than its buckets.
ARGUMENTS = ["--iterations", "300033", "--every", "256", "--seed", "7", "--json", "--html", "page.html"]
KEPT_LIMIT = 256
BUCKET_LIMIT = 1024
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


def values_of(dump):
    """A dump's value of every series the page buckets, as the page computes them."""
    s = dump["statistics"]
    values = {name: s[name] for name in STATISTICS}
    free = s["free_bytes"]
    fragmentation = 0.0 if free == 0 else 1.0 - s["largest_free"] / free
    values["fragmentation"] = math.floor(fragmentation * 1e6 + 0.5)
    values["damaged"] = sum(1 for n in dump["nodes"] if not n["verdict"].startswith("OK"))
    return values


def comment_bytes(dump):
    used = {}
    for n in dump["nodes"]:
        if n["status"] == "in use":
            used[n["comment"]] = used.get(n["comment"], 0) + n["size"]
    return used


def positions_of(dumps):
    """Each dump's position: its iterations; the start's 0, the final's the loop's last."""
    positions = []
    last = 0
    for d in dumps:
        if d["iteration"] is not None:
            last = d["iteration"]
        positions.append(last if d["dump"] != "start" else 0)
    return positions


def bucket_of(values):
    return {"first": values[0], "last": values[-1], "least": min(values), "most": max(values)}


def check_buckets(where, got, dumps, value, width):
    for b in range(len(dumps[::width])):
        want = bucket_of([value(d) for d in dumps[b * width:(b + 1) * width]])
        if not check(all(got[part][b] == want[part] for part in want),
                     f"{where}: bucket {b} is not {want}"):
            return


def check_statistics(data, dumps):
    s = data["statistics"]
    width = 1
    while (len(dumps) + width - 1) // width > BUCKET_LIMIT:
        width *= 2
    check(s["width"] == width and len(s["at"]) == (len(dumps) + width - 1) // width,
          f"{len(s['at'])} buckets of {s['width']} dumps")
    check(s["at"] == positions_of(dumps)[::width], "the buckets' positions differ")
    for name in STATISTICS + ["fragmentation", "damaged"]:
        check_buckets(name, s["series"][name], dumps, lambda d, n=name: values_of(d)[n], width)
    used = [comment_bytes(d) for d in dumps]
    peaks = {}
    for u in used:
        for comment, size in u.items():
            peaks[comment] = max(peaks.get(comment, 0), size)
    check(sorted(c["comment"] for c in s["comments"] if c["comment"]) ==
          sorted(c for c in peaks if c), f"the comments plotted are {[c['comment'] for c in s['comments']]}")
    for c in s["comments"]:
        check_buckets(f"comment {c['comment']}", c["bytes"], dumps,
                      lambda d, c=c["comment"]: comment_bytes(d).get(c, 0), width)


def expected_kept(dumps):
    loop = [i for i, d in enumerate(dumps) if d["dump"] == "iteration"]
    step = 1
    while (len(loop) + step - 1) // step > KEPT_LIMIT:
        step *= 2
    pinned = [i for i, d in enumerate(dumps) if d["dump"] != "iteration"]
    return sorted(pinned + loop[::step]), step


def block_records(data, kept):
    """A kept dump's blocks in node order, read from its records in address order: each gives its
    kind, node, size, serial and texts, and its start, next and prev only where the order does not
    (the start where the record before ends, the records after and before it round the ring)."""
    blocks = []
    end = data["region"]["start"]
    for record in kept["blocks"].split(";") if kept["blocks"] else []:
        fields = record[1:].split(",")
        texts = data["texts"][int(fields[3])]
        comment = None if texts["comment"] is None else data["comments"][texts["comment"]]
        block = {"kind": record[0], "node": int(fields[0]), "address": end, "size": int(fields[1]),
                 "serial": int(fields[2]), "next": None, "prev": None,
                 "verdict": texts["verdict"], "comment": comment}
        for field in fields[4:]:
            key = {"a": "address", "n": "next", "p": "prev"}[field[0]]
            block[key] = int(field[1:], 16 if key == "address" else 10)
        end = block["address"] + block["size"]
        blocks.append(block)
    for i, block in enumerate(blocks):
        if block["next"] is None:
            block["next"] = blocks[(i + 1) % len(blocks)]["node"]
        if block["prev"] is None:
            block["prev"] = blocks[i - 1]["node"]
    starts = [(b["address"], b["node"]) for b in blocks]
    check(starts == sorted(starts), f"kept dump {kept['dump']}: its records are not in address order")
    return sorted(blocks, key=lambda b: b["node"])


def check_kept_dump(data, kept, dump):
    where = f"kept dump {kept['dump']}"
    check(kept["moment"] == dump["dump"] and kept["label"] is None, f"{where}: its moment differs")
    check(kept["free_list"] == dump["free_list"] and kept["rover"] == dump["rover"],
          f"{where}: free list and rover differ")
    want = values_of(dump)
    check(all(kept["statistics"][n] == want[n] for n in want), f"{where}: its statistics differ")
    blocks = list(block_records(data, kept))
    if not check(len(blocks) == len(dump["nodes"]), f"{where}: {len(blocks)} blocks"):
        return
    for b, n in zip(blocks, dump["nodes"]):
        same = all(b[f] == n[f] for f in ("node", "address", "size", "serial", "next", "prev",
                                          "verdict", "comment"))
        check(same, f"{where}: block {b} is not node {n}")
        if n["status"] == "free":
            check(b["kind"] == "f", f"{where}: free node {n['node']} is of kind {b['kind']}")
        elif n["comment"] is not None:
            kind = "t" if n["comment"] in TEST_COMMENTS else "o"
            check(b["kind"] == kind, f"{where}: node {n['node']} ({n['comment']}) is of kind {b['kind']}")
    # Between the start and the final dump the 300 test blocks are all in use.
    tests = sum(1 for b in blocks if b["kind"] == "t")
    check(tests == (300 if dump["dump"] == "iteration" else 0), f"{where}: {tests} test blocks")


def check_sampled_run(folder):
    done = run(folder, *ARGUMENTS)
    if not check(done.returncode == 0 and done.stderr == b"", f"the run failed: {done.stderr!r}"):
        return
    dumps = [o for o in map(json.loads, done.stdout.splitlines()) if o["kind"] == "dump"]
    data = page_data(os.path.join(folder, "page.html"))
    if not check(data is not None, "the page has no data element"):
        return
    check(data["dumps"] == len(dumps), f"the page counts {data['dumps']} dumps, not {len(dumps)}")
    check_statistics(data, dumps)
    numbers = [k["dump"] for k in data["kept"]]
    want, step = expected_kept(dumps)
    check(len(dumps) > KEPT_LIMIT, f"only {len(dumps)} dumps: the run samples none")
    check(numbers == want, f"the kept dumps are {numbers}, not {want}")
    check(data["step"] == step, f"the step is {data['step']}, not {step}")
    positions = positions_of(dumps)
    for kept in data["kept"]:
        check_kept_dump(data, kept, dumps[kept["dump"]])
        check(kept["at"] == positions[kept["dump"]], f"kept dump {kept['dump']}: at {kept['at']}")
    check(data["comments"] == sorted(set(data["comments"]), key=lambda c: c.encode("cp437")),
          f"the comments are {data['comments']}")
    check(data["error"] is None and data["damage"] == [], "a sound run carries damage or an error")
    check(data["run"] == {"program": "heaptest", "version": data["run"]["version"],
                          "settings": [["iterations asked", "300033"],
                                       ["dump every", "256 iterations"], ["seed", "7"],
                                       ["language", "English"], ["language file", "errors.lng"]],
                          "arguments": ARGUMENTS}, f"the run's record is {data['run']}")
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
    check(data["dumps"] == 0 and data["kept"] == [], "the error run's page has dumps")
    report = text.stdout[text.stdout.index(b"\x10"):]
    shown = "".join(CONTROL_GLYPHS[b] if b < 0x20 and b not in b"\n\t" else bytes([b]).decode("cp437")
                    for b in report)
    check(data["error"] == {"report": shown, "dump": None, "facts": []},
          f"the page's error is {data['error']!r}, not the report {shown!r}")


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
