// iTunes' auto-sync flag in its preferences file: read where iTunes keeps it, written only at a
// verified place, the file left whole and in its own form.

#include "Fixtures.h"

#include "itunes/PropertyList.h"
#include "itunes/iTunesClass.h"
#include "itunes/iTunesSpecialFolder.h"
#include "support/TestFiles.h"

#include <QByteArray>
#include <gtest/gtest.h>

using itunes::iTunesClass;
using itunes::iTunesFolders;
using platform::FolderItem;

namespace {

constexpr std::size_t kFlagTextPosition = 19875; // 1-based, in the entry's text as iTunes lays it out

// The entry's text as the system's property-list writer lays out data one level deep: a line
// feed, then base64 in lines of 68 characters, each behind a tab and ended by a line feed.
std::string iTunesDataText(const std::vector<std::uint8_t> &block)
{
    const QByteArray base64 =
        QByteArray(reinterpret_cast<const char *>(block.data()), static_cast<qsizetype>(block.size())).toBase64();
    std::string text = "\n";
    for (qsizetype at = 0; at < base64.size(); at += 68)
        text += "\t" + base64.mid(at, 68).toStdString() + "\n";
    return text + "\t";
}

std::vector<std::uint8_t> blockWithLetter(char letter, std::size_t size = 20000)
{
    std::vector<std::uint8_t> block(size);
    for (std::size_t i = 0; i < size; ++i)
        block[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // The letter's six bits go under the flag's place (checked against the text by the tests).
    const QByteArray digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const int wanted = digits.indexOf(letter);
    block[14479] = static_cast<std::uint8_t>((block[14479] & 0xF0) | (wanted >> 2));
    block[14480] = static_cast<std::uint8_t>((block[14480] & 0x3F) | ((wanted & 3) << 6));
    return block;
}

std::string preferencesXml(const std::vector<std::uint8_t> &block)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
           "\t<key>AppleLanguages</key>\n\t<string>en</string>\n"
           "\t<key>pref:130:Preferences</key>\n\t<data>" +
           iTunesDataText(block) +
           "</data>\n"
           "\t<key>pref:129:Preferences</key>\n\t<data>\n\tAAEC\n\t</data>\n"
           "</dict>\n</plist>\n";
}

class AutoSync : public ::testing::Test {
protected:
    iTunesFolders folders() const { return iTunesFolders::underHome(FolderItem(home.path())); }
    std::filesystem::path prefs() const { return home / "Library/Preferences/com.apple.iTunes.plist"; }
    std::unique_ptr<iTunesClass> library(const std::string &version)
    {
        support::writeFile(home / "Music/iTunes/iTunes Library.xml",
                           fixtures::libraryText(fixtures::standardHeader(version)));
        auto read = iTunesClass::open(true, false, false, folders());
        EXPECT_TRUE(read.ok());
        return std::move(read.value());
    }
    std::vector<std::uint8_t> storedBlock() const
    {
        auto list = itunes::PropertyList::parse(support::readBytes(prefs()));
        EXPECT_TRUE(list.ok());
        return itunes::dataValue(itunes::dictItem(list->root(), "pref:130:Preferences"))
            .value_or(std::vector<std::uint8_t>{});
    }

    support::TempDir home;
};

// The letter at the place iTunes keeps the flag decides, "A" on and "E" off, in a file laid
// out as iTunes writes it; writes flip it there and nowhere else, in either file form.
TEST_F(AutoSync, ReadsAndWritesTheFlagWhereITunesKeepsIt)
{
    const auto lib = library("10.2");
    std::filesystem::create_directories(prefs().parent_path());
    for (const auto &[letter, on] :
         std::vector<std::pair<char, bool>>{{'A', true}, {'a', true}, {'E', false}, {'B', false}}) {
        SCOPED_TRACE(letter);
        const std::string xml = preferencesXml(blockWithLetter(letter));
        const std::size_t text = xml.find("<data>") + 6;
        ASSERT_EQ(xml[text + kFlagTextPosition - 1], letter);
        support::writeFile(prefs(), xml);
        auto read = lib->AutoSync(folders());
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read.value(), on);
    }

    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        const std::vector<std::uint8_t> original = blockWithLetter('E');
        plist_t root = plist_new_dict();
        plist_dict_set_item(root, "pref:130:Preferences",
                            plist_new_data(reinterpret_cast<const char *>(original.data()), original.size()));
        plist_dict_set_item(root, "Other", plist_new_string("kept"));
        char *out = nullptr;
        std::uint32_t length = 0;
        binary ? plist_to_bin(root, &out, &length) : plist_to_xml(root, &out, &length);
        support::writeFile(prefs(), std::string(out, length));
        free(out);
        plist_free(root);

        ASSERT_TRUE(lib->setAutoSync(true, folders()).ok());
        EXPECT_TRUE(lib->AutoSync(folders()).value());
        std::vector<std::uint8_t> block = storedBlock();
        EXPECT_EQ(iTunesDataText(block)[kFlagTextPosition - 1], 'A');
        ASSERT_EQ(block.size(), original.size());
        std::size_t changed = 0;
        for (std::size_t i = 0; i < block.size(); ++i)
            changed += block[i] != original[i];
        EXPECT_EQ(changed, 1u);
        EXPECT_EQ(support::readFile(prefs()).rfind("bplist00", 0) == 0, binary);

        ASSERT_TRUE(lib->setAutoSync(false, folders()).ok());
        EXPECT_FALSE(lib->AutoSync(folders()).value());
        EXPECT_EQ(storedBlock(), original);
    }

    // A lower-case "a" reads as on, so it is the flag, and either value is written over it.
    for (const bool value : {true, false}) {
        SCOPED_TRACE(value);
        support::writeFile(prefs(), preferencesXml(blockWithLetter('a')));
        const auto written = lib->setAutoSync(value, folders());
        ASSERT_TRUE(written.ok()) << written.error().message;
        EXPECT_EQ(lib->AutoSync(folders()).value(), value);
        EXPECT_EQ(iTunesDataText(storedBlock())[kFlagTextPosition - 1], value ? 'A' : 'E');
    }
}

// Anything unexpected leaves the file exactly as it was and says why.
TEST_F(AutoSync, LeavesTheFileAloneWhenThePlaceIsNotVerified)
{
    std::filesystem::create_directories(prefs().parent_path());
    const auto known = library("10.1.2");
    struct Case {
        const char *what;
        std::string contents;
    };
    const std::vector<Case> cases = {
        {"block too short", preferencesXml(std::vector<std::uint8_t>(14000, 0))},
        {"unknown value at the place", preferencesXml(blockWithLetter('Q'))},
        {"no entry",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>x</key><string>y</string></dict></plist>"},
        {"not a property list", "<plist><dict><key>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        support::writeFile(prefs(), c.contents);
        EXPECT_FALSE(known->setAutoSync(true, folders()).ok());
        EXPECT_EQ(support::readFile(prefs()), c.contents);
    }
    EXPECT_FALSE(known->AutoSync(folders()).ok()); // the unreadable file is an error to read, too

    const auto newer = library("11.0");
    const std::string good = preferencesXml(blockWithLetter('E'));
    support::writeFile(prefs(), good);
    const auto refused = newer->setAutoSync(true, folders());
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("11.0"), std::string::npos);
    EXPECT_EQ(support::readFile(prefs()), good);

    std::filesystem::remove(prefs());
    EXPECT_FALSE(known->AutoSync(folders()).value());
    EXPECT_FALSE(known->setAutoSync(true, folders()).ok());
    EXPECT_FALSE(std::filesystem::exists(prefs()));
}

// The flag is read from a preferences file up to the ceiling every reading of that file shares,
// and not from one a byte larger: that one is refused, neither read nor written.
TEST_F(AutoSync, RefusesAPreferencesFileAboveTheCeiling)
{
    const auto lib = library("10.2");
    std::filesystem::create_directories(prefs().parent_path());
    const std::string plain = preferencesXml(blockWithLetter('E'));
    const std::string dictEnd = "</dict>";
    const std::string before = "\t<key>Filler</key>\n\t<string>", after = "</string>\n" + dictEnd;
    const std::size_t end = plain.rfind(dictEnd);
    const auto ofSize = [&](std::size_t size) {
        const std::size_t fixed = plain.size() - dictEnd.size() + before.size() + after.size();
        return plain.substr(0, end) + before + std::string(size - fixed, 'x') + after +
               plain.substr(end + dictEnd.size());
    };
    const std::uint64_t ceiling = itunes::iTunesSpecialFolder::PrefsCeilingBytes;
    for (const std::uint64_t size : {ceiling, ceiling + 1}) {
        SCOPED_TRACE(size);
        const std::string contents = ofSize(size);
        ASSERT_EQ(contents.size(), size);
        support::writeFile(prefs(), contents);
        const auto read = lib->AutoSync(folders());
        const auto written = lib->setAutoSync(true, folders());
        if (size <= ceiling) {
            ASSERT_TRUE(read.ok()) << read.error().describe();
            EXPECT_FALSE(read.value());
            EXPECT_TRUE(written.ok()) << written.error().describe();
            EXPECT_TRUE(lib->AutoSync(folders()).value());
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().code, platform::Error::Code::Refused);
            ASSERT_FALSE(written.ok());
            EXPECT_EQ(written.error().code, platform::Error::Code::Refused);
            EXPECT_EQ(support::readFile(prefs()), contents);
        }
    }
}

} // namespace
