"""The peer of the import benchmark, Python's plistlib, and the check of its result.

time PATH RUNS: reads the library and writes it once (beside it, flushed to the disk as the
stand-in writes), RUNS times; prints the best time in seconds.
check PATH: reads the library and prints, as JSON, how many tracks it holds, how many distinct
persistent IDs and locations they have, and the tracks of each playlist by name."""
import json
import os
import plistlib
import sys
import time

mode, path = sys.argv[1], sys.argv[2]
if mode == "time":
    best = float("inf")
    for _ in range(int(sys.argv[3])):
        start = time.perf_counter()
        with open(path, "rb") as f:
            library = plistlib.load(f)
        with open(path + ".peer", "wb") as f:
            plistlib.dump(library, f)
            f.flush()
            os.fsync(f.fileno())
        best = min(best, time.perf_counter() - start)
        del library
        os.remove(path + ".peer")
    print(best)
else:
    with open(path, "rb") as f:
        library = plistlib.load(f)
    tracks = list(library["Tracks"].values())
    print(json.dumps({
        "tracks": len(tracks),
        "persistentIds": len({t["Persistent ID"] for t in tracks}),
        "locations": len({t.get("Location") for t in tracks}),
        "playlists": {p["Name"]: len(p.get("Playlist Items", [])) for p in library["Playlists"]},
    }))
