#!/usr/bin/env python3
"""Forges what an attacker who can write a configuration's folder could put
there, for the end-to-end tests of the journal's trust rules.

  forge.py mark CFG              the temporaries' mark of the configuration CFG
  forge.py journal OUT STEP...   writes a whole journal (its end line and
                                 checksum right) to OUT; each STEP is
                                 dest,copy,size,check,volume,index,old
                                 (old "-" for none)
  forge.py sum FILE              the checksum of FILE's bytes, in hex
"""
import os
import sys

M = (1 << 64) - 1
P1, P2, P3 = 11400714785074694791, 14029467366897019727, 1609587929392839161
P4, P5 = 9650029242287828579, 2870177450012600261


def rotl(x, r):
    return ((x << r) | (x >> (64 - r))) & M


def lane(acc, word):
    return rotl((acc + word * P2) & M, 31) * P1 & M


def word(b, i, n=8):
    return int.from_bytes(b[i:i + n], "little")


def checksum(b, seed=0):
    """64 bits, the xxHash64 function, as the program's own checksum."""
    n, i = len(b), 0
    if n >= 32:
        v = [(seed + P1 + P2) & M, (seed + P2) & M, seed, (seed - P1) & M]
        while i + 32 <= n:
            v = [lane(v[k], word(b, i + 8 * k)) for k in range(4)]
            i += 32
        h = (rotl(v[0], 1) + rotl(v[1], 7) + rotl(v[2], 12) + rotl(v[3], 18)) & M
        for x in v:
            h = ((h ^ lane(0, x)) * P1 + P4) & M
    else:
        h = (seed + P5) & M
    h = (h + n) & M
    while i + 8 <= n:
        h = (rotl(h ^ lane(0, word(b, i)), 27) * P1 + P4) & M
        i += 8
    if i + 4 <= n:
        h = (rotl(h ^ (word(b, i, 4) * P1 & M), 23) * P2 + P3) & M
        i += 4
    while i < n:
        h = rotl(h ^ (b[i] * P5 & M), 11) * P1 & M
        i += 1
    h = (h ^ (h >> 33)) * P2 & M
    h = (h ^ (h >> 29)) * P3 & M
    return h ^ (h >> 32)


def mark(cfg):
    folder = os.stat(os.path.dirname(os.path.realpath(cfg)))
    h = 14695981039346656037
    for c in os.path.basename(os.path.realpath(cfg)).encode():
        h = ((h ^ c) * 1099511628211) & M
    return ".morvil-%016x%016x%016x-" % (folder.st_dev, folder.st_ino, h)


def journal(out, steps):
    text = "morvil journal 2\n"
    for step in steps:
        text += "step\t" + "\t".join(step.split(",")) + "\n"
    text = text.encode()
    text += b"end %d %016x\n" % (len(steps), checksum(text))
    with open(out, "wb") as f:
        f.write(text)


if __name__ == "__main__":
    if sys.argv[1] == "mark":
        print(mark(sys.argv[2]))
    elif sys.argv[1] == "journal":
        journal(sys.argv[2], sys.argv[3:])
    elif sys.argv[1] == "sum":
        with open(sys.argv[2], "rb") as f:
            print("%016x" % checksum(f.read()))
