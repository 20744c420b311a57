"""The resources of a Windows PE file (.exe or .dll), read without any Windows tool."""
import struct

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def read_resources(path):
    """{(type, name, language): bytes} for every resource of the file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"MZ":
        raise ValueError(f"{path}: not a PE file")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{path}: not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if rsrc_size == 0:
        return {}
    table = optional + optional_size
    spans = []
    for i in range(sections):
        size, rva, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        spans.append((rva, max(size, raw_size), raw))

    def offset(rva):
        for start, size, raw in spans:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"{path}: address {rva:#x} is in no section")

    base = offset(rsrc_rva)
    found = {}

    def walk(at, path_so_far):
        named, ids = struct.unpack_from("<HH", data, base + at + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + at + 16 + 8 * i)
            if name & 0x80000000:
                length = struct.unpack_from("<H", data, base + (name & 0x7FFFFFFF))[0]
                start = base + (name & 0x7FFFFFFF) + 2
                name = data[start:start + 2 * length].decode("utf-16-le")
            key = path_so_far + (name,)
            if target & 0x80000000:
                walk(target & 0x7FFFFFFF, key)
            else:
                rva, size = struct.unpack_from("<II", data, base + target)
                found[key] = data[offset(rva):offset(rva) + size]

    walk(0, ())
    return found


def of_type(resources, kind):
    """{name: bytes} of one resource type, whatever the language."""
    return {name: blob for (t, name, _), blob in resources.items() if t == kind}


def icon_group(resources, name):
    """[(width, height, image bytes)] of one icon group, 256 for the one-byte 0."""
    group = of_type(resources, RT_GROUP_ICON)[name]
    images = of_type(resources, RT_ICON)
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    if kind != 1:
        raise ValueError("not an icon group")
    out = []
    for i in range(count):
        width, height, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        out.append((width or 256, height or 256, images[icon_id]))
    return out


def _node(blob, at):
    """One node of a VS_VERSIONINFO tree: (key, value bytes, children, end)."""
    length, value_length, text = struct.unpack_from("<HHH", blob, at)
    end = at + length
    key_end = at + 6
    while blob[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = blob[at + 6:key_end].decode("utf-16-le")
    pos = (key_end + 2 + 3) & ~3
    size = value_length * 2 if text else value_length
    value = blob[pos:pos + size]
    pos = (pos + size + 3) & ~3
    children = []
    while pos < end:
        child = _node(blob, pos)
        children.append(child)
        pos = (child[3] + 3) & ~3
    return key, value, children, end


def version_info(resources):
    """(file version "a.b.c.d", product version, {string name: value}) of VERSIONINFO 1."""
    blob = of_type(resources, RT_VERSION)[1]
    key, fixed, children, _ = _node(blob, 0)
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed, 0)[0] != 0xFEEF04BD:
        raise ValueError("no VS_VERSION_INFO")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)

    def dotted(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    strings = {}
    for child_key, _, tables, _ in children:
        if child_key == "StringFileInfo":
            for _, _, entries, _ in tables:
                for name, value, _, _ in entries:
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
    return dotted(file_ms, file_ls), dotted(product_ms, product_ls), strings
