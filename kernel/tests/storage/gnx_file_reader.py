#!/usr/bin/env python3
"""Reads a database file (or its crash-recovery copy) with nothing but the struct
module and prints what each page header, the start-up record and the checksums hold,
one line per fact. The storage tests compare this with what the kernel wrote."""
import struct
import sys

PAGE = 65536
HEADER = struct.Struct("<QHHHHhHHHB7x")
STARTUP = struct.Struct("<IIHHIIHBx4H4HQHH")


MARK = 1 << 63


def weighed_sum(page, first):
    body = struct.unpack_from("<%db" % (PAGE - 32), page, 32)
    total = 0
    for i, b in enumerate(body):
        total += (b * (i + first)) & 0xFFFFFFFF
    _, number, _, objects, _, first_free, next_page, _, _, _ = HEADER.unpack_from(page, 0)
    total += first_free & 0xFFFFFFFFFFFFFFFF
    total += 2 * objects + 3 * number + 4 * next_page
    return total & 0xFFFFFFFFFFFFFFFF


def checksum_matches(stored, page):
    """Bit 63 marks the sum that weighs each byte by its place from 1 (63 bits kept);
    without it the page carries the former sum, each byte by its index from 0."""
    if stored & MARK:
        return stored == (weighed_sum(page, 1) | MARK)
    return stored == weighed_sum(page, 0)


def main(path):
    data = open(path, "rb").read()
    print("pages %d rest %d" % (len(data) // PAGE, len(data) % PAGE))
    for index in range(len(data) // PAGE):
        page = data[index * PAGE:(index + 1) * PAGE]
        stored, number, _, objects, _, first_free, next_page, base, _, flags = HEADER.unpack_from(page, 0)
        print("page %d number %d objects %d first_free %d next %d base %d flags %d sum %s" %
              (index, number, objects, first_free, next_page, base, flags,
               "ok" if checksum_matches(stored, page) else "bad"))
        if number != 0:
            continue
        f = STARTUP.unpack_from(page, 32)
        print("startup last %d free %d stored_free %d stored_last %d backup %d base %d lang %d" %
              (f[1], f[2], f[3], f[4], f[5], f[6], f[7]))
        print("server %d.%d.%d database %d.%d.%d stamp %d" % (f[8], f[9], f[10], f[12], f[13], f[14], f[16]))
        print("classes free %d used %d" % (f[17], f[18]))
        for entry in range(1, 4096):
            ident = struct.unpack_from("<4H", page, 32 + 52 + 8 * entry)
            if any(ident):
                print("class %d = %d.%d.%d" % (entry, ident[0], ident[1], ident[2]))


if __name__ == "__main__":
    main(sys.argv[1])
