// "Show Copied Files" on the result page: the desktop's opener is given the folder; where there
// is no opener, or it finds no program for folders, a message names the folder.
#include "copy/gui/ExporterFinishedForm.h"
#include "pages/PagesOnWindow.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>

#include <filesystem>

namespace fs = std::filesystem;
using namespace pagetest;

namespace {

class ShowCopiedFiles : public PagesOnWindow {
protected:
    // A stand-in for the desktop's opener that records its arguments and ends with code.
    void opener(int code)
    {
        // Written aside and moved into place, so the test never reads it half written.
        const std::string opened = (dir / "opened").string();
        support::writeFile(dir / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + opened +
                                                         ".new'\n/bin/mv '" + opened + ".new' '" + opened + "'\nexit " +
                                                         std::to_string(code) + "\n");
        fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
    }
    QString shownMessage() const
    {
        const auto boxes = window->findChildren<QMessageBox *>("CopiedFilesMessage");
        return boxes.isEmpty() ? QString() : boxes.back()->text();
    }
};

TEST_F(ShowCopiedFiles, OpensTheFolderOrSaysWhereItIs)
{
    const fs::path copied = dir / "Music" / "Velistra 1";
    fs::create_directories(copied);
    fs::create_directories(dir / "bin");
    support::ScopedEnvironment path;
    path.set("PATH", (dir / "bin").string());
    auto *page = new ExporterFinishedForm("Copied 1 files", platform::FolderItem(copied), nullptr, false);
    page->Show();

    // An opener that works: it gets the folder, and nothing is said.
    opener(0);
    item("tbrShow")->trigger();
    ASSERT_TRUE(support::waitUntil([&] { return fs::exists(dir / "opened"); }));
    EXPECT_EQ(support::readFile(dir / "opened"), copied.string() + "\n");
    support::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(shownMessage().isEmpty());

    // One that finds no program for folders, and none at all: the message names the folder.
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "no program for folders" : "no opener");
        qDeleteAll(window->findChildren<QMessageBox *>("CopiedFilesMessage"));
        if (present)
            opener(3);
        else
            fs::remove(dir / "bin" / "xdg-open");
        item("tbrShow")->trigger();
        ASSERT_TRUE(support::waitUntil([&] { return !shownMessage().isEmpty(); }));
        EXPECT_TRUE(shownMessage().contains(QString::fromStdString(copied.string()))) << shownMessage().toStdString();
    }
}

} // namespace
