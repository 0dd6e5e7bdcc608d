// The keyboard alone takes the user along the whole road on the real main window: Down and
// Return on the device page, Return for each page's forward command, Alt+Left for Back, Escape
// for Stop, Tab through every toolbar command (each showing that it has the keyboard) and out
// of the track table, Space and Return on the focused command.
#include "controls/TavoSourceList.h"
#include "copy/gui/ExporterFinishedForm.h"
#include "copy/gui/ExporterForm.h"
#include "demoipod/DemoIpod.h"
#include "device/DeviceDetection.h"
#include "pages/PagesOnWindow.h"
#include "pages/winAdvanced.h"
#include "pages/winAdvancedOrBasic.h"
#include "pages/winBasic.h"
#include "pages/winSelectIDevice.h"
#include "trackselection/TrackCheckMap.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using namespace pagetest;

namespace {

std::size_t filesBelow(const fs::path &folder)
{
    std::size_t count = 0;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        count += entry.is_regular_file();
    return count;
}

class Keyboard : public PagesOnWindow {};

TEST_F(Keyboard, TheWholeRoadWithKeysOnly)
{
    const fs::path volumes = dir / "volumes";
    ASSERT_TRUE(demoipod::writeDemoIpod(volumes / "A-POD").ok());
    ASSERT_TRUE(demoipod::writeDemoIpod(volumes / "B-POD").ok());
    platform::VolumeMonitor::Options sources;
    sources.volumeFolders = {volumes};
    auto *page = new winSelectIDevice(
        pages::PageSettings{"http://www.example.com", "example.com", std::make_shared<DeviceDetection>(sources)});
    page->Show(true);
    ASSERT_TRUE(support::waitUntil([&] { return page->Listbox1->DeviceCount() >= 2; }));

    // The list has the keyboard and shows it before a key is pressed; Return with nothing
    // chosen does nothing, the first Down chooses the first device and Return opens it.
    EXPECT_EQ(focus(), page->Listbox1);
    EXPECT_TRUE(focusMarkShown(page->Listbox1));
    press(Qt::Key_Return);
    EXPECT_FALSE(page->IsOpening());
    press(Qt::Key_Down);
    ASSERT_TRUE(page->Listbox1->SelectedDevice());
    EXPECT_EQ(page->Listbox1->SelectedDevice()->name, page->Listbox1->NameAt(0));
    // Down on to the first demo iPod, in whatever order the two arrived.
    for (int i = 0; i < page->Listbox1->DeviceCount() && page->Listbox1->SelectedDevice()->name != "A-POD"; ++i)
        press(Qt::Key_Down);
    ASSERT_EQ(page->Listbox1->SelectedDevice()->name, "A-POD");
    press(Qt::Key_Return);
    EXPECT_TRUE(page->IsOpening());
    ASSERT_TRUE(support::waitUntil([&] { return top<winAdvancedOrBasic>() != nullptr; }, std::chrono::seconds(60)));

    // The mode page's Return picks Easy, which shows it has the keyboard; Alt+Left goes back
    // and Return picks Easy again.
    EXPECT_TRUE(focusMarkShown(top<winAdvancedOrBasic>()->PictureButton1));
    press(Qt::Key_Return);
    ASSERT_NE(top<winBasic>(), nullptr);
    press(Qt::Key_Left, Qt::AltModifier);
    ASSERT_NE(top<winAdvancedOrBasic>(), nullptr);
    press(Qt::Key_Return);
    ASSERT_NE(top<winBasic>(), nullptr);

    // Return on the easy page: "Copy To Hard Drive", every track on disk.
    press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(support::waitUntil([&] { return top<ExporterFinishedForm>() != nullptr; }, std::chrono::seconds(60)));
    EXPECT_EQ(filesBelow(dir / "Music" / "Velistra 1"), demoipod::demoContents().tracks.size());

    // Back from the result page with Alt+Left; a second run, and Escape is Stop. Return and
    // Escape go straight to the focused control (shortcuts first, as the window system sends
    // them), with no event loop in between, so the run cannot end before Escape arrives.
    press(Qt::Key_Left, Qt::AltModifier);
    ASSERT_NE(top<winBasic>(), nullptr);
    QTest::keyClick(focus(), Qt::Key_Return);
    ASSERT_NE(top<ExporterForm>(), nullptr);
    QSignalSpy stops(item("tbrStop"), &QAction::triggered);
    QTest::keyClick(focus(), Qt::Key_Escape);
    EXPECT_EQ(stops.count(), 1);
    ASSERT_TRUE(support::waitUntil([&] { return top<ExporterFinishedForm>() != nullptr; }, std::chrono::seconds(60)));
}

TEST_F(Keyboard, TabReachesEveryCommandOfTheAdvancedPageAndShowsWhere)
{
    auto *page = new winAdvanced(pages::PageSettings{});
    page->Show(openDemoIpod());
    const std::uint64_t tracks = page->CheckMap().Count();
    ASSERT_GT(tracks, 0u);
    EXPECT_EQ(focus(), page->sourceList);

    // Around the whole Tab order: every command and both lists, each showing the keyboard's
    // mark, the window's picture changing at every step, and Tab never kept in the table.
    const char *commands[] = {"tbrBack", "tbrUnselect", "tbrSelect", "tbrHardDrive", "tbriTunes"};
    std::set<QWidget *> expected = {page->sourceList, page->Listbox1};
    for (const char *name : commands) {
        ASSERT_NE(button(name), nullptr) << name;
        expected.insert(button(name));
    }
    std::set<QWidget *> reached;
    QImage before = picture(window.get());
    for (int i = 0; i < 10 && reached.size() < expected.size(); ++i) {
        QWidget *from = focus();
        press(Qt::Key_Tab);
        ASSERT_NE(focus(), from) << "Tab " << i << " stayed";
        reached.insert(focus());
        EXPECT_TRUE(focusMarkShown(focus())) << focus()->metaObject()->className();
        const QImage now = picture(window.get());
        EXPECT_GT(pixelsChanged(before, now), 0) << "Tab " << i << " showed nothing new";
        before = now;
    }
    EXPECT_EQ(reached, expected);

    // Space and Return press the focused command.
    button("tbrUnselect")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_EQ(page->CheckMap().CheckedCount(), 0u);
    button("tbrSelect")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_EQ(page->CheckMap().CheckedCount(), tracks);

    // In the table the arrows choose a track and Space marks it.
    page->Listbox1->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    press(Qt::Key_Space);
    EXPECT_EQ(page->CheckMap().CheckedCount(), tracks - 1);
}

// The table's mark is plain: a frame around all of it, not a faint dotted cell.
TEST_F(Keyboard, TheTrackTablesMarkIsPlain)
{
    auto *page = new winAdvanced(pages::PageSettings{});
    page->Show(openDemoIpod());
    page->sourceList->setFocus(Qt::TabFocusReason);
    const QImage without = picture(page->Listbox1);
    page->Listbox1->setFocus(Qt::TabFocusReason);
    const QImage with = picture(page->Listbox1);
    const QSize area = page->Listbox1->viewport()->size();
    EXPECT_GE(pixelsChanged(without, with), area.width() + area.height());
}

} // namespace
