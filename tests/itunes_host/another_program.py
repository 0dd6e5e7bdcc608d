"""Plays another program that writes the iTunes library while the stand-in holds it: reads it
with plistlib, adds one track, and writes the file back either in place or as a new file
renamed over it."""
import os
import plistlib
import sys

path, how, persistent_id, location = sys.argv[1:5]
with open(path, "rb") as f:
    library = plistlib.load(f)
ids = [t.get("Track ID", 0) for t in library["Tracks"].values()]
ids += [p.get("Playlist ID", 0) for p in library.get("Playlists", [])]
track_id = max(ids + [0]) + 1
library["Tracks"][str(track_id)] = {
    "Track ID": track_id,
    "Name": "Theirs",
    "Persistent ID": persistent_id,
    "Location": location,
}
data = plistlib.dumps(library)
if how == "in-place":
    with open(path, "r+b") as f:
        f.write(data)
        f.truncate()
else:
    with open(path + ".new", "wb") as f:
        f.write(data)
    os.replace(path + ".new", path)
