#pragma once
// A Python peer from tests/peers started for one test on 127.0.0.1 and stopped with it. The
// peer prints "PORT <n>" once it listens.

#include <QProcess>
#include <QStringList>

#include <string>

namespace peers {

class PeerProcess {
public:
    // script: a file name in tests/peers.
    PeerProcess(const std::string &script, const QStringList &arguments = {});
    ~PeerProcess();
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    int port() const { return m_port; }
    std::string url(const std::string &path = "/RPC2") const;

private:
    void stop();

    QProcess m_process;
    int m_port = 0;
};

// A port on 127.0.0.1 that nothing listens on (bound, then released).
int closedPort();

} // namespace peers
