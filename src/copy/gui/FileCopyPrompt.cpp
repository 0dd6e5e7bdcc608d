#include "copy/gui/FileCopyPrompt.h"

#include "controls/AnchorLayout.h"
#include "controls/FocusMark.h"
#include "platform/Exceptions.h"
#include "platform/Ui.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using controls::Lock;

FileCopyPrompt::FileCopyPrompt(platform::FolderItem file, QWidget *parent) : QDialog(parent), _fileName(std::move(file))
{
    setObjectName(QStringLiteral("FileCopyPrompt"));
    setWindowTitle(QStringLiteral("Copy File"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setMinimumSize(64, 64);
    auto *layout = new controls::AnchorLayout(this, QSize(kDesignWidth, kDesignHeight));
    StaticText2 = new QLabel(QStringLiteral("There is already a file with this name at this location."), this);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    FileNameLabel = new QLabel(this);
    FileNameLabel->setObjectName(QStringLiteral("FileNameLabel"));
    FileNameLabel->setTextFormat(Qt::PlainText); // a path made of the device's tags
    FileNameLabel->setWordWrap(true);
    FileNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PushButton1 = new QPushButton(QStringLiteral("Skip"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton2 = new QPushButton(QStringLiteral("Rename"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    ApplyToAllFilesCheckBox = new QCheckBox(QStringLiteral("Apply To All"), this);
    ApplyToAllFilesCheckBox->setObjectName(QStringLiteral("ApplyToAllFilesCheckBox"));
    // Neither button answers Return on its own: a clash is decided on purpose.
    PushButton1->setAutoDefault(false);
    PushButton2->setAutoDefault(false);
    layout->add(StaticText2, QRect(20, 14, 580, 20), Lock::Left | Lock::Top | Lock::Right);
    layout->add(FileNameLabel, QRect(20, 46, 580, 20), controls::kLockAll);
    layout->add(PushButton1, QRect(428, 83, 80, 22), Lock::Right | Lock::Bottom);
    layout->add(PushButton2, QRect(520, 83, 80, 22), Lock::Right | Lock::Bottom);
    layout->add(ApplyToAllFilesCheckBox, QRect(20, 85, 272, 20), Lock::Left | Lock::Bottom);
    // Whichever has the keyboard is plainly marked, from the moment the window opens.
    for (QWidget *control : {static_cast<QWidget *>(PushButton1), static_cast<QWidget *>(PushButton2),
                             static_cast<QWidget *>(ApplyToAllFilesCheckBox)})
        controls::ShowFocusMark(control);
    setTabOrder(PushButton1, PushButton2);
    setTabOrder(PushButton2, ApplyToAllFilesCheckBox);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
    resize(kDesignWidth, kDesignHeight);
}

void FileCopyPrompt::Event_Open()
{
    // Measured by the label itself, so the window grows by exactly what the label will show.
    resize(kDesignWidth, kDesignHeight + FileNameLabel->heightForWidth(580) + 10);
}

void FileCopyPrompt::ShowModal()
{
    // A label wraps only between words, and a path has none: a zero-width space after each
    // character lets a long path wrap where it reaches the edge instead of running out of sight.
    const QString path = QString::fromStdString(_fileName.absolutePath());
    QString wrappable;
    wrappable.reserve(path.size() * 2);
    for (const QChar c : path) {
        wrappable.append(c);
        if (!c.isHighSurrogate()) // never between the two halves of one character
            wrappable.append(QChar(0x200B));
    }
    FileNameLabel->setText(wrappable);
    Event_Open();
    // The keyboard starts on "Skip" and shows it: the user sees at once what Return or Space
    // would press.
    PushButton1->setFocus(Qt::TabFocusReason);
    exec();
}

void FileCopyPrompt::keyPressEvent(QKeyEvent *event)
{
    // Neither button is the default: Return presses the button that has the focus, and only
    // that one (on the check box it does nothing).
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (auto *focused = qobject_cast<QPushButton *>(focusWidget()); focused && focused->isEnabled())
            focused->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool FileCopyPrompt::ApplyToAllDuplicates() const
{
    return ApplyToAllFilesCheckBox->isChecked();
}

void FileCopyPrompt::PushButton1_Action()
{
    _behaviour = FilenameCollisionBehavior::Skip;
    hide();
    done(QDialog::Accepted);
}

void FileCopyPrompt::PushButton2_Action()
{
    _behaviour = FilenameCollisionBehavior::Rename;
    hide();
    done(QDialog::Accepted);
}

platform::Result<FileCopyPromptAnswer> GuiFileCopyPrompt::Ask(const platform::FolderItem &existing)
{
    QPointer<QWidget> parent(m_parent);
    try {
        return ui::call([&]() -> FileCopyPromptAnswer {
            FileCopyPrompt prompt(existing, parent.data());
            prompt.ShowModal();
            return {prompt.SelectedBehaviour(), prompt.ApplyToAllDuplicates()};
        });
    } catch (const platform::Stopped &) {
        return platform::Error{platform::Error::Code::Stopped, "the question was given up", existing.absolutePath()};
    }
}
