#!/usr/bin/env python3
"""The bitmap tests' independent BMP reader and maker, on Pillow.

  bmp_oracle.py decode FILE
      prints "W H", then each row of the picture, top row first, as RRGGBB words;
      "refused: <reason>" when Pillow cannot read the file.
  bmp_oracle.py make DIR
      writes sample files into DIR and prints one line per file:
      "NAME accept W H" followed by its rows as decode prints them (as Pillow reads the
      file), or "NAME refuse" for a file this system's reader must turn down.

The files are laid out here byte by byte (struct), not by the system's writer, so the
two sides share nothing but the format.
"""
import io
import struct
import sys

from PIL import Image

PALETTE = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255),
           (255, 0, 255), (128, 128, 128), (255, 255, 255), (64, 32, 16), (16, 32, 64),
           (200, 100, 50), (50, 100, 200), (10, 20, 30), (30, 20, 10), (99, 99, 99)]
W, H = 5, 3


def index_grid(colours):
    return [[(3 * x + 5 * y) % colours for x in range(W)] for y in range(H)]  # top row first


def pack_row(values, bpp):
    out = bytearray()
    if bpp in (1, 4):
        per = 8 // bpp
        for i in range(0, len(values), per):
            byte = 0
            for j, v in enumerate(values[i:i + per]):
                byte |= v << (8 - bpp * (j + 1))
            out.append(byte)
    elif bpp == 8:
        out.extend(values)
    elif bpp == 16:
        for v in values:
            out.extend(struct.pack('<H', v))
    elif bpp == 24:
        for r, g, b in values:
            out.extend((b, g, r))
    elif bpp == 32:
        for r, g, b in values:
            out.extend((b, g, r, 0))
    while len(out) % 4:
        out.append(0)
    return bytes(out)


def bmp(bpp, header_size=40, compression=0, top_down=False, gap=0, colours_used=0, height=H):
    if bpp <= 8:
        count = colours_used or (1 << bpp)
        grid = index_grid(min(count, len(PALETTE)))
        table = b''.join(struct.pack('<BBBB', b, g, r, 0)
                         for r, g, b in (PALETTE + [(0, 0, 0)] * 256)[:count])
    else:
        table = b''
        if bpp == 16:
            grid = [[(x * 3 + y * 7) * 1057 & 0x7FFF for x in range(W)] for y in range(H)]
        else:
            grid = [[((x * 50) & 255, (y * 90) & 255, (x * y * 30 + 7) & 255) for x in range(W)] for y in range(H)]
    rows = [pack_row(r, bpp) for r in grid[:abs(height)]]
    pixels = b''.join(rows if top_down else reversed(rows))
    info = struct.pack('<IiiHHIIiiII', header_size, W, -abs(height) if top_down else abs(height), 1, bpp,
                       compression, len(pixels), 2835, 2835, colours_used, 0)
    info += b'\0' * (header_size - 40)
    offset = 14 + len(info) + len(table) + gap
    head = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    return head + info + table + b'\0' * gap + pixels


def rle8():
    # Two rows of an 8-bit RLE picture: runs, then end of line and end of picture.
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in (PALETTE + [(0, 0, 0)] * 256)[:256])
    data = bytes([5, 1, 0, 0, 5, 2, 0, 0, 5, 3, 0, 1])
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 8, 1, len(data), 0, 0, 0, 0)
    offset = 14 + 40 + len(table)
    return struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset) + info + table + data


def decode(data):
    try:
        image = Image.open(io.BytesIO(data))
        image.load()
    except Exception as e:  # noqa: BLE001 - any refusal is an answer here
        return 'refused: %s' % type(e).__name__
    rgb = image.convert('RGB')
    lines = ['%d %d' % rgb.size]
    for y in range(rgb.size[1]):
        lines.append(' '.join('%02X%02X%02X' % rgb.getpixel((x, y)) for x in range(rgb.size[0])))
    return '\n'.join(lines)


def make(folder):
    accepted = {
        'bpp1.bmp': bmp(1), 'bpp4.bmp': bmp(4), 'bpp8.bmp': bmp(8), 'bpp8_used16.bmp': bmp(8, colours_used=16),
        'bpp24.bmp': bmp(24), 'bpp32.bmp': bmp(32), 'v4_header.bmp': bmp(24, header_size=108),
        'v5_header_bpp8.bmp': bmp(8, header_size=124), 'gap_before_pixels.bmp': bmp(24, gap=6),
    }
    full24 = bmp(24)
    refused = {
        'top_down.bmp': bmp(24, top_down=True), 'rle8.bmp': rle8(), 'bitfields.bmp': bmp(32, compression=3),
        'bpp2.bmp': full24[:28] + struct.pack('<H', 2) + full24[30:],
        'pixels_cut.bmp': full24[:-1], 'header_cut.bmp': full24[:30], 'table_cut.bmp': bmp(8)[:14 + 40 + 100],
        'not_bm.bmp': b'XY' + full24[2:], 'text.bmp': b'just some text, not a picture\n',
        'offset_past_end.bmp': full24[:10] + struct.pack('<I', len(full24) + 10) + full24[14:],
        'offset_into_header.bmp': full24[:10] + struct.pack('<I', 20) + full24[14:],
        'huge_width.bmp': full24[:18] + struct.pack('<i', 1 << 30) + full24[22:],
        'zero_height.bmp': full24[:22] + struct.pack('<i', 0) + full24[26:],
        'colours_used_too_many.bmp': bmp(8)[:46] + struct.pack('<I', 1000) + bmp(8)[50:],
        'header_size_small.bmp': full24[:14] + struct.pack('<I', 12) + full24[18:],
    }
    for name, data in accepted.items():
        with open('%s/%s' % (folder, name), 'wb') as f:
            f.write(data)
        print('%s accept %s' % (name, decode(data)))
    for name, data in refused.items():
        with open('%s/%s' % (folder, name), 'wb') as f:
            f.write(data)
        print('%s refuse' % name)
    # 16 bits: Pillow's reading of 5-5-5 rounds its own way; the pixels are compared as
    # raw words by the test, so only the file is made here.
    with open('%s/bpp16.bmp' % folder, 'wb') as f:
        f.write(bmp(16))
    print('bpp16.bmp accept-raw')


def main():
    if len(sys.argv) == 3 and sys.argv[1] == 'decode':
        with open(sys.argv[2], 'rb') as f:
            print(decode(f.read()))
    elif len(sys.argv) == 3 and sys.argv[1] == 'make':
        make(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
