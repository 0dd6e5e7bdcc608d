// The name-clash question, asked from a worker as the copy engine asks it.
#include "copy/gui/FileCopyPrompt.h"
#include "platform/Ui.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Runs act on the prompt as soon as it is on screen.
void whenPromptShows(std::function<void(FileCopyPrompt &)> act)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto *prompt = qobject_cast<FileCopyPrompt *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(*prompt);
        }
    });
    poll->start(5);
}

struct Asked {
    std::optional<platform::Result<FileCopyPromptAnswer>> answer;
};

// Asks from a worker thread, as the copy engine does, and waits for the answer.
Asked askFromWorker(const platform::FolderItem &existing)
{
    GuiFileCopyPrompt prompt(nullptr);
    Asked asked;
    ui::Worker worker;
    worker.start([&](ui::Worker &) { asked.answer = prompt.Ask(existing); });
    EXPECT_TRUE(support::waitUntil([&] { return asked.answer.has_value(); }));
    worker.join();
    return asked;
}

TEST(FileCopyPrompt, EachWayOfEndingGivesItsAnswer)
{
    support::TempDir dir;
    support::writeFile(dir / "Song.mp3", "x");
    const platform::FolderItem existing(dir / "Song.mp3");
    struct Case {
        const char *how;
        bool applyToAll;
        FilenameCollisionBehavior behaviour;
    } cases[] = {
        {"Skip", false, FilenameCollisionBehavior::Skip},
        {"Rename", true, FilenameCollisionBehavior::Rename},
        {"close box", true, FilenameCollisionBehavior::Skip},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        whenPromptShows([c](FileCopyPrompt &prompt) {
            EXPECT_EQ(prompt.windowTitle(), "Copy File");
            ASSERT_TRUE(prompt.FileNameLabel->text().remove(QChar(0x200B)).endsWith("Song.mp3"));
            prompt.ApplyToAllFilesCheckBox->setChecked(c.applyToAll);
            if (std::string(c.how) == "Skip")
                prompt.PushButton1->click();
            else if (std::string(c.how) == "Rename")
                prompt.PushButton2->click();
            else
                prompt.close();
        });
        const Asked asked = askFromWorker(existing);
        ASSERT_TRUE(asked.answer && asked.answer->ok());
        EXPECT_EQ(asked.answer->value().SelectedBehaviour, c.behaviour);
        EXPECT_EQ(asked.answer->value().ApplyToAllDuplicates, c.applyToAll);
    }
}

// The keyboard starts on "Skip" and shows it; Return presses the button that has the focus and
// nothing else (neither button is the default).
TEST(FileCopyPrompt, OpensShowingTheKeyboardAndReturnPressesTheFocusedButton)
{
    support::TempDir dir;
    const platform::FolderItem existing(dir / "Song.mp3");
    struct Case {
        int tabs;
        FilenameCollisionBehavior behaviour;
    } cases[] = {{0, FilenameCollisionBehavior::Skip}, {1, FilenameCollisionBehavior::Rename}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tabs);
        FileCopyPrompt prompt(existing);
        bool asked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &prompt, [&] {
            if (!prompt.isActiveWindow() || asked)
                return;
            asked = true;
            EXPECT_EQ(prompt.focusWidget(), prompt.PushButton1);
            const QImage focused = prompt.PushButton1->grab().toImage();
            prompt.ApplyToAllFilesCheckBox->setFocus(Qt::TabFocusReason);
            EXPECT_NE(prompt.PushButton1->grab().toImage(), focused) << "the focus does not show on Skip";
            // Return on the check box presses nothing.
            QTest::keyClick(prompt.ApplyToAllFilesCheckBox, Qt::Key_Return);
            EXPECT_TRUE(prompt.isVisible());
            prompt.PushButton1->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < c.tabs; ++i)
                QTest::keyClick(prompt.focusWidget(), Qt::Key_Tab);
            QTest::keyClick(prompt.focusWidget(), Qt::Key_Return);
        });
        poll.start(5);
        QTimer::singleShot(5000, &prompt, [&prompt] { prompt.reject(); }); // never hangs the run
        prompt.ShowModal();
        EXPECT_TRUE(asked);
        EXPECT_EQ(prompt.SelectedBehaviour(), c.behaviour);
        EXPECT_EQ(prompt.result(), QDialog::Accepted);
    }
}

TEST(FileCopyPrompt, GrowsByTheWrappedPathAndKeepsTheButtonsInTheCorner)
{
    support::TempDir dir;
    const platform::FolderItem shortPath(dir / "a.mp3");
    const platform::FolderItem longPath(dir / (std::string(200, 'b') + ".mp3"));
    int heights[2] = {};
    int index = 0;
    for (const auto &file : {shortPath, longPath}) {
        FileCopyPrompt prompt(file);
        QTimer::singleShot(0, &prompt, [&prompt, &heights, index] {
            heights[index] = prompt.height();
            // Buttons keep to the bottom right corner, the box to the bottom left.
            EXPECT_EQ(prompt.height() - prompt.PushButton2->geometry().bottom() - 1, 125 - (83 + 22));
            EXPECT_EQ(prompt.width() - prompt.PushButton2->geometry().right() - 1, 620 - (520 + 80));
            EXPECT_EQ(prompt.height() - prompt.ApplyToAllFilesCheckBox->geometry().bottom() - 1, 125 - (85 + 20));
            prompt.PushButton1->click();
        });
        prompt.ShowModal();
        ++index;
    }
    const int line = QFontMetrics(QApplication::font()).height();
    EXPECT_GE(heights[0], 125 + line + 10 - 2);
    EXPECT_GE(heights[1], heights[0] + line); // the long name wraps onto at least one more line
}

TEST(FileCopyPrompt, AQuestionStillWaitingEndsWithStoppedWhenTheWorkerIsStopped)
{
    support::TempDir dir;
    GuiFileCopyPrompt prompt(nullptr);
    std::optional<platform::Result<FileCopyPromptAnswer>> answer;
    ui::Worker worker;
    // The GUI thread is not running its loop: the question waits in the queue until the stop.
    worker.start([&](ui::Worker &) { answer = prompt.Ask(platform::FolderItem(dir / "x")); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    worker.requestStop();
    worker.join();
    ASSERT_TRUE(answer);
    ASSERT_FALSE(answer->ok());
    EXPECT_EQ(answer->error().code, platform::Error::Code::Stopped);
    QCoreApplication::processEvents(); // the dropped question never shows
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
