#!/usr/bin/env python3
"""Writes data archives for the unpacking tests: the good one and hostile ones.

    make_test_archives.py DATA_FOLDER OUT_FOLDER

DATA_FOLDER holds the data files the build makes; every archive is OUT_FOLDER/<case>.zip.
"""

import os
import warnings
import sys
import zipfile

DATA, OUT = sys.argv[1], sys.argv[2]
warnings.simplefilter("ignore")
FOLDER = "ZanCorvalaDataFiles2025/"
NAMES = ["ZanCorvala2025_Type1.bin", "ZanCorvala2025_Type2.bin", "ZanCorvala2025_Type5.bin"]
VERSION = "CorvalaDataVers.txt"


def data(name):
    with open(os.path.join(DATA, name), "rb") as f:
        return f.read()


def write(case, entries):
    """entries: (name, bytes, unix mode or None)"""
    with zipfile.ZipFile(os.path.join(OUT, case + ".zip"), "w", zipfile.ZIP_DEFLATED) as z:
        for name, content, mode in entries:
            info = zipfile.ZipInfo(name, (2025, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            info.external_attr = (mode if mode is not None else 0o100644) << 16
            z.writestr(info, content)


def good(version=b"9999.1"):
    return [(FOLDER, b"", 0o040755)] + [(FOLDER + n, data(n), None) for n in NAMES] + [(FOLDER + VERSION, version, None)]


os.makedirs(OUT, exist_ok=True)
write("good", good())
write("symlink", good() + [(FOLDER + "ZanCorvala2025_Type1.bin.link", b"/etc/passwd", 0o120777)])
write("symlink_as_data_file", [e if e[0] != FOLDER + NAMES[0] else (e[0], b"/etc/passwd", 0o120777) for e in good()])
write("dot_dot_path", good() + [("../escaped.txt", b"out", None)])
write("dot_dot_inside", good() + [(FOLDER + "../../escaped.txt", b"out", None)])
write("absolute_path", good() + [("/tmp/corvala-absolute.txt", b"out", None)])
write("unexpected_name", good() + [(FOLDER + "extra.bin", b"extra", None)])
write("other_folder", good() + [("Elsewhere/ZanCorvala2025_Type1.bin", data(NAMES[0]), None)])
write("missing_file", [e for e in good() if not e[0].endswith(NAMES[2])])
write("repeated_name", good() + [(FOLDER + NAMES[1], data(NAMES[1]), None)])
write("oversized", [e if e[0] != FOLDER + NAMES[2] else (e[0], b"\0" * (65 * 1024 * 1024), None) for e in good()])
write("oversized_version", [e if e[0] != FOLDER + VERSION else (e[0], b"9" * 4096, None) for e in good()])
write("not_loadable", [e if e[0] != FOLDER + NAMES[1] else (e[0], b"not a data file" * 1000, None) for e in good()])

with open(os.path.join(OUT, "good.zip"), "rb") as f:
    whole = f.read()
with open(os.path.join(OUT, "truncated.zip"), "wb") as f:
    f.write(whole[: len(whole) // 2])
with open(os.path.join(OUT, "not_a_zip.zip"), "wb") as f:
    f.write(b"<html><body>Not found</body></html>")
