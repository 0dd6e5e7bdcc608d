#pragma once
// The program's own application object: its settings (the values left to the installer come
// from the context main hands it), the description of the host's iTunes library, and the first own
// page after the update check: device selection for iTunes up to 10.2, the incompatibility
// page otherwise. No library at all is an ordinary state (empty version). GUI thread.

#include "app/AppHVX.h"
#include "pages/PageSettings.h"

#include <chrono>
#include <memory>

class DeviceDetection;

namespace itunes {
class iTunesClass;
}

class App : public AppHVX {
    Q_OBJECT
public:
    explicit App(core::AppContext context);
    ~App() override;

    static constexpr const char *kSupportediTunesVersion = "10.2";
    // How long quitting waits for a copy under way to end.
    static constexpr std::chrono::milliseconds kQuitWait{2000};

    // The version of iTunes that wrote the host's library; empty without a library.
    std::string iTunesVersion() const { return m_iTunesVersion; }

    enum class FirstPage { SelectDevice, NotCompatible };
    static FirstPage firstPageFor(const std::string &iTunesVersion);

    // The host's library as read at start-up (header only); null when there is none.
    std::unique_ptr<itunes::iTunesClass> iTunes;

protected:
    void OpenBefore() override;
    void Event_OpenMainWindow() override;
    // Ends handheld detection and closes every handheld's connection.
    void Close() override;
    // Stops a copy under way and waits for it, at most kQuitWait.
    void StopWork() override;

    // Reads the library's header; no library is an ordinary state (empty version).
    virtual std::string readiTunesVersion();
    // What the main road's pages need of the settings.
    pages::PageSettings pageSettings() const;
    virtual HelperWindowHVX *makeSelectDevicePage();
    virtual HelperWindowHVX *makeNotCompatiblePage(const std::string &subject, const std::string &expected,
                                                   const std::string &found);

private:
    std::string m_iTunesVersion;
    // The run's detection of mounted iPods over the context's volume sources, shared by every
    // device page; made with the first of them.
    mutable std::shared_ptr<DeviceDetection> m_devices;
};

// The application object as the program's own class.
App *appInstance();
