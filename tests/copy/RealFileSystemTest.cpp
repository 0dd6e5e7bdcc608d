// The demo iPod on a real FAT32 volume (fusefat) copied onto a real exFAT volume (exfat-fuse
// over a loop device), twice, so the second run meets a clash at every name. These file
// systems refuse rename flags and hard links and fold letter case, which a copy into a
// temporary folder on ext4 never shows. Needs root, /dev/fuse and the tools; skipped without.

#include "CopyFixture.h"

#include "copy/iPodFileExporter.h"
#include "demoipod/DemoIpod.h"
#include "devicedb/Playlist.h"
#include "devicedb/Track.h"
#include "platform/Text.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>

namespace fs = std::filesystem;
using copytest::listing;
using copytest::ScriptedPrompt;
using platform::FolderItem;

namespace {

// Runs a tool to its end and returns true only for a normal exit with code 0. Output, when asked
// for, is trimmed, so a printed path can be passed on as an argument without its line break.
bool run(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // Also false when the program could not be started. This path records no test failure itself,
    // so the caller has to check the result.
    if (!process.waitForFinished(60000))
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

bool haveTools()
{
    // The second lookup names the sbin folders because they may be absent from PATH, even for
    // root. One missing tool is enough to skip the test.
    for (const char *tool : {"fusefat", "mkfs.fat", "mkfs.exfat", "mount.exfat-fuse", "losetup", "fusermount"})
        if (QStandardPaths::findExecutable(tool).isEmpty() &&
            QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin"}).isEmpty())
            return false;
    return ::geteuid() == 0 && fs::exists("/dev/fuse") && fs::exists("/dev/loop-control");
}

// Two volumes mounted for the test's lifetime: the iPod's FAT32 and the destination's exFAT.
class Volumes {
public:
    Volumes()
    {
        fs::create_directories(fat);
        fs::create_directories(exfat);
        const QString fatImage = QString::fromStdString((dir / "fat.img").string());
        const QString exfatImage = QString::fromStdString((dir / "exfat.img").string());
        // resize_file needs an existing file, so write() creates an empty one first and hands back
        // its path. Each image then grows to 64 << 20 bytes, which is 64 MiB.
        fs::resize_file(write(dir / "fat.img"), 64 << 20);
        fs::resize_file(write(dir / "exfat.img"), 64 << 20);
        // The chain stops at the first step that fails and leaves mounted false. Its order
        // matters: each image is formatted before use, and losetup must store the device path in
        // loop before the exFAT mount can name it.
        mounted = run("mkfs.fat", {"-F", "32", "-n", "DEMOPOD", fatImage}) &&
                  run("fusefat", {"-o", "rw+", fatImage, QString::fromStdString(fat.string())}) &&
                  run("mkfs.exfat", {exfatImage}) && run("losetup", {"-f", "--show", exfatImage}, &loop) &&
                  run("mount.exfat-fuse", {loop, QString::fromStdString(exfat.string())});
    }
    ~Volumes()
    {
        // The exFAT volume is unmounted before its loop device is detached, since a mounted device
        // is still in use. This also runs after a setup that stopped halfway, so exit codes are
        // ignored and an empty loop means there is nothing to detach.
        QProcess::execute("fusermount", {"-u", QString::fromStdString(exfat.string())});
        if (!loop.isEmpty())
            QProcess::execute("losetup", {"-d", loop});
        QProcess::execute("fusermount", {"-u", QString::fromStdString(fat.string())});
    }
    static fs::path write(const fs::path &file)
    {
        support::writeFile(file, std::string());
        return file;
    }

    // Has to stay the first member: fat and exfat are built from it, and members are destroyed in
    // reverse order after the destructor body, so both volumes are unmounted before the folder
    // goes.
    support::TempDir dir;
    fs::path fat = dir / "DEMOPOD";
    fs::path exfat = dir / "STICK";
    QString loop;
    bool mounted = false;
};

} // namespace

TEST(RealFileSystems, DemoiPodOnFat32CopiedOntoExfatTwice)
{
    // The skip leaves the test here, before Volumes tries to mount anything.
    if (!haveTools())
        GTEST_SKIP() << "needs root, /dev/fuse, a loop device, fusefat and exfat-fuse";
    Volumes volumes;
    // A constructor cannot return failure, so the flag is checked here. Leaving at this point
    // still runs the destructor, which undoes the steps that did succeed.
    ASSERT_TRUE(volumes.mounted);
    // Written beside, then put on the volume as a sync would; the FAT root is not empty.
    const fs::path staging = volumes.dir / "staging";
    const auto written = demoipod::writeDemoIpod(staging);
    ASSERT_TRUE(written.ok()) << written.error().describe();
    ASSERT_TRUE(run("cp", {"-r", QString::fromStdString((staging / "iPod_Control").string()),
                           QString::fromStdString(volumes.fat.string())}));
    // The device's data folder lies beside the FAT32 volume, not on it.
    fs::create_directories(volumes.dir / "data");
    auto opened = iPod::CreateiPod(FolderItem(volumes.fat), FolderItem(volumes.dir / "data"));
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    const auto device = opened.value();
    const auto &tracks = device->Tracks()->ReturnAllTracks();
    const std::string count = std::to_string(tracks.size());

    const fs::path destination = volumes.exfat / "Velistra 1";
    fs::create_directories(destination);
    // The user's own file where the first track goes, in other letter case: exFAT folds case.
    support::writeFile(destination / "the lanterns" / "harbour songs" / "morning light.wav",
                       std::string("the user's own"));

    // Each run gets an exporter of its own, so the second one learns of taken names from the
    // volume and not from numbers remembered in the first.
    const auto copyAll = [&](FilenameCollisionBehavior rule, IFileCopyPrompt *prompt) {
        iPodFileExporter exporter(device);
        exporter.SetTracksToCopy(tracks);
        exporter.SetPlaylistsToCopy(device->Playlists()->Playlists());
        exporter.FileCopyPrompt = prompt;
        return exporter.PerformCopy(FolderItem(destination), "[Artist]:[Album]:[Title]", nullptr, rule);
    };
    const auto first = copyAll(FilenameCollisionBehavior::Rename, nullptr);
    EXPECT_EQ(first->ToString(), "Copied " + count + " files");
    // No file was spelled exactly "Morning Light.wav", yet the track had to take a number, because
    // the volume treats the user's lower-case name as the same one.
    EXPECT_TRUE(fs::exists(destination / "The Lanterns" / "Harbour Songs" / "Morning Light1.wav"));

    ScriptedPrompt prompt;
    // The script holds a single answer. Its true flag makes the answer stand for the later clashes
    // too, which is why one question is enough although every track clashes.
    prompt.answers.emplace_back(FileCopyPromptAnswer{FilenameCollisionBehavior::Rename, true});
    const auto second = copyAll(FilenameCollisionBehavior::Prompt, &prompt);
    EXPECT_EQ(second->ToString(), "Copied " + count + " files");
    EXPECT_EQ(prompt.asked.size(), 1u);

    // Opened through the track's spelling, this is still the user's file, and its text shows that
    // neither run replaced it.
    EXPECT_EQ(support::readFile(destination / "The Lanterns" / "Harbour Songs" / "Morning Light.wav"),
              "the user's own");
    std::map<fs::path, int> names;
    for (const auto &result : {first, second}) {
        for (const auto &[track, file] : result->TracksCopied()) {
            SCOPED_TRACE(file.path().string());
            ++names[file.path()];
            // A path outside the destination would come out as empty or begin with "..".
            const fs::path relative = file.path().lexically_relative(destination);
            EXPECT_FALSE(relative.empty() || *relative.begin() == "..");
            // Rebuilds the source from the track's colon-separated path, so
            // "iPod_Control:Music:F00" becomes those three folders below the mount point, and the
            // copy is compared with it byte for byte.
            fs::path source = volumes.fat;
            for (const std::string &part : text::split(track->FilePath(), ":"))
                source /= part;
            EXPECT_EQ(support::readBytes(file.path()), support::readBytes(source));
        }
    }
    // Two runs over n tracks must give 2n different paths. A name used twice would fold into one
    // map key and make the size fall short.
    EXPECT_EQ(names.size(), 2 * tracks.size()) << "every copy has a name of its own";
    // Neither run may leave a file with ".part" in its name behind.
    for (const std::string &entry : listing(destination))
        EXPECT_EQ(entry.find(".part"), std::string::npos) << entry;

    // Names holding what exFAT refuses become names it takes.
    copytest::TestDevice odd({{1, "Why? \"Me\" <A|B>*\\", "Who?", "B", ":iPod_Control:Music:F00:T1.mp3", "odd"}}, {});
    iPodFileExporter exporter(odd.device);
    exporter.SetTracksToCopy(odd.allTracks());
    // A second folder keeps the demo copies out of the exact listing below.
    const fs::path stick = volumes.exfat / "Velistra 2";
    fs::create_directories(stick);
    EXPECT_EQ(
        exporter.PerformCopy(FolderItem(stick), "[Artist]:[Album]:[Title]", nullptr, FilenameCollisionBehavior::Skip)
            ->ToString(),
        "Copied 1 file");
    // Each refused character turns into one underscore, so "<A|B>*\" becomes "_A_B___", with three
    // at the end for ">", "*" and "\". The replacement depends on the destination's file system;
    // where these characters are allowed, the same title keeps them.
    EXPECT_EQ(listing(stick), (std::vector<std::string>{"Who_/", "Who_/B/", "Who_/B/Why_ _Me_ _A_B___.mp3"}));
}
