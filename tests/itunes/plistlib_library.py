"""Reads an iTunes library with Python's plistlib and prints, as JSON, every track and playlist
field the program reads, the way the program is meant to read them. With a second path, also
writes the library there in plistlib's own layout."""
import json
import plistlib
import sys

FLAGS = {"Music": 1, "Movies": 2, "TV Shows": 3, "Podcasts": 4, "Audiobooks": 5,
         "Purchased Music": 6, "Party Shuffle": 7, "iTunesU": 8, "Folder": 9}

with open(sys.argv[1], "rb") as f:
    library = plistlib.load(f)
if len(sys.argv) > 2:  # also write the library again in plistlib's own layout
    with open(sys.argv[2], "wb") as f:
        plistlib.dump(library, f)

tracks = []
for track in library.get("Tracks", {}).values():
    tracks.append({
        "Track ID": track.get("Track ID", 0),
        "Persistent ID": track.get("Persistent ID", ""),
        "Name": track.get("Name", ""),
        "Artist": track.get("Artist", ""),
        "Album": track.get("Album", ""),
        "Genre": track.get("Genre", ""),
        "Kind": track.get("Kind", ""),
        "Size": track.get("Size", 0),
        "Total Time": track.get("Total Time", 0),
        "Rating": track.get("Rating", 0),
        "Location": track.get("Location", ""),
        "Bit Rate": track.get("Bit Rate", 0),
    })

playlists = []
for playlist in library.get("Playlists", []):
    if not playlist.get("Playlist Persistent ID"):
        continue
    kind = 0
    for key, value in playlist.items():
        if key in FLAGS and value is True:
            kind = FLAGS[key]
    playlists.append({
        "Name": playlist.get("Name", ""),
        "Master": playlist.get("Master", False),
        "Playlist ID": playlist.get("Playlist ID", 0),
        "Playlist Persistent ID": playlist.get("Playlist Persistent ID", ""),
        "Parent Persistent ID": playlist.get("Parent Persistent ID", ""),
        "Distinguished Kind": playlist.get("Distinguished Kind", -1),
        "Smart": "Smart Info" in playlist,
        "Type": kind,
        "Track IDs": [item["Track ID"] for item in playlist.get("Playlist Items", [])],
    })

json.dump({"tracks": tracks, "playlists": playlists}, sys.stdout, ensure_ascii=False)
