#pragma once
// Shared pieces of the vendor page tests: a host that records what the pages ask of the
// application, openssl-made TLS certificates and Ed25519 signing keys.

#include "vendor/gui/VendorHost.h"

#include <QStringList>

#include <ostream>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vendorpagestest {

// What the pages asked of the application while installed.
struct Record {
    QStringList messages;
    QStringList addresses;
    std::vector<std::filesystem::path> openedFiles;
    std::vector<vendorgui::QuitKind> quits;
    int mainWindowOpened = 0;
    int feedbackCleared = 0;
    bool openerSucceeds = true;
};

// Installs a host with the given settings and roads that record into the returned record. The
// timers are short; the updates folder is `updates`.
std::shared_ptr<Record> installRecordingHost(vendorgui::VendorHost settings,
                                             const std::filesystem::path &updates = {});

// Runs openssl with an argument list; throws when it fails.
void openssl(const QStringList &arguments);

struct TlsFiles {
    std::filesystem::path cert, key;
};
// A self-signed certificate for 127.0.0.1 (subjectAltName IP) and its key, in folder.
TlsFiles makeTlsCertificate(const std::filesystem::path &folder);

// An Ed25519 key pair made by openssl; signs files as the vendor would.
class SigningKey {
public:
    explicit SigningKey(const std::filesystem::path &folder);
    const std::string &publicKeyBase64() const { return m_public; }
    // Writes the 64-byte detached signature of file to signature.
    void sign(const std::filesystem::path &file, const std::filesystem::path &signature) const;

private:
    std::filesystem::path m_pem;
    std::string m_public;
};

} // namespace vendorpagestest

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
