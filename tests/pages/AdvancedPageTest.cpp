// The advanced page on the real main window: what it lists and shows, check marks through the
// toolbar, the check column's header and the keyboard, sorting, and what a copy is handed; and
// the easy page's counts of the same device.
#include "controls/TavoSourceList.h"
#include "copy/iPodFileExporter.h"
#include "demoipod/DemoIpod.h"
#include "device/iPod.h"
#include "devicedb/DeviceDouble.h"
#include "devicedb/Playlist.h"
#include "devicedb/Track.h"
#include "itdbwriter/ItdbWriter.h"
#include "pages/CopyStart.h"
#include "pages/PagesOnWindow.h"
#include "pages/winAdvanced.h"
#include "pages/winAdvancedOrBasic.h"
#include "pages/winBasic.h"
#include "support/ModelIds.h"
#include "support/TestFiles.h"
#include "trackselection/TrackTableModel.h"
#include "window/MainWindowHVX.h"
#include "window/MainWindowHVXToolbar.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
namespace w = itdbwriter;

namespace {

using support::ids;
using support::names;

constexpr int kCheck = TrackTableModel::CheckColumn;

// Music 1 "Alpha" (10.2 MB), 2 "Beta" (9.5 MB), 4 "Delta" (0.5 MB); 3 "Gamma" a video podcast
// (media type 6: a movie and a podcast). Playlists: the master, "Mix" (2, 4), a nameless one
// (1) and a podcast playlist (3).
w::DatabaseSpec deviceSpec()
{
    w::DatabaseSpec spec;
    // The sizes are chosen so that totals can be checked by hand: music is 10.2 + 9.5 + 0.5 = 20.2
    // MB, and Gamma's 1.0 MB brings the device to 21.2 MB.
    const struct {
        int id, mediaType;
        std::uint32_t bytes;
        const char *title;
    } tracks[] = {
        {1, 1, 10'200'000, "Alpha"}, {2, 1, 9'500'000, "Beta"}, {3, 6, 1'000'000, "Gamma"}, {4, 1, 500'000, "Delta"}};
    for (const auto &t : tracks) {
        w::TrackSpec track;
        track.id = t.id;
        track.mediaType = t.mediaType;
        track.fileSize = t.bytes;
        // 61 seconds each, so the three music tracks last 183 seconds, which the page shows as "3
        // minutes".
        track.lengthMs = 61'000;
        // Text 1 is the title and text 2 the path on the device, with colons between its parts;
        // the id in the file name keeps the paths apart.
        track.texts = {{1, t.title}, {2, ":iPod_Control:Music:F00:T" + std::to_string(t.id) + ".mp3"}};
        spec.tracks.push_back(track);
    }
    // The order counts: the source list and the copied playlists are both expected in the order
    // given here.
    spec.playlists = {{.name = "iPod", .master = 1, .trackIds = {1, 2, 3, 4}},
                      {.name = "Mix", .trackIds = {2, 4}},
                      {.hasName = false, .trackIds = {1}},
                      {.name = "Casts", .podcast = 1, .trackIds = {3}}};
    return spec;
}

using pagetest::item;
using pagetest::top;

// Answers what the start of a copy asks, so that no dialog opens, and keeps the exporter for the
// test to look at. music and chosen must be set before a copy starts, since the folders are
// created from them on demand.
struct CopyHost : pages::CopyStartHost {
    fs::path music, chosen;
    std::shared_ptr<iPodFileExporter> exporter;

    platform::Result<platform::FolderItem> MusicFolder() override
    {
        fs::create_directories(music);
        return platform::FolderItem(music);
    }
    std::optional<platform::FolderItem> ChooseFolder(const platform::FolderItem &) override
    {
        fs::create_directories(chosen);
        return platform::FolderItem(chosen);
    }
    platform::Result<std::optional<std::uint64_t>> FreeBytes(const platform::FolderItem &) override
    {
        // The largest 64-bit number, so that no copy is turned down for lack of space.
        return std::optional<std::uint64_t>(~0ull);
    }
    // A message to the user means the copy did not start as expected. ADD_FAILURE marks the test
    // as failed but lets it run on, so the checks after it still report.
    void Message(const std::string &message) override { ADD_FAILURE() << message; }
    platform::Result<bool> OpenITunes() override { return true; }
    std::shared_ptr<IITunesImporter> MakeImporter() override { return nullptr; }
    void DeviceGone(const std::string &name) override { ADD_FAILURE() << name << " gone"; }
    void ShowProgress(std::shared_ptr<iPodFileExporter> e, std::shared_ptr<IITunesImporter>,
                      const platform::FolderItem &) override
    {
        // Nothing is shown or started here. Sharing ownership keeps the exporter readable after
        // the page has handed it over.
        exporter = std::move(e);
    }
};

// Writes the database of deviceSpec to a temporary volume and opens it as an iPod for each test.
// The main window is a single instance that outlives the tests, so each one has to leave it with
// as many pages as it found.
class AdvancedPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path volume = dir / "POD";
        fs::create_directories(volume / "iPod_Control" / "iTunes");
        support::writeFile(volume / "iPod_Control" / "iTunes" / "iTunesDB", w::buildDatabase(deviceSpec()));
        fs::create_directories(dir / "data");
        auto opened = iPod::CreateiPod(platform::FolderItem(volume), platform::FolderItem(dir / "data"));
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        device = opened.value();
        pagesBefore = MainWindowHVX::instance().pageCount();
    }
    void TearDown() override
    {
        // A test may end with several pages open, for example when an assertion stopped it before
        // its click on Back.
        while (MainWindowHVX::instance().pageCount() > pagesBefore)
            MainWindowHVX::instance().Pop();
        // Deferred deletions wait for an event loop, and none runs between tests. Sending them now
        // destroys such pages while the device and its folder still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The test does not delete the page: it stays on the window until Back or TearDown pops it,
    // and the pointer must not be used after that.
    winAdvanced *open()
    {
        auto *page = new winAdvanced(pages::PageSettings{});
        page->Show(device);
        return page;
    }

    // The source list's row with this name, clicked as the user does.
    static void clickEntry(winAdvanced &page, const QString &name)
    {
        for (int row = 0; row < page.sourceList->ListCount(); ++row) {
            if (page.sourceList->RowNode(row)->Name == name) {
                // Scrolling comes first because a click outside the viewport would miss the row,
                // and because the position below depends on the resulting ScrollY.
                page.sourceList->ScrollToRow(row);
                // The vertical middle of the row within the viewport: unscrolled, row 3 is clicked
                // at 3.5 row heights.
                const int y = row * winAdvanced::kRowHeight - page.sourceList->ScrollY() + winAdvanced::kRowHeight / 2;
                QTest::mouseClick(page.sourceList->viewport(), Qt::LeftButton, {}, QPoint(80, y));
                return;
            }
        }
        // Reached only when no row has the name. The test runs on with the previous entry still
        // selected, so later failures may follow from this one.
        ADD_FAILURE() << "no entry " << name.toStdString();
    }

    static void clickHeader(winAdvanced &page, int column)
    {
        // sectionViewportPosition already allows for horizontal scrolling. The middle of the
        // section is used because a press near its edge can start a column resize instead of a
        // click.
        QHeaderView *header = page.Listbox1->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // The check box of a shown row, toggled from the keyboard.
    static void toggleRow(winAdvanced &page, int row)
    {
        // row counts in the list as shown, so the track it means changes with the chosen entry and
        // the sort order. A second call on the same row puts the mark back.
        page.Listbox1->setFocus();
        page.Listbox1->setCurrentIndex(page.Listbox1->model()->index(row, kCheck));
        QTest::keyClick(page.Listbox1, Qt::Key_Space);
    }

    static std::vector<std::string> shownTitles(const winAdvanced &page)
    {
        std::vector<std::string> titles;
        // Read from the view's own model, so the titles come in the order on screen, sorting
        // included.
        const QAbstractItemModel *model = page.Listbox1->model();
        for (int row = 0; row < model->rowCount(); ++row)
            titles.push_back(model->index(row, TrackTableModel::NameColumn).data().toString().trimmed().toStdString());
        return titles;
    }

    static std::vector<bool> shownChecks(const winAdvanced &page)
    {
        std::vector<bool> checks;
        const QAbstractItemModel *model = page.Listbox1->model();
        // A cell without a check state gives 0 here, which is Qt::Unchecked, so it counts as not
        // checked.
        for (int row = 0; row < model->rowCount(); ++row)
            checks.push_back(model->index(row, kCheck).data(Qt::CheckStateRole).toInt() == Qt::Checked);
        return checks;
    }

    // Declared before device, so the iPod is released before the folder that holds its volume.
    support::TempDir dir;
    std::shared_ptr<iPod> device;
    std::size_t pagesBefore = 0;
};

TEST_F(AdvancedPage, TheModePageLeadsHereAndBackReturns)
{
    auto *mode = new winAdvancedOrBasic(pages::PageSettings{});
    mode->Show(device);
    // click() does nothing on a disabled button, so this has to hold before the page can be
    // expected to change.
    ASSERT_TRUE(mode->PictureButton2->isEnabled());
    mode->PictureButton2->click();
    auto *page = top<winAdvanced>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Device(), device);
    EXPECT_EQ(MainWindowHVX::instance().contentArea()->size(), QSize(winAdvanced::kWidth, winAdvanced::kHeight));
    // All nine columns fit the list, the text columns with room to read.
    const QTableView *list = page->Listbox1;
    int columnsWidth = 0;
    for (int column = 0; column < TrackTableModel::ColumnCount; ++column)
        columnsWidth += list->columnWidth(column);
    // The viewport is the list without its frame and scroll bars, so fitting into it means no
    // sideways scrolling.
    EXPECT_LE(columnsWidth, list->viewport()->width());
    EXPECT_GE(list->columnWidth(TrackTableModel::NameColumn), list->viewport()->width() / 6);
    ASSERT_NE(item("tbrSelect"), nullptr);
    item("tbrBack")->trigger();
    EXPECT_EQ(MainWindowHVX::instance().topPage(), mode);
}

TEST_F(AdvancedPage, OpensOnTheMusicWithEveryTrackChecked)
{
    winAdvanced *page = open();
    std::vector<QString> rows;
    for (int row = 0; row < page->sourceList->ListCount(); ++row)
        rows.push_back(page->sourceList->RowNode(row)->Name);
    // No master and no podcast playlist under PLAYLISTS; the nameless one is "Unnamed".
    EXPECT_EQ(rows, (std::vector<QString>{"LIBRARY", "Music", "Movies", "TV Shows", "Podcasts", "Books", "PLAYLISTS",
                                          "Mix", "Unnamed"}));
    // Row 0 is the LIBRARY heading, so Music is row 1.
    EXPECT_EQ(page->sourceList->ListIndex(), 1);
    EXPECT_EQ(shownTitles(*page), (std::vector<std::string>{"Alpha", "Beta", "Delta"}));
    EXPECT_EQ(shownChecks(*page), (std::vector<bool>{true, true, true}));
    // This line covers the shown entry, the next one the checked tracks of the whole device, Gamma
    // included.
    EXPECT_EQ(page->StaticText2->text(), "3 files, 3 minutes, 20.2 MB");
    EXPECT_EQ(page->StaticText1->text(), "4 files selected to copy or import containing 21.2 MB");

    clickEntry(*page, "TV Shows"); // an entry without tracks
    EXPECT_EQ(page->Listbox1->model()->rowCount(), 0);
    EXPECT_EQ(page->StaticText2->text(), "0 files, 0 seconds, 0 Bytes");
}

TEST_F(AdvancedPage, ATrackOfTwoKindsHasOneMarkUnderBoth)
{
    winAdvanced *page = open();
    clickEntry(*page, "Movies");
    ASSERT_EQ(shownTitles(*page), (std::vector<std::string>{"Gamma"}));
    // Gamma is one track listed under two entries. Its mark is cleared under Movies and must be
    // found cleared under Podcasts, with the total down by its 1.0 MB just once.
    toggleRow(*page, 0);
    EXPECT_EQ(shownChecks(*page), (std::vector<bool>{false}));
    EXPECT_EQ(page->StaticText1->text(), "3 files selected to copy or import containing 20.2 MB");
    clickEntry(*page, "Podcasts");
    ASSERT_EQ(shownTitles(*page), (std::vector<std::string>{"Gamma"}));
    EXPECT_EQ(shownChecks(*page), (std::vector<bool>{false}));
}

// The easy page counts the same device by the same kinds: Gamma (a video podcast) counts as a
// movie and as a podcast, and neither the master nor the podcast playlist is a playlist here.
using EasyPage = AdvancedPage;

// The alias gives these tests the same fixture under their own suite name.
TEST_F(EasyPage, CountsEachKindAndThePlaylists)
{
    auto *page = new winBasic(pages::PageSettings{});
    page->Show(device);
    std::vector<QString> lines;
    for (const QLabel *label : page->StaticText)
        lines.push_back(label->text());
    // The kinds add up to 5 for 4 tracks because Gamma is counted twice; the 2 playlists are "Mix"
    // and the nameless one.
    EXPECT_EQ(lines, (std::vector<QString>{"Found:", "3 Music Files", "1 Movies", "0 TV Shows", "1 Podcasts",
                                           "0 Audio Books", "2 Playlists"}));
}

// The demo iPod's short tracks: the shown time is the sum of their milliseconds, cut once.
TEST_F(AdvancedPage, TotalsOfTheDemoDeviceGiveTheTruePlayingTime)
{
    ASSERT_TRUE(demoipod::writeDemoIpod(dir / "DEMO-IPOD").ok());
    auto opened = iPod::CreateiPod(platform::FolderItem(dir / "DEMO-IPOD"), platform::FolderItem(dir / "data"));
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    // Replaces the device SetUp opened, so it has to come before open(), which shows whatever
    // device holds.
    device = opened.value();
    winAdvanced *page = open();
    // Only the count and the time are compared; the size that follows is left open.
    EXPECT_TRUE(page->StaticText2->text().startsWith("12 files, 16 seconds, "))
        << page->StaticText2->text().toStdString();
    clickEntry(*page, "Podcasts");
    EXPECT_TRUE(page->StaticText2->text().startsWith("2 files, 4 seconds, "))
        << page->StaticText2->text().toStdString();
}

TEST_F(AdvancedPage, SpaceMarksTheSelectedRowFromAnyOfItsCells)
{
    winAdvanced *page = open();
    // A click on a title leaves the keyboard on that cell, not on the check box.
    page->Listbox1->setFocus();
    page->Listbox1->setCurrentIndex(page->Listbox1->model()->index(1, TrackTableModel::NameColumn));
    QTest::keyClick(page->Listbox1, Qt::Key_Space);
    // Row 1 is Beta, so its 9.5 MB leave the total: 21.2 - 9.5 = 11.7.
    EXPECT_EQ(shownChecks(*page), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(page->StaticText1->text(), "3 files selected to copy or import containing 11.7 MB");
    QTest::keyClick(page->Listbox1, Qt::Key_Space);
    EXPECT_EQ(shownChecks(*page), (std::vector<bool>{true, true, true}));
}

TEST_F(AdvancedPage, SelectAllOnAPlaylistChecksTheWholeDevice)
{
    winAdvanced *page = open();
    item("tbrUnselect")->trigger();
    EXPECT_EQ(shownChecks(*page), (std::vector<bool>{false, false, false}));
    clickEntry(*page, "Mix");
    ASSERT_EQ(shownTitles(*page), (std::vector<std::string>{"Beta", "Delta"}));
    item("tbrSelect")->trigger();
    EXPECT_EQ(shownChecks(*page), (std::vector<bool>{true, true}));
    // Mix shows two tracks, so a count of 4 proves that Alpha and Gamma, not on screen, were
    // checked as well. The check column's header differs: it changes the shown rows only.
    EXPECT_EQ(page->CheckMap().CheckedCount(), 4u);
    EXPECT_EQ(page->StaticText1->text(), "4 files selected to copy or import containing 21.2 MB");
}

TEST_F(AdvancedPage, TheCheckHeaderSetsTheShownRowsFromTheFirst)
{
    // The header turns the first shown row's mark over and gives the result to all shown rows; the
    // other rows' marks have no say. With Alpha checked and the rest not, all three end up
    // unchecked.
    const struct {
        const char *name;
        std::vector<int> uncheckRows; // of the music rows, before the click
        bool after;
    } cases[] = {{"all checked", {}, false},
                 {"first checked, rest not", {1, 2}, false},
                 {"first unchecked, rest checked", {0}, true},
                 {"none checked", {0, 1, 2}, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new page starts with all tracks checked, so toggling the listed rows unchecks them,
        // whatever the round before did.
        winAdvanced *page = open();
        for (int row : c.uncheckRows)
            toggleRow(*page, row);
        clickHeader(*page, kCheck);
        EXPECT_EQ(shownChecks(*page), std::vector<bool>(3, c.after));
        // Only the shown rows change: Gamma, not shown, keeps its mark.
        EXPECT_EQ(page->CheckMap().CheckedCount(), c.after ? 4u : 1u);
        EXPECT_EQ(shownTitles(*page), (std::vector<std::string>{"Alpha", "Beta", "Delta"})); // no sort
        item("tbrBack")->trigger();
    }
    winAdvanced *page = open();
    clickEntry(*page, "TV Shows");
    // Emptied so that the text found below must come from the click and cannot be left over.
    page->StaticText1->clear();
    clickHeader(*page, kCheck); // nothing shown: no mark changes, the line is written again
    EXPECT_EQ(page->CheckMap().CheckedCount(), 4u);
    EXPECT_EQ(page->StaticText1->text(), "4 files selected to copy or import containing 21.2 MB");
}

TEST_F(AdvancedPage, SortsBySizeAsNumbersAndMarksStayWithTheirTracks)
{
    winAdvanced *page = open();
    toggleRow(*page, 0); // Alpha
    clickHeader(*page, TrackTableModel::SizeColumn);
    // Compared as text, "10.2" would come before "9.5" and Alpha would not be last.
    EXPECT_EQ(shownTitles(*page), (std::vector<std::string>{"Delta", "Beta", "Alpha"})); // 0.5, 9.5, 10.2 MB
    EXPECT_EQ(shownChecks(*page), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(page->Listbox1->horizontalHeader()->sortIndicatorSection(), TrackTableModel::SizeColumn);
    clickHeader(*page, TrackTableModel::SizeColumn);
    // Largest first happens to be the device's own order too, so this order alone does not tell a
    // sorted list from an unsorted one.
    EXPECT_EQ(shownTitles(*page), (std::vector<std::string>{"Alpha", "Beta", "Delta"}));
    EXPECT_EQ(shownChecks(*page), (std::vector<bool>{false, true, true}));
    // Columns 0 and 1 never sort.
    clickHeader(*page, TrackTableModel::SpacerColumn);
    EXPECT_EQ(shownTitles(*page), (std::vector<std::string>{"Alpha", "Beta", "Delta"}));
    // Music again: its own order, no sort column, marks unchanged.
    clickHeader(*page, TrackTableModel::SizeColumn);
    // The extra click on Size before this turns the list away from the device order, so that going
    // back to Music has something to undo.
    clickEntry(*page, "Music");
    EXPECT_EQ(shownTitles(*page), (std::vector<std::string>{"Alpha", "Beta", "Delta"}));
    EXPECT_EQ(shownChecks(*page), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(page->Listbox1->horizontalHeader()->sortIndicatorSection(), -1);
}

TEST_F(AdvancedPage, CopyReportsTheStartAndHandsOverTheCheckedTracks)
{
    struct Check {
        const char *entry;
        int row;
    };
    // The first two cases check nothing: the start is still reported and an exporter still handed
    // over, with no tracks and no playlists, not even the master.
    const struct {
        const char *button;
        const char *event;
        std::vector<Check> checks; // checked after Unselect All, in this order
        std::vector<int> tracks;
        std::vector<std::string> playlists;
    } cases[] = {
        {"tbrHardDrive", "StartAdvancedCopyToHardDrive", {}, {}, {}},
        {"tbriTunes", "StartAdvancedCopyToiTunes", {}, {}, {}},
        // Device order, whatever order they were checked in; the master playlist comes along,
        // the podcast playlist that holds Gamma does not.
        {"tbrHardDrive",
         "StartAdvancedCopyToHardDrive",
         {{"Music", 2}, {"Movies", 0}, {"Music", 0}},
         {1, 3, 4},
         {"iPod", "Mix", "Unnamed"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.button) + " with " + std::to_string(c.checks.size()) + " checked");
        // Made anew for each case, so that exactly one event must come from this click.
        support::RecordedUsage usage;
        CopyHost host;
        host.music = dir / "Music";
        host.chosen = dir / "Chosen";
        winAdvanced *page = open();
        // Has to be set before the button is triggered, so that the copy puts its questions to
        // this host.
        page->SetCopyStartHost(&host);
        item("tbrUnselect")->trigger();
        for (const Check &check : c.checks) {
            clickEntry(*page, check.entry);
            toggleRow(*page, check.row);
        }
        item(c.button)->trigger();
        ASSERT_EQ(usage.log->events.size(), 1u);
        EXPECT_EQ(usage.log->events[0], (std::pair<std::string, std::string>{c.event, ""}));
        // Only ShowProgress sets the exporter, so a non-null one proves that the start went all
        // the way through.
        ASSERT_NE(host.exporter, nullptr);
        // The third case checks Delta, Gamma and Alpha, that is 4, 3, 1, and expects 1, 3, 4.
        EXPECT_EQ(ids(host.exporter->TracksToCopy()), c.tracks);
        // One checked track is enough to bring its playlist along: "Mix" holds 2 and 4, and only 4
        // is checked.
        EXPECT_EQ(names(host.exporter->PlaylistsToCopy()), c.playlists);
        item("tbrBack")->trigger();
    }
}

} // namespace
