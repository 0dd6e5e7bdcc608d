/*
 * Gets the user's leave to open iTunes, launches it through the installed script host and waits
 * until its process shows up. The outcome is true when it runs, false when the user declines or
 * cancels, and an error when there is no host, the launch fails or the wait runs out. The wait
 * runs a nested event loop, so other events are handled before the call returns.
 */
#include "itunes/gui/iTunesProcessController.h"

#include "core/AppHelper.h"
#include "itunes/Logging.h"
#include "itunes/ProcessManager.h"
#include "itunes/ScriptHost.h"
#include "platform/Ui.h"

#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace itunes::iTunesProcessController {

namespace {

const char *const kProcessName = "iTunes";

bool askLeave(const std::string &explanation, const std::string &programName, QWidget *parent)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Information);
    box.setText(QString::fromStdString(programName + " needs to open iTunes to continue."));
    if (!explanation.empty())
        box.setInformativeText(QString::fromStdString(explanation));
    QPushButton *open = box.addButton(QStringLiteral("Open iTunes"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(open);
    box.exec();
    // Comparing the button itself means that Escape or closing the box counts as a refusal, like
    // Cancel.
    return box.clickedButton() == open;
}

enum class WaitEnd { Running, Cancelled, TimedOut };

// Polls the process check on a timer inside a modal progress dialog, so the event loop runs
// and the user can cancel; ends at the bound.
WaitEnd waitForProcess(QWidget *parent, const WaitOptions &options)
{
    const auto clock = options.clock ? options.clock : [] { return platform::now(); };
    const auto start = clock();
    // Cancelled is the starting value because the user's cancel closes the dialog without passing
    // through the poll handler, which sets the other two.
    WaitEnd end = WaitEnd::Cancelled;

    // A range of 0 to 0 shows a busy bar, as there is no progress to measure.
    QProgressDialog dialog(QStringLiteral("Waiting for iTunes to open…"), QStringLiteral("Cancel"), 0, 0, parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);

    QTimer poll;
    poll.setInterval(options.pollInterval);
    // The process check comes before the time check, so iTunes found on the last poll still counts
    // as running. The bound is tested only on a tick, so the wait can overrun it by about one
    // interval. The captured locals stay valid because exec() below does not return before the
    // dialog closes.
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        ui::guard([&] {
            if (ProcessManager::IsProcessRunning(kProcessName)) {
                end = WaitEnd::Running;
                dialog.accept();
            } else if (clock() - start >= options.bound) {
                qCWarning(lcITunes) << "iTunes did not come up within the wait bound";
                end = WaitEnd::TimedOut;
                dialog.reject();
            }
        });
    });
    poll.start();
    dialog.exec();
    poll.stop();
    return end;
}

} // namespace

bool AbleToOpen(const std::string &explanation, QWidget *parent, const WaitOptions &options)
{
    // Folds refusal, cancel and failure into false; callers that must tell them apart or show the
    // message use TryToOpen.
    const platform::Result<bool> opened = TryToOpen(explanation, parent, options);
    return opened && opened.value();
}

platform::Result<bool> TryToOpen(const std::string &explanation, QWidget *parent, const WaitOptions &options)
{
    using platform::Error;
    ui::assertGuiThread();
    const std::string programName = options.programName.empty() ? core::AppHelper::Name() : options.programName;
    if (!askLeave(explanation, programName, parent))
        return false;
    // This shared pointer keeps the host alive through the launch, even if another is installed
    // meanwhile.
    const auto host = scriptHost();
    if (!host) {
        qCWarning(lcITunes) << "no script host: iTunes cannot be opened";
        return Error{Error::Code::Unavailable, "iTunes is not available on this computer.", "iTunesProcessController"};
    }
    const iTunesFolders folders = options.folders ? *options.folders : iTunesFolders::system();
    if (auto launched = host->Launch(iTunesSpecialFolder::iTunesApplication(folders)); !launched) {
        qCWarning(lcITunes) << "launching iTunes failed:" << launched.error().describe().c_str();
        // The launch error's code is kept, so callers can still tell causes apart; only the
        // message is reworded.
        return Error{launched.error().code, "iTunes could not be opened: " + launched.error().message,
                     "iTunesProcessController"};
    }
    // Spares the user the waiting dialog when the process is already there.
    if (ProcessManager::IsProcessRunning(kProcessName))
        return true;
    switch (waitForProcess(parent, options)) {
    case WaitEnd::Running:
        return true;
    case WaitEnd::Cancelled:
        return false;
    case WaitEnd::TimedOut:
        break;
    }
    // Whole seconds, rounded down: a bound of 1500 ms is reported as 1.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options.bound).count();
    return Error{Error::Code::Timeout,
                 "iTunes did not open within " + std::to_string(seconds) + " seconds. Please open it and try again.",
                 "iTunesProcessController"};
}

} // namespace itunes::iTunesProcessController
