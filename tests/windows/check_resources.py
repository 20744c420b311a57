#!/usr/bin/env python3
"""The Windows programs carry the keyboard icon, their version and the manifest, as read
back from the built .exe files: check_resources.py BUILD_DIR SOURCE_DIR VERSION"""
import os
import struct
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data",
                                "windows"))
import make_ico  # noqa: E402
import pe_resources as pe  # noqa: E402

WIN10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
NS = {
    "v1": "urn:schemas-microsoft-com:asm.v1",
    "v3": "urn:schemas-microsoft-com:asm.v3",
    "compat": "urn:schemas-microsoft-com:compatibility.v1",
    "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
    "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
}
failures = []


def check(what, expected, actual):
    if expected == actual:
        print(f"ok: {what} = {actual!r}")
    else:
        failures.append(what)
        print(f"FAIL: {what}: expected {expected!r}, got {actual!r}")


def text(root, path):
    node = root.find(path, NS)
    return None if node is None else (node.text or "").strip()


def attribute(root, path, name):
    node = root.find(path, NS)
    return None if node is None else node.get(name)


def bitmap_holds(image, png):
    """Whether an icon's bitmap (32 bits, bottom row first, BGRA, then the mask) holds the
    PNG's pixels, read from the bytes as Windows reads them."""
    size, width, height2, planes, bits, compression = struct.unpack("<IiiHHI", image[:20])
    rows = make_ico.png_pixels(png)
    if (size, width, height2, planes, bits, compression) != (40, len(rows), 2 * len(rows), 1, 32, 0):
        return False
    stride, mask_stride = 4 * width, (width + 31) // 32 * 4
    mask = image[40 + stride * width:]
    for y, row in enumerate(rows):
        line = image[40 + stride * (width - 1 - y):40 + stride * (width - y)]
        bits_row = mask[mask_stride * (width - 1 - y):mask_stride * (width - y)]
        for x in range(width):
            b, g, r, a = line[4 * x:4 * x + 4]
            if (r, g, b, a) != tuple(row[4 * x:4 * x + 4]):
                return False
            if bool(bits_row[x // 8] & (0x80 >> (x % 8))) != (a == 0):
                return False
    return len(mask) == mask_stride * width


def check_program(build, source, version, app):
    resources = pe.read_resources(os.path.join(build, f"{app}.exe"))
    for kind, name in (("icon group", pe.RT_GROUP_ICON), ("version information", pe.RT_VERSION),
                       ("manifest", pe.RT_MANIFEST)):
        if 1 not in pe.of_type(resources, name):
            sys.exit(f"FAIL: {app}.exe has no {kind} 1")

    # 20, 24 and 40 px are what 125 % and 150 % scale 16 and 32 to.
    icons = pe.icon_group(resources, 1)
    check(f"{app}: icon sizes", [(s, s) for s in (16, 20, 24, 32, 40, 48, 64, 128, 256)],
          sorted((w, h) for w, h, _ in icons))
    for width, _, image in icons:
        with open(os.path.join(source, "data", "icons", str(width), "tastra.png"), "rb") as f:
            png = f.read()
        if width == 256:
            check(f"{app}: the {width} px icon is data/icons/{width}", True, image == png)
        else:
            check(f"{app}: the {width} px icon is data/icons/{width} as a bitmap with its mask",
                  True, bitmap_holds(image, png))

    file_version, product_version, strings = pe.version_info(resources)
    check(f"{app}: file version", f"{version}.0", file_version)
    check(f"{app}: product version", f"{version}.0", product_version)
    for name, expected in (("ProductName", "Tastra"), ("FileVersion", version),
                           ("ProductVersion", version), ("OriginalFilename", f"{app}.exe"),
                           ("InternalName", app), ("CompanyName", "The Tastra developers")):
        check(f"{app}: {name}", expected, strings.get(name))
    check(f"{app}: copyright names the Tastra developers", True,
          "the Tastra developers" in strings.get("LegalCopyright", ""))

    manifests = pe.of_type(resources, pe.RT_MANIFEST)
    check(f"{app}: manifests", [1], sorted(manifests))
    root = ET.fromstring(manifests[1])
    trust = "v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel"
    check(f"{app}: execution level", "asInvoker", attribute(root, trust, "level"))
    check(f"{app}: uiAccess", "false", attribute(root, trust, "uiAccess"))
    check(f"{app}: supported systems", [WIN10],
          [node.get("Id") for node in root.findall("compat:compatibility/compat:application/"
                                                   "compat:supportedOS", NS)])
    settings = "v3:application/v3:windowsSettings/"
    check(f"{app}: DPI awareness", "PerMonitorV2",
          (text(root, settings + "ws2016:dpiAwareness") or "").split(",")[0].strip())
    check(f"{app}: DPI aware before Windows 10", "true/pm",
          text(root, settings + "ws2005:dpiAware"))
    controls = [node for node in root.findall("v1:dependency/v1:dependentAssembly/"
                                              "v1:assemblyIdentity", NS)
                if node.get("name") == "Microsoft.Windows.Common-Controls"]
    check(f"{app}: common controls", ["6.0.0.0"], [node.get("version") for node in controls])
    return strings.get("FileDescription")


def main():
    build, source, version = sys.argv[1:4]
    descriptions = [check_program(build, source, version, app) for app in ("tastra3", "tastra")]
    check("each program describes itself", 2, len({d for d in descriptions if d}))
    if failures:
        sys.exit(f"{len(failures)} checks failed")


if __name__ == "__main__":
    main()
