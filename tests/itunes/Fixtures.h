#pragma once
// Builders for the files the iTunes tests need: alias records, preferences files (XML or
// binary, written by libplist) and library texts in iTunes' own layout.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

struct AliasSpec {
    std::string volumeName = "Macintosh HD";
    std::string targetName = "iTunes";
    std::optional<std::string> posixPath;
    std::optional<std::string> mountPoint = std::string("/");
    std::uint16_t version = 2;
    std::uint16_t kind = 1;
    std::vector<std::pair<std::int16_t, std::vector<std::uint8_t>>> extraTags; // written first
};
std::vector<std::uint8_t> aliasRecord(const AliasSpec &spec);

// A preferences dictionary with a few keys, plus the alias key when given.
std::vector<std::uint8_t> preferences(const std::optional<std::vector<std::uint8_t>> &alias, bool binary);

// A binary property list of depth arrays, each holding the next; with cycle the innermost
// holds the outermost again instead of nothing.
std::vector<std::uint8_t> nestedBinaryPropertyList(std::size_t depth, bool cycle = false);

// A library text in iTunes' layout; headerLines are the lines between "<dict>" and "Tracks".
std::string libraryText(const std::string &headerLines, const std::string &tracks = {},
                        const std::string &playlists = {});
std::string standardHeader(const std::string &applicationVersion = "10.2");

} // namespace fixtures

namespace fixtures {

// A mono 16-bit WAVE image standing in for a song: every 80-160 ms a new chord of tones across
// the spectrum with random loudness, so songs made from different seeds share no pattern.
std::vector<std::uint8_t> songWave(std::uint32_t seed, std::size_t frames, int rate);

} // namespace fixtures
