#include "copy/gui/ExporterFinishedForm.h"

#include "controls/AnchorLayout.h"
#include "controls/Icons.h"
#include "controls/PageToolbar.h"
#include "controls/StaticTextFlickerFree.h"
#include "copy/IITunesImporter.h"

#include <QAction>
#include <QDesktopServices>
#include <QToolBar>
#include <QUrl>

ExporterFinishedForm::ExporterFinishedForm(QString summary, platform::FolderItem destination,
                                           std::shared_ptr<IITunesImporter> importer, bool copiesNotImported)
    : _destination(std::move(destination)), _finalMessage(std::move(summary)), _importer(std::move(importer)),
      _copiesNotImported(copiesNotImported)
{
    setObjectName(QStringLiteral("ExporterFinishedForm"));
    auto *layout = new controls::AnchorLayout(this, QSize(kWidth, kHeight));
    txtProgress = new StaticTextFlickerFree(this);
    txtProgress->setObjectName(QStringLiteral("txtProgress"));
    txtProgress->SetText(QStringLiteral("Progress"));
    layout->add(txtProgress, QRect(20, 20, 403, 20),
                controls::Lock::Left | controls::Lock::Top | controls::Lock::Right);
    resize(kWidth, kHeight);
}

void ExporterFinishedForm::Show()
{
    txtProgress->SetText(_finalMessage);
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
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(_destination.absolutePath())));
}
