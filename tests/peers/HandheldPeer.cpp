/*
 * Runs the Python peer as a child process and steers it with lines over its standard input and
 * output. The constructor returns only after READY, and each command waits for its own answer, so
 * commands and answers stay paired. What the peer served is read from its log file instead. A
 * failed start, a refusal or a missing answer throws runtime_error.
 */
#include "peers/HandheldPeer.h"

#include <fstream>
#include <stdexcept>

namespace peers {

namespace {
// Looks at the buffer before waiting, since a line that has already arrived would not be signalled
// again. The minute starts anew with each piece of output.
QByteArray readLine(QProcess &process, const std::string &what)
{
    // Generous: under a full sanitizer run the machine is busy.
    while (!process.canReadLine())
        if (!process.waitForReadyRead(60000))
            throw std::runtime_error("handheld peer: no answer to " + what);
    return process.readLine().trimmed();
}
} // namespace

HandheldPeer::HandheldPeer(const std::filesystem::path &folder, const std::filesystem::path &tree,
                           const QStringList &extra)
    : m_socket(folder / "usbmuxd.sock"), m_log(folder / "peer.log")
{
    QStringList args{QString::fromStdString(std::string(VELISTRA_PEERS_DIR) + "/usbmuxd_peer.py"),
                     "--socket",
                     QString::fromStdString(m_socket.string()),
                     "--tree",
                     QString::fromStdString(tree.string()),
                     "--log",
                     QString::fromStdString(m_log.string())};
    args += extra;
    // Python's error output goes to the test's own, so it never mixes with the answers.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VELISTRA_PYTHON3), args);
    if (!m_process.waitForStarted(60000))
        throw std::runtime_error("handheld peer did not start");
    if (readLine(m_process, "start") != "READY")
        throw std::runtime_error("handheld peer did not get ready");
}

HandheldPeer::~HandheldPeer()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

void HandheldPeer::command(const std::string &line)
{
    m_process.write(QByteArray::fromStdString(line + "\n"));
    // The command "attach" must be answered by exactly "OK attach".
    if (readLine(m_process, line) != QByteArray::fromStdString("OK " + line))
        throw std::runtime_error("handheld peer refused " + line);
}

void HandheldPeer::quit()
{
    m_process.write("quit\n");
    // The pending "quit" is still written before the channel closes.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(60000))
        throw std::runtime_error("handheld peer did not quit");
}

// Reads the log afresh on each call; a log that cannot be opened gives an empty list.
std::vector<std::string> HandheldPeer::requests() const
{
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace peers
