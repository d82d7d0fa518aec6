#!/usr/bin/env python3
"""Times one input of the benchmark: Morvil's `all -w`, a flushed copy
(dd bs=1M conv=fsync over an existing file of the same size) and
awk '{print}' writing the same file, in turn, round after round, and prints
one table row of medians: wall and CPU time (user + system) of each, the
ratios, and Morvil's peak memory (which needs GNU time).

Usage: measure.py MORVIL FOLDER ROUNDS LABEL [noawk]
FOLDER holds squish.orig, the configuration to rewrite; the runs happen
there. noawk leaves awk out (mawk takes time quadratic in the length of a
record: some 17 s for one of 80 MB)."""
import os
import shutil
import statistics
import sys
import time


def run(argv, stdin=None, stdout=None):
    """Runs argv to its end: (wall seconds, CPU seconds)."""
    actions = []
    if stdin:
        actions.append((os.POSIX_SPAWN_OPEN, 0, stdin, os.O_RDONLY, 0))
    actions.append((os.POSIX_SPAWN_OPEN, 1, stdout or os.devnull,
                    os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644))
    actions.append((os.POSIX_SPAWN_OPEN, 2, "err", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644))
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.stderr.write(open("err").read())
        sys.exit("%s failed" % argv[0])
    return wall, usage.ru_utime + usage.ru_stime


def restore():
    """Puts the original configuration back, with no backup or batch."""
    shutil.copyfile("squish.orig", "squish.cfg")
    for stale in ("squish.cfg.bak", "setsq.bat"):
        if os.path.exists(stale):
            os.remove(stale)


def main():
    morvil, folder, rounds, label = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    withawk = sys.argv[5:] != ["noawk"]
    os.chdir(folder)
    with open("answers", "w") as f:
        f.write("500 10 60\n")
    shutil.copyfile("squish.orig", "copy.cfg")  # the file dd writes over
    times = {"morvil": [], "dd": [], "awk": []}
    for _ in range(rounds):
        restore()
        times["morvil"].append(run([morvil, "squish.cfg", "all", "-w"], stdin="answers"))
        times["dd"].append(run(["dd", "if=squish.orig", "of=copy.cfg", "bs=1M", "conv=fsync", "status=none"]))
        if withawk:
            times["awk"].append(run(["awk", "{print}", "squish.orig"], stdout="awk.cfg"))
    # Peak memory in a run of its own under GNU time: a process spawned from
    # here would report this interpreter's peak, since the mark survives exec.
    restore()
    run(["/usr/bin/time", "-f", "%M", "-o", "peak", morvil, "squish.cfg", "all", "-w"], stdin="answers")
    peak = int(open("peak").read().split()[-1])
    med = {k: [statistics.median(r[i] for r in v) for i in range(2)] for k, v in times.items() if v}
    ms = lambda s: s * 1000
    size = os.path.getsize("squish.orig")
    mw, mc = med["morvil"]
    dw, dc = med["dd"]
    awk = "%7s %6s %6s" % ("-", "-", "-")
    if withawk:
        aw, ac = med["awk"]
        awk = "%7.1f %6.1f %5.2fx" % (ms(aw), ms(ac), mc / max(ac, 1e-6))
    print("%-14s %7.1f | %8.1f %8.1f | %7.1f %6.1f %5.2fx | %s | %8.1f"
          % (label, size / 1e6, ms(mw), ms(mc), ms(dw), ms(dc), mw / dw, awk, peak / 1024))
    # The figures the targets are judged by, for run.sh's summary.
    with open("rows", "a") as f:
        f.write("%s %f %f %f %f\n" % (label, ms(mw), mw / dw, mc / max(med["awk"][1], 1e-6) if withawk else 0,
                                      peak / 1024))
    for stale in ("squish.cfg", "squish.cfg.bak", "setsq.bat", "copy.cfg", "awk.cfg", "answers", "err", "peak",
                  "squish.orig"):
        if os.path.exists(stale):
            os.remove(stale)


if __name__ == "__main__":
    main()
