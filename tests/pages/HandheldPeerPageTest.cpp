// The device page over the real libimobiledevice backend and the device peer: a paired current
// handheld that refuses ValidatePair, as every device from version 11 on does, is opened and
// meets the version gate (the incompatibility page, not "not paired"), and one whose session
// does not start is listed with its reason.
#include "demoipod/DemoIpod.h"
#include "device/iPhoneConnectionListener.h"
#include "mobiledevice/MobileDevice.h"
#include "pages/PagesOnWindow.h"
#include "pages/winNotCompatible.h"
#include "pages/winSelectIDevice.h"
#include "peers/HandheldPeer.h"
#include "platform/Settings.h"
#include "support/ScopedEnvironment.h"
#include "support/TestFiles.h"
#include "window/MainWindowHVX.h"
#include "window/MainWindowHVXToolbar.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace {

using pagetest::item;
using pagetest::top;

// Runs the device page against a scripted handheld: start() brings up peer, backend and page and
// plugs the handheld in, peerRow() waits for its row, and the tests then read or press what the
// page shows. TearDown undoes this before the peer, the environment and the folder are destroyed.
class DevicePageWithPeer : public ::testing::Test {
protected:
    // The order matters. The peer must exist before its socket address can be set, and the address
    // is set before the backend is chosen and the page made. Plugging in comes last, once the
    // listener is known to be running.
    void start(const QStringList &extra)
    {
        ASSERT_TRUE(demoipod::writeDemoIphone(dir / "demo").ok());
        environment.set("HOME", dir.path().string());
        environment.set("XDG_DATA_HOME", (dir / "data").string());
        environment.set("XDG_CONFIG_HOME", (dir / "config").string());
        peer = std::make_unique<peers::HandheldPeer>(dir.path(), dir / "demo" / "afc", extra);
        environment.set("USBMUXD_SOCKET_ADDRESS", peer->socketAddress());
        mobiledevice::Configure({.backend = "imobiledevice"});
        // Counted before the page is added, so that TearDown can take the window back to the pages
        // it had.
        pagesBefore = MainWindowHVX::instance().pageCount();
        page = new winSelectIDevice(pages::PageSettings{"http://www.example.com", "example.com", nullptr});
        page->Show(true);
        MainWindowHVX::instance().show(); // an earlier test may have closed it with its last page
        ASSERT_TRUE(iPhoneConnectionListener::IsListening());
        peer->plug();
    }
    void TearDown() override
    {
        // The listener stops first, while the page is still there, and the pages go after it.
        iPhoneConnectionListener::Shutdown();
        mobiledevice::Configure({});
        while (MainWindowHVX::instance().pageCount() > pagesBefore)
            MainWindowHVX::instance().Pop();
        // Deferred deletions wait for an event loop, so they are sent by hand to have the pages
        // gone before the fixture's members are.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The row of the peer's handheld.
    int peerRow()
    {
        // Stays -1 when the device does not appear in time, which is why callers check for a row
        // above 0 before using it.
        int row = -1;
        // Called only when the expectation below fails, to show the rows listed and the requests
        // the peer has served.
        const auto listed = [&] {
            std::string rows;
            for (int i = 0; i < page->Listbox1->DeviceCount(); ++i)
                rows += page->Listbox1->NameAt(i) + "; ";
            std::string requests;
            for (const std::string &line : peer->requests())
                requests += line + "\n";
            return "rows: " + rows + "\npeer served:\n" + requests;
        };
        support::waitUntil(
            [&] {
                // A device's list row is its index plus one, as the header takes row 0.
                for (int i = 0; i < page->Listbox1->DeviceCount(); ++i)
                    if (page->Listbox1->NameAt(i) == "Peer iPhone")
                        row = i + 1;
                return row > 0;
            },
            std::chrono::seconds(60));
        EXPECT_GT(row, 0) << listed();
        return row;
    }

    support::TempDir dir;
    support::ScopedEnvironment environment;
    std::unique_ptr<peers::HandheldPeer> peer;
    winSelectIDevice *page = nullptr;
    std::size_t pagesBefore = 0;
};

TEST_F(DevicePageWithPeer, CurrentHandheldReachesTheIncompatibilityPage)
{
    start({"--version", "12.0"});
    const int row = peerRow();
    ASSERT_GT(row, 0);
    // No tooltip means that the handheld was listed without a reason against it, such as a failed
    // pairing.
    EXPECT_TRUE(page->Listbox1->item(row)->toolTip().isEmpty()) << page->Listbox1->item(row)->toolTip().toStdString();
    page->Listbox1->setCurrentRow(row);
    item("tbrNext")->trigger();
    // The device is opened in the background, so the page appears some time after Next is
    // triggered.
    ASSERT_TRUE(support::waitUntil([] { return top<winNotCompatible>(); }, std::chrono::seconds(60)));
    const auto *refused = top<winNotCompatible>();
    // 12.0 is above the 4.3 let through for handhelds, and both numbers appear in the text.
    EXPECT_EQ(refused->StaticText1->text().toStdString(),
              "This program is designed to work with version 4.3 of iPhone.\nYou are using version 12.0 of iPhone.\n"
              "Please visit www.example.com to download a compatible version.");
}

TEST_F(DevicePageWithPeer, HandheldWithoutASessionIsListedWithItsReason)
{
    start({"--session-error", "SessionInactive"});
    const int row = peerRow();
    ASSERT_GT(row, 0);
    // The row must be there even though the session failed; only the telling part of the reason is
    // compared.
    EXPECT_TRUE(page->Listbox1->item(row)->toolTip().contains("did not start a session"))
        << page->Listbox1->item(row)->toolTip().toStdString();
}

} // namespace
