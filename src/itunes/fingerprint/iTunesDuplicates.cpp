// The duplicate finder: tracks of equal whole-second length, compared by samples of their files
// or by audio fingerprint.

#include "itunes/iTunesClass.h"

#include "platform/Text.h"

#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace itunes {

namespace {

constexpr std::size_t kSampleBytes = 2000;
// Rows 0-7 of two fingerprints (200 cells) must agree in more than this share.
constexpr double kSameShare = 0.8;

bool isProtected(const iTunesTrack &track)
{
    return text::startsWithIgnoreCase(track.Kind, "Protected");
}

// Three windows of 2000 bytes, at three quarters, half and a quarter of the way into each
// file, compared byte for byte. A file that cannot be read compares unequal.
bool sameSamples(const platform::FolderItem &a, const platform::FolderItem &b)
{
    std::ifstream first(a.path(), std::ios::binary);
    std::ifstream second(b.path(), std::ios::binary);
    if (!first || !second)
        return false;
    const std::uint64_t lengthA = a.length();
    const std::uint64_t lengthB = b.length();
    std::string windowA(kSampleBytes, '\0');
    std::string windowB(kSampleBytes, '\0');
    for (int k = 1; k <= 3; ++k) {
        const auto at = [k](std::uint64_t length) {
            return static_cast<std::streamoff>(static_cast<double>(length) - (static_cast<double>(length) / 4) * k);
        };
        first.clear();
        second.clear();
        first.seekg(at(lengthA));
        second.seekg(at(lengthB));
        first.read(windowA.data(), kSampleBytes);
        second.read(windowB.data(), kSampleBytes);
        if (first.bad() || second.bad())
            return false;
        if (std::string_view(windowA.data(), static_cast<std::size_t>(first.gcount())) !=
            std::string_view(windowB.data(), static_cast<std::size_t>(second.gcount())))
            return false;
    }
    return true;
}

// Fingerprints are costly (nine decodes and transforms), so each track's is made once per run.
// A track that cannot be fingerprinted is remembered as such. Shared by all threads.
std::optional<iTunesClass::Fingerprint> fingerprintOf(const iTunesTrack &track)
{
    static std::mutex mutex;
    static std::unordered_map<std::string, std::optional<iTunesClass::Fingerprint>> masterList;
    // The file is part of the key: a persistent ID names a track only within one library.
    const std::string key = track.PersistentID + '\n' + track.FolderItem().path().string();
    {
        std::lock_guard lock(mutex);
        if (const auto found = masterList.find(key); found != masterList.end())
            return found->second;
    }
    auto made = iTunesClass::LoadSongAndSumFrequencyBands(track);
    std::optional<iTunesClass::Fingerprint> value;
    if (made)
        value = made.value();
    std::lock_guard lock(mutex);
    return masterList.emplace(key, value).first->second;
}

bool sameFingerprint(const iTunesTrack &a, const iTunesTrack &b)
{
    const auto first = fingerprintOf(a);
    const auto second = fingerprintOf(b);
    if (!first || !second)
        return false;
    int same = 0;
    for (int row = 0; row < 8; ++row)
        for (std::size_t band = 0; band < 25; ++band)
            same += (*first)[row][band] == (*second)[row][band] ? 1 : 0;
    return same > kSameShare * 200;
}

} // namespace

std::vector<iTunesTrackList> iTunesClass::DuplicateTracks(const StatusFn &status) const
{
    std::vector<iTunesTrackList> result;
    for (const iTunesTrackList &group : FindSimilarTracksBasedOnTime(Tracks()))
        for (iTunesTrackList &list : FindDuplicateTracksBasedOnFile(group.Tracks, status))
            result.push_back(std::move(list));
    return result;
}

std::vector<iTunesTrackList>
iTunesClass::FindSimilarTracksBasedOnTime(const std::vector<std::shared_ptr<iTunesTrack>> &tracks)
{
    std::map<std::int64_t, iTunesTrackList> bySecond;
    for (const auto &track : tracks)
        bySecond[static_cast<std::int64_t>(std::trunc(track->TotalTime / 1000.0))].Add(track);
    std::vector<iTunesTrackList> groups;
    for (auto &[second, list] : bySecond)
        if (list.Tracks.size() >= 2)
            groups.push_back(std::move(list));
    return groups;
}

std::vector<iTunesTrackList>
iTunesClass::FindDuplicateTracksBasedOnFile(const std::vector<std::shared_ptr<iTunesTrack>> &tracks,
                                            const StatusFn &status)
{
    // Matches are joined: a track that matches any member of a group joins that group, so
    // A = B and B = C put all three together even when A and C were never compared.
    std::vector<std::size_t> parent(tracks.size());
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&parent](std::size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (std::size_t i = 0; i < tracks.size(); ++i)
        for (std::size_t j = i + 1; j < tracks.size(); ++j) {
            const std::size_t ri = root(i), rj = root(j);
            if (ri != rj && FolderItemsExact(*tracks[i], *tracks[j], status))
                parent[std::max(ri, rj)] = std::min(ri, rj);
        }
    std::map<std::size_t, iTunesTrackList> byRoot; // ordered by each group's first track
    for (std::size_t i = 0; i < tracks.size(); ++i)
        byRoot[root(i)].Add(tracks[i]);
    std::vector<iTunesTrackList> lists;
    for (auto &[first, list] : byRoot)
        if (list.Tracks.size() >= 2)
            lists.push_back(std::move(list));
    return lists;
}

bool iTunesClass::FolderItemsExact(const iTunesTrack &a, const iTunesTrack &b, const StatusFn &status)
{
    const platform::FolderItem &fileA = a.FolderItem();
    const platform::FolderItem &fileB = b.FolderItem();
    if (fileA.isNull() || fileB.isNull() || !fileA.exists() || !fileB.exists())
        return false;
    if (status)
        status("Comparing " + a.Name + " and " + b.Name);
    const bool protectedA = isProtected(a);
    const bool protectedB = isProtected(b);
    if (protectedA != protectedB)
        return false;
    if (text::equalsIgnoreCase(a.Kind, b.Kind) && a.BitRate == b.BitRate && a.Size == b.Size)
        return sameSamples(fileA, fileB);
    if (protectedA && protectedB)
        return sameSamples(fileA, fileB);
    return sameFingerprint(a, b);
}

} // namespace itunes
