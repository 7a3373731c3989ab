#!/usr/bin/env python3
"""lngcheck --json is valid UTF-8 JSON for any path, and the path can be told apart.

Runs lngcheck --json on files whose names hold bytes that are not UTF-8 (FFh, a cut sequence, a
byte that only continues one), a control byte, and a character of the escape range itself
(U+EF80-U+EFFF, which must not be mistaken for an escaped byte). Each output must decode as
strict UTF-8 and parse as JSON with no lone surrogate and no NaN or Infinity; the "file" member
must map back to the name's very bytes: each character U+EF80-U+EFFF is the byte 80h-FFh, every
other character its UTF-8.

usage: check_lngcheck_json.py LNGCHECK
"""

import json
import os
import subprocess
import sys
import tempfile

NAMES = [b"bad\xff.lng", b"cut\xc3.lng", b"lone\x80\xbf.lng", b"esc\x1b[2J\x07.lng",
         "own\uef80\uefff.lng".encode(), "plain-\u00e4\U0001f600.lng".encode()]


def refuse_constant(name):
    raise ValueError(f"not JSON: {name}")


def strings_of(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from strings_of(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings_of(v)


def path_bytes(text):
    return b"".join(bytes([ord(c) - 0xEF00]) if 0xEF80 <= ord(c) <= 0xEFFF else c.encode()
                    for c in text)


def main():
    lngcheck = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name in NAMES:
            path = os.path.join(os.fsencode(folder), name)
            with open(path, "wb") as f:
                f.write(b'#English\n[range_error]\nEnglish: "index %d"\n')
            out = subprocess.run([lngcheck, "--json", path], stdout=subprocess.PIPE,
                                 check=False).stdout
            try:
                document = json.loads(out.decode("utf-8", errors="strict"),
                                      parse_constant=refuse_constant)
                for s in strings_of(document):
                    s.encode("utf-8", errors="strict")  # a lone surrogate fails here
                if path_bytes(document["file"]) != path:
                    raise ValueError(f"file {document['file']!r} does not map back")
            except ValueError as e:
                print(f"{name!r}: {e}")
                failures += 1
    print(f"{len(NAMES) - failures} of {len(NAMES)} names give valid JSON that maps back")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
