// Every text and icon of the road's pages reads (4.5:1 against what is behind it) in the
// default palette and in a dark one, measured on pictures of the real pages in the real main
// window: the device list, the mode and easy pages, the advanced page's source list, track list
// and totals, the progress and result pages, and each page's toolbar.
#include "controls/Icons.h"
#include "controls/StaticTextFlickerFree.h"
#include "controls/TavoSourceList.h"
#include "copy/gui/ExporterFinishedForm.h"
#include "copy/gui/ExporterForm.h"
#include "copy/iPodFileExporter.h"
#include "device/iPod.h"
#include "devicedb/TrackList.h"
#include "pages/PagePictures.h"
#include "pages/PagesOnWindow.h"
#include "pages/winAdvanced.h"
#include "pages/winAdvancedOrBasic.h"
#include "pages/winBasic.h"
#include "pages/winSelectIDevice.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include <filesystem>

namespace fs = std::filesystem;
using namespace pagetest;

namespace {

// Renders real pages in the main window and measures text and icon contrast on the resulting
// pictures, once per palette. The fixture swaps the application palette before the window is set
// up and puts the old one back after teardown. Each test shows a page, takes a picture, maps
// widget rectangles into window coordinates and hands them to the contrast helpers. A picture is a
// snapshot, so a test has to take a new one after changing page, selection or focus.
constexpr double kLegible = 4.5;

QPalette darkPalette()
{
    // The "darker" colour scheme of a desktop's Qt settings: white text on near-black grounds.
    const struct {
        QPalette::ColorRole role;
        QRgb colour;
    } roles[] = {
        {QPalette::WindowText, 0xFFFFFF}, {QPalette::Button, 0x424245},
        {QPalette::Light, 0x979797},      {QPalette::Midlight, 0x5E5C5B},
        {QPalette::Dark, 0x302F2E},       {QPalette::Mid, 0x4A4947},
        {QPalette::Text, 0xFFFFFF},       {QPalette::BrightText, 0xFFFFFF},
        {QPalette::ButtonText, 0xFFFFFF}, {QPalette::Base, 0x3D3D3D},
        {QPalette::Window, 0x222020},     {QPalette::Shadow, 0xE7E4E0},
        {QPalette::Highlight, 0x12608A},  {QPalette::HighlightedText, 0xF9F9F9},
        {QPalette::Link, 0x0986D3},       {QPalette::AlternateBase, 0x5C5B5A},
    };
    // Roles missing from the table keep what a default-constructed palette holds. The table's
    // values carry no alpha, which is harmless because QColor built from a QRgb ignores it and is
    // opaque. setColor without a group sets active, inactive and disabled alike.
    QPalette p;
    for (const auto &r : roles)
        p.setColor(r.role, QColor(r.colour));
    return p;
}

class Contrast : public PagesOnWindow, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        // The application palette is process-wide, so it is kept here for TearDown; otherwise the
        // dark colours would leak into later tests.
        m_palette = QApplication::palette();
        // The parameter is a C string, so it is wrapped in std::string to compare text rather than
        // pointers. The other case takes the style's standard palette, not the current one, so a
        // dark desktop theme cannot turn the "default" run dark.
        QApplication::setPalette(std::string(GetParam()) == "dark" ? darkPalette()
                                                                   : QApplication::style()->standardPalette());
        PagesOnWindow::SetUp();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the base fixture finishes under the test palette, then the saved
        // one returns.
        PagesOnWindow::TearDown();
        QApplication::setPalette(m_palette);
    }

    QRect inWindow(QWidget *widget, QRect rect) const
    {
        // Only the corner is mapped and the size is kept. mapTo needs the window to be an ancestor
        // of the widget.
        return QRect(widget->mapTo(window.get(), rect.topLeft()), rect.size());
    }
    QRect inWindow(QWidget *widget) const { return inWindow(widget, widget->rect()); }

    // Each text and icon of the toolbar against the toolbar.
    void checkToolbar(const QImage &shot)
    {
        for (QAction *action : window->MainToolbar()->actions()) {
            auto *tool = qobject_cast<QToolButton *>(window->MainToolbar()->widgetForAction(action));
            // Passes over separators and other items without a tool button, buttons that are
            // hidden, and actions with no caption. Disabled actions are not held to the limit
            // either.
            if (!tool || !tool->isVisible() || action->text().isEmpty() || !action->isEnabled())
                continue;
            SCOPED_TRACE(action->objectName().toStdString());
            const QRect whole = inWindow(tool);
            const QRgb back = ground(shot, whole);
            const int line = tool->fontMetrics().height();
            // The caption is looked for in a strip at the button's foot. With a button spanning
            // rows 0 to 49 and a line height of 16, the strip covers rows 30 to 47, leaving the
            // last two rows out. The background comes from the whole button.
            EXPECT_GE(inkContrast(shot, QRect(whole.left(), whole.bottom() - line - 3, whole.width(), line + 2), back),
                      kLegible)
                << "caption";
            if (!action->icon().isNull()) {
                // The icon is measured from the QIcon itself at the size the button uses; only the
                // background comes from the picture.
                EXPECT_GE(iconContrast(action->icon(), tool->iconSize().width(), back), kLegible) << "icon";
            }
        }
    }
    void checkLabel(const QImage &shot, QWidget *label)
    {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_GE(inkContrast(shot, inWindow(label)), kLegible);
    }

private:
    QPalette m_palette;
};

TEST_P(Contrast, DevicePage)
{
    auto *page = new winSelectIDevice(pages::PageSettings{});
    page->Show(true);
    page->Listbox1->AddDevice("FIRST-IPOD", Icons::Icon("device"), std::string("/nowhere/FIRST-IPOD"));
    page->Listbox1->AddDevice("CHOSEN-IPOD", Icons::Icon("device"), std::string("/nowhere/CHOSEN-IPOD"));
    const int rows = page->Listbox1->count();
    page->Listbox1->setCurrentRow(rows - 1);
    const QImage shot = picture(window.get());
    // Samples the first row, an added device that is not selected and the selected one. Counting
    // from the end keeps this right however many rows the list already had.
    for (int row : {0, rows - 2, rows - 1}) {
        SCOPED_TRACE(page->Listbox1->item(row)->text().toStdString() + " row " + std::to_string(row));
        const QRect cell =
            inWindow(page->Listbox1->viewport(), page->Listbox1->visualItemRect(page->Listbox1->item(row)));
        const QRgb back = ground(shot, cell);
        // Rows after the first lose 35 pixels on the left, so the icon is not measured as part of
        // the name. The background is still taken from the full cell.
        EXPECT_GE(inkContrast(shot, cell.adjusted(row == 0 ? 0 : 35, 0, 0, 0), back), kLegible) << "name";
        if (row > 0) {
            EXPECT_GE(iconContrast(Icons::Icon("device"), 16, back), kLegible) << "picture";
        }
    }
    checkToolbar(shot);
}

TEST_P(Contrast, ModeAndEasyPages)
{
    const auto device = openDemoIpod();
    auto *mode = new winAdvancedOrBasic(pages::PageSettings{});
    mode->Show(device);
    QImage shot = picture(window.get());
    for (QLabel *label : mode->findChildren<QLabel *>())
        checkLabel(shot, label);
    for (QPushButton *button : {mode->PictureButton1, mode->PictureButton2}) {
        SCOPED_TRACE(button->text().toStdString());
        const QRect whole = inWindow(button);
        EXPECT_GE(inkContrast(shot, whole), kLegible) << "caption";
        EXPECT_GE(iconContrast(button->icon(), button->iconSize().width(), ground(shot, whole)), kLegible) << "icon";
    }
    checkToolbar(shot);

    mode->PictureButton1->click();
    auto *easy = top<winBasic>();
    // Stops here if the click did not bring up the easy page, since the lines below dereference
    // it.
    ASSERT_NE(easy, nullptr);
    // The earlier picture still shows the mode page.
    shot = picture(window.get());
    for (QLabel *label : easy->StaticText)
        checkLabel(shot, label);
    checkToolbar(shot);
}

TEST_P(Contrast, AdvancedPage)
{
    auto *page = new winAdvanced(pages::PageSettings{});
    page->Show(openDemoIpod());
    QTableView *table = page->Listbox1;
    // Rows 0 to 2 are read below and row 2 is selected, so a shorter list must end the test here.
    ASSERT_GE(table->model()->rowCount(), 3);
    table->selectRow(2);
    // A selected row can be painted in other colours when its view lacks the focus, so both lists
    // are measured in both states, with a new picture for each.
    for (const bool tableHasFocus : {true, false}) {
        SCOPED_TRACE(tableHasFocus ? "the track list has the keyboard" : "the source list has the keyboard");
        (tableHasFocus ? static_cast<QWidget *>(table) : page->sourceList)->setFocus(Qt::TabFocusReason);
        const QImage shot = picture(window.get());
        // Striped, plain and chosen rows of the track list, by their title cells.
        for (int row : {0, 1, 2}) {
            SCOPED_TRACE("track row " + std::to_string(row));
            // visualRect answers in viewport coordinates, hence the mapping from the viewport
            // rather than the table, whose header would shift the result.
            const QRect cell = table->visualRect(table->model()->index(row, 2));
            EXPECT_GE(inkContrast(shot, inWindow(table->viewport(), cell)), kLegible);
        }
        for (int column = 2; column < table->model()->columnCount(); ++column) {
            SCOPED_TRACE("header " + std::to_string(column));
            QHeaderView *header = table->horizontalHeader();
            const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                                header->height());
            EXPECT_GE(inkContrast(shot, inWindow(header->viewport(), section)), kLegible);
        }
        // The section header, the chosen entry and a plain one of the source list, and their icons.
        for (int row : {0, 1, 2}) {
            SCOPED_TRACE("source row " + std::to_string(row));
            // Cells are computed from the fixed row height, so row 2 starts at twice kRowHeight;
            // this holds only while the list is not scrolled.
            const QRect cell = inWindow(page->sourceList->viewport(),
                                        QRect(0, row * winAdvanced::kRowHeight, page->sourceList->viewport()->width(),
                                              winAdvanced::kRowHeight));
            const QRgb back = ground(shot, cell);
            EXPECT_GE(inkContrast(shot, cell.adjusted(row == 0 ? 0 : 35, 0, 0, 0), back), kLegible) << "name";
            if (row > 0) {
                // Here the icon is read from the picture: a 16-pixel square covering columns 14 to
                // 29 of the cell, clear of the name, which is measured from column 35.
                EXPECT_GE(inkContrast(shot, QRect(cell.left() + 14, cell.top() + 2, 16, 16), back), kLegible) << "icon";
            }
        }
        checkLabel(shot, page->StaticText1);
        checkLabel(shot, page->StaticText2);
        checkToolbar(shot);
    }
}

TEST_P(Contrast, ProgressAndResultPages)
{
    const auto device = openDemoIpod();
    auto exporter = std::make_shared<iPodFileExporter>(device);
    exporter->SetTracksToCopy(device->Tracks()->ReturnAllTracks());
    fs::create_directories(dir / "copy");
    auto *progress = new ExporterForm(exporter, nullptr, platform::FolderItem(dir / "copy"));
    progress->Show(false);
    QImage shot = picture(window.get());
    for (auto *line : {progress->txtProgress, progress->txtArtist, progress->txtAlbum, progress->txtTitle})
        checkLabel(shot, line);
    checkToolbar(shot);

    // Built directly with a fixed summary, so this page's measurements need not wait for the run
    // started above or depend on its outcome.
    auto *result = new ExporterFinishedForm("Copied 20 files", platform::FolderItem(dir / "copy"), nullptr, false);
    result->Show();
    shot = picture(window.get());
    checkLabel(shot, result->txtProgress);
    checkToolbar(shot);
}

// Each test above runs once per value. A new name here would get the standard palette unless SetUp
// learns it, as only "dark" is recognised.
INSTANTIATE_TEST_SUITE_P(Palettes, Contrast, ::testing::Values("default", "dark"));

} // namespace
