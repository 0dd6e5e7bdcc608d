// Opening a large iPod from the device page on the real main window: Back (Alt+Left) or Escape
// while the button says "Loading" gives the opening up at once and stops its worker inside the
// database read; the next Next opens the device whole on the same worker, and the page lets the
// device it no longer shows go before it reads the next.
#include "device/DeviceDetection.h"
#include "device/iPod.h"
#include "devicedb/TrackList.h"
#include "itdbwriter/ItdbWriter.h"
#include "pages/PagesOnWindow.h"
#include "pages/winAdvancedOrBasic.h"
#include "pages/winSelectIDevice.h"
#include "support/ScopedEnvironment.h"
#include "support/TestFiles.h"
#include "window/MainWindowHVX.h"
#include "window/MainWindowHVXToolbar.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kTracks = 50000;

using pagetest::item;
using pagetest::top;

// An iPod volume whose database holds `tracks` tracks and the master playlist of them all.
void writeLargeIpod(const fs::path &volume, int tracks)
{
    itdbwriter::DatabaseSpec spec;
    itdbwriter::PlaylistSpec master;
    master.name = volume.filename().string();
    master.master = 1;
    for (int i = 1; i <= tracks; ++i) {
        itdbwriter::TrackSpec track;
        track.id = i;
        track.fileSize = 4000000;
        track.texts = {{1, "Track " + std::to_string(i)},
                       {2, ":iPod_Control:Music:F" + std::to_string(i % 50) + ":T" + std::to_string(i) + ".m4a"},
                       {3, "Album " + std::to_string(i / 12)},
                       {4, "Artist " + std::to_string(i / 120)}};
        spec.tracks.push_back(std::move(track));
        master.trackIds.push_back(i);
    }
    spec.playlists.push_back(std::move(master));
    support::writeFile(volume / "iPod_Control" / "iTunes" / "iTunesDB", itdbwriter::buildDatabase(spec));
}

TEST(DeviceOpening, BackWhileLoadingStopsTheWorkerAndTheNextOpeningReadsTheDevice)
{
    support::TempDir dir;
    const fs::path volumes = dir / "volumes";
    writeLargeIpod(volumes / "BIG-IPOD", kTracks);
    const support::FoldersBelow folders(dir.path());

    pages::PageSettings settings{"http://www.example.com", "example.com", nullptr};
    platform::VolumeMonitor::Options sources;
    sources.volumeFolders = {volumes};
    settings.Devices = std::make_shared<DeviceDetection>(sources);
    auto *page = new winSelectIDevice(settings);
    page->Show(true);
    ASSERT_TRUE(support::waitUntil([&] { return page->Listbox1->DeviceCount() == 1; }));

    int abandoned = 0;
    bool stoppedEarly = false;
    QObject::connect(page, &winSelectIDevice::OpeningAbandoned, page, [&](bool stopped) {
        ++abandoned;
        stoppedEarly = stopped;
    });
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } backKeys[] = {{"Alt+Left", Qt::Key_Left, Qt::AltModifier}, {"Escape", Qt::Key_Escape, Qt::NoModifier}};
    for (const auto &back : backKeys) {
        SCOPED_TRACE(back.name);
        abandoned = 0;
        page->Listbox1->setCurrentRow(1);
        item("tbrNext")->trigger();
        ASSERT_TRUE(page->IsOpening());
        EXPECT_EQ(item("tbrNext")->text(), "Loading");
        // Pressed once the worker is well under way: a whole opening of this device takes more
        // than a second here (it copies and reads some 30 MB).
        support::waitUntil([] { return false; }, std::chrono::milliseconds(100));
        ASSERT_TRUE(page->IsOpening()) << "the device opened before Back could be pressed";
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused && page->isAncestorOf(focused) ? focused : page, back.key, back.modifiers);

        // Back on the device page at once, the button ready for the next Next.
        EXPECT_FALSE(page->IsOpening());
        EXPECT_EQ(item("tbrNext")->text(), "Next");
        ASSERT_TRUE(support::waitUntil([&] { return abandoned == 1; }, std::chrono::seconds(60)));
        EXPECT_TRUE(stoppedEarly) << "the worker read the whole device after Back";
        EXPECT_EQ(MainWindowHVX::instance().topPage(), page);
        EXPECT_EQ(page->miPod, nullptr);
    }

    // The next Next opens the device whole, on the same worker.
    bool finished = false, opened = false;
    QObject::connect(page, &winSelectIDevice::OpeningFinished, page, [&](bool ok) {
        finished = true;
        opened = ok;
    });
    const auto openFully = [&] {
        finished = opened = false;
        item("tbrNext")->trigger();
        return support::waitUntil([&] { return finished; }, std::chrono::seconds(120)) && opened;
    };
    ASSERT_TRUE(openFully());
    ASSERT_NE(page->miPod, nullptr);
    EXPECT_EQ(page->miPod->Tracks()->Count(), std::size_t(kTracks));
    EXPECT_NE(top<winAdvancedOrBasic>(), nullptr);

    // Back on the device page, the device it no longer shows goes before the next one is read:
    // the page never holds two databases.
    const std::weak_ptr<iPod> first = page->miPod;
    MainWindowHVX::instance().topPage()->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // as the event loop would
    ASSERT_EQ(MainWindowHVX::instance().topPage(), page);
    page->Listbox1->setCurrentRow(1);
    finished = false;
    item("tbrNext")->trigger();
    EXPECT_TRUE(first.expired());
    ASSERT_TRUE(support::waitUntil([&] { return finished; }, std::chrono::seconds(120)));
    MainWindowHVX::instance().topPage()->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    page->miPod.reset();
}

} // namespace
