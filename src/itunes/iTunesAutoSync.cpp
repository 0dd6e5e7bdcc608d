// iTunes' automatic-synchronisation preference: one flag inside the block that iTunes keeps
// under "pref:130:Preferences" in its preferences file.

#include "itunes/iTunesClass.h"

#include "itunes/Logging.h"
#include "itunes/PropertyList.h"
#include "platform/Text.h"

#include <filesystem>

namespace itunes {

using platform::Error;
using platform::Result;

namespace {

constexpr const char *kEntry = "pref:130:Preferences";

// iTunes stores the block as base64 in lines of 68 characters, each behind one tab after a line
// feed, and keeps the flag in the letter at text position 19875: the 63rd base64 digit of line
// 284, which encodes the low four bits of byte 14479 and the top two bits of byte 14480.
// "A" (0) means on, "E" (4) off; the letter is compared without regard to case, so "a" (26)
// reads as on too.
constexpr std::size_t kHighByte = 14479;
constexpr std::size_t kLowByte = 14480;
constexpr std::uint8_t kDigitOn = 0;
constexpr std::uint8_t kDigitOnLower = 26;
constexpr std::uint8_t kDigitOff = 4;

// The newest iTunes whose preference layout the program knows (the same version start-up
// accepts); later versions may keep something else at that place.
constexpr int kKnownMajor = 10;
constexpr int kKnownMinor = 2;

std::uint8_t flagDigit(const std::vector<std::uint8_t> &block)
{
    return static_cast<std::uint8_t>(((block[kHighByte] & 0x0F) << 2) | (block[kLowByte] >> 6));
}

void setFlagDigit(std::vector<std::uint8_t> &block, std::uint8_t digit)
{
    block[kHighByte] = static_cast<std::uint8_t>((block[kHighByte] & 0xF0) | (digit >> 2));
    block[kLowByte] = static_cast<std::uint8_t>((block[kLowByte] & 0x3F) | ((digit & 0x03) << 6));
}

bool isKnownVersion(const std::string &version)
{
    const std::vector<std::string> parts = text::split(version, ".");
    if (version.empty() || parts.empty() || parts[0].empty())
        return false;
    const int major = static_cast<int>(text::leadingNumber(parts[0]));
    const int minor = parts.size() > 1 ? static_cast<int>(text::leadingNumber(parts[1])) : 0;
    return major >= 1 && (major < kKnownMajor || (major == kKnownMajor && minor <= kKnownMinor));
}

struct Preferences {
    std::vector<std::uint8_t> bytes;
    PropertyList list;
};

// NotFound when there is no preferences file; Damaged when it is no property-list dictionary.
Result<Preferences> readPreferences(const platform::FolderItem &file)
{
    if (file.isNull() || !file.exists())
        return platform::makeError(Error::Code::NotFound, "no iTunes preferences file", file.absolutePath());
    auto bytes = file.readAll(iTunesSpecialFolder::PrefsCeilingBytes);
    if (!bytes)
        return bytes.error();
    auto list = PropertyList::parse(bytes.value());
    if (!list || plist_get_node_type(list->root()) != PLIST_DICT)
        return platform::makeError(Error::Code::Damaged, "the iTunes preferences are unreadable", file.absolutePath());
    return Preferences{std::move(bytes.value()), std::move(list.value())};
}

} // namespace

Result<bool> iTunesClass::AutoSync(const iTunesFolders &folders) const
{
    auto preferences = readPreferences(iTunesSpecialFolder::Prefs(folders));
    if (!preferences)
        return preferences.error().code == Error::Code::NotFound ? Result<bool>(false) : preferences.error();
    const auto block = dataValue(dictItem(preferences->list.root(), kEntry));
    if (!block || block->size() <= kLowByte)
        return false;
    const std::uint8_t digit = flagDigit(*block);
    return digit == kDigitOn || digit == kDigitOnLower;
}

Result<void> iTunesClass::setAutoSync(bool value, const iTunesFolders &folders) const
{
    const platform::FolderItem file = iTunesSpecialFolder::Prefs(folders);
    auto preferences = readPreferences(file);
    if (!preferences)
        return preferences.error();
    if (!isKnownVersion(ApplicationVersion))
        return platform::makeError(Error::Code::Refused,
                                   "the auto-sync flag's place is not known for iTunes \"" + ApplicationVersion + "\"",
                                   file.absolutePath());
    const plist_t node = dictItem(preferences->list.root(), kEntry);
    auto block = dataValue(node);
    if (!block)
        return platform::makeError(Error::Code::NotFound,
                                   std::string("no \"") + kEntry + "\" in the iTunes preferences", file.absolutePath());
    if (block->size() <= kLowByte)
        return platform::makeError(Error::Code::Refused,
                                   "the iTunes preference block is too short (" + std::to_string(block->size()) +
                                       " bytes) to hold the auto-sync flag",
                                   file.absolutePath());
    const std::uint8_t digit = flagDigit(*block);
    // What reads as a setting ("A", "a" or "E") is a setting; any other letter is not known to
    // be the flag at all.
    if (digit != kDigitOn && digit != kDigitOnLower && digit != kDigitOff)
        return platform::makeError(Error::Code::Refused,
                                   "the iTunes preference block holds an unknown value where the auto-sync flag "
                                   "should be",
                                   file.absolutePath());
    const std::uint8_t wanted = value ? kDigitOn : kDigitOff;
    if (digit == wanted)
        return {};
    setFlagDigit(*block, wanted);
    plist_set_data_val(node, reinterpret_cast<const char *>(block->data()), block->size());

    const auto &original = preferences->bytes;
    const bool binary = plist_is_binary(reinterpret_cast<const char *>(original.data()),
                                        static_cast<std::uint32_t>(original.size())) != 0;
    char *out = nullptr;
    std::uint32_t length = 0;
    if (binary)
        plist_to_bin(preferences->list.root(), &out, &length);
    else
        plist_to_xml(preferences->list.root(), &out, &length);
    if (!out)
        return platform::makeError(Error::Code::Failed, "cannot write the iTunes preferences", file.absolutePath());
    const std::vector<std::uint8_t> written(reinterpret_cast<std::uint8_t *>(out),
                                            reinterpret_cast<std::uint8_t *>(out) + length);
    binary ? plist_to_bin_free(out) : plist_to_xml_free(out);

    // iTunes may have rewritten the file since it was read; its newer content wins.
    auto again = file.readAll(iTunesSpecialFolder::PrefsCeilingBytes);
    if (!again || again.value() != original)
        return platform::makeError(Error::Code::Refused, "the iTunes preferences changed while being edited",
                                   file.absolutePath());
    std::error_code ec;
    const auto mode = std::filesystem::status(file.path(), ec).permissions();
    const Result<void> saved = ec ? file.writeAtomically(written) : file.writeAtomically(written, mode);
    if (saved)
        qCInfo(lcITunes) << "iTunes auto-sync set to" << value << "in" << file.absolutePath().c_str();
    return saved;
}

} // namespace itunes
