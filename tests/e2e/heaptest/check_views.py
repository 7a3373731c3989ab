#!/usr/bin/env python3
"""The machine-readable views of heaptest, end to end.

--json: every line is an object valid under docs/heaptest-json.schema.json, nothing else is
written, the dumps come in the run's order, their statistics add up, and written back in the
text dump's format they are the plain run's output, byte for byte; an error report carries its
text with the code page 437 bytes as the characters they stand for; the error objects of the
failures that carry facts (a refused pointer, a damaged header, each guard's finding, at an
operation and by a check), as ERROR_OBJECTS prints them, are valid too and carry those facts.
--map: the picture is well-formed SVG with one row per dump, in the colours of its legend.

usage: check_views.py HEAPTEST SCHEMA ERRORS_LNG ERROR_OBJECTS
Exits 0 when every check passes, 1 when one fails, 77 (skipped) without the jsonschema module.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from view_checks import check, failures, run_program

try:
    import jsonschema
except ImportError:
    print("check_views: python3's jsonschema module is missing (Debian: python3-jsonschema)")
    sys.exit(77)

HEAPTEST, SCHEMA, ERRORS_LNG, ERROR_OBJECTS = (os.path.abspath(a) for a in sys.argv[1:5])
SVG = "{http://www.w3.org/2000/svg}"


def run(folder, *arguments):
    return run_program(HEAPTEST, folder, *arguments, timeout=60)


def text_dump(dump):
    """A JSON dump written back as zoheap::dump prints it."""
    lines = [f"free list at {dump['free_list']}, rover at {dump['rover']}\n"]
    for n in dump["nodes"]:
        status = "+" if n["status"] == "in use" else "-"
        comment = (n["comment"] or "").encode("cp437")
        lines.append(f"{n['node']:3d}: {n['address']:05x} {status} {n['size']:6d} {n['serial']:5d}"
                     f"   {n['next']:3d} {n['prev']:3d}  {n['verdict']:<17s} ")
        lines[-1] = lines[-1].encode() + comment + b"\n"
    return lines[0].encode() + b"".join(lines[1:])


def text_of(objects):
    """The plain run's output as the JSON objects describe it."""
    out = b"12345678901234567890\n"
    for o in objects:
        if o["kind"] == "dump":
            if o["dump"] == "iteration":
                out += f"\nafter {o['iteration']} iterations\n".encode()
            elif o["dump"] == "error":
                out += f"snapshot at point of error:  {o['iteration']} iterations\n".encode()
            out += text_dump(o)
        else:
            out += (b"\x10error report:  program location " + o["module"].encode("cp437") +
                    f"({o['line']})\nerror caught in test block\n".encode() +
                    o["text"].encode("cp437") + b"\n")
    return out


def statistics_add_up(dump):
    s = dump["statistics"]
    used = [n["size"] for n in dump["nodes"] if n["status"] == "in use"]
    free = [n["size"] for n in dump["nodes"] if n["status"] == "free"]
    largest = max(free, default=0)
    fragmentation = round(1 - largest / sum(free), 3) if free else 0
    comments = sum(c["blocks"] for c in s["comments"]) + s["other"]["blocks"]
    return (s["blocks_in_use"] == len(used) == comments and s["bytes_in_use"] == sum(used) and
            s["free_blocks"] == len(free) and s["free_bytes"] == sum(free) and
            s["largest_free"] == largest and abs(s["fragmentation"] - fragmentation) < 1e-9 and
            s["ring_nodes"] == len(dump["nodes"]) and
            s["ring_nodes"] + s["spare_nodes"] == 500 and s["lowest_spare"] <= s["spare_nodes"])


def json_lines(result, validator):
    objects = []
    for number, line in enumerate(result.stdout.split(b"\n")[:-1], 1):
        try:
            o = json.loads(line)
        except ValueError as e:
            check(False, f"line {number} is not JSON: {e}")
            continue
        errors = [e.message for e in validator.iter_errors(o)]
        check(not errors, f"line {number} breaks the schema: {errors[:3]}")
        objects.append(o)
    check(result.stdout.endswith(b"\n"), "the output ends with a line end")
    return objects


def check_json_dumps(folder, validator):
    plain = run(folder, "--iterations", "5000")
    result = run(folder, "--iterations", "5000", "--json")
    check(result.returncode == 0 and result.stderr == b"", "--json runs and ends with status 0")
    objects = json_lines(result, validator)
    moments = [(o.get("dump"), o.get("iteration")) for o in objects]
    check(moments == [("start", None)] + [("iteration", i * 1024) for i in range(5)] +
          [("final", None)], f"the dumps of 5000 iterations: {moments}")
    check(all("ruler" in o for o in objects[:1]) and not any("ruler" in o for o in objects[1:]),
          "the first object, and only it, carries the ruler")
    check(all(statistics_add_up(o) for o in objects), "every dump's statistics add up")
    check(text_of(objects) == plain.stdout, "the JSON dumps written back are the plain output")
    if shutil.which("jq"):
        largest = subprocess.run(
            ["jq", "-r", 'select(.kind == "dump") | [.dump, .iteration, .statistics.largest_free]'
             " | @tsv"], input=result.stdout, capture_output=True, check=False).stdout
        check(largest.split(b"\n")[1] == b"iteration\t0\t460030",
              f"the manual page's jq query: {largest[:60]}")


# A broken language file whose broken line holds every byte from 80h up: the report's text
# holds a copy of the line.
def check_json_error(validator):
    with tempfile.TemporaryDirectory() as folder:
        line = b'English: "' + bytes(range(0x80, 0x100))
        with open(os.path.join(folder, "errors.lng"), "wb") as f:
            f.write(b"#English\n[set]\n" + line + b"\n")
        plain = run(folder)
        result = run(folder, "--json")
        objects = json_lines(result, validator)
        if check(len(objects) == 1 and objects[0]["kind"] == "error", "one error object"):
            error = objects[0]
            check(error["module"] == "otherlib\\parser" and error["line"] == 118,
                  f"the error's location: {error['module']}({error['line']})")
            check(line.decode("cp437") in error["text"], "the text holds the line's characters")
            check(text_of(objects) == plain.stdout, "the error object is the plain report")


# The facts each failure of error_objects.cpp carries, in its order: the members beside the text,
# the guard's kind and the blocks the facts name by comment.
EXPECTED_FACTS = [
    ({"pointer"}, None, ("next", "code")),
    ({"pointer", "check"}, None, ("next", "code")),
    ({"pointer"}, None, ("first", None)),
    ({"guard"}, "fence", ("word", None)),
    ({"guard"}, "fill", ("record", None)),
    ({"guard", "check"}, "fill", ("record", None)),
    ({"guard"}, "header", ("next", "code")),
]


def named(o):
    """The comments of the victim and the block below, as the facts give them."""
    if "guard" in o:
        block, below = o["guard"]["block"], o["guard"]["below"]
    else:
        block, below = o["pointer"]["here"], o["pointer"]["below"]
    return (block or {}).get("comment"), (below or {}).get("comment")


def check_error_objects(validator):
    with tempfile.TemporaryDirectory() as folder:
        result = run_program(ERROR_OBJECTS, folder, timeout=60)
    check(result.returncode == 0, f"error_objects ends with status 0: {result.stderr[:200]}")
    objects = json_lines(result, validator)
    found = [({k for k in o if k in ("pointer", "guard", "check")},
              o.get("guard", {}).get("kind"), named(o)) for o in objects]
    check(found == EXPECTED_FACTS, f"the failures' facts: {found}")
    for o in (o for o in objects if "guard" in o):
        g = o["guard"]
        check(g["found"] and g["found"][0] != (0xF7 if g["kind"] == "fence" else 0xF5),
              f"the first byte found is the one written: {g}")


def check_map(folder):
    result = run(folder, "--iterations", "5000", "--map", "map.svg")
    check(result.returncode == 0, "--map runs and ends with status 0")
    root = ElementTree.parse(os.path.join(folder, "map.svg")).getroot()
    check(root.tag == SVG + "svg", "the map is an SVG picture")
    rows = root.findall(f".//{SVG}g[@id='rows']/{SVG}g")
    titles = [row.findtext(SVG + "title") for row in rows]
    check(titles == ["start"] + [f"after {i * 1024} iterations" for i in range(5)] + ["final"],
          f"one row per dump of 5000 iterations: {titles}")
    drawn = {path.get("class") for row in rows for path in row.findall(SVG + "path")}
    check(drawn == {"t", "o"}, f"rows draw test blocks and the program's own: {drawn}")
    style = root.findtext(SVG + "style") or ""
    swatches = {r.get("fill") for r in root.iter(SVG + "rect") if r.get("class") == "swatch"}
    colours = {"#2f6fba", "#e8891c", "#e6ebf0"}
    check(colours <= swatches and all(c in style for c in colours),
          f"in use, own and free colours in the style and the legend: {swatches}")


def main():
    with open(SCHEMA, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(ERRORS_LNG, folder)
        check_json_dumps(folder, validator)
        check_map(folder)
    check_json_error(validator)
    check_error_objects(validator)
    for failure in failures:
        print("check_views: failed:", failure)
    return 1 if failures else 0


sys.exit(main())
