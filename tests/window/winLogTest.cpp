// The log window on the offscreen platform.
#include "window/winLog.h"

#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QScrollBar>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(winLog, AppendsClearsAndSaves)
{
    support::TempDir dir;
    winLog &log = winLog::instance();
    EXPECT_TRUE(log.isVisible());
    EXPECT_EQ(&winLog::instance(), &log);
    log.Append("first");
    log.Append("second");
    EXPECT_EQ(log.txtLog->toPlainText(), "first\nsecond\n");

    QString proposed;
    // Both lambdas here and below capture locals by reference, so Save must call them while this
    // test is still running.
    log.askSavePath = [&](const QString &name) {
        proposed = name;
        return QString::fromStdString((dir / "saved.txt").string());
    };
    log.Save();
    EXPECT_EQ(support::readFile(dir / "saved.txt"), "first\nsecond\n");
    EXPECT_TRUE(proposed.startsWith("Log ") && proposed.endsWith(".txt")) << proposed.toStdString();
    EXPECT_FALSE(proposed.contains(':') || proposed.contains('-'));

    QString message;
    log.showMessage = [&](const QString &m) { message = m; };
    // The folder "missing" is not created, so opening a file in it fails and Save has to report
    // that through showMessage.
    log.askSavePath = [&](const QString &) { return QString::fromStdString((dir / "missing" / "x.txt").string()); };
    log.Save();
    EXPECT_EQ(message, "Unable To Save");

    log.Clear();
    EXPECT_TRUE(log.txtLog->toPlainText().isEmpty());
    // The tests share one window through instance(). Each deletes it at the end, so the text,
    // hooks and check box state it set do not carry over into the next test.
    delete &log;
}

TEST(winLog, AFailedSaveKeepsTheFileThatWasThere)
{
    // The user agreed to replace the file, not to lose it: a write that fails part-way (a full
    // disk, here a file-size limit) leaves the earlier file as it was.
    support::TempDir dir;
    const auto target = dir / "chosen.txt";
    support::writeFile(target, "the user's earlier file\n");
    winLog &log = winLog::instance();
    // 100000 characters are far more than the 4096 bytes allowed below, so the write fails after
    // it could have started, not at opening.
    log.Append(QString(100000, QLatin1Char('x')));
    QString message;
    log.showMessage = [&](const QString &m) { message = m; };
    log.askSavePath = [&](const QString &) { return QString::fromStdString(target.string()); };

    {
        // The limit has a block of its own so that it is gone before the checks read the folder.
        support::FileSizeLimit limit(4096);
        log.Save();
    }

    EXPECT_EQ(message, "Unable To Save");
    EXPECT_EQ(support::readFile(target), "the user's earlier file\n");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u); // nothing half-written left beside it
    delete &log;
}

TEST(winLog, ProposedNameUsesDotsForTheDateTime)
{
    EXPECT_EQ(winLog::proposedFileName("2011-03-04 15:07:09", "Velistra"), "Log 2011.03.04 15.07.09 Velistra.txt");
}

TEST(winLog, ScrollsOnlyWithAutomaticScroll)
{
    winLog &log = winLog::instance();
    log.chkScroll->setChecked(false);
    // 200 lines make the text taller than the view. With a few lines the scroll bar's range would
    // be 0: the first check would pass whatever Append did, and the last could not pass.
    for (int i = 0; i < 200; ++i)
        log.Append(QString("line %1").arg(i));
    EXPECT_EQ(log.txtLog->verticalScrollBar()->value(), 0);
    log.chkScroll->setChecked(true);
    log.Append("last");
    EXPECT_GT(log.txtLog->verticalScrollBar()->value(), 0);
    delete &log;
}

} // namespace
