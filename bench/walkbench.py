#!/usr/bin/env python3
"""Times the walk of the message bases: `morvil squish.cfg --list` and
`morvil squish.cfg --check` beside `cat` of the same .sqd files (read from
the page cache: every file is read once before the rounds), in turn,
round after round. Prints one row of medians of wall time, the ratios to
cat's, and Morvil's peak memory under GNU time.

Usage: walkbench.py MORVIL FOLDER ROUNDS LABEL
FOLDER holds squish.cfg and its bases under msg/."""
import glob
import os
import statistics
import subprocess
import sys
import time


def run(argv, okstatus=(0,)):
    """Runs argv to its end, output thrown away: its wall seconds."""
    start = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if done.returncode not in okstatus:
        sys.stderr.write(done.stderr.decode(errors="replace"))
        sys.exit("%s failed with status %d" % (argv[0], done.returncode))
    return wall


def peak(argv):
    """Peak memory of a run of its own under GNU time, in MB."""
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE).stderr.decode().split()
    return int(out[-1]) / 1024


def main():
    morvil, folder, rounds, label = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    os.chdir(folder)
    bases = sorted(glob.glob("msg/*.sqd"))
    size = sum(os.path.getsize(b) for b in bases) / 1e6
    cat = ["cat"] + bases
    run(cat)  # into the page cache
    times = {"list": [], "check": [], "cat": []}
    for _ in range(rounds):
        times["cat"].append(run(cat))
        times["list"].append(run([morvil, "squish.cfg", "--list"]))
        times["check"].append(run([morvil, "squish.cfg", "--check"], okstatus=(0, 4)))
    med = {k: statistics.median(v) * 1000 for k, v in times.items()}
    mb = max(peak([morvil, "squish.cfg", "--list"]), peak([morvil, "squish.cfg", "--check"]))
    print("%-14s %7.1f | %8.1f %8.1f %8.1f | %7.2f %7.2f %7.2f | %8.1f" %
          (label, size, med["list"], med["check"], med["cat"], med["list"] / med["cat"],
           med["check"] / med["cat"], med["check"] / med["list"], mb))


main()
