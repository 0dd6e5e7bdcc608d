// The installer download against Python's http.server over TLS with a certificate made here:
// the page's roads (opened and quit, or the error message with nothing left behind), and the
// download's own checks (HTTPS only, redirects, size ceiling, signature).
#include "VendorPagesSupport.h"
#include "service/VendorTestSupport.h"

#include "controls/PushButtonCrossPlatform.h"
#include "peers/PeerProcess.h"
#include "service/gui/DownloadUpdateWindowHVX.h"
#include "service/gui/UpdateAvailiableWindowHVX.h"
#include "service/update/UpdateDownload.h"
#include "service/update/UpdateSignature.h"
#include "support/TestFiles.h"
#include "window/MainWindowHVX.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSslCertificate>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace servicepagestest;
using vendorupdate::DownloadOutcome;
namespace fs = std::filesystem;

namespace {

// The address in this text is the CompanyEmail that SetUp puts into the host, so the two must be
// changed together.
const QString kErrorMessage = "Error downloading update.  Please try again or contact support@test.example";

// Everything the download tests fetch, with the process that serves it. dir must stay the first
// member: cert and key are built from it, and because members are destroyed in reverse order the
// peer goes before the folder it serves.
struct Server {
    support::TempDir dir;
    fs::path cert = dir / "cert.pem", key = dir / "key.pem";
    std::unique_ptr<SigningKey> signer;
    std::unique_ptr<peers::PeerProcess> peer;
    std::string installer; // contents of the good installer

    // The certificate, installer and signatures are all written before the peer starts, since
    // their paths are handed to it on its command line. An exception from any step fails the
    // suite's setup.
    Server()
    {
        vendortest::makeTestCertificate(cert, key);
        signer = std::make_unique<SigningKey>(dir.path());
        fs::create_directories(dir / "root");
        // The fixed seed gives the same bytes on every run. 300 KiB is chosen against the 100 KiB
        // ceiling that a later test sets, so the size must stay above that.
        std::mt19937 random(7);
        installer.resize(300 * 1024);
        for (char &c : installer)
            c = static_cast<char>(random());
        support::writeFile(dir / "root" / "Velistra-10.3.bin", installer);
        signer->sign(dir / "root" / "Velistra-10.3.bin", dir / "root" / "Velistra-10.3.bin.sig");
        // A signature of something else.
        support::writeFile(dir / "root" / "bad.bin", installer);
        support::writeFile(dir / "other", std::string("not the installer"));
        // This is a well-formed signature by the right key over different content, so bad.bin can
        // fail on the comparison with its bytes and not on the form of the signature.
        signer->sign(dir / "other", dir / "root" / "bad.bin.sig");
        peer = std::make_unique<peers::PeerProcess>(
            "update_download_peer.py",
            QStringList{"--root", QString::fromStdString((dir / "root").string()), "--log",
                        QString::fromStdString((dir / "requests.log").string()), "--tls",
                        QString::fromStdString(cert.string()), QString::fromStdString(key.string())});
    }
    // The path must begin with a slash, as it is appended directly to the port.
    std::string url(const std::string &path) const
    {
        return "https://127.0.0.1:" + std::to_string(peer->port()) + path;
    }
    // The log is read afresh on each call and keeps growing over the whole suite, so a test has to
    // compare counts before and after instead of expecting an absolute number.
    QStringList requests() const
    {
        return QString::fromStdString(support::readFile(dir / "requests.log")).split('\n', Qt::SkipEmptyParts);
    }
};

// Set for the duration of the suite by SetUpTestSuite and shared by its tests, which may read from
// it but should not alter its files.
Server *server = nullptr;

// Drives the real pages against the shared server, with a new window, host, record and updates
// folder for each test.
class UpdateDownloadPage : public PageTest {
protected:
    static void SetUpTestSuite() { server = new Server(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // The base class goes first because it installs a default host, which useRecordingHost
        // then replaces. In the other order the recording host would be lost.
        PageTest::SetUp();
        updates = temp / "Updates";
        servicegui::VendorHost settings;
        settings.CompanyEmail = "support@test.example";
        settings.UpdatePublicKey = server->signer->publicKeyBase64();
        // The test's own certificate is not among the system's authorities, so the TLS handshake
        // needs it named here.
        settings.tuning.extraCaCertificates = QSslCertificate::fromPath(QString::fromStdString(server->cert.string()));
        record = useRecordingHost(std::move(settings), updates);
    }
    // Reaches the download page as a user would, by showing the offer and pressing Download. The
    // result is null if some other page ended up on top, and force decides which buttons the
    // download page offers later.
    DownloadUpdateWindowHVX *show(const std::string &url, bool force = false)
    {
        auto *offer = new UpdateAvailiableWindowHVX(host, true, "10.3", "notes", url, force);
        offer->Show(true);
        offer->btnDownload_Action();
        return dynamic_cast<DownloadUpdateWindowHVX *>(window->topPage());
    }
    // True once the download has settled either way, because success also shows a message before
    // quitting. A test that runs several downloads must clear the messages first, or this is true
    // at once.
    bool ended() const { return !record->messages.isEmpty() || !record->quits.empty(); }
    // Gives bare file names, and an absent folder counts as empty. Directory order is unspecified,
    // so comparisons here expect one name at most.
    std::vector<fs::path> updatesContent() const
    {
        std::vector<fs::path> found;
        if (fs::exists(updates))
            for (const auto &e : fs::directory_iterator(updates))
                found.push_back(e.path().filename());
        return found;
    }

    fs::path updates;
    std::shared_ptr<Record> record;
};

TEST_F(UpdateDownloadPage, VerifiedInstallerIsOpenedAndTheProgramQuits)
{
    // An earlier download of the same name is replaced.
    support::writeFile(updates / "Velistra-10.3.bin", std::string("old"));
    // Five redirects are the most that are followed; the failure test shows that six are refused.
    auto *page = show(server->url("/redirect/5/files/Velistra-10.3.bin"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(support::waitUntil([&] { return ended(); }, std::chrono::seconds(60)));

    ASSERT_EQ(record->messages.size(), 1);
    EXPECT_EQ(record->messages[0],
              "Velistra will now close and the installer for the new version will be automatically launched.");
    ASSERT_EQ(record->openedFiles.size(), 1u);
    EXPECT_EQ(record->openedFiles[0], updates / "Velistra-10.3.bin");
    EXPECT_EQ(support::readFile(updates / "Velistra-10.3.bin"), server->installer);
    // The final name stands alone, so neither the .part file nor a downloaded signature is left
    // beside the installer.
    EXPECT_EQ(updatesContent(), std::vector<fs::path>{"Velistra-10.3.bin"});
    // The feedback flag is cleared on the way to quitting; the test with a failing opener expects
    // it untouched.
    EXPECT_EQ(record->feedbackCleared, 1);
    EXPECT_EQ(record->quits, std::vector<servicegui::QuitKind>{servicegui::QuitKind::Normal});
    EXPECT_EQ(page->ProgressBar1->value(), page->ProgressBar1->maximum());
}

TEST_F(UpdateDownloadPage, FailuresShowTheMessageAndLeaveNothingBehind)
{
    // An address refused before anything is fetched says why and leaves the bar empty; once a
    // transfer has ended the bar is full, as the download page always showed it.
    const struct {
        const char *name;
        std::string url;
        // A plain http address is refused with its own text before any request. A redirect to http
        // is discovered after the first request has gone out, so that case keeps the normal
        // status.
        const char *status;
        bool barFull;
    } cases[] = {
        {"bad signature", server->url("/files/bad.bin"), "Downloading Update", true},
        {"404", server->url("/files/missing.bin"), "Downloading Update", true},
        {"name ending in slash", server->url("/files/"), "Downloading Update", true},
        {"six redirects", server->url("/redirect/6/files/Velistra-10.3.bin"), "Downloading Update", true},
        {"redirect to plain http", server->url("/toplain/files/Velistra-10.3.bin"), "Downloading Update", true},
        {"plain http address", "http://127.0.0.1:" + std::to_string(server->peer->port()) + "/files/Velistra-10.3.bin",
         "Update refused: not an HTTPS address", false},
        {"no address", "", "Update refused: not an HTTPS address", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the message of the previous case would satisfy ended() before the new
        // download had done anything.
        record->messages.clear();
        auto *page = show(c.url);
        ASSERT_TRUE(support::waitUntil([&] { return ended(); }, std::chrono::seconds(60)));
        EXPECT_EQ(record->messages, QStringList{kErrorMessage});
        EXPECT_TRUE(record->openedFiles.empty());
        EXPECT_TRUE(record->quits.empty());
        EXPECT_TRUE(updatesContent().empty());
        EXPECT_EQ(page->StaticText1->text().toStdString(), c.status);
        EXPECT_EQ(page->ProgressBar1->value(), c.barFull ? page->ProgressBar1->maximum() : 0);
        // Not forced: Cancel and Back stay, nothing to retry.
        EXPECT_EQ(page->PushButton1->text(), "Cancel");
        EXPECT_FALSE(page->btnBack->isHidden());
        // Going back leaves the page to be deleted later by the event loop. Sending those
        // deletions now means the next case starts without the old page.
        page->btnBack_Action();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(UpdateDownloadPage, InstallerOverTheSizeCeilingIsRefused)
{
    // The pages share this host object, so a change made before show() reaches the download. The
    // ceiling is 102400 bytes against an installer of 307200.
    host->tuning.maxInstallerBytes = 100 * 1024;
    // The first path announces its length, so the excess can be known in advance. The second does
    // not, so the limit has to be noticed while bytes arrive.
    for (const char *path : {"/files/Velistra-10.3.bin", "/nolength/Velistra-10.3.bin"}) {
        SCOPED_TRACE(path);
        record->messages.clear();
        show(server->url(path));
        ASSERT_TRUE(support::waitUntil([&] { return ended(); }, std::chrono::seconds(60)));
        EXPECT_EQ(record->messages, QStringList{kErrorMessage});
        EXPECT_TRUE(updatesContent().empty());
    }
}

TEST_F(UpdateDownloadPage, CancelMidStreamStopsAndRemovesThePartialFile)
{
    auto *page = show(server->url("/slow/Velistra-10.3.bin"));
    // Waits for a .part file that already holds bytes, so that Cancel interrupts a running
    // transfer and has something to remove.
    ASSERT_TRUE(support::waitUntil(
        [&] {
            return fs::exists(updates / "Velistra-10.3.bin.part") &&
                   fs::file_size(updates / "Velistra-10.3.bin.part") > 0;
        },
        std::chrono::seconds(60)));
    EXPECT_GT(page->ProgressBar1->value(), 0);
    page->PushButton1->click();
    // No waiting happens between the click and these checks: cancelling must stop the transfer and
    // remove the file before the click returns.
    EXPECT_EQ(page->StaticText1->text(), "Update Stopped");
    EXPECT_FALSE(page->downloading());
    EXPECT_TRUE(updatesContent().empty());
    EXPECT_TRUE(record->messages.isEmpty());
    EXPECT_TRUE(record->quits.empty());
}

TEST_F(UpdateDownloadPage, BackDuringTheDownloadReturnsToTheOfferAndRemovesThePartialFile)
{
    auto *page = show(server->url("/slow/Velistra-10.3.bin"));
    // The file need only exist here, even if still empty, since leaving the page must remove it in
    // either state.
    ASSERT_TRUE(
        support::waitUntil([&] { return fs::exists(updates / "Velistra-10.3.bin.part"); }, std::chrono::seconds(60)));
    page->btnBack->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The offer page stayed beneath the download page and is on top again once that one is gone.
    auto *offer = dynamic_cast<UpdateAvailiableWindowHVX *>(window->topPage());
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->txtNewVersion->text(), "Version 10.3");
    EXPECT_TRUE(updatesContent().empty());
}

TEST_F(UpdateDownloadPage, ForcedUpdateThatFailsOffersRetryAndQuit)
{
    auto *page = show(server->url("/files/missing.bin"), true);
    // A forced update gives no way back while the download runs. The button returns after a
    // failure, now labelled Quit.
    EXPECT_TRUE(page->btnBack->isHidden());
    ASSERT_TRUE(support::waitUntil([&] { return ended(); }, std::chrono::seconds(60)));
    EXPECT_EQ(page->PushButton1->text(), "Retry");
    EXPECT_EQ(page->btnBack->text(), "Quit");
    EXPECT_FALSE(page->btnBack->isHidden());

    // Other tests of the suite request the same missing file, so the retry is proved by the
    // difference of one and not by a total.
    const auto before = server->requests().count("/files/missing.bin");
    // Cleared so that the second wait ends on the retry's own failure.
    record->messages.clear();
    page->PushButton1->click();
    EXPECT_EQ(page->PushButton1->text(), "Cancel");
    ASSERT_TRUE(support::waitUntil([&] { return ended(); }, std::chrono::seconds(60)));
    EXPECT_EQ(server->requests().count("/files/missing.bin"), before + 1);

    page->btnBack->click();
    EXPECT_EQ(record->quits, std::vector<servicegui::QuitKind>{servicegui::QuitKind::Normal});
}

TEST_F(UpdateDownloadPage, OpenerThatCannotStartShowsTheMessageAndDoesNotQuit)
{
    record->openerSucceeds = false;
    show(server->url("/files/Velistra-10.3.bin"));
    // Two messages are expected: first the notice that the program will close, then the error once
    // the opener has reported failure. Waiting with ended() would return at the first one.
    ASSERT_TRUE(support::waitUntil([&] { return record->messages.size() == 2; }, std::chrono::seconds(60)));
    EXPECT_EQ(record->messages[1], kErrorMessage);
    EXPECT_TRUE(record->quits.empty());
    EXPECT_EQ(record->feedbackCleared, 0);
}

// Uses the download class directly, without a page, because the reported total is passed to its
// progress callback.
TEST_F(UpdateDownloadPage, UnknownLengthIsReportedAsUnknown)
{
    Server &s = *server;
    vendorupdate::DownloadParams params;
    params.address = s.url("/nolength/Velistra-10.3.bin");
    params.folder = temp / "Updates";
    params.publicKey = s.signer->publicKeyBase64();
    params.extraCaCertificates = QSslCertificate::fromPath(QString::fromStdString(s.cert.string()));
    // Both results are captured by reference, so they are declared before the download and outlive
    // it.
    std::vector<std::int64_t> totals;
    std::optional<DownloadOutcome> outcome;
    vendorupdate::UpdateDownload download(
        params, [&](std::int64_t, std::int64_t total) { totals.push_back(total); },
        [&](const DownloadOutcome &o) { outcome = o; });
    download.start();
    ASSERT_TRUE(support::waitUntil([&] { return outcome.has_value(); }, std::chrono::seconds(60)));
    EXPECT_EQ(outcome->kind, DownloadOutcome::Kind::Verified) << outcome->error.describe();
    ASSERT_FALSE(totals.empty());
    // The unknown length is reported as -1 from the first progress call on, and the download still
    // verifies.
    EXPECT_EQ(totals.front(), -1);
}

TEST(InstallerFileName, TakesTheLastPathSegmentOrTheFallback)
{
    // The query is dropped and percent escapes are decoded before the last segment is taken: a%2Fb
    // becomes a/b and yields b, and %2E%2E becomes two dots. Empty and dot names give the
    // fallback, so the result cannot point outside the updates folder.
    const struct {
        const char *url;
        const char *name;
    } cases[] = {
        {"https://h/a/Velistra.deb", "Velistra.deb"},
        {"https://h/a/Velistra.deb?x=1", "Velistra.deb"},
        {"https://h/a/%2E%2E", "VelistraUpdate"},
        {"https://h/a/.", "VelistraUpdate"},
        {"https://h/a/", "VelistraUpdate"},
        {"https://h", "VelistraUpdate"},
        {"https://h/a%2Fb", "b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(vendorupdate::InstallerFileName(QUrl(c.url)), c.name);
    }
}

TEST(UpdateSignature, KeyAndSignatureForms)
{
    // A key is Base64 of exactly 32 bytes, and surrounding white space is allowed. A signature may
    // be 64 raw bytes or their Base64 with a line end, so the 63-byte input fits neither form.
    EXPECT_FALSE(vendorupdate::ParsePublicKey(""));
    EXPECT_FALSE(vendorupdate::ParsePublicKey(QByteArray(31, 'k').toBase64().toStdString()));
    EXPECT_TRUE(vendorupdate::ParsePublicKey(" " + QByteArray(32, 'k').toBase64().toStdString() + "\n"));
    EXPECT_TRUE(vendorupdate::ParseSignature(QByteArray(64, 's')));
    EXPECT_TRUE(vendorupdate::ParseSignature(QByteArray(64, 's').toBase64() + "\n"));
    EXPECT_FALSE(vendorupdate::ParseSignature(QByteArray(63, 's')));
    EXPECT_FALSE(vendorupdate::ParseSignature("<html>not a signature</html>"));
}

} // namespace
