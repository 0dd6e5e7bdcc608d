/*
 * Checks how colon-separated paths are resolved to real files on a small volume built anew for
 * each test. Resolving and opening are separate steps: resolving walks the folders and reports
 * whether the last part exists, and opening or taking the item then judges what that last part is.
 * The error codes matter as much as the failures: NotFound for something absent, Refused for a
 * path or an entry that must not be followed. The last test passes a cache of held folders from
 * one lookup to the next.
 */
#include "platform/ColonPath.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;
using platform::Error;

namespace {
// A volume MYPOD with a track, a file where a folder is expected, and a neighbour folder outside.
struct Volume {
    // Must stay the first member: root and volumes are initialised from it in the order of
    // declaration.
    support::TempDir dir;
    fs::path root = dir / "MYPOD";
    std::vector<platform::Volume> volumes{{"MYPOD", root}};
    Volume()
    {
        // The five bytes of "track" are the length that OpensOnlyRegularFiles expects.
        support::writeFile(root / "iPod_Control" / "Music" / "F00" / "ABCD.mp3", "track");
        support::writeFile(root / "iPod_Control" / "iTunes" / "iTunesDB", "db");
        support::writeFile(dir / "outside" / "secret.txt", "secret");
    }
};
} // namespace

TEST(ColonPath, FindsEachPartExactlyElseWithoutRegardToCase)
{
    Volume v;
    // Differs from ABCD.mp3 in case alone, so the test needs a file system that tells the two
    // apart; elsewhere this would overwrite the first file.
    support::writeFile(v.root / "iPod_Control" / "Music" / "F00" / "abcd.MP3", "other spelling");
    // In the second row the folders match only without regard to case, yet ABCD.mp3 must win over
    // abcd.MP3 because its spelling is exact. A colon at the end, or the volume's name alone,
    // gives the folder itself.
    const struct {
        const char *path;
        fs::path expected;
    } cases[] = {
        {"MYPOD:iPod_Control:Music:F00:ABCD.mp3", v.root / "iPod_Control/Music/F00/ABCD.mp3"},
        {"mypod:ipod_control:MUSIC:f00:ABCD.mp3", v.root / "iPod_Control/Music/F00/ABCD.mp3"},
        {"MYPOD:iPod_Control:Music:F00:abcd.MP3", v.root / "iPod_Control/Music/F00/abcd.MP3"},
        {"MYPOD:ipod_control:iTunes:", v.root / "iPod_Control/iTunes"},
        {"MYPOD:", v.root},
        {"MYPOD", v.root},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        auto r = platform::resolveColonPath(c.path, v.volumes);
        ASSERT_TRUE(r.ok()) << r.error().describe();
        EXPECT_TRUE(r->exists);
        EXPECT_EQ(r->path, c.expected);
    }
}

TEST(ColonPath, MissingFolderOnTheWayFailsWhileAMissingLeafDoesNot)
{
    Volume v;
    // All folders on the way exist, so the lookup succeeds and only the exists flag tells that the
    // file is missing.
    auto leaf = platform::resolveColonPath("MYPOD:iPod_Control:iTunes:iTunesCDB", v.volumes);
    ASSERT_TRUE(leaf.ok());
    EXPECT_FALSE(leaf->exists);

    // In turn: a folder that does not exist, a file used as a folder, and a volume that is not in
    // the list.
    for (const char *path :
         {"MYPOD:iPod_Control:Nope:iTunesDB", "MYPOD:iPod_Control:iTunes:iTunesDB:x", "OTHERPOD:iPod_Control"}) {
        SCOPED_TRACE(path);
        auto r = platform::resolveColonPath(path, v.volumes);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().code, Error::Code::NotFound);
    }

    // The volume is still listed, but its folder is gone from the disk; that is NotFound too, not
    // an empty volume.
    fs::remove_all(v.root);
    auto gone = platform::resolveColonPath("MYPOD:iPod_Control", v.volumes);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().code, Error::Code::NotFound);
}

TEST(ColonPath, RefusesUnsafePartsBeforeTouchingTheDisk)
{
    Volume v;
    // The length 21 is 18 characters, the NUL and ":x". Without it the string would end at the NUL
    // and name a valid folder.
    const std::string withNul("MYPOD:iPod_Control\0:x", 21);
    // The first path would really arrive at secret.txt if ".." were followed: two steps up from
    // iPod_Control is the folder that holds "outside". Empty parts, "." and a slash inside a part
    // are refused as well.
    for (const std::string &path :
         {std::string("MYPOD:iPod_Control:..:..:outside:secret.txt"), std::string("MYPOD:::x"),
          std::string("MYPOD:a/b"), std::string("MYPOD:iPod_Control::Music"), std::string("MYPOD:.:iPod_Control"),
          std::string(""), std::string(":"), std::string("::x"), withNul,
          // Longer than any path the system takes: refused before it is split.
          "MYPOD:" +
              [] {
                  // Makes 6000 characters out of one-letter parts, so no single part is too long,
                  // only the whole. The last path is the opposite case, with one part of 5000
                  // characters.
                  std::string p;
                  for (int i = 0; i < 3000; ++i)
                      p += "a:";
                  return p;
              }() +
              "a",
          "MYPOD:iPod_Control:Music:F00:" + std::string(5000, 'x')}) {
        SCOPED_TRACE(path);
        auto r = platform::resolveColonPath(path, v.volumes);
        ASSERT_FALSE(r.ok());
        // Refused, not NotFound, although most of these paths name nothing that exists.
        EXPECT_EQ(r.error().code, Error::Code::Refused);
    }
}

TEST(ColonPath, FollowsNoLinkOnTheWayOrAtTheEnd)
{
    Volume v;
    const fs::path outside = v.dir / "outside";
    fs::create_symlink(outside / "secret.txt", v.root / "iPod_Control" / "Music" / "F00" / "LINK.mp3");
    fs::create_symlink(outside, v.root / "iPod_Control" / "Escape");

    // The link leads to an existing folder with the file in it, so only the rule against links can
    // make this fail.
    auto onTheWay = platform::resolveColonPath("MYPOD:iPod_Control:Escape:secret.txt", v.volumes);
    ASSERT_FALSE(onTheWay.ok());
    EXPECT_EQ(onTheWay.error().code, Error::Code::Refused);

    // A link as the last part still resolves; it is the opening that refuses it, and its length
    // reads as 0 where the target's six bytes would show that it was followed.
    auto atTheEnd = platform::resolveColonPath("MYPOD:iPod_Control:Music:F00:LINK.mp3", v.volumes);
    ASSERT_TRUE(atTheEnd.ok());
    EXPECT_EQ(platform::openResolvedForReading(atTheEnd.value()).error().code, Error::Code::Refused);
    EXPECT_EQ(platform::resolvedLength(atTheEnd.value()).value(), 0u); // says nothing of the target
}

TEST(ColonPath, OpensOnlyRegularFiles)
{
    Volume v;
    // Opening a pipe for reading normally blocks until someone writes to it, so an opener that did
    // not guard against this would hang the test here.
    ASSERT_EQ(::mkfifo((v.root / "iPod_Control" / "pipe").c_str(), 0600), 0);
    for (const char *path : {"MYPOD:iPod_Control:pipe", "MYPOD:iPod_Control:Music", "MYPOD"}) {
        SCOPED_TRACE(path);
        auto r = platform::resolveColonPath(path, v.volumes);
        // Pipe, folder and volume all resolve, since they exist; the refusal comes from the
        // opening.
        ASSERT_TRUE(r.ok());
        auto opened = platform::openResolvedForReading(r.value());
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().code, Error::Code::Refused);
    }
    auto track = platform::resolveColonPath("MYPOD:iPod_Control:Music:F00:ABCD.mp3", v.volumes);
    ASSERT_TRUE(track.ok());
    EXPECT_TRUE(platform::openResolvedForReading(track.value()).ok());
    EXPECT_EQ(platform::resolvedLength(track.value()).value(), 5u);
}

TEST(ColonPath, BelowARootTakesNoVolumeNameAndGivesOnlyRealEntries)
{
    Volume v;
    fs::create_symlink(v.dir / "outside" / "secret.txt", v.root / "iPod_Control" / "Music" / "F00" / "LINK.mp3");
    // A root that is itself a link to the real volume, used in the failures below.
    fs::create_symlink(v.root, v.dir / "LINKPOD");

    auto found = platform::resolveColonPathUnder(v.root, "IPOD_CONTROL:music:F00:ABCD.mp3");
    ASSERT_TRUE(found.ok()) << found.error().describe();
    auto item = platform::resolvedItem(found.value());
    ASSERT_TRUE(item.ok());
    // The path is spelled as on the disk, not as it was asked for.
    EXPECT_EQ(item->path(), v.root / "iPod_Control/Music/F00/ABCD.mp3");

    // Unlike a path with a volume name, an empty path or a colon at the end is refused here. A
    // root that is a link, is missing or is a file counts as NotFound. The length 15 is 12
    // characters, the NUL and ":x".
    const struct {
        fs::path root;
        std::string path;
        Error::Code code;
    } failures[] = {
        {v.root, "", Error::Code::Refused},
        {v.root, "iPod_Control:", Error::Code::Refused},
        {v.root, "iPod_Control:..:..:outside:secret.txt", Error::Code::Refused},
        {v.root, std::string("iPod_Control\0:x", 15), Error::Code::Refused},
        {v.dir / "LINKPOD", "iPod_Control", Error::Code::NotFound},
        {v.dir / "none", "iPod_Control", Error::Code::NotFound},
        {v.root / "iPod_Control" / "iTunes" / "iTunesDB", "x", Error::Code::NotFound},
    };
    for (const auto &c : failures) {
        SCOPED_TRACE(c.root.string() + " " + c.path);
        auto r = platform::resolveColonPathUnder(c.root, c.path);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().code, c.code);
    }

    // A missing file and a link both resolve without error; resolvedItem() is what turns them into
    // NotFound and Refused.
    auto missing = platform::resolveColonPathUnder(v.root, "iPod_Control:iTunes:iTunesCDB");
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(platform::resolvedItem(missing.value()).error().code, Error::Code::NotFound);
    auto link = platform::resolveColonPathUnder(v.root, "iPod_Control:Music:F00:LINK.mp3");
    ASSERT_TRUE(link.ok());
    EXPECT_EQ(platform::resolvedItem(link.value()).error().code, Error::Code::Refused);
}

TEST(ColonPath, HeldFoldersStayTheFoldersWalkedTo)
{
    Volume v;
    support::writeFile(v.root / "iPod_Control" / "Music" / "F00" / "EFGH.mp3", "second");
    // Shared by the lookups below through the pointer. It is small enough that the lookups of
    // iTunesDB and x near the end push F00 out, so the last call walks afresh and meets the link.
    platform::OpenFolders folders(2);

    auto first = platform::resolveColonPath("MYPOD:iPod_Control:Music:F00:ABCD.mp3", v.volumes, &folders);
    ASSERT_TRUE(first.ok());
    // The folder is swapped for a link to a folder outside the volume: a held folder is the one
    // that was checked, so the next file is still looked up in it, never behind the link.
    fs::rename(v.root / "iPod_Control" / "Music" / "F00", v.dir / "moved");
    fs::create_symlink(v.dir / "outside", v.root / "iPod_Control" / "Music" / "F00");
    // EFGH.mp3 now exists twice: 6 bytes in the moved folder and 17 behind the link, so the length
    // tells which one was opened.
    support::writeFile(v.dir / "outside" / "EFGH.mp3", "not on the device");

    auto second = platform::resolveColonPath("MYPOD:iPod_Control:Music:F00:EFGH.mp3", v.volumes, &folders);
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE(second.value().exists);
    std::uint64_t length = 0;
    auto opened = platform::openResolvedForReading(second.value(), &length);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(length, 6u); // "second", from the folder walked to

    // Without the held folder the walk refuses the link; so does a cache that had to start
    // over once full.
    EXPECT_EQ(platform::resolveColonPath("MYPOD:iPod_Control:Music:F00:EFGH.mp3", v.volumes).error().code,
              Error::Code::Refused);
    ASSERT_TRUE(platform::resolveColonPath("MYPOD:iPod_Control:iTunes:iTunesDB", v.volumes, &folders).ok());
    ASSERT_TRUE(platform::resolveColonPath("MYPOD:iPod_Control:x", v.volumes, &folders).ok());
    EXPECT_EQ(platform::resolveColonPath("MYPOD:iPod_Control:Music:F00:EFGH.mp3", v.volumes, &folders).error().code,
              Error::Code::Refused);
}
