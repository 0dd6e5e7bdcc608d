// The vendor windows and pages on the offscreen platform: About box geometry and texts, the
// update offer page, the licence page, the feedback window.
#include "VendorPagesSupport.h"

#include "controls/LinkLabel.h"
#include "controls/ProgressWheel.h"

#include "controls/PushButtonCrossPlatform.h"
#include "core/HVXPrefs.h"
#include "service/client/VendorSettings.h"
#include "service/gui/AboutWindowHVX.h"
#include "service/gui/CheckForUpdateHVX.h"
#include "service/gui/DownloadUpdateWindowHVX.h"
#include "service/gui/EulaWindowHVX.h"
#include "service/gui/UpdateAvailiableWindowHVX.h"
#include "support/AppFontSize.h"
#include "support/TestFiles.h"
#include "support/TextsWhole.h"
#include "window/MainWindowHVX.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace servicepagestest;

namespace {

// A QPixmap made from a size holds undefined pixels until it is filled. The colour itself is never
// compared, only the size counts.
QPixmap picture(int w, int h)
{
    QPixmap p(w, h);
    p.fill(Qt::red);
    return p;
}

// The event goes straight to the widget and is handled before sendEvent returns, so the widget
// need not be shown or within reach of a real pointer. No release follows, so whatever a test
// expects has to happen on the press itself.
void press(QWidget *w)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Entering needs a QEnterEvent with positions, while leaving is a plain QEvent without any. Both
// are handled before the call returns, so the font and cursor can be checked right after.
void hover(QWidget *w, bool in)
{
    if (in) {
        QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
        QCoreApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(w, &e);
    }
}

// Tests change a copy of settings() where needed, install it, and only then make the window or
// page under test. What the window asked of its host is read back from the record.
class VendorWindows : public PageTest {
protected:
    // Each call points the record member at the host installed last, so a test that installs twice
    // must check the first round before the second call.
    std::shared_ptr<Record> install(servicegui::VendorHost h = settings())
    {
        return record = useRecordingHost(std::move(h), temp / "Updates");
    }
    // The company name carries tags on purpose: a label that took it for rich text would swallow
    // them. ProgramIcon, HasService and EulaText stay at their defaults, and tests that need them
    // set them on the returned copy.
    static servicegui::VendorHost settings()
    {
        servicegui::VendorHost h;
        h.CompanyName = "Corvane <b>Software</b>";
        h.CompanyUrl = "http://www.corvane.example";
        h.CompanyEmail = "support@corvane.example";
        h.VersionNumber = "10.2 Release 1";
        h.ProgramYear = "2011";
        h.FeedbackPictureUrl = "http://feedback.example";
        h.EulaPictureUrl = "http://eula.example";
        return h;
    }

    // What the host installed last was asked to do: addresses opened, messages shown, quits, and
    // how often the main window was opened.
    std::shared_ptr<Record> record;
};

// The icon keeps its own size and is centred in the fixed width of 416: 128 wide gives x = (416 -
// 128) / 2 = 144, and 500 wide gives (416 - 500) / 2 = -42, so a wide icon is cut on both sides
// instead of widening the window.
TEST_F(VendorWindows, AboutBoxGeometryFollowsTheIcon)
{
    const struct {
        const char *name;
        QPixmap icon;
        QRect iconRect; // empty: out of sight at its design place
    } cases[] = {
        {"no icon", QPixmap(), QRect()},
        {"128 square", picture(128, 128), QRect(144, 10, 128, 128)},
        {"not square", picture(200, 50), QRect(108, 10, 200, 50)},
        {"wider than the window", picture(500, 100), QRect(-42, 10, 500, 100)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto h = settings();
        h.ProgramIcon = c.icon;
        install(h);
        AboutWindowHVX about(host);
        // The icon's height pushes every text down and makes the window taller by the same amount.
        // With the 128 square the name moves from y 14 to 142 and the window is 316 high; without
        // an icon nothing moves.
        const int dh = c.icon.isNull() ? 0 : c.icon.height();
        EXPECT_EQ(about.size(), QSize(416, 188 + dh));
        EXPECT_EQ(about.txtProgramName->geometry(), QRect(0, 14 + dh, 416, 22));
        EXPECT_EQ(about.txtVersion->geometry(), QRect(0, 49 + dh, 416, 20));
        EXPECT_EQ(about.txtCopyright->geometry(), QRect(0, 84 + dh, 416, 20));
        EXPECT_EQ(about.txtLink->geometry(), QRect(0, 119 + dh, 416, 21));
        // The window is 416 wide, so an x of 416 or more puts the empty icon area wholly past its
        // right edge.
        if (c.iconRect.isNull())
            EXPECT_GE(about.canProgramIcon->x(), 416);
        else
            EXPECT_EQ(about.canProgramIcon->geometry(), c.iconRect);
    }
}

// QLabel::text() returns the string as it was set, whatever the format, so equal texts alone would
// not prove that the tags are shown. The check of textFormat does that.
TEST_F(VendorWindows, AboutBoxTextsAreFilledAndPlain)
{
    install();
    AboutWindowHVX about(host);
    EXPECT_EQ(about.windowTitle(), "About Velistra");
    EXPECT_EQ(about.txtProgramName->text(), "Velistra");
    EXPECT_EQ(about.txtVersion->text(), "v10.2 Release 1");
    EXPECT_EQ(about.txtCopyright->text(), QString::fromUtf8("Copyright \u00A9 2011 Corvane <b>Software</b>"));
    EXPECT_EQ(about.txtLink->text(), "Corvane <b>Software</b>");
    // A braced list in a range-for needs one common element type, so txtLink is cast to match the
    // other labels.
    for (QLabel *label :
         {about.txtProgramName, about.txtVersion, about.txtCopyright, static_cast<QLabel *>(about.txtLink)})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);

    // Empty settings leave their places empty; the blanks stay.
    auto h = settings();
    h.ProgramYear.clear();
    h.CompanyName.clear();
    install(h);
    AboutWindowHVX empty(host);
    // The blank after the sign and the one between year and company both remain, so the text ends
    // in two blanks.
    EXPECT_EQ(empty.txtCopyright->text(), QString::fromUtf8("Copyright \u00A9  "));
}

// The company name opens CompanyUrl and the icon opens FeedbackPictureUrl. These settings have no
// icon, so its area lies out of sight, but the event is sent to the widget directly and still
// reaches it.
TEST_F(VendorWindows, AboutBoxLinksOpenTheirOwnAddresses)
{
    install();
    AboutWindowHVX about(host);
    hover(about.txtLink, true);
    EXPECT_TRUE(about.txtLink->font().underline());
    EXPECT_EQ(about.txtLink->cursor().shape(), Qt::PointingHandCursor);
    hover(about.txtLink, false);
    EXPECT_FALSE(about.txtLink->font().underline());
    press(about.txtLink);
    press(about.canProgramIcon);
    // The list keeps the order of the presses, so swapped addresses would fail here as well as
    // missing ones.
    EXPECT_EQ(record->addresses, (QStringList{"http://www.corvane.example", "http://feedback.example"}));

    // Without addresses neither reacts.
    auto h = settings();
    h.CompanyUrl.clear();
    h.FeedbackPictureUrl.clear();
    install(h);
    AboutWindowHVX bare(host);
    hover(bare.txtLink, true);
    EXPECT_FALSE(bare.txtLink->font().underline());
    hover(bare.canProgramIcon, true);
    EXPECT_NE(bare.canProgramIcon->cursor().shape(), Qt::PointingHandCursor);
    press(bare.txtLink);
    press(bare.canProgramIcon);
    // This reads the record of the second install, not the one that holds the two addresses from
    // above.
    EXPECT_TRUE(record->addresses.isEmpty());
}

// The two cases differ in every input: a free, optional offer with tags in its notes, and a paid,
// forced one with neither version nor notes.
TEST_F(VendorWindows, OfferPageShowsTheOfferAsPlainText)
{
    install();
    const struct {
        bool free, force;
        const char *version, *notes;
        const char *freeOrPaid;
    } cases[] = {
        {true, false, "10.3", "<h1>Fixes</h1>", "This is a free update."},
        {false, true, "", "", "This is a paid update."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.freeOrPaid);
        auto *page = new UpdateAvailiableWindowHVX(host, c.free, c.version, c.notes, "https://h/u.deb", c.force);
        page->Show(true);
        EXPECT_EQ(page->size(), QSize(602, 411));
        EXPECT_EQ(page->txtHeadline->text(), "A new version of Velistra is available!");
        // An empty version leaves the word and its blank standing: "Version ".
        EXPECT_EQ(page->txtNewVersion->text(), QString("Version ") + c.version);
        EXPECT_EQ(page->txtNewVersion->textFormat(), Qt::PlainText);
        EXPECT_EQ(page->txtCurrentVersion->text(), "You have version 10.2 Release 1");
        EXPECT_EQ(page->txtFreeOrPaid->text(), c.freeOrPaid);
        EXPECT_EQ(page->txtDescription->toPlainText(), c.notes);
        EXPECT_FALSE(page->StaticText4->isHidden());
        // A forced update takes away the button that puts it off; downloading is offered in both
        // cases.
        EXPECT_EQ(page->btnSkip->isHidden(), c.force);
        EXPECT_FALSE(page->btnDownload->isHidden());

        // The slot is called directly instead of through a click. It has to put the download page
        // on top before it returns, since the next line looks for it there.
        page->btnDownload_Action();
        auto *download = dynamic_cast<DownloadUpdateWindowHVX *>(window->topPage());
        ASSERT_NE(download, nullptr);
        // The forced flag reaches the download page: no way back.
        EXPECT_EQ(download->btnBack->isHidden(), c.force);
        // The timer is stopped before any events are processed, so it cannot fire during the next
        // case or after the test.
        download->Timer1.stop();
    }
}

// The release notes show when the keyboard is in them, so the user knows where Page Down goes.
TEST_F(VendorWindows, TheReleaseNotesShowTheKeyboard)
{
    install();
    auto *page = new UpdateAvailiableWindowHVX(host, true, "10.3", "Faster.", "https://h/u.deb", false);
    page->Show(true);
    window->activateWindow();
    // A widget has the keyboard focus only while its window is active, so without this wait the
    // hasFocus() check below could fail by chance.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The focus is first parked on the button, so that the first picture shows the notes without
    // it.
    page->btnDownload->setFocus(Qt::TabFocusReason);
    const QImage without = page->txtDescription->grab().toImage();
    page->txtDescription->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(page->txtDescription->hasFocus());
    const QImage with = page->txtDescription->grab().toImage();
    // The loop compares pixels at equal positions, and a smaller second picture would be read out
    // of range.
    ASSERT_EQ(with.size(), without.size());
    int changed = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            changed += with.pixel(x, y) != without.pixel(x, y);
    // Width plus height is about half of a frame one pixel thick. For a box of 400 by 100 that
    // means at least 500 changed pixels, far more than a text caret alone would give.
    EXPECT_GE(changed, with.width() + with.height()) << "no plain mark around the notes";
}

// A larger desktop font cuts no text of the licence and update offer pages.
class VendorPagesAtFontSize : public VendorWindows, public ::testing::WithParamInterface<int> {
    // Made before the windows (in SetUp), gone after them.
    support::AppFontSize m_font{GetParam()};
};

// Each page is shown and its pending events are processed before its texts are measured, so that
// late layout work is done by then.
TEST_P(VendorPagesAtFontSize, NoTextIsCut)
{
    install();
    PrefsFolder prefs(temp / "data");
    auto *licence = new EulaWindowHVX(host);
    licence->Show(true);
    QCoreApplication::processEvents();
    {
        // The inner block ends this trace before the offer page is checked; otherwise a cut text
        // there would be reported under "licence" too.
        SCOPED_TRACE("licence");
        support::expectTextsWhole(licence);
    }
    auto *offer = new UpdateAvailiableWindowHVX(host, true, "10.2 Release 2", "Faster.", "https://h/u.deb", false);
    offer->Show(true);
    QCoreApplication::processEvents();
    SCOPED_TRACE("update offer");
    support::expectTextsWhole(offer);
}

// Every value runs as a test of its own, with a new fixture and therefore a new font setting.
INSTANTIATE_TEST_SUITE_P(Points, VendorPagesAtFontSize, ::testing::Values(9, 11, 12));

// The recording host only counts the request for the main window and puts no page of its own up,
// so the offer page is still on top afterwards.
TEST_F(VendorWindows, RemindMeLaterGoesOnToTheMainRoad)
{
    install();
    auto *page = new UpdateAvailiableWindowHVX(host, true, "10.3", "", "https://h/u.deb", false);
    page->Show(true);
    page->btnSkip->click();
    EXPECT_EQ(record->mainWindowOpened, 1);
    EXPECT_EQ(window->topPage(), page);
}

// Blocks are parted by one empty line, and lines within a block by a single line break. Splitting
// at double breaks therefore gives the blocks, and an extra empty line anywhere would change their
// number.
TEST_F(VendorWindows, LicenceTextHasItsTenBlocks)
{
    install();
    PrefsFolder prefs(temp / "data");
    auto *page = new EulaWindowHVX(host);
    page->Show(true);
    EXPECT_EQ(page->size(), QSize(455, 477));
    EXPECT_TRUE(page->txtEula->isReadOnly());
    const QString text = page->txtEula->toPlainText();
    EXPECT_FALSE(text.endsWith('\n'));
    const QStringList blocks = text.split("\n\n");
    ASSERT_EQ(blocks.size(), 10);
    EXPECT_EQ(blocks[0], "Non-Exclusive License");
    EXPECT_TRUE(blocks[1].contains(" corvane.example")) << blocks[1].toStdString();
    EXPECT_FALSE(blocks[1].contains("www."));
    EXPECT_TRUE(blocks[2].contains("(Velistra)"));
    EXPECT_EQ(blocks[3], "You may:\n- use the Software.");
    const QStringList restrictions = blocks[4].split('\n');
    // One heading and three items; the loop below relies on this count for its indexes and for the
    // full stop after the last item.
    ASSERT_EQ(restrictions.size(), 4);
    EXPECT_EQ(restrictions[0], "You may not:");
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(restrictions[i].startsWith("- "));
        EXPECT_TRUE(restrictions[i].endsWith(i < 3 ? ";" : "."));
    }
    EXPECT_TRUE(blocks[5].startsWith("TERMINATION\n"));
    EXPECT_TRUE(blocks[6].startsWith("FEEDBACK\n"));
    EXPECT_TRUE(blocks[7].startsWith("DISCLAIMER OF WARRANTY\n"));
    EXPECT_TRUE(blocks[7].contains("Corvane <b>Software</b>"));
    // The name is put in capitals as a whole, tags included, which again shows that they are
    // treated as plain characters.
    EXPECT_TRUE(blocks[8].startsWith("CORVANE <B>SOFTWARE</B> "));
    EXPECT_TRUE(blocks[9].contains("Corvane <b>Software</b>"));
    EXPECT_EQ(blocks[9].count('\n'), 0);

    // A text of the application's own is shown as it is.
    auto h = settings();
    // The text looks like a template but must come through untouched: the placeholder is not
    // filled in, the tags stay, and so does the final line break, which the built-in text does not
    // have.
    h.EulaText = "#Program# <i>own</i>\n";
    install(h);
    auto *own = new EulaWindowHVX(host);
    own->Show(true);
    EXPECT_EQ(own->txtEula->toPlainText(), "#Program# <i>own</i>\n");
}

TEST_F(VendorWindows, ReturnAgreesStoresTheAgreementThenChecksForUpdates)
{
    auto h = settings();
    // Only with a service does agreeing lead to the update check; without it the page goes
    // straight to the main window.
    h.HasService = true;
    install(h);
    PrefsFolder prefs(temp / "data");
    service::VendorSettings::Install({});
    auto *page = new EulaWindowHVX(host);
    page->Show(true);
    window->activateWindow();
    // Without an active window there may be no focus widget at all, and the key presses below
    // would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Escape is nobody's: declining ends the program, which no stray key may do.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(core::HVXPrefs::IsEulaAccepted());
    EXPECT_EQ(window->topPage(), page);
    EXPECT_TRUE(record->quits.empty());

    // Return presses "Agree" from the text, where the keyboard starts.
    EXPECT_EQ(QApplication::focusWidget(), page->txtEula);
    // The text is read-only and must let Return pass on to the button instead of keeping it.
    QTest::keyClick(page->txtEula, Qt::Key_Return);
    EXPECT_TRUE(core::HVXPrefs::IsEulaAccepted());
    EXPECT_NE(dynamic_cast<CheckForUpdateHVX *>(window->topPage()), nullptr);
    // The window takes on the size of the new page.
    EXPECT_EQ(window->size(), QSize(356, 98));
    EXPECT_TRUE(record->messages.isEmpty());
    // Stored in the file: a fresh run still knows.
    core::HVXPrefs::ResetForTests();
    // After the reset the answer can no longer come from memory, so it shows that the file was
    // written.
    EXPECT_TRUE(core::HVXPrefs::IsEulaAccepted());
    service::VendorSettings::Uninstall();
}

TEST_F(VendorWindows, WithoutAServiceAgreeGoesStraightOn)
{
    install(); // no service address
    PrefsFolder prefs(temp / "data");
    auto *page = new EulaWindowHVX(host);
    page->Show(true);
    page->btnOk->click();
    EXPECT_TRUE(core::HVXPrefs::IsEulaAccepted());
    EXPECT_EQ(record->mainWindowOpened, 1);
    EXPECT_EQ(window->topPage(), page); // the main road's page comes from the application
}

// The licence page in the real main window, maximised and restored: the text and both buttons
// follow their anchors and come back exactly where they were, and "Agree" still works.
TEST_F(VendorWindows, LicenceSurvivesMaximiseAndRestore)
{
    install();
    PrefsFolder prefs(temp / "data");
    auto *page = new EulaWindowHVX(host);
    page->Show(true);
    QCoreApplication::processEvents();
    // Both the text and "Agree" end at x 449, which leaves a margin of 6 in the width of 455.
    const QRect text(6, 154, 443, 280), disagree(6, 449, 80, 20), agree(369, 449, 80, 20);
    ASSERT_EQ(page->txtEula->geometry(), text);
    ASSERT_EQ(page->btnCancel->geometry(), disagree);
    ASSERT_EQ(page->btnOk->geometry(), agree);

    window->showMaximized();
    // Maximising may take effect only after some events, so the test waits for the content area to
    // grow before measuring it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->contentArea()->width() > 455; }));
    // For a content area of 800 by 600 the growth is 345 by 123: the text becomes 788 by 403,
    // "Agree" moves to (714, 572), and "Disagree" keeps x 6 and moves down to y 572.
    const QSize grown = window->contentArea()->size() - QSize(455, 477);
    EXPECT_EQ(page->txtEula->geometry(), text.adjusted(0, 0, grown.width(), grown.height()));
    EXPECT_EQ(page->btnOk->geometry(), agree.translated(grown.width(), grown.height()));
    EXPECT_EQ(page->btnCancel->geometry(), disagree.translated(0, grown.height()));

    window->showNormal();
    // The wait covers both width and height, as one may be restored before the other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->contentArea()->size() == QSize(455, 477); }));
    EXPECT_EQ(page->size(), QSize(455, 477));
    EXPECT_EQ(page->txtEula->geometry(), text);
    EXPECT_EQ(page->btnCancel->geometry(), disagree);
    EXPECT_EQ(page->btnOk->geometry(), agree);
    QTest::mouseClick(page->btnOk, Qt::LeftButton);
    EXPECT_TRUE(core::HVXPrefs::IsEulaAccepted());
}

TEST_F(VendorWindows, AgreementThatCannotBeStoredIsShownAndThePageStays)
{
    install();
    // The data folder cannot be made: a file stands where it would go.
    support::writeFile(temp / "blocked", std::string("a file"));
    PrefsFolder prefs(temp / "blocked");
    auto *page = new EulaWindowHVX(host);
    page->Show(true);
    page->btnOk->click();
    // This has to be an ASSERT, because the next line reads the first message.
    ASSERT_EQ(record->messages.size(), 1);
    // Only the beginning is fixed; the reason that follows is left open.
    EXPECT_TRUE(record->messages[0].startsWith("Could not save your agreement: "));
    EXPECT_EQ(window->topPage(), page);
}

TEST_F(VendorWindows, DisagreeQuitsWithoutStoringOrSending)
{
    install();
    PrefsFolder prefs(temp / "data");
    auto *page = new EulaWindowHVX(host);
    page->Show(true);
    page->btnCancel->click();
    EXPECT_EQ(record->quits, std::vector<servicegui::QuitKind>{servicegui::QuitKind::LicenceDeclined});
    // The folder itself may exist or not, but no file may be in it. Existence is asked first
    // because the iterator throws on a missing path.
    if (std::filesystem::exists(temp / "data")) {
        for (const auto &e : std::filesystem::recursive_directory_iterator(temp / "data"))
            EXPECT_FALSE(e.is_regular_file()) << e.path();
    }
    core::HVXPrefs::ResetForTests();
    EXPECT_FALSE(core::HVXPrefs::IsEulaAccepted());
}

} // namespace
