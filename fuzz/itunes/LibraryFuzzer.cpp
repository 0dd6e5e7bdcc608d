// Feeds arbitrary bytes to every reader of the host's iTunes files that takes outside bytes: the
// alias record from the preferences, the key scan and its value grabbers, and the library file
// itself (header, sections, property-list road). None may read outside the bytes or crash.

#include "itunes/AliasRecord.h"
#include "itunes/LibraryScan.h"
#include "itunes/iTunesClass.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

namespace {

// What the scan's handlers read, kept so the reads are not optimised away.
struct Values {
    std::size_t textBytes = 0;
    std::int64_t integers = 0;
    double doubles = 0;
    int falses = 0;
};

const itunes::KeyTokenizer<Values> &tokens()
{
    static const itunes::KeyTokenizer<Values> t = [] {
        itunes::KeyTokenizer<Values> built;
        const auto string = [](Values &v, std::string_view data, std::size_t, std::size_t, std::size_t at) {
            v.textBytes += itunes::DecodeHTMLEntities(itunes::Grab::String(data, at)).size();
        };
        const auto integer = [](Values &v, std::string_view data, std::size_t, std::size_t, std::size_t at) {
            v.integers += itunes::Grab::Integer(data, at) & 1;
        };
        const auto real = [](Values &v, std::string_view data, std::size_t, std::size_t, std::size_t at) {
            v.doubles += itunes::Grab::Double(data, at) == 0 ? 0 : 1;
        };
        const auto boolean = [](Values &v, std::string_view data, std::size_t, std::size_t, std::size_t at) {
            v.falses += itunes::Grab::Boolean(data, at) ? 0 : 1;
        };
        for (const char *key : {"Name", "Location", "Application Version", "Music Folder", "s"})
            built.TokenHandler(key, string);
        for (const char *key : {"Track ID", "Major Version", "Size", "i"})
            built.TokenHandler(key, integer);
        for (const char *key : {"Rating", "d"})
            built.TokenHandler(key, real);
        for (const char *key : {"Disabled", "Compilation", "b"})
            built.TokenHandler(key, boolean);
        return built;
    }();
    return t;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The property-list road logs once per read; a fuzzing run would drown in it.
    QLoggingCategory::setFilterRules("*.info=false\n*.debug=false\n*.warning=false");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);

    if (auto alias = itunes::AliasRecord::parse(bytes); alias.ok())
        (void)alias->targetPath();

    const std::string_view text(reinterpret_cast<const char *>(data), size);
    Values values;
    if (const auto failure = itunes::ScanKeys(text, tokens(), values))
        if (failure->Position < 1 || static_cast<std::size_t>(failure->Position) > size + 1)
            std::abort(); // a failure must point inside the text

    auto library = itunes::iTunesClass::fromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (library.ok()) {
        const auto &read = *library.value();
        // The sections are views into the library's own copy of the text.
        if (read.tracksSection().size() > size || read.playlistsSection().size() > size)
            std::abort();
    }
    return 0;
}
