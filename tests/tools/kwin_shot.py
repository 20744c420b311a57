#!/usr/bin/env python3
"""A screenshot of KWin's screen as a binary PPM, through its ScreenShot2 D-Bus interface (a
test KWin started with its permission checks off):  kwin_shot.py WIDTH HEIGHT OUT.ppm"""
import os
import sys

import dbus

# QImage's formats KWin hands out: 32-bit pixels in the machine's order, blue first.
FOUR_BYTES = {4, 5, 6}


def main():
    width, height, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    shot = dbus.Interface(dbus.SessionBus().get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
                          "org.kde.KWin.ScreenShot2")
    r, w = os.pipe()
    info = shot.CaptureArea(0, 0, dbus.UInt32(width), dbus.UInt32(height),
                            {"native-resolution": True}, dbus.types.UnixFd(w))
    os.close(w)
    data = b""
    while True:
        chunk = os.read(r, 1 << 20)
        if not chunk:
            break
        data += chunk
    os.close(r)
    w_, h_, stride, fmt = int(info["width"]), int(info["height"]), int(info["stride"]), int(info["format"])
    if fmt not in FOUR_BYTES:
        sys.exit("kwin_shot: image format %d" % fmt)
    px = b"".join(data[y * stride:y * stride + w_ * 4] for y in range(h_))
    rgb = bytearray(w_ * h_ * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = px[2::4], px[1::4], px[0::4]
    with open(out, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w_, h_))
        f.write(rgb)


if __name__ == "__main__":
    main()
