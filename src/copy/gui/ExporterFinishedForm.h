#pragma once
// The last page of a run: the run's summary line (and under it how a stopped run ended and what
// was skipped), "Back" to the page the copy was started from and, after a copy to the hard drive
// or an import that left copies iTunes does not hold, "Show Copied Files", which opens the
// destination in the desktop's file manager, or, where the desktop has no opener for folders,
// says where it is. GUI thread only.

#include "platform/FolderItem.h"
#include "window/HelperWindowHVX.h"

#include <memory>

class IITunesImporter;
class QLabel;
class StaticTextFlickerFree;

class ExporterFinishedForm : public HelperWindowHVX {
    Q_OBJECT
public:
    static constexpr int kWidth = 443, kHeight = 156;

    // copiesNotImported: files of an import run that lie in the destination without iTunes
    // holding them (its add failed, or its library could not be written). details: what the
    // summary line does not say (a stop, a device that went, skipped files); empty for a run
    // that ended by itself.
    ExporterFinishedForm(QString summary, platform::FolderItem destination, std::shared_ptr<IITunesImporter> importer,
                         bool copiesNotImported, QString details = {});

    // Shows the summary and the details and pushes the page (kept).
    void Show();

    std::unique_ptr<QToolBar> Toolbar() override;
    void ToolbarAction(QToolBar *toolbar, QAction *item) override;

    StaticTextFlickerFree *txtProgress = nullptr;
    QLabel *txtDetails = nullptr; // under the summary, wrapped

private:
    // Opens the destination in the desktop's file manager, or says where it is.
    void ShowCopiedFiles();
    void SayWhereTheFilesAre(const QString &folder);

    platform::FolderItem _destination;
    QString _finalMessage;
    QString _details;
    std::shared_ptr<IITunesImporter> _importer;
    bool _copiesNotImported = false;
};
