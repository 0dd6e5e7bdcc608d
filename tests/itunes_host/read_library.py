"""Reads an iTunes library file with Python's plistlib (a reader nobody here wrote) and prints
what the stand-in tests check, as JSON."""
import json
import plistlib
import sys
from datetime import datetime

with open(sys.argv[1], "rb") as f:
    library = plistlib.load(f)


def plain(value):
    if isinstance(value, bytes):
        return {"data": value.hex()}
    if isinstance(value, datetime):
        return {"date": value.isoformat()}
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    if isinstance(value, list):
        return [plain(v) for v in value]
    return value


print(json.dumps(plain(library)))
