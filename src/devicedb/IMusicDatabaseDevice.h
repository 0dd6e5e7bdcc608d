#pragma once
// What the music database reader needs of the device it reads: the device's file system (to find
// and copy the database file), its serial number (names the local copy) and its track list.
// The device object iPod implements it; tests use a folder-backed double. The reader calls it on
// the thread that parses, and keeps no reference beyond the MusicDatabase that was given it.

#include <memory>
#include <string>

class DeviceFileSystem;
class TrackList;

class IMusicDatabaseDevice {
public:
    virtual ~IMusicDatabaseDevice() = default;

    virtual DeviceFileSystem &FileSystem() = 0;
    // Untrusted text from the device: the reader builds a file name from its letters and digits only.
    virtual std::string SerialNumber() = 0;
    // The track list of the device's current music database; null while it has none.
    virtual std::shared_ptr<TrackList> Tracks() = 0;
};
