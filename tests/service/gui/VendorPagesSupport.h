#pragma once
// Shared pieces of the vendor page tests: a host that records what the pages ask of the
// application, openssl-made TLS certificates and Ed25519 signing keys.

#include "service/gui/VendorHost.h"
#include "support/ScopedEnvironment.h"
#include "support/TestFiles.h"
#include "window/MainWindowHVX.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace servicepagestest {

// What the pages asked of the application through the test's host.
struct Record {
    QStringList messages;
    QStringList addresses;
    std::vector<std::filesystem::path> openedFiles;
    std::vector<servicegui::QuitKind> quits;
    int mainWindowOpened = 0;
    int feedbackCleared = 0;
    bool openerSucceeds = true;
};

// A fresh main window and a host of the test's own per test; afterwards the pages are freed and
// the service settings are back.
class PageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes `host` one with the given settings and roads that record into the returned record.
    // The timers are short; the updates folder is `updates`.
    std::shared_ptr<Record> useRecordingHost(servicegui::VendorHost settings,
                                             const std::filesystem::path &updates = {});

    support::TempDir temp;
    std::unique_ptr<MainWindowHVX> window;
    // The host the test hands its windows: until the test sets its own, the default host of a
    // context of its own.
    std::shared_ptr<servicegui::VendorHost> host;
};

// The preference store in a folder of the test's own (XDG_DATA_HOME), fresh for each test.
class PrefsFolder {
public:
    explicit PrefsFolder(const std::filesystem::path &folder);
    ~PrefsFolder();

private:
    support::ScopedEnvironment m_environment;
};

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

} // namespace servicepagestest

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
