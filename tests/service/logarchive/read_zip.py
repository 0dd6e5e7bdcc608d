#!/usr/bin/env python3
"""Prints what Python's zipfile reads from an archive, one line per entry:
name|method|deflate option bits|Y-M-D h:m:s|external attributes|extra length|size
then "testzip ok" when every entry's CRC checks."""
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1]) as archive:
    for info in archive.infolist():
        y, mo, d, h, mi, s = info.date_time
        print(f"{info.filename}|{info.compress_type}|{info.flag_bits & 6}|"
              f"{y:04}-{mo:02}-{d:02} {h:02}:{mi:02}:{s:02}|{info.external_attr}|"
              f"{len(info.extra)}|{len(archive.read(info))}")
    print("testzip ok" if archive.testzip() is None else "testzip bad")
