/*
 * Gives the page tests a window and a host whose callbacks write into a Record instead of acting
 * on the real application. It also redirects the preference store and has the openssl program make
 * keys and signatures. SetUp must run before useRecordingHost, which replaces the host, and pages
 * must be created after that.
 */
#include "VendorPagesSupport.h"

#include "core/AppContext.h"
#include "core/HVXPrefs.h"
#include "service/client/VendorSettings.h"

#include "support/TestFiles.h"
#include <QCoreApplication>

#include <cstdlib>

#include <QProcess>

#include <stdexcept>

namespace servicepagestest {

// Overwrites the callbacks and three delays and keeps the caller's other settings. The callbacks
// share ownership of the record, so it lives as long as any host that writes to it.
std::shared_ptr<Record> PageTest::useRecordingHost(servicegui::VendorHost h, const std::filesystem::path &updates)
{
    auto record = std::make_shared<Record>();
    h.OpenMainWindow = [record] { ++record->mainWindowOpened; };
    h.Quit = [record](servicegui::QuitKind kind) { record->quits.push_back(kind); };
    h.ClearFeedbackShowAtClose = [record] { ++record->feedbackCleared; };
    h.ShowMessage = [record](const QString &text) { record->messages.append(text); };
    h.OpenAddress = [record](const QString &address) { record->addresses.append(address); };
    // The answer is read at the moment of the call, so a test can change openerSucceeds after its
    // pages exist.
    h.OpenFile = [record](const std::filesystem::path &file) {
        record->openedFiles.push_back(file);
        return record->openerSucceeds;
    };
    h.UpdatesFolder = [updates] { return updates; };
    h.tuning.requestDelay = std::chrono::milliseconds(20);
    h.tuning.progressTick = std::chrono::milliseconds(5);
    h.tuning.downloadDelay = std::chrono::milliseconds(5);
    host = std::make_shared<servicegui::VendorHost>(std::move(h));
    return record;
}

void PageTest::SetUp()
{
    window = std::make_unique<MainWindowHVX>();
    const core::AppContext context;
    host = std::make_shared<servicegui::VendorHost>(servicegui::defaultHost(context));
}

void PageTest::TearDown()
{
    // The window goes first, then the deletions its pages left pending, and after them the test's
    // hold on the host.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    host.reset();
    service::VendorSettings::Uninstall();
}

PrefsFolder::PrefsFolder(const std::filesystem::path &folder)
{
    // The variable is set before the reset, so that the store's next use finds the new folder.
    m_environment.set("XDG_DATA_HOME", folder.string());
    core::HVXPrefs::ResetForTests();
}

PrefsFolder::~PrefsFolder()
{
    core::HVXPrefs::ResetForTests();
}

namespace {

void openssl(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), arguments);
    // A program that cannot be started or runs past a minute also ends here, and the merged output
    // goes into the exception.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("openssl " + arguments.join(' ').toStdString() + ": " + p.readAll().toStdString());
}

QString q(const std::filesystem::path &p)
{
    return QString::fromStdString(p.string());
}
} // namespace

// An Ed25519 public key in DER form is 44 bytes, so the raw key starts at offset 44 - 32 = 12.
SigningKey::SigningKey(const std::filesystem::path &folder) : m_pem(folder / "signing.pem")
{
    openssl({"genpkey", "-algorithm", "ed25519", "-out", q(m_pem)});
    const auto der = folder / "signing.pub.der";
    openssl({"pkey", "-in", q(m_pem), "-pubout", "-outform", "DER", "-out", q(der)});
    // The DER form ends with the 32 raw key bytes.
    const auto bytes = support::readBytes(der);
    if (bytes.size() < 32)
        throw std::runtime_error("short public key");
    const QByteArray raw(reinterpret_cast<const char *>(bytes.data() + bytes.size() - 32), 32);
    m_public = raw.toBase64().toStdString();
}

void SigningKey::sign(const std::filesystem::path &file, const std::filesystem::path &signature) const
{
    // Ed25519 signs the message itself, so -rawin passes the file without hashing it first.
    openssl({"pkeyutl", "-sign", "-rawin", "-inkey", q(m_pem), "-in", q(file), "-out", q(signature)});
}

} // namespace servicepagestest
