// The main road on the real main window: a demo iPod appears in the device list as it is
// plugged in and goes when it leaves, Next opens it on a worker, Easy counts it, and "Copy To
// Hard Drive" copies every track into "[Artist]/[Album]/[Title].ext" below "Velistra 1" in the
// Music folder, ending on the result page.
#include "copy/gui/ExporterFinishedForm.h"
#include "copy/gui/ExporterForm.h"
#include "controls/StaticTextFlickerFree.h"
#include "core/gui/MainWindowHVX.h"
#include "core/gui/MainWindowHVXToolbar.h"
#include "demoipod/DemoIpod.h"
#include "pages/winAdvancedOrBasic.h"
#include "pages/winBasic.h"
#include "pages/winSelectIDevice.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

QAction *item(const char *name)
{
    for (QAction *action : MainWindowHVX::instance().MainToolbar()->actions()) {
        if (action->objectName() == QLatin1String(name))
            return action;
    }
    return nullptr;
}

template <typename Page>
Page *top()
{
    return qobject_cast<Page *>(MainWindowHVX::instance().topPage());
}

std::size_t filesBelow(const fs::path &folder)
{
    std::size_t count = 0;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        count += entry.is_regular_file();
    return count;
}

TEST(MainRoad, FromPlugInToCopiedFiles)
{
    support::TempDir dir;
    const fs::path volumes = dir / "volumes";
    fs::create_directories(volumes);
    ASSERT_TRUE(demoipod::writeDemoIpod(volumes / "DEMO-IPOD").ok());
    // The program's folders and the user's Music folder, all inside the test's own folder; set
    // before the volume hub and the data folder are first used.
    setenv("VELISTRA_VOLUMES", volumes.c_str(), 1);
    setenv("HOME", dir.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);

    auto *page = new winSelectIDevice(pages::PageSettings{"http://www.example.com", "example.com"});
    page->Show(true);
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
    item("tbrNext")->trigger();  // a second Next while opening is ignored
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
    const demoipod::DemoTrack &first = demo.tracks.front();
    bool found = false;
    for (const auto &entry : fs::recursive_directory_iterator(copied))
        found |= entry.path().parent_path() == copied / first.artist / first.album &&
                 entry.path().stem() == first.title;
    EXPECT_TRUE(found) << "no " << first.artist << "/" << first.album << "/" << first.title;

    // Back leaves the result and the progress page together: the easy page is on top again.
    item("tbrBack")->trigger();
    ASSERT_TRUE(support::waitUntil([&] { return top<winBasic>() == easy; }));
    EXPECT_EQ(window.contentArea()->size(), QSize(485, 241));
}

} // namespace
