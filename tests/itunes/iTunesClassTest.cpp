// Reading the library: the header road at start-up, the property-list road for other layouts,
// the shared instance and the file digest.

#include "Fixtures.h"

#include "itunes/FileHash.h"
#include "itunes/iTunesClass.h"
#include "support/HostileFiles.h"
#include "support/TestFiles.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <plist/plist.h>

#include <unistd.h>

using itunes::iTunesClass;
using itunes::iTunesFolders;
using platform::FolderItem;

namespace {

class Library : public ::testing::Test {
protected:
    std::filesystem::path libraryPath() const { return home / "Music/iTunes/iTunes Library.xml"; }
    void write(const std::string &text) const { support::writeFile(libraryPath(), text); }
    iTunesFolders folders() const { return iTunesFolders::underHome(FolderItem(home.path())); }

    support::TempDir home;
};

const std::string kTrack = "\t\t<key>35</key>\n\t\t<dict>\n\t\t\t<key>Track ID</key><integer>35</integer>\n"
                           "\t\t\t<key>Application Version</key><string>not the header</string>\n\t\t</dict>\n";

} // namespace

// The header's five keys are read as written; the tracks' keys are never reached.
TEST_F(Library, ReadsHeaderKeys)
{
    write(fixtures::libraryText(fixtures::standardHeader("10.2.1 &amp; more"), kTrack,
                                "\t\t<dict>\n\t\t\t<key>Name</key><string>Library</string>\n\t\t</dict>\n"));
    auto library = iTunesClass::open(true, false, false, folders());
    ASSERT_TRUE(library.ok()) << library.error().describe();
    EXPECT_EQ((*library)->MajorVersion, 1);
    EXPECT_EQ((*library)->MinorVersion, 1);
    EXPECT_EQ((*library)->ApplicationVersion, "10.2.1 &amp; more");
    EXPECT_EQ((*library)->MusicFolder, "file://localhost/Users/ann/Music/iTunes/iTunes%20Media/");
    EXPECT_EQ((*library)->LibraryPersistentID, "2E4F6A1B3C5D7E90");
    EXPECT_EQ((*library)->lasterrorcode, "");
    EXPECT_FALSE((*library)->readAsPropertyList());
    EXPECT_TRUE((*library)->tracksSection().empty());

    auto whole = iTunesClass::open(true, true, true, folders());
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ((*whole)->ApplicationVersion, "10.2.1 &amp; more");
    EXPECT_EQ((*whole)->tracksSection(), "\n" + kTrack.substr(0, kTrack.size() - std::string("</dict>\n").size()));
    EXPECT_EQ((*whole)->playlistsSection(),
              "\n\t\t<dict>\n\t\t\t<key>Name</key><string>Library</string>\n\t\t</dict>\n\t");
}

// Bytes already in memory read as the whole file does, on both roads, and fail as it does.
TEST(LibraryBytes, ReadAsAWholeFileIs)
{
    const auto bytesOf = [](const std::string &text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    auto library = iTunesClass::fromBytes(bytesOf(fixtures::libraryText(fixtures::standardHeader("10.2"), kTrack)));
    ASSERT_TRUE(library.ok()) << library.error().describe();
    EXPECT_EQ((*library)->ApplicationVersion, "10.2");
    EXPECT_EQ((*library)->LibraryPersistentID, "2E4F6A1B3C5D7E90");
    EXPECT_FALSE((*library)->readAsPropertyList());
    EXPECT_NE((*library)->tracksSection().find("<key>Track ID</key>"), std::string_view::npos);

    std::string crlf = fixtures::libraryText(fixtures::standardHeader("9.1"));
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
        crlf.replace(at, 1, "\r\n");
    auto other = iTunesClass::fromBytes(bytesOf(crlf));
    ASSERT_TRUE(other.ok());
    EXPECT_TRUE((*other)->readAsPropertyList());
    EXPECT_EQ((*other)->ApplicationVersion, "9.1");

    auto unreadable = iTunesClass::fromBytes(bytesOf("not xml at all"));
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error().code, platform::Error::Code::Damaged);
}

// A header key without "</key>" is a header parse error; what came before it stays.
TEST_F(Library, HeaderWithoutKeyEnd)
{
    write(fixtures::libraryText("\t<key>Major Version</key><integer>9</integer>\n"
                                "\t<key>Application Version<string>10.2</string>\n"));
    auto library = iTunesClass::open(true, false, false, folders());
    ASSERT_TRUE(library.ok());
    EXPECT_EQ((*library)->lasterrorcode, "Header Parse Error");
    EXPECT_EQ((*library)->MajorVersion, 9);
    EXPECT_EQ((*library)->ApplicationVersion, "");
}

// Libraries not in iTunes' layout (other line ends, binary form) are read as property lists;
// anything else is unreadable, never version "".
TEST_F(Library, OtherLayoutsReadAsPropertyList)
{
    std::string crlf = fixtures::libraryText(fixtures::standardHeader("9.1"));
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
        crlf.replace(at, 1, "\r\n");
    write(crlf);
    auto library = iTunesClass::open(true, false, false, folders());
    ASSERT_TRUE(library.ok()) << library.error().describe();
    EXPECT_TRUE((*library)->readAsPropertyList());
    EXPECT_EQ((*library)->ApplicationVersion, "9.1");
    EXPECT_EQ((*library)->MajorVersion, 1);

    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "Application Version", plist_new_string("10.1"));
    plist_dict_set_item(root, "Tracks", plist_new_dict());
    char *bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    write(std::string(bin, length));
    free(bin);
    plist_free(root);
    library = iTunesClass::open(true, false, false, folders());
    ASSERT_TRUE(library.ok());
    EXPECT_EQ((*library)->ApplicationVersion, "10.1");

    const std::string good = fixtures::libraryText(fixtures::standardHeader());
    const std::string bad[] = {"", "<plist><dict><key>Tracks</key>", "<dict>\n<key>Tracks</key>\n<dict>",
                               "not xml at all"};
    for (const auto &text : bad) {
        SCOPED_TRACE(text);
        write(text);
        auto unreadable = iTunesClass::open(true, false, false, folders());
        ASSERT_FALSE(unreadable.ok());
        EXPECT_EQ(unreadable.error().code, platform::Error::Code::Damaged);
    }
    for (std::size_t cut = 0; cut < good.size(); cut += 7) {
        write(good.substr(0, cut));
        auto partial = iTunesClass::open(true, true, true, folders());
        if (partial.ok()) {
            EXPECT_EQ((*partial)->ApplicationVersion, "10.2") << cut;
        }
    }
}

// The header road reads only the start of the file: a library of gigabytes opens at once.
TEST_F(Library, HeaderRoadDoesNotReadTheWholeFile)
{
    write(fixtures::libraryText(fixtures::standardHeader()));
    ASSERT_EQ(::truncate(libraryPath().c_str(), 3ll * 1024 * 1024 * 1024), 0); // sparse: costs no disk
    auto library = iTunesClass::open(true, false, false, folders());
    ASSERT_TRUE(library.ok()) << library.error().describe();
    EXPECT_EQ((*library)->ApplicationVersion, "10.2");
}

// Start-up wants the version alone. A head without iTunes' header leaves it unknown instead of
// reading on (a 1000 MB library once kept the first window away for 22 s and took 1 GB).
TEST_F(Library, HeaderRoadReadsOnlyTheHeadOfAHostileLibrary)
{
    const struct {
        support::Hostile kind;
        const char *name;
        bool found;    // a library file at all: only a regular file is one
        bool readable; // the start-up read gives an object
    } cases[] = {
        {support::Hostile::Fifo, "FIFO", false, false},
        {support::Hostile::Folder, "folder", false, false},
        {support::Hostile::LinkToDevZero, "link to /dev/zero", false, false},
        {support::Hostile::SparseTwoGigabytes, "2 GB sparse file", true, true},
        {support::Hostile::DeepPropertyList, "200 000-deep property list", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        support::makeHostile(libraryPath(), c.kind);
        auto library = iTunesClass::open(true, false, false, folders());
        ASSERT_EQ(library.ok(), c.readable) << (library ? "" : library.error().describe());
        if (library.ok()) {
            EXPECT_EQ((*library)->ApplicationVersion, "");
            EXPECT_FALSE((*library)->readAsPropertyList());
        } else {
            EXPECT_EQ(library.error().code, c.found ? platform::Error::Code::Damaged : platform::Error::Code::NotFound);
        }
    }

    // A header further in than any head is not looked for.
    write(std::string(5 * 1024 * 1024, ' ') + fixtures::libraryText(fixtures::standardHeader()));
    auto late = iTunesClass::open(true, false, false, folders());
    ASSERT_TRUE(late.ok());
    EXPECT_EQ((*late)->ApplicationVersion, "");
}

TEST_F(Library, NoLibraryIsNotFound)
{
    auto library = iTunesClass::open(true, false, false, folders());
    ASSERT_FALSE(library.ok());
    EXPECT_EQ(library.error().code, platform::Error::Code::NotFound);
}

// The shared instance is read again whenever the content changes, also when the size stays.
TEST_F(Library, NewInstanceFollowsTheDigest)
{
    write(fixtures::libraryText(fixtures::standardHeader("10.0")));
    const auto first = iTunesClass::NewInstance(folders());
    ASSERT_TRUE(first.ok());
    const auto again = iTunesClass::NewInstance(folders());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(first.value(), again.value());

    write(fixtures::libraryText(fixtures::standardHeader("10.1"))); // same length
    const auto changed = iTunesClass::NewInstance(folders());
    ASSERT_TRUE(changed.ok());
    EXPECT_NE(changed.value(), first.value());
    EXPECT_EQ(changed.value()->ApplicationVersion, "10.1");

    write("");
    EXPECT_FALSE(iTunesClass::NewInstance(folders()).ok());
    write(fixtures::libraryText(fixtures::standardHeader("10.1")));
    const auto back = iTunesClass::NewInstance(folders());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), changed.value()) << "a failed read must not replace the cached instance";
}

TEST(FileHash, Md5)
{
    support::TempDir dir;
    EXPECT_EQ(itunes::FileHash::MD5(FolderItem()).value(), "");
    EXPECT_FALSE(itunes::FileHash::MD5(FolderItem(dir / "missing")).ok());
    support::writeFile(dir / "abc", "abc");
    EXPECT_EQ(itunes::FileHash::MD5(FolderItem(dir / "abc")).value(), "900150983cd24fb0d6963f7d28e17f72");
    for (std::size_t size : {3999u, 4000u, 4001u, 12345u}) {
        std::string data(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            data[i] = static_cast<char>(i * 7 + 3);
        support::writeFile(dir / "f", data);
        const QByteArray expected =
            QCryptographicHash::hash(QByteArray::fromStdString(data), QCryptographicHash::Md5).toHex();
        EXPECT_EQ(itunes::FileHash::MD5(FolderItem(dir / "f")).value(), expected.toStdString()) << size;
    }
}
