#pragma once
// The first page of the main road: lists mounted iPods and connected handhelds as they come and
// go, and on Next opens the selected one on a worker while the Next button animates. A device
// that passes the version gate goes on to the mode choice page; a newer one leads to the
// incompatibility page; one that cannot be opened is named with the reason. Back (Alt+Left) or
// Escape while the device is loading gives the opening up at once: the worker stops within a
// database record and its outcome is dropped. Lives at the bottom of the page stack for the whole
// run. GUI thread only; the worker touches neither the list nor any widget. One worker thread
// serves every opening of the run, and the page holds only the device it last handed on, which it
// lets go before the next opening reads another.

#include "pages/PageSettings.h"
#include "pages/iDeviceSourceList.h"
#include "platform/Result.h"
#include "platform/Ui.h"
#include "window/HelperWindowHVX.h"

#include <QPointer>

#include <any>
#include <cstdint>
#include <memory>
#include <string>

class QAction;
class iPod;
namespace core {
class Subject;
}

class winSelectIDevice : public HelperWindowHVX {
    Q_OBJECT
public:
    static constexpr int kWidth = 326, kHeight = 381;

    explicit winSelectIDevice(pages::PageSettings settings);
    ~winSelectIDevice() override;

    std::unique_ptr<QToolBar> Toolbar() override;
    void ToolbarAction(QToolBar *toolbar, QAction *item) override;
    // Return opens the chosen device; with none chosen it does nothing.
    QString ForwardItem() const override;

    // The observer entry point of the connection listeners; always false so delivery goes on.
    bool Notify(core::Subject &subject, const std::string &eventName, const std::any &value);

    // Where an opened device of this version goes.
    struct Gate {
        bool handOver = false;
        std::string subject;         // "iPod" or "iPhone" when refused
        std::string expectedVersion; // "1.3" or "4.3" when refused
    };
    static Gate VersionGate(const std::string &version, bool isHandheld);
    static bool IsVersion1LessThanOrEqual(const std::string &version1, const std::string &version2);
    static std::string GetVolumeName(const platform::FolderItem &volume);

    iDeviceSourceList *Listbox1 = nullptr;
    bool IsOpening() const { return m_opening; }
    // Gives the opening under way up (Back while "Loading"): the button says "Next" again at once
    // and the worker is asked to stop; what it still reports is dropped. Nothing when idle.
    void StopOpening();
    // The device object of the last opening, kept for the pages that hold it.
    std::shared_ptr<iPod> miPod;

signals:
    // The end of an opening, for whoever watches the page (tests, the benchmark): the page the
    // opening led to is already shown, or the message is up.
    void OpeningFinished(bool opened);
    // The worker of an opening given up with StopOpening has ended: stopped is true when it
    // stopped before the device was read, false when the device was read whole all the same.
    void OpeningAbandoned(bool stopped);

protected:
    void Open() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void HandleiPodConnection(const std::string &eventName, const std::any &value);
    void HandleiPhoneConnection(const std::string &eventName, const std::any &value);
    void Next(QAction *item);
    // Back on the GUI thread with the outcome of opening number `opening`.
    void FinishOpening(std::uint64_t opening, const std::string &deviceName,
                       platform::Result<std::shared_ptr<iPod>> opened);
    void RestoreNextButton();

    pages::PageSettings m_settings;
    QPointer<QAction> mToolbutton;
    ui::Worker Thread1; // one thread for every opening of the run
    bool m_opening = false;
    std::uint64_t m_openings = 0; // the number of the latest opening; older outcomes are dropped
    std::shared_ptr<class SelectPageObserver> m_observer;
};
