#!/usr/bin/env python3
"""Writes the installer kind into a built Keymoor executable.

    set_bundle_kind.py <executable> <kind>      kind: deb, rpm, appimage, msi or nsis

The executable carries one 27-byte marker, "__KEYMOOR_BUNDLE_TYPE___" followed by three
letters and a NUL, whose letters the program reads back to answer which package installed it.
This step overwrites the three letters in place, so the file keeps its size and layout. It fails,
changing nothing, unless the marker stands exactly once.
"""
import sys

PREFIX = b"__KEYMOOR_BUNDLE_TYPE___"
TAGS = {"deb": b"DEB", "rpm": b"RPM", "appimage": b"APP", "msi": b"MSI", "nsis": b"NSS"}


def main(argv):
    if len(argv) != 3 or argv[2] not in TAGS:
        print(f"usage: set_bundle_kind.py <executable> <{'|'.join(TAGS)}>", file=sys.stderr)
        return 2
    path, tag = argv[1], TAGS[argv[2]]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    places = []
    start = data.find(PREFIX)
    while start != -1:
        end = start + len(PREFIX)
        if end + 4 <= len(data) and data[end + 3] == 0 and bytes(data[end:end + 3]).isupper():
            places.append(end)
        start = data.find(PREFIX, start + 1)
    if len(places) != 1:
        print(f"set_bundle_kind.py: {path}: expected one bundle marker, found {len(places)}",
              file=sys.stderr)
        return 1
    data[places[0]:places[0] + 3] = tag
    with open(path, "r+b") as f:
        f.seek(places[0])
        f.write(tag)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
