// A larger system font cuts no text on any page of the road: at 9, 11 and 12 points every
// label, button, progress line, toolbar command and column header of the real pages in the real
// main window has room for its whole text, the pages growing where their controls need it.
#include "controls/StaticTextFlickerFree.h"
#include "copy/gui/ExporterFinishedForm.h"
#include "copy/gui/ExporterForm.h"
#include "copy/gui/FileCopyPrompt.h"
#include "copy/iPodFileExporter.h"
#include "device/iPod.h"
#include "devicedb/TrackList.h"
#include "pages/PagesOnWindow.h"
#include "pages/winAdvanced.h"
#include "pages/winAdvancedOrBasic.h"
#include "pages/winBasic.h"
#include "pages/winNotCompatible.h"
#include "pages/winSelectIDevice.h"
#include "support/AppFontSize.h"
#include "support/TextsWhole.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

namespace fs = std::filesystem;
using namespace pagetest;

namespace {

class FontSize : public PagesOnWindow, public ::testing::WithParamInterface<int> {
protected:
    void expectPageWhole(QWidget *page)
    {
        // The toolbar lays its new commands out at its next layout pass.
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
        {
            SCOPED_TRACE("page");
            support::expectTextsWhole(page);
        }
        SCOPED_TRACE("toolbar");
        support::expectTextsWhole(window->MainToolbar());
        // No command of the toolbar is pushed into its overflow menu.
        for (QAction *action : window->MainToolbar()->actions()) {
            if (auto *tool = qobject_cast<QToolButton *>(window->MainToolbar()->widgetForAction(action))) {
                EXPECT_TRUE(tool->isVisible()) << action->objectName().toStdString();
            }
        }
    }

private:
    // Made before the window (in SetUp), gone after it.
    support::AppFontSize m_font{GetParam()};
};

TEST_P(FontSize, TheRoadsPages)
{
    auto *devices = new winSelectIDevice(pages::PageSettings{});
    devices->Show(true);
    expectPageWhole(devices);

    const auto device = openDemoIpod();
    auto *mode = new winAdvancedOrBasic(pages::PageSettings{});
    mode->Show(device);
    expectPageWhole(mode);
    mode->PictureButton1->click();
    expectPageWhole(top<winBasic>());
    top<winBasic>()->Close();
    mode->PictureButton2->click();
    auto *advanced = top<winAdvanced>();
    ASSERT_NE(advanced, nullptr);
    expectPageWhole(advanced);
    // Sorted by the last column, its header keeps its whole title beside the sort mark.
    advanced->Listbox1->horizontalHeader()->sectionClicked(advanced->Listbox1->model()->columnCount() - 1);
    expectPageWhole(advanced);

    auto exporter = std::make_shared<iPodFileExporter>(device);
    exporter->SetTracksToCopy(device->Tracks()->ReturnAllTracks());
    fs::create_directories(dir / "copy");
    auto *progress = new ExporterForm(exporter, nullptr, platform::FolderItem(dir / "copy"));
    progress->Show(false);
    expectPageWhole(progress);
    auto *result =
        new ExporterFinishedForm("Copied 20 files with 2 errors", platform::FolderItem(dir / "copy"), nullptr, false);
    result->Show();
    expectPageWhole(result);

    auto *refused = new winNotCompatible("iPhone", "4.3", "5.0",
                                         pages::PageSettings{"http://www.example.com", "example.com", nullptr});
    refused->Show(true);
    expectPageWhole(refused);
}

TEST_P(FontSize, TheNameClashPrompt)
{
    FileCopyPrompt prompt(platform::FolderItem(dir / "Music" / "Artist" / "Album" / "Title.mp3"));
    bool checked = false;
    QTimer::singleShot(0, &prompt, [&] {
        support::expectTextsWhole(&prompt);
        checked = true;
        prompt.PushButton1->click();
    });
    prompt.ShowModal();
    EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(Points, FontSize, ::testing::Values(9, 11, 12));

} // namespace
