#pragma once
// Writes a demo iPod volume into a folder: the iPod_Control tree, an iTunesDB with about twenty
// tracks of every media type (some with names that need care) and three playlists besides the
// master playlist, and each track's file as a short playable WAV tone. Deterministic, so writing
// twice gives the same volume. Used by `./velistra run` (through make_demo_ipod) and by tests.

#include "platform/Result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace demoipod {

struct DemoTrack {
    std::int32_t id;
    std::int32_t mediaType; // 1 music, 2 movie, 4 podcast, 8 audio book, 64 TV show
    std::string title, artist, album, genre;
    std::string location; // as the database stores it: ":iPod_Control:Music:F00:T001.wav"
    std::uint32_t fileSize;
    std::uint32_t lengthMs;
    std::uint8_t rating; // 0..100, 20 per star
    std::int32_t playCount;
    std::uint32_t year;
    std::uint32_t trackNumber;
};

struct DemoPlaylist {
    std::string name;
    bool master = false;
    bool podcast = false;
    std::vector<std::int32_t> trackIds;
};

struct DemoVolume {
    std::vector<DemoTrack> tracks;
    std::vector<DemoPlaylist> playlists; // the master playlist first
};

// What the demo volume holds; the same on every call.
DemoVolume demoContents();

// A mono 16-bit PCM WAV file of a sine tone.
std::vector<std::uint8_t> wavTone(double frequency, std::uint32_t milliseconds, std::uint32_t sampleRate = 22050);

// Writes the demo volume into folder (made when missing), replacing the files it wrote before.
// Refuses a folder that holds other things and no iPod_Control, so a mistyped path cannot
// scatter files into someone's folder.
platform::Result<DemoVolume> writeDemoIpod(const std::filesystem::path &folder);

// What the demo iPhone holds: the same library below "iTunes_Control".
DemoVolume demoIphoneContents();

// Writes a demo iPhone as one device folder of the simulated handheld backend: its values
// (name "Demo iPhone", version 4.3) and, below afc/, the library's files and a compressed
// database ("iTunesCDB"). Refuses a folder that holds other things and was not written here.
platform::Result<DemoVolume> writeDemoIphone(const std::filesystem::path &folder);

} // namespace demoipod
