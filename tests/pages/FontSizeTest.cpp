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
    void SetUp() override
    {
        m_font = QApplication::font();
        QFont larger = m_font;
        larger.setPointSize(GetParam());
        QApplication::setFont(larger);
        PagesOnWindow::SetUp();
    }
    void TearDown() override
    {
        PagesOnWindow::TearDown();
        QApplication::setFont(m_font);
    }

    // Every text shown in widget (a page, the toolbar, a dialog) is whole: each control has room
    // for its text and lies inside what shows it.
    static void expectNothingCut(QWidget *top)
    {
        QList<QWidget *> shown = top->findChildren<QWidget *>();
        for (QWidget *widget : shown) {
            if (!widget->isVisibleTo(top))
                continue;
            const QString name = widget->objectName() + " " + widget->metaObject()->className();
            SCOPED_TRACE(name.toStdString());
            if (auto *label = qobject_cast<QLabel *>(widget); label && !label->text().isEmpty()) {
                SCOPED_TRACE(label->text().toStdString());
                const QRect room = label->contentsRect();
                if (label->wordWrap()) {
                    EXPECT_LE(label->heightForWidth(label->width()), label->height());
                } else {
                    EXPECT_LE(label->sizeHint().width(), label->width());
                }
                EXPECT_GE(room.height(), label->fontMetrics().height() - 2);
            } else if (auto *tool = qobject_cast<QToolButton *>(widget); tool && !tool->text().isEmpty()) {
                SCOPED_TRACE(tool->text().toStdString());
                EXPECT_LE(tool->sizeHint().width(), tool->width());
                EXPECT_LE(tool->sizeHint().height(), tool->height());
            } else if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->text().isEmpty()) {
                SCOPED_TRACE(button->text().toStdString());
                EXPECT_LE(button->sizeHint().width(), button->width());
            } else if (auto *line = qobject_cast<StaticTextFlickerFree *>(widget); line && !line->Text().isEmpty()) {
                SCOPED_TRACE(line->Text().toStdString());
                EXPECT_LE(line->fontMetrics().horizontalAdvance(line->Text().trimmed()), line->width());
                EXPECT_GE(line->height(), line->fontMetrics().height() - 2);
            } else if (auto *header = qobject_cast<QHeaderView *>(widget)) {
                for (int column = 0; column < header->count(); ++column) {
                    const QString title = header->model()->headerData(column, header->orientation()).toString();
                    if (title.trimmed().isEmpty()) // the two narrow columns have no title
                        continue;
                    SCOPED_TRACE(title.toStdString());
                    // The title, and the sort mark beside it in the sorted column, as the header
                    // measures them.
                    const bool sorted = header->isSortIndicatorShown() && header->sortIndicatorSection() == column;
                    QStyleOptionHeader option;
                    option.initFrom(header);
                    option.text = title;
                    option.sortIndicator = sorted ? QStyleOptionHeader::SortDown : QStyleOptionHeader::None;
                    const QSize needed =
                        header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
                    const int mark = sorted ? needed.height() +
                                                  header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header)
                                            : 0;
                    EXPECT_LE(needed.width() + mark, header->sectionSize(column));
                }
            }
            // Inside the page or window that shows it.
            if (widget->parentWidget() == top || widget->parentWidget() == window_of(top)) {
                EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry()));
            }
        }
    }
    static QWidget *window_of(QWidget *widget) { return widget->window(); }

    void expectPageWhole(QWidget *page)
    {
        // The toolbar lays its new commands out at its next layout pass.
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
        {
            SCOPED_TRACE("page");
            expectNothingCut(page);
        }
        SCOPED_TRACE("toolbar");
        expectNothingCut(window->MainToolbar());
        // No command of the toolbar is pushed into its overflow menu.
        for (QAction *action : window->MainToolbar()->actions()) {
            if (auto *tool = qobject_cast<QToolButton *>(window->MainToolbar()->widgetForAction(action))) {
                EXPECT_TRUE(tool->isVisible()) << action->objectName().toStdString();
            }
        }
    }

private:
    QFont m_font;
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
        expectNothingCut(&prompt);
        checked = true;
        prompt.PushButton1->click();
    });
    prompt.ShowModal();
    EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(Points, FontSize, ::testing::Values(9, 11, 12));

} // namespace
