/*
 * Shows log text in a window of its own and saves it on request. The first window built registers
 * itself in a file-wide pointer, which instance() returns until that window is destroyed. Append,
 * Clear and Save all work on the text area's document; Save reaches the user through two
 * replaceable callbacks, one for the path and one for the failure message.
 */
#include "window/winLog.h"

#include "controls/AnchorLayout.h"
#include "controls/PushButtonCrossPlatform.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QResizeEvent>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

namespace {
winLog *g_log = nullptr;
constexpr int kWidth = 686;
constexpr int kHeight = 528;
constexpr int kTop = 60;
} // namespace

winLog::winLog()
    : txtLog(new QTextEdit(this)), btnSave(new PushButtonCrossPlatform("Save", this)),
      chkScroll(new QCheckBox("Automatic Scroll", this)), btnClear(new PushButtonCrossPlatform("Clear", this))
{
    if (!g_log)
        g_log = this;
    setWindowTitle("Log");
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    resize(kWidth, kHeight);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    using controls::Lock;
    // The text follows all four edges, the buttons and the check box the bottom; "Clear" the right.
    auto *layout = new controls::AnchorLayout(this, {kWidth, kHeight});
    txtLog->setObjectName("txtLog");
    // Places are given for the 686 by 528 design size: here 20 pixels stay free at the left and
    // right, 14 above and 46 below, and the locks keep those distances.
    layout->add(txtLog, {20, 14, 646, 468}, controls::kLockAll);
    txtLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnSave->setObjectName("btnSave");
    layout->add(btnSave, {20, 494, 80, 22}, Lock::Left | Lock::Bottom);
    chkScroll->setObjectName("chkScroll");
    layout->add(chkScroll, {112, 494, 462, 20}, Lock::Left | Lock::Right | Lock::Bottom);
    chkScroll->setChecked(true);
    btnClear->setObjectName("btnClear");
    layout->add(btnClear, {586, 494, 80, 22}, Lock::Right | Lock::Bottom);
    // Tab goes from the text to Clear, then Save, then the check box, which differs from the order
    // they were created in.
    setTabOrder(txtLog, btnClear);
    setTabOrder(btnClear, btnSave);
    setTabOrder(btnSave, chkScroll);
    connect(btnClear, &QPushButton::clicked, this, &winLog::Clear);
    connect(btnSave, &QPushButton::clicked, this, &winLog::Save);

    askSavePath = [this](const QString &proposed) {
        return QFileDialog::getSaveFileName(this, "Save", proposed, "Text (*.txt)");
    };
    showMessage = [this](const QString &message) { QMessageBox::warning(this, "Log", message); };

    // Against the right edge of the main screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().width() - kWidth, kTop);
}

winLog::~winLog()
{
    // A second window never registered, so destroying it must leave the pointer alone.
    if (g_log == this)
        g_log = nullptr;
}

winLog &winLog::instance()
{
    if (!g_log) {
        auto *window = new winLog;
        // Closing only hides the window, so the pointer stays valid and the text is kept.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
    }
    return *g_log;
}

void winLog::Append(const QString &text)
{
    // A cursor of its own, not the widget's, so text lands at the end wherever the user has
    // clicked or selected.
    QTextCursor end(txtLog->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text + "\n");
    if (!chkScroll->isChecked())
        return;
    // The line holding the end of the text becomes the first visible line.
    QTextCursor last(txtLog->document());
    last.movePosition(QTextCursor::End);
    const QRect rect = txtLog->cursorRect(last);
    QScrollBar *bar = txtLog->verticalScrollBar();
    // The rectangle is relative to the visible area, so its top is added to the current scroll
    // value: 200 plus 450 gives 650. The bar clamps anything beyond its maximum.
    bar->setValue(bar->value() + rect.top());
}

void winLog::Clear()
{
    txtLog->clear();
}

QString winLog::proposedFileName(const QString &sqlDateTime, const QString &executableName)
{
    QString stamp = sqlDateTime;
    // "2011-03-04 15:07:09" becomes "2011.03.04 15.07.09"; Windows does not allow colons in file
    // names.
    stamp.replace(':', '.').replace('-', '.');
    return "Log " + stamp + " " + executableName + ".txt";
}

void winLog::Save()
{
    const QString proposed =
        proposedFileName(QString::fromStdString(platform::sqlDateTime(platform::toLocal(platform::now()))),
                         QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    const QString path = askSavePath(proposed);
    if (path.isEmpty())
        return;
    // Written beside the chosen name and renamed over it only when complete: a failed save
    // leaves the file that was there as it was.
    QSaveFile file(path);
    const QByteArray bytes = txtLog->toPlainText().toUtf8();
    // Each step runs only if the one before succeeded, and the count compared is in UTF-8 bytes,
    // not characters. Without a commit, QSaveFile drops what was written.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        showMessage("Unable To Save");
}
