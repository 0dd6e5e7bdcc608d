#pragma once
// The tracks of the host's iTunes library in library order, found by Track ID and by
// Persistent ID. The library object fills one list; the duplicate finder builds one per group.
// Filled by one thread, then only read.

#include "itunes/LibraryScan.h"
#include "itunes/iTunesTrack.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace itunes {

class iTunesTrackList {
public:
    std::vector<std::shared_ptr<iTunesTrack>> Tracks;

    // Reads the tracks section of the library text: one track per entry of the Tracks
    // dictionary. The first track whose scan fails ends the read; the tracks before it stay.
    std::optional<ParseError> Parse(std::string_view data);

    // nullptr when no track has that id. A later track with an equal id hides the earlier one.
    std::shared_ptr<iTunesTrack> GetTrackById(std::int32_t id) const;
    // Persistent IDs are hexadecimal; letter case does not matter.
    std::shared_ptr<iTunesTrack> GetTrackByPersistentId(std::string_view id) const;

    void Add(std::shared_ptr<iTunesTrack> track);

private:
    std::unordered_map<std::int32_t, std::shared_ptr<iTunesTrack>> idDictionary;
    std::unordered_map<std::string, std::shared_ptr<iTunesTrack>> persistentIdDictionary;
};

} // namespace itunes
