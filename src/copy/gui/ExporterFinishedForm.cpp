#include "copy/gui/ExporterFinishedForm.h"

#include "controls/AnchorLayout.h"
#include "controls/Icons.h"
#include "controls/PageToolbar.h"
#include "controls/StaticTextFlickerFree.h"
#include "copy/IITunesImporter.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QToolBar>

ExporterFinishedForm::ExporterFinishedForm(QString summary, platform::FolderItem destination,
                                           std::shared_ptr<IITunesImporter> importer, bool copiesNotImported,
                                           QString details)
    : _destination(std::move(destination)), _finalMessage(std::move(summary)), _details(std::move(details)),
      _importer(std::move(importer)), _copiesNotImported(copiesNotImported)
{
    setObjectName(QStringLiteral("ExporterFinishedForm"));
    auto *layout = new controls::AnchorLayout(this, QSize(kWidth, kHeight));
    txtProgress = new StaticTextFlickerFree(this);
    txtProgress->setObjectName(QStringLiteral("txtProgress"));
    txtProgress->SetText(QStringLiteral("Progress"));
    layout->add(txtProgress, QRect(20, 20, 403, 20),
                controls::Lock::Left | controls::Lock::Top | controls::Lock::Right);
    txtDetails = new QLabel(this);
    txtDetails->setObjectName(QStringLiteral("txtDetails"));
    txtDetails->setTextFormat(Qt::PlainText); // device names are outside text
    txtDetails->setWordWrap(true);
    txtDetails->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->add(txtDetails, QRect(20, 52, 403, 84), controls::Lock::Left | controls::Lock::Top | controls::Lock::Right);
    resize(kWidth, kHeight);
}

void ExporterFinishedForm::Show()
{
    txtProgress->SetText(_finalMessage);
    txtDetails->setText(_details);
    HelperWindowHVX::Show(true);
}

std::unique_ptr<QToolBar> ExporterFinishedForm::Toolbar()
{
    controls::PageToolbar toolbar;
    toolbar.AddButton(QStringLiteral("tbrBack"), QStringLiteral("Back"), QStringLiteral("leftarrow"));
    toolbar.AddFlexibleSpace(QStringLiteral("ToolItem2"));
    // A good import leaves the files where iTunes keeps them, with nothing of ours to show; the
    // copies of an import that failed are the user's to find.
    if (!_importer || _copiesNotImported)
        toolbar.AddButton(QStringLiteral("tbrShow"), QStringLiteral("Show Copied Files"), QStringLiteral("folder"));
    return toolbar.Take();
}

void ExporterFinishedForm::ToolbarAction(QToolBar *, QAction *item)
{
    if (controls::IsItem(item, "tbrBack"))
        Close();
    else if (controls::IsItem(item, "tbrShow"))
        ShowCopiedFiles();
}

void ExporterFinishedForm::ShowCopiedFiles()
{
    const QString folder = QString::fromStdString(_destination.absolutePath());
    // The desktop's opener, given the folder as an argument (never through a shell). It may run
    // as long as the file manager it starts, so it is nobody's child: closing the page must not
    // end it. Without an opener, or when it finds no program for folders, the user is told
    // where the files are.
    auto *opener = new QProcess;
    QPointer<ExporterFinishedForm> page(this);
    const auto cannotOpen = [page, folder] {
        if (page)
            page->SayWhereTheFilesAre(folder);
    };
    connect(opener, &QProcess::finished, opener, [opener, cannotOpen](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            cannotOpen();
    });
    connect(opener, &QProcess::errorOccurred, opener, [opener, cannotOpen](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        cannotOpen();
    });
    opener->start(QStringLiteral("xdg-open"), {folder});
}

void ExporterFinishedForm::SayWhereTheFilesAre(const QString &folder)
{
    auto *box = new QMessageBox(QMessageBox::Information, QString(),
                                QStringLiteral("The copied files are in \u201C%1\u201D.\n\nThis desktop could not open "
                                               "the folder; please open it in your file manager.")
                                    .arg(folder),
                                QMessageBox::Ok, window());
    box->setObjectName(QStringLiteral("CopiedFilesMessage"));
    box->setTextFormat(Qt::PlainText); // the path is the user's, shown as it is
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
