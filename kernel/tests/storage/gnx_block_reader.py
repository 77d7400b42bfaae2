#!/usr/bin/env python3
"""Reads the blocks of every object page of a database file with nothing but the
struct module: per page its header fields, then each block met walking the slot area
by capacity, then the free list. The object store's tests compare this with what the
kernel wrote."""
import struct
import sys

PAGE = 65536
SLOTS = 4094
HEADER = struct.Struct("<8xHxxHxxhHHxxB7x")
BLOCK = struct.Struct("<IHHHhBBH4x")


def read_page(data, number):
    page = data[number * PAGE:(number + 1) * PAGE]
    page_no, objects, first_free, next_page, base, flags = HEADER.unpack_from(page, 0)
    out = ["page %d: number %d objects %d first-free %d next %d base %d flags 0x%02x"
           % (number, page_no, objects, first_free, next_page, base, flags)]
    slot = 0
    while slot < SLOTS:
        size, capacity, cls, nxt_page, nxt_block, refs, bflags, version = BLOCK.unpack_from(page, 32 + 16 * slot)
        if (capacity + 20) % 16 or capacity == 0 or slot + (capacity + 20) // 16 > SLOTS:
            out.append("  damaged block at slot %d" % slot)
            break
        out.append("  block %d: capacity %d size %d class %d next %d:%d refs %d flags 0x%02x version %d"
                   % (slot, capacity, size, cls, nxt_page, nxt_block, refs, bflags, version))
        slot += (capacity + 20) // 16
    free = []
    b = first_free
    while b >= 0 and len(free) < SLOTS:
        free.append(b)
        b = struct.unpack_from("<h", page, 32 + 16 * b + 10)[0]
    out.append("  free: " + " ".join(str(f) for f in free))
    return out


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    for number in range(1, len(data) // PAGE):
        print("\n".join(read_page(data, number)))


if __name__ == "__main__":
    main()
