#pragma once
// The log window: a text area that log sinks with window output append their entries to, with
// "Save", "Clear" and "Automatic Scroll". One instance, created and shown on first use of
// instance(). GUI thread only.

#include <QWidget>

#include <functional>

class QCheckBox;
class QTextEdit;
class PushButtonCrossPlatform;

class winLog : public QWidget {
    Q_OBJECT
public:
    winLog();
    ~winLog() override;

    static winLog &instance();

    void Append(const QString &text);
    void Clear();
    void Save();

    // "Log 2011.03.04 15.07.09 Velistra.txt" for the given local date-time text.
    static QString proposedFileName(const QString &sqlDateTime, const QString &executableName);

    // Seams for tests: the save dialog (returns the chosen path, empty when cancelled) and the
    // message box.
    std::function<QString(const QString &proposedName)> askSavePath;
    std::function<void(const QString &message)> showMessage;

    QTextEdit *txtLog;
    PushButtonCrossPlatform *btnSave;
    QCheckBox *chkScroll;
    PushButtonCrossPlatform *btnClear;
};
