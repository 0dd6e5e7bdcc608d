"""Times Python's plistlib.load of one file: prints the best of N runs in seconds."""
import plistlib
import sys
import time

path, runs = sys.argv[1], int(sys.argv[2])
best = float("inf")
for _ in range(runs):
    start = time.perf_counter()
    with open(path, "rb") as f:
        plistlib.load(f)
    best = min(best, time.perf_counter() - start)
print(best)
