#!/usr/bin/python3
"""Checks the file header, imports and resources of the built keymoor.exe.

    /usr/bin/python3 check_executable.py <keymoor.exe>

Prints one line per check ("ok ..." or "FAIL ...: why") and exits with 1 when any check fails,
2 when the file cannot be read as a PE image. Needs pefile (Debian: python3-pefile).
"""

import struct
import sys
import xml.etree.ElementTree as ElementTree
import zlib

import pefile

LANG_EN_US = 1033
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ICON_SIZES = [256, 128, 64, 48, 32, 16]
ICON_GROUP_ID = 32512

# DLLs that every Windows installation has. Anything else would have to ship beside the
# executable; the MinGW run-time DLLs in particular must be linked in statically.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "ole32.dll", "oleaut32.dll",
    "comctl32.dll", "comdlg32.dll", "advapi32.dll", "bcrypt.dll", "msvcrt.dll", "shlwapi.dll",
    "dwmapi.dll", "uxtheme.dll", "version.dll", "ws2_32.dll", "crypt32.dll", "secur32.dll",
    "shcore.dll", "ntdll.dll", "rpcrt4.dll", "imm32.dll", "winmm.dll", "userenv.dll",
}
MINGW_RUNTIME_PREFIXES = ("libstdc++", "libgcc", "libwinpthread")

VERSION_STRINGS = {
    "CompanyName": "brightfen",
    "FileDescription": "Keymoor",
    "FileVersion": "1.0.0",
    "ProductName": "Keymoor",
    "ProductVersion": "1.0.0",
}

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
COMMON_CONTROLS = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "*",
    "publicKeyToken": "6595b64144ccf1df",
    "language": "*",
}
MANIFEST_ELEMENTS = {"assembly", "dependency", "dependentAssembly", "assemblyIdentity"}
MANIFEST_FORBIDDEN = {"dpiAware", "dpiAwareness", "requestedExecutionLevel", "supportedOS"}


class Report:
    def __init__(self):
        self.failures = 0

    def check(self, name, passed, detail=""):
        if passed:
            print(f"ok   {name}")
        else:
            self.failures += 1
            print(f"FAIL {name}: {detail}")
        return passed


# ---------------------------------------------------------------------------------------------
# Resources


def read_resources(pe):
    """{(type, id): {language: bytes}}; names given as strings instead of numbers come back as
    str keys so that the checks can reject them."""
    table = {}
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    if root is None:
        return table
    for type_entry in root.entries:
        type_key = type_entry.id if type_entry.name is None else str(type_entry.name)
        for name_entry in getattr(type_entry, "directory", None).entries:
            name_key = name_entry.id if name_entry.name is None else str(name_entry.name)
            languages = table.setdefault((type_key, name_key), {})
            for lang_entry in name_entry.directory.entries:
                data = lang_entry.data.struct
                languages[lang_entry.id] = pe.get_data(data.OffsetToData, data.Size)
    return table


def single(resources, type_id, name_id):
    """The data of a resource that exists in exactly one language, else None."""
    languages = resources.get((type_id, name_id), {})
    return next(iter(languages.values())) if len(languages) == 1 else None


def png_pixels(data):
    """(width, height, bit depth, colour type, RGBA bytes or None) of a PNG image; the pixels
    are decoded only for 8-bit RGBA."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos, header, idat = 8, None, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise ValueError(f"bad CRC in {kind!r}")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise ValueError("no IHDR")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace != 0:
        return width, height, depth, colour, None
    raw, stride = zlib.decompress(idat), width * 4
    out, previous = bytearray(), bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = row[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                row[i] = (row[i] + a) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + b) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        out += row
        previous = row
    return width, height, depth, colour, bytes(out)


def has_artwork(alphas):
    """Both fully transparent and drawn pixels: neither an empty nor a square image."""
    return any(a == 0 for a in alphas) and any(a == 255 for a in alphas)


def check_icons(report, resources):
    group = single(resources, RT_GROUP_ICON, ICON_GROUP_ID)
    if not report.check(f"icon group {ICON_GROUP_ID} present", group is not None,
                        "missing or in more than one language"):
        return
    reserved, kind, count = struct.unpack("<HHH", group[:6])
    report.check("icon group holds six icons", (reserved, kind, count) == (0, 1, 6)
                 and len(group) == 6 + 14 * count,
                 f"reserved {reserved}, type {kind}, count {count}, {len(group)} bytes")
    entries = [struct.unpack("<BBBBHHIH", group[6 + 14 * i:20 + 14 * i])
               for i in range(min(count, (len(group) - 6) // 14))]
    ids = [entry[7] for entry in entries]
    report.check("icon group entries are ids 1..6 in order", ids == [1, 2, 3, 4, 5, 6],
                 f"ids {ids}")
    for index, size in enumerate(ICON_SIZES):
        icon_id = index + 1
        name = f"icon {icon_id} ({size}x{size})"
        data = single(resources, RT_ICON, icon_id)
        if not report.check(f"{name} present", data is not None,
                            "missing or in more than one language"):
            continue
        if index < len(entries):
            width, height, colours, _, planes, bits, size_in_group, _ = entries[index]
            # A width or height of 0 in the group means 256.
            found = (width or 256, height or 256, colours, planes, bits, size_in_group)
            report.check(f"{name} group entry", found == (size, size, 0, 1, 32, len(data)),
                         f"{width or 256}x{height or 256}, {colours} colours, {planes} planes, "
                         f"{bits} bpp, {size_in_group} bytes for an image of {len(data)}")
        if size == 256:
            try:
                width, height, depth, colour, pixels = png_pixels(data)
            except (ValueError, zlib.error, struct.error) as error:
                report.check(f"{name} is a PNG image", False, str(error))
                continue
            report.check(f"{name} is an 8-bit RGBA PNG image",
                         (width, height, depth, colour) == (256, 256, 8, 6),
                         f"{width}x{height}, bit depth {depth}, colour type {colour}")
            if pixels is not None:
                report.check(f"{name} shows the artwork", has_artwork(pixels[3::4]),
                             "no mix of transparent and opaque pixels")
            continue
        header_size, width, height, planes, bits, compression = struct.unpack("<IiiHHI", data[:20])
        mask_row = (size + 31) // 32 * 4
        expected_length = 40 + size * size * 4 + mask_row * size
        report.check(f"{name} is a 32-bit bitmap with its mask",
                     (header_size, width, height, planes, bits, compression, len(data))
                     == (40, size, 2 * size, 1, 32, 0, expected_length),
                     f"header {header_size}, {width}x{height}, {planes} planes, {bits} bpp, "
                     f"compression {compression}, {len(data)} bytes (want {expected_length})")
        if header_size == 40 and len(data) >= 40 + size * size * 4:
            report.check(f"{name} shows the artwork",
                         has_artwork(data[40 + 3:40 + size * size * 4:4]),
                         "no mix of transparent and opaque pixels in the alpha channel")


# A version record is a tree of blocks: length, value length, type (1 text, 0 binary), key,
# value and children, each aligned to 4 bytes.
def parse_version_block(data, pos=0):
    length, value_length, kind = struct.unpack("<HHH", data[pos:pos + 6])
    end = pos + length
    key_end = pos + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[pos + 6:key_end].decode("utf-16-le")
    cursor = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[cursor:cursor + value_bytes]
    if kind == 1:
        value = value.decode("utf-16-le").rstrip("\0")
    cursor = (cursor + value_bytes + 3) & ~3
    children = []
    while cursor < end:
        child, cursor = parse_version_block(data, cursor)
        children.append(child)
        cursor = (cursor + 3) & ~3
    return (key, value, children), end


def check_version(report, resources):
    data = single(resources, RT_VERSION, 1)
    if not report.check("version resource 1 present", data is not None,
                        "missing or in more than one language"):
        return
    try:
        (key, fixed, children), _ = parse_version_block(data)
    except (struct.error, UnicodeDecodeError, IndexError) as error:
        report.check("version resource readable", False, str(error))
        return
    report.check("version record key", key == "VS_VERSION_INFO", repr(key))
    if report.check("version fixed part present", len(fixed) == 52, f"{len(fixed)} bytes"):
        fields = struct.unpack("<13I", fixed)
        signature, _, file_ms, file_ls, product_ms, product_ls = fields[:6]
        mask, flags, os, file_type, subtype = fields[6:11]

        def version(ms, ls):
            return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

        report.check("version signature", signature == 0xFEEF04BD, hex(signature))
        report.check("file version 1.0.6.0", version(file_ms, file_ls) == "1.0.6.0",
                     version(file_ms, file_ls))
        report.check("product version 1.0.6.0", version(product_ms, product_ls) == "1.0.6.0",
                     version(product_ms, product_ls))
        report.check("version flags: mask 0x3F, flags 0, OS 0x40004, type 1, subtype 0",
                     (mask, flags, os, file_type, subtype) == (0x3F, 0, 0x40004, 1, 0),
                     f"mask {mask:#x}, flags {flags:#x}, OS {os:#x}, type {file_type}, "
                     f"subtype {subtype}")

    blocks = {child[0]: child for child in children}
    report.check("version record holds StringFileInfo and VarFileInfo once each",
                 sorted(child[0] for child in children) == ["StringFileInfo", "VarFileInfo"],
                 str([child[0] for child in children]))
    tables = blocks.get("StringFileInfo", ("", "", []))[2]
    if report.check("one string table 000004b0", [t[0] for t in tables] == ["000004b0"],
                    str([t[0] for t in tables])):
        strings = [(entry[0], entry[1]) for entry in tables[0][2]]
        report.check("version strings", sorted(strings) == sorted(VERSION_STRINGS.items()),
                     str(strings))
    variables = blocks.get("VarFileInfo", ("", "", []))[2]
    translations = [(v[0], v[1]) for v in variables]
    report.check("translation 0x0000 0x04B0",
                 translations == [("Translation", struct.pack("<HH", 0x0000, 0x04B0))],
                 str(translations))


def check_manifest(report, resources):
    data = single(resources, RT_MANIFEST, 1)
    if not report.check("manifest resource 1 present", data is not None,
                        "missing or in more than one language"):
        return
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        report.check("manifest is XML", False, str(error))
        return
    report.check("manifest is an asm.v1 assembly, version 1.0",
                 root.tag == ASM_V1 + "assembly" and root.get("manifestVersion") == "1.0",
                 f"{root.tag} {root.attrib}")
    names = {element.tag.split("}")[-1] for element in root.iter()}
    report.check("manifest declares no DPI awareness, execution level or supported OS",
                 not names & MANIFEST_FORBIDDEN, str(sorted(names & MANIFEST_FORBIDDEN)))
    report.check("manifest holds nothing but dependencies", names <= MANIFEST_ELEMENTS,
                 str(sorted(names - MANIFEST_ELEMENTS)))
    path = f"{ASM_V1}dependency/{ASM_V1}dependentAssembly/{ASM_V1}assemblyIdentity"
    identities = [element.attrib for element in root.findall(path)]
    report.check("manifest depends on Common-Controls 6.0.0.0 only",
                 identities == [COMMON_CONTROLS], str(identities))


def check_resources(report, pe):
    resources = read_resources(pe)
    types = {key[0] for key in resources}
    report.check("resource types: icons, icon group, version, manifest only",
                 types == {RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST},
                 str(sorted(map(str, types))))
    expected_ids = {(RT_ICON, i) for i in range(1, 7)} | {(RT_GROUP_ICON, ICON_GROUP_ID),
                                                          (RT_VERSION, 1), (RT_MANIFEST, 1)}
    report.check("resource ids", set(resources) == expected_ids,
                 f"unexpected {sorted(map(str, set(resources) - expected_ids))}, "
                 f"missing {sorted(set(expected_ids) - set(resources))}")
    languages = sorted({(str(key), lang) for key, langs in resources.items() for lang in langs
                        if lang != LANG_EN_US})
    report.check("every resource in language 1033", bool(resources) and not languages,
                 str(languages) if languages else "no resources")
    check_icons(report, resources)
    check_version(report, resources)
    check_manifest(report, resources)


# ---------------------------------------------------------------------------------------------
# Header and imports


def check_header(report, pe):
    optional = pe.OPTIONAL_HEADER
    report.check("PE32+ image", optional.Magic == 0x20B, hex(optional.Magic))
    report.check("x64 machine", pe.FILE_HEADER.Machine == 0x8664, hex(pe.FILE_HEADER.Machine))
    subsystem = (optional.Subsystem, optional.MajorSubsystemVersion, optional.MinorSubsystemVersion)
    report.check("Windows GUI subsystem, version 6.0", subsystem == (2, 6, 0),
                 "subsystem {} version {}.{}".format(*subsystem))
    report.check("DLL characteristics 0x8160", optional.DllCharacteristics == 0x8160,
                 hex(optional.DllCharacteristics))
    stack = (optional.SizeOfStackReserve, optional.SizeOfStackCommit)
    report.check("stack reserve 0x100000, commit 0x1000", stack == (0x100000, 0x1000),
                 "reserve {:#x}, commit {:#x}".format(*stack))


def check_imports(report, pe):
    dlls = [entry.dll.decode("ascii", "replace")
            for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    runtime = [d for d in dlls if d.lower().startswith(MINGW_RUNTIME_PREFIXES)]
    report.check("no MinGW run-time DLL imported", not runtime, ", ".join(runtime))
    foreign = [d for d in dlls
               if d.lower() not in SYSTEM_DLLS and not d.lower().startswith("api-ms-win-")]
    report.check("only Windows system DLLs imported", bool(dlls) and not foreign,
                 ", ".join(foreign) if foreign else "no imports at all")


def main(argv):
    if len(argv) != 2:
        print("usage: check_executable.py <keymoor.exe>", file=sys.stderr)
        return 2
    try:
        pe = pefile.PE(argv[1], fast_load=True)
        pe.parse_data_directories(directories=[
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"],
        ])
    except (OSError, pefile.PEFormatError) as error:
        print(f"cannot read {argv[1]}: {error}", file=sys.stderr)
        return 2
    report = Report()
    check_header(report, pe)
    check_imports(report, pe)
    check_resources(report, pe)
    print(f"{report.failures} check(s) failed" if report.failures else "all checks passed")
    return 1 if report.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
