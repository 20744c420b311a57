#!/usr/bin/env python3
"""Packs PNG images into one Windows .ico, each image stored as PNG (Windows Vista and later
read them so): make_ico.py OUT.ico IN.png..."""
import struct
import sys


def png_size(data, name):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"make_ico: {name} is not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    if not (1 <= width <= 256 and 1 <= height <= 256):
        sys.exit(f"make_ico: {name} is {width}x{height}; an icon holds 1 to 256 pixels a side")
    return width, height


def main(out, pngs):
    images = []
    for name in pngs:
        with open(name, "rb") as f:
            data = f.read()
        images.append((png_size(data, name), data))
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
