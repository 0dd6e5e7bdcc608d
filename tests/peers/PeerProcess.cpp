/*
 * Starts a Python peer and learns from its first line of output which port it listens on, from
 * which the URLs are built. The constructor either returns with the port known or ends the process
 * and throws.
 */
#include "peers/PeerProcess.h"

#include <QTcpServer>

#include <stdexcept>

namespace peers {

PeerProcess::PeerProcess(const std::string &script, const QStringList &arguments)
{
    QStringList args{QString::fromStdString(std::string(VELISTRA_PEERS_DIR) + "/" + script)};
    args += arguments;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VELISTRA_PYTHON3), args);
    try {
        // Generous: under a full sanitizer run the machine is busy.
        if (!m_process.waitForStarted(60000))
            throw std::runtime_error("peer " + script + " did not start");
        QByteArray line;
        // The line may arrive in pieces, so output is gathered up to the line break.
        while (!line.contains('\n')) {
            if (!m_process.waitForReadyRead(60000))
                throw std::runtime_error("peer " + script + " did not report its port");
            line += m_process.readAllStandardOutput();
        }
        if (!line.startsWith("PORT "))
            throw std::runtime_error("peer " + script + " said: " + line.toStdString());
        // "PORT 8080" without its first five characters leaves 8080.
        m_port = line.mid(5).trimmed().toInt();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the process is ended here.
        stop();
        throw;
    }
}

PeerProcess::~PeerProcess()
{
    stop();
}

void PeerProcess::stop()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

std::string PeerProcess::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

int closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free port");
    // Read before close(), after which the server reports port 0.
    const int port = server.serverPort();
    server.close();
    return port;
}

} // namespace peers
