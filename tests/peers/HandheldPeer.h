#pragma once
// The usbmuxd / lockdown / AFC peer (usbmuxd_peer.py) started for one test. It listens on a UNIX
// socket in a folder of the test's; point libusbmuxd at it with USBMUXD_SOCKET_ADDRESS. plug()
// and unplug() announce the device and wait until the peer has done so. Destroying it kills the
// peer and leaves its socket file behind, as a usbmuxd that dies does; a new peer in the same
// folder is a usbmuxd started again.

#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

namespace peers {

class HandheldPeer {
public:
    // tree: the folder its AFC service shows as "/". extra: more peer options (--unpaired …).
    HandheldPeer(const std::filesystem::path &folder, const std::filesystem::path &tree, const QStringList &extra = {});
    ~HandheldPeer();
    HandheldPeer(const HandheldPeer &) = delete;
    HandheldPeer &operator=(const HandheldPeer &) = delete;

    // "UNIX:<socket>", the value for USBMUXD_SOCKET_ADDRESS.
    std::string socketAddress() const { return "UNIX:" + m_socket.string(); }
    // The same for a peer in folder, before it has started.
    static std::string socketAddressIn(const std::filesystem::path &folder)
    {
        return "UNIX:" + (folder / "usbmuxd.sock").string();
    }
    void plug() { command("attach"); }
    void unplug() { command("detach"); }
    // Ends the peer as usbmuxd ends when its last device leaves: its socket file goes too.
    void quit();
    // The requests the peer served, one line each ("lockdown StartSession", "afc open 1 /x" …).
    std::vector<std::string> requests() const;

private:
    void command(const std::string &line);

    std::filesystem::path m_socket;
    std::filesystem::path m_log;
    QProcess m_process;
};

} // namespace peers
