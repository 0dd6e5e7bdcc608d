// The main road on the real main window: a demo iPod appears in the device list as it is
// plugged in and goes when it leaves, Next opens it on a worker, Easy counts it, and "Copy To
// Hard Drive" copies every track into "[Artist]/[Album]/[Title].ext" below "Velistra 1" in the
// Music folder, ending on the result page; "Import To iTunes" fills the iTunes stand-in's
// library. Handhelds of the simulated backend come and go as rows, an unpaired one shows why it
// cannot be opened, and the version gate sends a handheld on or to the incompatibility page.
#include "controls/StaticTextFlickerFree.h"
#include "copy/gui/ExporterFinishedForm.h"
#include "copy/gui/ExporterForm.h"
#include "demoipod/DemoIpod.h"
#include "device/DeviceDetection.h"
#include "device/SimulatedHandhelds.h"
#include "device/iPhoneConnectionListener.h"
#include "itunes/ProcessManager.h"
#include "itunes/PropertyList.h"
#include "itunes/ScriptHost.h"
#include "itunes/iTunesAppScripts.h"
#include "itunes/iTunesSpecialFolder.h"
#include "itunes_host/StandInHost.h"
#include "mobiledevice/MobileDevice.h"
#include "pages/PagesOnWindow.h"
#include "pages/winAdvancedOrBasic.h"
#include "pages/winBasic.h"
#include "pages/winNotCompatible.h"
#include "pages/winSelectIDevice.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedEnvironment.h"
#include "support/TestFiles.h"
#include "window/MainWindowHVX.h"
#include "window/MainWindowHVXToolbar.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

using pagetest::item;
using pagetest::top;

std::size_t filesBelow(const fs::path &folder)
{
    std::size_t count = 0;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        count += entry.is_regular_file();
    return count;
}

// The playlist the pages are told to import the device's master playlist into.
constexpr const char *kMasterPlaylistLabel = "Whole Device";

// The device page over the test's own volume folder (none: no mounted iPods at all); the
// machine's real mounts never show.
winSelectIDevice *showDevicePage(const fs::path &volumes = {})
{
    pages::PageSettings settings{"http://www.example.com", "example.com", nullptr, kMasterPlaylistLabel};
    if (!volumes.empty()) {
        platform::VolumeMonitor::Options sources;
        sources.volumeFolders = {volumes};
        settings.Devices = std::make_shared<DeviceDetection>(sources);
    }
    auto *page = new winSelectIDevice(settings);
    page->Show(true);
    return page;
}

// Selects a device row and presses Next; true once the opening has led on to the next page.
bool openDevice(winSelectIDevice *page, int row)
{
    page->Listbox1->setCurrentRow(row);
    bool finished = false, opened = false;
    const QMetaObject::Connection watch =
        QObject::connect(page, &winSelectIDevice::OpeningFinished, page, [&](bool ok) {
            finished = true;
            opened = ok;
        });
    item("tbrNext")->trigger();
    const bool ended = support::waitUntil([&] { return finished; }, std::chrono::seconds(60));
    QObject::disconnect(watch);
    return ended && opened;
}

TEST(MainRoad, FromPlugInToCopiedFiles)
{
    support::TempDir dir;
    const fs::path volumes = dir / "volumes";
    fs::create_directories(volumes);
    ASSERT_TRUE(demoipod::writeDemoIpod(volumes / "DEMO-IPOD").ok());
    // The program's folders and the user's Music folder, all inside the test's own folder.
    const support::FoldersBelow folders(dir.path());

    winSelectIDevice *page = showDevicePage(volumes);
    auto &window = MainWindowHVX::instance();
    EXPECT_EQ(window.contentArea()->size(), QSize(326, 381));

    // A volume mounted before the page opened is listed at once.
    ASSERT_TRUE(support::waitUntil([&] { return page->Listbox1->DeviceCount() == 1; }));
    EXPECT_EQ(page->Listbox1->NameAt(0), "DEMO-IPOD");

    // Plugged in and pulled out while the page is open; a volume without iPod_Control never shows.
    ASSERT_TRUE(demoipod::writeDemoIpod(dir / "staging" / "SECOND").ok());
    fs::rename(dir / "staging" / "SECOND", volumes / "SECOND");
    fs::create_directories(volumes / "USB-STICK" / "Photos");
    ASSERT_TRUE(support::waitUntil([&] { return page->Listbox1->DeviceCount() == 2; }));
    EXPECT_EQ(page->Listbox1->NameAt(1), "SECOND");
    fs::remove_all(volumes / "SECOND");
    ASSERT_TRUE(support::waitUntil([&] { return page->Listbox1->DeviceCount() == 1; }));
    EXPECT_EQ(page->Listbox1->NameAt(0), "DEMO-IPOD");

    // Next without a choice asks for one; with the demo iPod chosen it opens it.
    ASSERT_NE(item("tbrNext"), nullptr);
    item("tbrNext")->trigger();
    EXPECT_FALSE(page->IsOpening());
    page->Listbox1->setCurrentRow(1);
    bool finished = false, opened = false;
    QObject::connect(page, &winSelectIDevice::OpeningFinished, page, [&](bool ok) {
        finished = true;
        opened = ok;
    });
    item("tbrNext")->trigger();
    EXPECT_TRUE(page->IsOpening());
    item("tbrNext")->trigger(); // a second Next while opening is ignored
    ASSERT_TRUE(support::waitUntil([&] { return finished; }, std::chrono::seconds(60)));
    ASSERT_TRUE(opened);
    ASSERT_NE(top<winAdvancedOrBasic>(), nullptr);
    EXPECT_EQ(window.contentArea()->size(), QSize(600, 219));
    EXPECT_EQ(item("tbrBack")->text(), "Back");

    // Easy: the counts of what the demo device holds.
    top<winAdvancedOrBasic>()->PictureButton1->click();
    winBasic *easy = top<winBasic>();
    ASSERT_NE(easy, nullptr);
    EXPECT_EQ(window.contentArea()->size(), QSize(485, 241));
    const demoipod::DemoVolume demo = demoipod::demoContents();
    EXPECT_TRUE(easy->StaticText[1]->text().endsWith(" Music Files"));
    EXPECT_EQ(easy->ReturnTracksToCopy().size(), demo.tracks.size());

    // Copy To Hard Drive: the progress page runs the copy, the result page reports it.
    item("tbrHardDrive")->trigger();
    ASSERT_TRUE(support::waitUntil([&] { return top<ExporterFinishedForm>() != nullptr; }, std::chrono::seconds(60)));
    auto *result = top<ExporterFinishedForm>();
    EXPECT_EQ(result->txtProgress->Text(), QString("Copied %1 files").arg(demo.tracks.size()));
    ASSERT_NE(item("tbrShow"), nullptr);
    const fs::path copied = dir / "Music" / "Velistra 1";
    ASSERT_TRUE(fs::is_directory(copied));
    EXPECT_EQ(filesBelow(copied), demo.tracks.size());
    // Every one of them is seen by ls without -a and by file managers.
    for (const auto &entry : fs::recursive_directory_iterator(copied))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    const demoipod::DemoTrack &first = demo.tracks.front();
    bool found = false;
    for (const auto &entry : fs::recursive_directory_iterator(copied))
        found |=
            entry.path().parent_path() == copied / first.artist / first.album && entry.path().stem() == first.title;
    EXPECT_TRUE(found) << "no " << first.artist << "/" << first.album << "/" << first.title;

    // Back leaves the result and the progress page together: the easy page is on top again.
    item("tbrBack")->trigger();
    ASSERT_TRUE(support::waitUntil([&] { return top<winBasic>() == easy; }));
    EXPECT_EQ(window.contentArea()->size(), QSize(485, 241));
}

// Answers the program's "Open iTunes" question whenever it is up; counts the questions.
class OpenITunesAnswerer {
public:
    OpenITunesAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == "Open iTunes") {
                    ++questions;
                    button->click();
                }
            }
        });
        m_timer.start(20);
    }
    int questions = 0;

private:
    QTimer m_timer;
};

// A track as the library and the device both tell it apart: file size and play count.
using TrackKey = std::pair<std::int64_t, std::int64_t>;

// What the stand-in's library holds: its tracks' files and keys, and each playlist's name with
// the keys of its tracks in order.
struct LibraryContents {
    std::map<std::int64_t, TrackKey> tracks; // by track id
    std::vector<fs::path> files;
    std::map<std::string, std::vector<TrackKey>> playlists;
};

LibraryContents readLibrary(const fs::path &file)
{
    LibraryContents contents;
    const auto bytes = support::readBytes(file);
    auto plist = itunes::PropertyList::parse(bytes);
    EXPECT_TRUE(plist.ok());
    if (!plist.ok())
        return contents;
    using namespace itunes;
    forEachEntry(dictItem(plist->root(), "Tracks"), [&](const std::string &, plist_t track) {
        const std::int64_t id = integerValue(dictItem(track, "Track ID")).value_or(-1);
        contents.tracks[id] = {integerValue(dictItem(track, "Size")).value_or(-1),
                               integerValue(dictItem(track, "Play Count")).value_or(0)};
        const std::string location = stringValue(dictItem(track, "Location")).value_or("");
        contents.files.push_back(iTunesSpecialFolder::GetFolderItemFromFileURL(location).path());
        return true;
    });
    const plist_t lists = dictItem(plist->root(), "Playlists");
    for (uint32_t i = 0; lists && i < plist_array_get_size(lists); ++i) {
        const plist_t list = plist_array_get_item(lists, i);
        std::vector<TrackKey> keys;
        const plist_t items = dictItem(list, "Playlist Items");
        for (uint32_t j = 0; items && j < plist_array_get_size(items); ++j) {
            const plist_t item = plist_array_get_item(items, j);
            keys.push_back(contents.tracks[integerValue(dictItem(item, "Track ID")).value_or(-1)]);
        }
        contents.playlists[stringValue(dictItem(list, "Name")).value_or("")] = keys;
    }
    return contents;
}

TEST(MainRoad, ImportToITunesFillsTheStandInLibrary)
{
    support::TempDir dir;
    const fs::path volumes = dir / "volumes";
    ASSERT_TRUE(demoipod::writeDemoIpod(volumes / "DEMO-IPOD").ok());
    // The program's folders and the user's Music folder, all inside the test's own folder.
    const support::FoldersBelow folders(dir.path());
    // As the program does at start: the stand-in answers for iTunes, in the user's own folders.
    auto standIn = std::make_shared<itunes_host::StandInHost>();
    itunes::installScriptHost(standIn);
    ASSERT_FALSE(standIn->isRunning());

    winSelectIDevice *page = showDevicePage(volumes);
    ASSERT_TRUE(support::waitUntil([&] { return page->Listbox1->DeviceCount() == 1; }));
    ASSERT_TRUE(openDevice(page, 1));
    ASSERT_NE(top<winAdvancedOrBasic>(), nullptr);
    top<winAdvancedOrBasic>()->PictureButton1->click();
    ASSERT_NE(top<winBasic>(), nullptr);

    OpenITunesAnswerer answerer;
    item("tbriTunes")->trigger();
    ASSERT_TRUE(support::waitUntil([&] { return top<ExporterFinishedForm>() != nullptr; }, std::chrono::seconds(60)));
    EXPECT_EQ(answerer.questions, 1);
    EXPECT_TRUE(standIn->isRunning());
    const demoipod::DemoVolume demo = demoipod::demoContents();
    EXPECT_EQ(top<ExporterFinishedForm>()->txtProgress->Text(), QString("Imported %1 files").arg(demo.tracks.size()));
    // An import offers no folder to show.
    EXPECT_EQ(item("tbrShow"), nullptr);

    // Every track is in the library once, in this run's copy; every playlist with its tracks in
    // order, the master playlist under its label.
    ASSERT_TRUE(fs::exists(standIn->libraryFile().path())) << standIn->libraryFile().path();
    const LibraryContents library = readLibrary(standIn->libraryFile().path());
    std::map<std::int32_t, TrackKey> demoKeys;
    std::multiset<TrackKey> expected, imported;
    for (const demoipod::DemoTrack &track : demo.tracks) {
        demoKeys[track.id] = {track.fileSize, track.playCount};
        expected.insert(demoKeys[track.id]);
    }
    for (const auto &[id, key] : library.tracks)
        imported.insert(key);
    EXPECT_EQ(imported, expected);
    const fs::path copied = dir / "Music" / "Velistra 1"; // files are referenced where the import put them
    for (const fs::path &file : library.files) {
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
        EXPECT_EQ(std::mismatch(copied.begin(), copied.end(), file.begin(), file.end()).first, copied.end()) << file;
    }
    for (const demoipod::DemoPlaylist &playlist : demo.playlists) {
        const std::string name = playlist.master ? kMasterPlaylistLabel : playlist.name;
        SCOPED_TRACE(name);
        ASSERT_TRUE(library.playlists.contains(name));
        std::vector<TrackKey> keys;
        for (std::int32_t id : playlist.trackIds)
            keys.push_back(demoKeys[id]);
        EXPECT_EQ(library.playlists.at(name), keys);
    }

    itunes::iTunesAppScripts::Close();
    itunes::installScriptHost(nullptr);
}

// An import whose library cannot be written (a full disk) never reads "Imported": nothing was
// imported, every track is an error, the library stays as it was, and the copies left on disk
// can be shown.
// A device pulled out after it was opened is not copied from: the start goes back to the device
// page and says why, and makes no folder.
TEST(MainRoad, ACopyFromAGoneDeviceGoesBackToTheDevicePage)
{
    support::TempDir dir;
    const fs::path volumes = dir / "volumes";
    ASSERT_TRUE(demoipod::writeDemoIpod(volumes / "DEMO-IPOD").ok());
    // The program's folders and the user's Music folder, all inside the test's own folder.
    const support::FoldersBelow folders(dir.path());
    winSelectIDevice *page = showDevicePage(volumes);
    ASSERT_TRUE(support::waitUntil([&] { return page->Listbox1->DeviceCount() == 1; }));
    ASSERT_TRUE(openDevice(page, 1));
    top<winAdvancedOrBasic>()->PictureButton1->click();
    ASSERT_NE(top<winBasic>(), nullptr);

    fs::rename(volumes / "DEMO-IPOD", dir / "PULLED");
    ASSERT_TRUE(support::waitUntil([&] { return page->Listbox1->DeviceCount() == 0; }));
    item("tbrHardDrive")->trigger();
    ASSERT_TRUE(support::waitUntil([&] { return MainWindowHVX::instance().topPage() == page; }));
    const auto boxes = MainWindowHVX::instance().findChildren<QMessageBox *>("PageMessage");
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.back()->text(), "\u201CDEMO-IPOD\u201D was disconnected, so nothing can be copied from it. "
                                    "Connect it again and choose it here.");
    EXPECT_FALSE(fs::exists(dir / "Music" / "Velistra 1"));
}

TEST(MainRoad, AnImportTheLibraryCannotKeepSaysNothingWasImported)
{
    support::TempDir dir;
    const fs::path volumes = dir / "volumes";
    ASSERT_TRUE(demoipod::writeDemoIpod(volumes / "DEMO-IPOD").ok());
    // The program's folders and the user's Music folder, all inside the test's own folder.
    const support::FoldersBelow folders(dir.path());
    // A library larger than the disk lets any file grow during the import.
    const fs::path library = dir / "Music" / "iTunes" / "iTunes Library.xml";
    support::writeFile(library, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                "\t<key>Application Version</key><string>10.2</string>\n"
                                "\t<key>Padding</key><string>" +
                                    std::string(2 << 20, 'x') + "</string>\n</dict>\n</plist>\n");
    const std::string before = support::readFile(library);
    auto standIn = std::make_shared<itunes_host::StandInHost>();
    itunes::installScriptHost(standIn);

    winSelectIDevice *page = showDevicePage(volumes);
    ASSERT_TRUE(support::waitUntil([&] { return page->Listbox1->DeviceCount() == 1; }));
    ASSERT_TRUE(openDevice(page, 1));
    top<winAdvancedOrBasic>()->PictureButton1->click();
    ASSERT_NE(top<winBasic>(), nullptr);
    OpenITunesAnswerer answerer;
    {
        support::FileSizeLimit fullDisk(1 << 20); // the demo's files are all far smaller
        item("tbriTunes")->trigger();
        ASSERT_TRUE(
            support::waitUntil([&] { return top<ExporterFinishedForm>() != nullptr; }, std::chrono::seconds(60)));
    }
    const std::size_t tracks = demoipod::demoContents().tracks.size();
    EXPECT_EQ(top<ExporterFinishedForm>()->txtProgress->Text(),
              QString("No files were imported with %1 errors").arg(tracks));
    ASSERT_NE(item("tbrShow"), nullptr) << "the copies are on disk";
    EXPECT_EQ(filesBelow(dir / "Music" / "Velistra 1"), tracks);
    itunes::iTunesAppScripts::Close();
    itunes::installScriptHost(nullptr);
    standIn.reset();
    EXPECT_EQ(support::readFile(library), before);
}

// The mode page's texts are whole in the desktop's own font, none cut at an edge.
TEST(ModePage, EveryLabelShowsItsWholeText)
{
    winAdvancedOrBasic page{pages::PageSettings{}};
    page.show();
    const QList<QLabel *> labels = page.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 3);
    for (const QLabel *label : labels) {
        SCOPED_TRACE(label->text().toStdString());
        const QRect room = label->contentsRect();
        const QRect needed =
            QFontMetrics(label->font())
                .boundingRect(room, int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0),
                              label->text());
        EXPECT_TRUE(room.contains(needed))
            << "needs " << needed.width() << "x" << needed.height() << " in " << room.width() << "x" << room.height();
        EXPECT_TRUE(page.rect().contains(label->geometry()));
    }
}

// The device page over the simulated handheld backend, with no iPod mounted.
class DevicePageWithHandhelds : public ::testing::Test {
protected:
    void TearDown() override { iPhoneConnectionListener::Shutdown(); }

    QString shownMessage() const
    {
        const auto boxes = MainWindowHVX::instance().findChildren<QMessageBox *>("PageMessage");
        return boxes.isEmpty() ? QString() : boxes.back()->text();
    }

    support::TempDir dir;
    const support::FoldersBelow folders{dir.path()};
    SimulatedHandhelds handhelds;
};

TEST_F(DevicePageWithHandhelds, RowsComeAndGoAndAnUnpairedOneSaysWhy)
{
    handhelds.plugDemo("PHONE-A");
    winSelectIDevice *page = showDevicePage();
    // One connected before the page opened, one after; an unpaired one is listed with its reason.
    ASSERT_TRUE(support::waitUntil([&] { return page->Listbox1->DeviceCount() == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(page->Listbox1->NameAt(0), "Demo iPhone");
    EXPECT_TRUE(page->Listbox1->item(1)->toolTip().isEmpty());
    handhelds.plugDemo("PHONE-B", "DeviceName = Locked Phone\nPaired = false\n");
    ASSERT_TRUE(support::waitUntil([&] { return page->Listbox1->DeviceCount() == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(page->Listbox1->NameAt(1), "Locked Phone");
    EXPECT_TRUE(page->Listbox1->item(2)->toolTip().contains("not paired with this computer"))
        << page->Listbox1->item(2)->toolTip().toStdString();

    // Next on the unpaired one names it and the reason, and leaves the button ready again.
    EXPECT_FALSE(openDevice(page, 2));
    EXPECT_EQ(MainWindowHVX::instance().topPage(), page);
    EXPECT_TRUE(shownMessage().startsWith("\u201CLocked Phone\u201D could not be opened: This iPhone or iPod touch "
                                          "is not paired with this computer."))
        << shownMessage().toStdString();
    EXPECT_EQ(item("tbrNext")->text(), "Next");

    // Unplugged, each takes only its own row.
    std::filesystem::remove_all(handhelds.root / "PHONE-A");
    ASSERT_TRUE(support::waitUntil([&] { return page->Listbox1->DeviceCount() == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(page->Listbox1->NameAt(0), "Locked Phone");
    std::filesystem::remove_all(handhelds.root / "PHONE-B");
    ASSERT_TRUE(support::waitUntil([&] { return page->Listbox1->DeviceCount() == 0; }, std::chrono::seconds(30)));
}

// The version gate for handhelds, as the page applies it to an opened device.
struct HandheldVersion {
    const char *version;
    bool passes;
};

void PrintTo(const HandheldVersion &c, std::ostream *out)
{
    *out << '"' << c.version << '"';
}

class HandheldVersionGate : public DevicePageWithHandhelds, public ::testing::WithParamInterface<HandheldVersion> {};

TEST_P(HandheldVersionGate, LeadsOnOrToTheIncompatibilityPage)
{
    const HandheldVersion c = GetParam();
    handhelds.plugDemo("PHONE", std::string("ProductVersion = ") + c.version + "\n");
    winSelectIDevice *page = showDevicePage();
    ASSERT_TRUE(support::waitUntil([&] { return page->Listbox1->DeviceCount() == 1; }, std::chrono::seconds(30)));
    ASSERT_TRUE(openDevice(page, 1));
    if (c.passes) {
        EXPECT_NE(top<winAdvancedOrBasic>(), nullptr);
        return;
    }
    auto *refused = top<winNotCompatible>();
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(MainWindowHVX::instance().contentArea()->size(), QSize(757, 136));
    EXPECT_EQ(refused->StaticText1->text().toStdString(),
              std::string("This program is designed to work with version 4.3 of iPhone.\n") + "You are using version " +
                  c.version + " of iPhone.\n" + "Please visit www.example.com to download a compatible version.");
}

INSTANTIATE_TEST_SUITE_P(Versions, HandheldVersionGate,
                         ::testing::Values(HandheldVersion{"4.3", true}, HandheldVersion{"4.2.1", true},
                                           HandheldVersion{"4.3.1", false}, HandheldVersion{"5.0", false},
                                           HandheldVersion{"", false}),
                         [](const ::testing::TestParamInfo<HandheldVersion> &info) {
                             std::string name = std::string("v") + info.param.version;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name == "v" ? std::string("empty") : name;
                         });

} // namespace
