#!/usr/bin/env python3
"""Packs PNG images into one Windows .ico: the 256 px image as PNG, every smaller one as a
32-bit bitmap with its mask, which is what the older parts of Windows read (the notification
area, the classic dialogs): make_ico.py OUT.ico IN.png..."""
import struct
import sys
import zlib

PNG_FROM = 256  # images this large or larger stay PNG


def png_size(data, name):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"make_ico: {name} is not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    if not (1 <= width <= 256 and 1 <= height <= 256):
        sys.exit(f"make_ico: {name} is {width}x{height}; an icon holds 1 to 256 pixels a side")
    return width, height


def png_pixels(data, name="image"):
    """The rows of an 8-bit RGBA PNG that is not interlaced, top first, as bytes."""
    width, height = png_size(data, name)
    depth, colour, _, _, interlace = data[24:29]
    if (depth, colour, interlace) != (8, 6, 0):
        sys.exit(f"make_ico: {name} is not 8-bit RGBA without interlacing")
    at, packed = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            packed += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(packed)
    stride, rows, prior = 4 * width, [], bytearray(4 * width)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up, corner = prior[x], prior[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                      else corner)) & 0xFF
        rows.append(bytes(line))
        prior = line
    return rows


def bitmap(data, name):
    """The image as an icon's bitmap: the header, BGRA rows bottom first, then the mask."""
    width, height = png_size(data, name)
    rows = png_pixels(data, name)
    colours = b"".join(bytes(b for i in range(0, len(row), 4)
                             for b in (row[i + 2], row[i + 1], row[i], row[i + 3]))
                       for row in reversed(rows))
    mask_stride = (width + 31) // 32 * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(width):
            if row[4 * x + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0,
                         len(colours) + len(mask), 0, 0, 0, 0)
    return header + colours + mask


def main(out, pngs):
    images = []
    for name in pngs:
        with open(name, "rb") as f:
            data = f.read()
        size = png_size(data, name)
        images.append((size, data if size[0] >= PNG_FROM else bitmap(data, name)))
    # Smallest first, as icon editors write them; Windows picks by size, not by order.
    images.sort(key=lambda image: image[0])
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for (width, height), data in images:
        # 0 stands for 256 in the one-byte sizes.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32,
                               len(data), offset)
        blobs += data
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + blobs)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: make_ico.py OUT.ico IN.png...")
    main(sys.argv[1], sys.argv[2:])
