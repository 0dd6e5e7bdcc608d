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
    return box.clickedButton() == open;
}

// Polls the process check on a timer inside a modal progress dialog, so the event loop runs
// and the user can cancel; ends at the bound with false.
bool waitForProcess(QWidget *parent, const WaitOptions &options)
{
    const auto clock = options.clock ? options.clock : [] { return platform::now(); };
    const auto start = clock();
    bool running = false;

    QProgressDialog dialog(QStringLiteral("Waiting for iTunes to open…"), QStringLiteral("Cancel"), 0, 0, parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);

    QTimer poll;
    poll.setInterval(options.pollInterval);
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        ui::guard([&] {
            if (ProcessManager::IsProcessRunning(kProcessName)) {
                running = true;
                dialog.accept();
            } else if (clock() - start >= options.bound) {
                qCWarning(lcITunes) << "iTunes did not come up within the wait bound";
                dialog.reject();
            }
        });
    });
    poll.start();
    dialog.exec();
    poll.stop();
    return running;
}

} // namespace

bool AbleToOpen(const std::string &explanation, QWidget *parent, const WaitOptions &options)
{
    ui::assertGuiThread();
    if (!askLeave(explanation, core::AppHelper::Name(), parent))
        return false;
    const auto host = scriptHost();
    if (!host) {
        qCWarning(lcITunes) << "no script host: iTunes cannot be opened";
        return false;
    }
    const iTunesFolders folders = options.folders ? *options.folders : iTunesFolders::system();
    if (auto launched = host->Launch(iTunesSpecialFolder::iTunesApplication(folders)); !launched) {
        qCWarning(lcITunes) << "launching iTunes failed:" << launched.error().describe().c_str();
        return false;
    }
    if (ProcessManager::IsProcessRunning(kProcessName))
        return true;
    return waitForProcess(parent, options);
}

} // namespace itunes::iTunesProcessController
