/*
 * Builds test inputs in memory as byte vectors or strings and leaves writing them to disk to the
 * caller. The alias record and the nested property list are laid out byte by byte, with sizes and
 * offsets filled in once the content before them is known; the preferences go through libplist
 * instead. The library text is pasted together from ready-made lines, so its parts must already be
 * escaped, indented and ended with a newline. The song is synthesized from a seeded generator, so
 * equal arguments give equal bytes.
 */
#include "Fixtures.h"

#include "platform/ByteView.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>

namespace fixtures {

namespace {
// Takes capacity + 1 bytes whatever the text: "Macintosh HD" with capacity 27 is the byte 12, 12
// characters and 15 zeros. The text must fit the capacity, because the padding is an unsigned
// difference.
void pascal(platform::ByteWriter &w, const std::string &s, std::size_t capacity)
{
    w.u8(static_cast<std::uint8_t>(s.size()));
    w.text(s);
    w.zeros(capacity - s.size());
}

// The stored size leaves out the padding byte that keeps the next tag on an even offset: 3 bytes
// of data are recorded as 3 but take 4 + 3 + 1 = 8 bytes.
void tag(platform::ByteWriter &w, std::int16_t id, const std::vector<std::uint8_t> &data)
{
    w.u16be(static_cast<std::uint16_t>(id));
    w.u16be(static_cast<std::uint16_t>(data.size()));
    w.bytes(data);
    if (data.size() & 1)
        w.u8(0);
}
} // namespace

std::vector<std::uint8_t> aliasRecord(const AliasSpec &spec)
{
    platform::ByteWriter w;
    w.zeros(4); // user type
    w.u16be(0); // record size, patched below
    w.u16be(spec.version);
    w.u16be(spec.kind);
    pascal(w, spec.volumeName, 27);
    w.zeros(4 + 2 + 2 + 4); // volume date, signature, type, parent id
    pascal(w, spec.targetName, 63);
    // The fields so far take 10 + 28 + 12 + 64 = 114 bytes, so 36 zeros follow and the tags start
    // at offset 150.
    w.zeros(150 - w.size());
    for (const auto &[id, data] : spec.extraTags)
        tag(w, id, data);
    if (spec.posixPath)
        tag(w, 18, std::vector<std::uint8_t>(spec.posixPath->begin(), spec.posixPath->end()));
    if (spec.mountPoint)
        tag(w, 19, std::vector<std::uint8_t>(spec.mountPoint->begin(), spec.mountPoint->end()));
    w.u16be(0xFFFF);
    w.u16be(0);
    auto bytes = w.take();
    // The size is big-endian and covers the whole record, end tag included. The default spec gives
    // 150 + 6 for the "/" mount point + 4 = 160, stored as 0x00 0xA0.
    bytes[4] = static_cast<std::uint8_t>(bytes.size() >> 8);
    bytes[5] = static_cast<std::uint8_t>(bytes.size() & 0xFF);
    return bytes;
}

std::vector<std::uint8_t> preferences(const std::optional<std::vector<std::uint8_t>> &alias, bool binary)
{
    plist_t root = plist_new_dict();
    // The dictionary takes ownership of each node set in it, so freeing root at the end releases
    // them too.
    plist_dict_set_item(root, "AppleLanguages", plist_new_string("en"));
    if (alias)
        plist_dict_set_item(root, "alis:1:iTunes Library Location",
                            plist_new_data(reinterpret_cast<const char *>(alias->data()), alias->size()));
    plist_dict_set_item(root, "pref:130:Preferences", plist_new_data("\x01\x02", 2));
    char *out = nullptr;
    std::uint32_t length = 0;
    if (binary)
        plist_to_bin(root, &out, &length);
    else
        plist_to_xml(root, &out, &length);
    // Copied before the free, since libplist allocated the buffer and the vector must outlive it.
    std::vector<std::uint8_t> bytes(out, out + length);
    free(out);
    plist_free(root);
    return bytes;
}

// Object i is the array at nesting level i and refers to object i + 1. For depth 2 without a cycle
// the objects start at offsets 8 and 13, the offset table at 14 and the 32-byte trailer at 22.
// With a cycle the last array refers back to object 0.
std::vector<std::uint8_t> nestedBinaryPropertyList(std::size_t depth, bool cycle)
{
    const auto put32 = [](std::vector<std::uint8_t> &out, std::uint64_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    std::vector<std::uint8_t> bytes = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint64_t> offsets;
    for (std::size_t i = 0; i < depth; ++i) {
        offsets.push_back(bytes.size());
        const bool innermost = i + 1 == depth;
        // 0xA0 is an array of no elements and has no reference after it; 0xA1 is an array of one.
        if (innermost && !cycle) {
            bytes.push_back(0xA0);
            continue;
        }
        bytes.push_back(0xA1);
        put32(bytes, innermost ? 0 : i + 1);
    }
    const std::uint64_t table = bytes.size();
    for (const std::uint64_t offset : offsets)
        put32(bytes, offset);
    bytes.insert(bytes.end(), {0, 0, 0, 0, 0, 0, 4, 4}); // unused, offset size, reference size
    // Object count, top object and table offset are 8-byte big-endian fields, written as a zero
    // upper half and a 32-bit lower half.
    for (const std::uint64_t value : {std::uint64_t(depth), std::uint64_t(0), table}) {
        put32(bytes, 0);
        put32(bytes, value);
    }
    return bytes;
}

std::string standardHeader(const std::string &applicationVersion)
{
    return "\t<key>Major Version</key><integer>1</integer>\n"
           "\t<key>Minor Version</key><integer>1</integer>\n"
           "\t<key>Date</key><date>2011-03-10T18:42:01Z</date>\n"
           "\t<key>Application Version</key><string>" +
           applicationVersion +
           "</string>\n"
           "\t<key>Features</key><integer>5</integer>\n"
           "\t<key>Show Content Ratings</key><true/>\n"
           "\t<key>Music Folder</key><string>file://localhost/Users/ann/Music/iTunes/iTunes%20Media/</string>\n"
           "\t<key>Library Persistent ID</key><string>2E4F6A1B3C5D7E90</string>\n";
}

std::string libraryText(const std::string &headerLines, const std::string &tracks, const std::string &playlists)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           headerLines + "\t<key>Tracks</key>\n\t<dict>\n" + tracks + "\t</dict>\n\t<key>Playlists</key>\n\t<array>\n" +
           playlists + "\t</array>\n</dict>\n</plist>\n";
}

} // namespace fixtures

namespace fixtures {

std::vector<std::uint8_t> songWave(std::uint32_t seed, std::size_t frames, int rate)
{
    constexpr int kTones = 20;
    constexpr std::size_t kTable = 4096;
    static const std::vector<double> sine = [] {
        std::vector<double> t(kTable);
        for (std::size_t i = 0; i < kTable; ++i)
            t[i] = std::sin(2 * M_PI * static_cast<double>(i) / kTable);
        return t;
    }();
    // Adding 1 gives seed 0 a nonzero state; xorshift would stay at zero for good.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    const auto random = [&state] { // xorshift: the same song for the same seed everywhere
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The upper 53 bits divided by 2^53 give a value from 0 up to but not including 1.
        return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
    };
    std::vector<double> step(kTones), phase(kTones), loudness(kTones);
    for (int k = 0; k < kTones; ++k) {
        // Spaced by equal ratios from 80 Hz to 0.42 of the rate, which stays below half the rate:
        // at 44100 the top tone is 18522 Hz.
        const double hz = 80.0 * std::pow(0.42 * rate / 80.0, static_cast<double>(k) / (kTones - 1));
        step[k] = hz / rate * kTable;
    }
    std::vector<std::uint8_t> out;
    const auto le = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts what follows this field: 1000 frames give 2000 data bytes, 2036 here
    // and 2044 bytes in total.
    le(36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(static_cast<std::uint32_t>(rate), 4);
    le(static_cast<std::uint32_t>(rate * 2), 4);
    le(2, 2);
    le(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    le(dataBytes, 4);
    std::size_t nextChange = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        if (f == nextChange) {
            for (double &l : loudness)
                l = std::pow(random(), 3);
            // At 44100 this adds 3528 to 7055 frames. It must add at least one, or f would pass
            // nextChange and the chord would stay fixed.
            nextChange += static_cast<std::size_t>(rate * (0.08 + 0.08 * random()));
        }
        double v = 0;
        for (int k = 0; k < kTones; ++k) {
            v += loudness[k] * sine[static_cast<std::size_t>(phase[k]) % kTable];
            phase[k] = std::fmod(phase[k] + step[k], kTable);
        }
        // The sum is averaged, tripled and clamped, so samples stay within 30000 either way: a sum
        // of 4 gives 0.6 and the sample 18000.
        le(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v / kTones * 3, -1.0, 1.0) * 30000)), 2);
    }
    return out;
}

} // namespace fixtures
