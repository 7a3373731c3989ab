"""What the scripts that check the program's views share: the failures found so far, a check that
records one, and a run of the program in a folder with its output captured."""

import subprocess

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def run_program(program, folder, *arguments, timeout=60):
    return subprocess.run([program, *arguments], cwd=folder, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=timeout, check=False)
