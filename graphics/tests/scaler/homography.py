#!/usr/bin/env python3
"""The plane homography taking four points to four others, solved independently with
numpy. Each input line holds x0 y0 ... x3 y3 u0 v0 ... u3 v3; each output line m0..m8,
normalised to m8 = 1."""
import sys

import numpy


def solve(values):
    source = [(values[2 * i], values[2 * i + 1]) for i in range(4)]
    target = [(values[8 + 2 * i], values[9 + 2 * i]) for i in range(4)]
    rows, rhs = [], []
    for (x, y), (u, v) in zip(source, target):
        rows.append([x, y, 1, 0, 0, 0, -u * x, -u * y])
        rhs.append(u)
        rows.append([0, 0, 0, x, y, 1, -v * x, -v * y])
        rhs.append(v)
    return list(numpy.linalg.solve(numpy.array(rows), numpy.array(rhs))) + [1.0]


def main():
    for line in sys.stdin:
        values = [float(a) for a in line.split()]
        if len(values) != 16:
            print("expected 16 numbers, got", len(values))
            return 1
        print(" ".join(repr(float(c)) for c in solve(values)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
