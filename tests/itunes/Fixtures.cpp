#include "Fixtures.h"

#include "platform/ByteView.h"

#include <plist/plist.h>

namespace fixtures {

namespace {
void pascal(platform::ByteWriter &w, const std::string &s, std::size_t capacity)
{
    w.u8(static_cast<std::uint8_t>(s.size()));
    w.text(s);
    w.zeros(capacity - s.size());
}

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
    w.zeros(4);            // user type
    w.u16be(0);            // record size, patched below
    w.u16be(spec.version);
    w.u16be(spec.kind);
    pascal(w, spec.volumeName, 27);
    w.zeros(4 + 2 + 2 + 4);  // volume date, signature, type, parent id
    pascal(w, spec.targetName, 63);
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
    bytes[4] = static_cast<std::uint8_t>(bytes.size() >> 8);
    bytes[5] = static_cast<std::uint8_t>(bytes.size() & 0xFF);
    return bytes;
}

std::vector<std::uint8_t> preferences(const std::optional<std::vector<std::uint8_t>> &alias, bool binary)
{
    plist_t root = plist_new_dict();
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
    std::vector<std::uint8_t> bytes(out, out + length);
    free(out);
    plist_free(root);
    return bytes;
}

std::string standardHeader(const std::string &applicationVersion)
{
    return "\t<key>Major Version</key><integer>1</integer>\n"
           "\t<key>Minor Version</key><integer>1</integer>\n"
           "\t<key>Date</key><date>2011-03-10T18:42:01Z</date>\n"
           "\t<key>Application Version</key><string>" + applicationVersion + "</string>\n"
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
