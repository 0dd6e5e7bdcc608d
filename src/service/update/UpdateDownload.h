#pragma once
// Fetches an offered installer and proves it is the vendor's before anyone opens it: one HTTPS
// GET into "<name>.part" in the updates folder (size ceiling, at most five redirects, each to
// HTTPS), then the detached signature from the same address + ".sig", checked against the
// configured public key; only a verified file is renamed to its name. Every other end (failure,
// stop, destruction) removes the partial file. Lives on the GUI thread and reports there, once.

#include "platform/Result.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QNetworkAccessManager;

namespace vendorupdate {

struct DownloadParams {
    std::string address;          // the installer's address, as the service gave it
    std::filesystem::path folder; // made when missing
    std::string publicKey;        // base64, see UpdateSignature.h
    std::int64_t maxBytes = 500LL * 1024 * 1024;
    int maxRedirects = 5;
    std::chrono::milliseconds noProgress{60000};
    QList<QSslCertificate> extraCaCertificates;
};

struct DownloadOutcome {
    enum class Kind { Verified, Failed, Stopped };
    Kind kind = Kind::Failed;
    std::filesystem::path file;  // Verified: the installer, under its final name
    platform::Error error;       // Failed: what went wrong, for the log
    bool addressRefused = false; // Failed before anything was sent: the address is not HTTPS
};

// The name the installer is saved under: the last segment of the address's path, decoded.
// "", "." and ".." (an address ending in "/", say) give the fallback name instead.
std::string InstallerFileName(const QUrl &address);
inline constexpr const char *kFallbackInstallerName = "VelistraUpdate";
inline constexpr std::int64_t kMaxSignatureBytes = 4096;

class UpdateDownload : public QObject {
public:
    using Progress = std::function<void(std::int64_t received, std::int64_t total)>; // total < 0: unknown
    using Done = std::function<void(const DownloadOutcome &)>;

    UpdateDownload(DownloadParams params, Progress progress, Done done, QObject *parent = nullptr);
    // Stops a running transfer and removes the partial file; reports nothing.
    ~UpdateDownload() override;

    void start();
    // Ends a running transfer, removes the partial file and reports Stopped.
    void stop();
    bool running() const { return m_running; }

private:
    struct Fetch;
    void fetch(QUrl url, int redirects, bool toFile);
    void fetched(int status, const QByteArray &location, QUrl url, int redirects, bool toFile);
    void verify();
    void fail(platform::Error error, bool addressRefused = false);
    void finish(DownloadOutcome outcome);
    void abandon();

    DownloadParams m_params;
    Progress m_progress;
    Done m_done;
    QNetworkAccessManager *m_network;
    std::unique_ptr<Fetch> m_fetch;
    std::filesystem::path m_partFile;
    std::filesystem::path m_finalFile;
    QByteArray m_signature;
    bool m_running = false;
};

} // namespace vendorupdate
