#pragma once
// The question at a name clash: names the file already at the target and lets the user skip the
// track or copy it under the first free numbered name, optionally for every later clash of the
// run. A small modal window sized to the wrapped path. GUI thread only; the copy worker reaches
// it through GuiFileCopyPrompt.

#include "copy/FilenameCollisionBehavior.h"
#include "copy/IFileCopyPrompt.h"
#include "platform/FolderItem.h"

#include <QDialog>

#include <atomic>

class QCheckBox;
class QLabel;
class QPushButton;

class FileCopyPrompt : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 620, kDesignHeight = 125;

    explicit FileCopyPrompt(platform::FolderItem file, QWidget *parent = nullptr);

    // Fills in the path, sizes the window to it and shows it modally until a button or the close
    // box ends it.
    void ShowModal();
    FilenameCollisionBehavior SelectedBehaviour() const { return _behaviour; }
    bool ApplyToAllDuplicates() const;

    QLabel *StaticText2 = nullptr;
    QLabel *FileNameLabel = nullptr;
    QPushButton *PushButton1 = nullptr; // "Skip"
    QPushButton *PushButton2 = nullptr; // "Rename"
    QCheckBox *ApplyToAllFilesCheckBox = nullptr;

    void PushButton1_Action();
    void PushButton2_Action();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The window's height for the path: the design height plus the wrapped text's height plus 10.
    void Event_Open();

    FilenameCollisionBehavior _behaviour = FilenameCollisionBehavior::Skip;
    platform::FolderItem _fileName;
};

// Answers the copy engine's name-clash question from its worker with the window above, asked on
// the GUI thread. The wait ends with Stopped when the worker is asked to stop or the program
// quits while the question waits.
class GuiFileCopyPrompt : public IFileCopyPrompt {
public:
    explicit GuiFileCopyPrompt(QWidget *parent) : m_parent(parent) {}
    platform::Result<FileCopyPromptAnswer> Ask(const platform::FolderItem &existing) override;

private:
    QWidget *m_parent;
};
