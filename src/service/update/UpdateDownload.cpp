/*
 * Downloads an installer over HTTPS, then its detached signature, and gives the installer its
 * final name only once the signature has been verified. Control runs from start through fetch and
 * fetched, once for each redirect and again for the signature, and then to verify. One Fetch holds
 * the current transfer, and replacing or resetting it ends that transfer. Failures meet in fail,
 * which clears up the partial file before the owner hears of it; the running flag keeps a finished
 * download from reporting again.
 */
#include "service/update/UpdateDownload.h"

#include "service/update/UpdateSignature.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <system_error>

Q_LOGGING_CATEGORY(lcUpdate, "velistra.vendor.update")

using platform::Error;
using platform::makeError;

namespace vendorupdate {

namespace {

// The body of an answer that is not the file (a redirect, an error page) is read and dropped;
// past this much it is not an ordinary answer and the transfer ends.
constexpr qint64 kMaxDiscardedBytes = 64 * 1024;

// Statuses such as 304 are left out and end in fetched as a plain HTTP failure.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Adds the suffix to the path and leaves a query in place: "/a/setup.run?x=1" becomes
// "/a/setup.run.sig?x=1". Working on the encoded path keeps existing percent escapes as they are.
QUrl signatureAddress(QUrl address)
{
    address.setPath(address.path(QUrl::FullyEncoded) + QStringLiteral(".sig"), QUrl::StrictMode);
    return address;
}

} // namespace

// The path is decoded before it is split, so an escaped slash also separates: "/files/a%2Fb.run"
// gives "b.run", and the name cannot lead out of the updates folder. The 200-byte limit leaves
// room for ".part" within the usual 255-byte limit on file names.
std::string InstallerFileName(const QUrl &address)
{
    const QString path = address.path(QUrl::FullyDecoded);
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (last.isEmpty() || last == QStringLiteral(".") || last == QStringLiteral("..") || last.contains(QChar(0)) ||
        last.toUtf8().size() > 200)
        return kFallbackInstallerName;
    return last.toStdString();
}

// One transfer and where its body goes: the installer to file, the signature to memory. Bytes of a
// 200 answer count in received, those of other answers in discarded, and each has its own limit.
struct UpdateDownload::Fetch {
    QNetworkReply *reply = nullptr;
    QFile file;
    QByteArray memory;
    qint64 received = 0;
    qint64 discarded = 0;
    bool toFile = false;

    ~Fetch()
    {
        if (reply) {
            // Disconnecting comes first because abort() emits finished at once, which would run
            // the handlers on a transfer being torn down. The reply may be the very object whose
            // signal is being handled, hence deleteLater and not delete.
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
    }
};

UpdateDownload::UpdateDownload(DownloadParams params, Progress progress, Done done, QObject *parent)
    : QObject(parent), m_params(std::move(params)), m_progress(std::move(progress)), m_done(std::move(done)),
      m_network(new QNetworkAccessManager(this))
{
}

// Ends the transfer and removes the partial file without calling the done handler.
UpdateDownload::~UpdateDownload()
{
    abandon();
}

void UpdateDownload::abandon()
{
    // The transfer goes first, so the file is closed and nothing more is written when it is
    // removed.
    m_fetch.reset();
    if (!m_partFile.empty()) {
        std::error_code ec;
        std::filesystem::remove(m_partFile, ec);
    }
    m_running = false;
}

void UpdateDownload::start()
{
    if (m_running)
        return;
    // Set before the first check, because fail reports nothing while the flag is false.
    m_running = true;
    const QUrl address(QString::fromStdString(m_params.address), QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QStringLiteral("https") || address.host().isEmpty())
        return fail(
            makeError(Error::Code::Refused, "the installer's address is not an HTTPS address", m_params.address), true);
    std::error_code ec;
    std::filesystem::create_directories(m_params.folder, ec);
    if (ec)
        return fail(
            makeError(Error::Code::Io, "cannot make the updates folder: " + ec.message(), m_params.folder.string()));
    const std::string name = InstallerFileName(address);
    m_finalFile = m_params.folder / name;
    m_partFile = m_params.folder / (name + ".part");
    fetch(address, 0, true);
}

void UpdateDownload::stop()
{
    if (!m_running)
        return;
    abandon();
    finish({DownloadOutcome::Kind::Stopped, {}, {}});
}

// Each hop comes through here, so the HTTPS check covers redirect targets as well as the first
// address.
void UpdateDownload::fetch(QUrl url, int redirects, bool toFile)
{
    if (url.scheme() != QStringLiteral("https"))
        return fail(makeError(Error::Code::Refused, "redirected to an address that is not HTTPS",
                              url.toString().toStdString()));
    // The previous transfer ends here. On a redirect the part file is then opened anew and
    // truncated, so nothing of an earlier hop stays in it.
    m_fetch = std::make_unique<Fetch>();
    Fetch &f = *m_fetch;
    f.toFile = toFile;
    if (toFile) {
        f.file.setFileName(QString::fromStdString(m_partFile.string()));
        if (!f.file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(makeError(Error::Code::Io, "cannot write the download: " + f.file.errorString().toStdString(),
                                  m_partFile.string()));
    }

    QNetworkRequest request(url);
    // Redirects are followed by hand in fetched; Qt following them itself would bypass the scheme
    // check and the hop count above.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The timeout starts over whenever bytes move, so a slow but steady download is not cut off.
    request.setTransferTimeout(static_cast<int>(m_params.noProgress.count()));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    if (!m_params.extraCaCertificates.isEmpty()) {
        auto cas = tls.caCertificates();
        cas.append(m_params.extraCaCertificates);
        tls.setCaCertificates(cas);
    }
    request.setSslConfiguration(tls);

    const qint64 limit = toFile ? m_params.maxBytes : kMaxSignatureBytes;
    f.reply = m_network->get(request);
    QNetworkReply *reply = f.reply;
    auto status = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };

    // Refuses an oversized file from its announced length, before the body is taken in. The count
    // in readyRead is still needed, as the length may be absent or wrong.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, status, limit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (status() == 200 && length.isValid() && length.toLongLong() > limit)
            fail(makeError(Error::Code::Refused, "the answer is larger than " + std::to_string(limit) + " bytes"));
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, status, limit] {
        Fetch &f = *m_fetch;
        const QByteArray data = reply->readAll();
        // A redirect or error body must not reach the part file or the signature buffer.
        if (status() != 200) {
            f.discarded += data.size();
            if (f.discarded > kMaxDiscardedBytes)
                fail(makeError(Error::Code::Refused, "an answer other than the file is too long"));
            return;
        }
        f.received += data.size();
        // Checked before writing, so the part file never grows past the limit. After fail the
        // Fetch is gone, so f must not be used again.
        if (f.received > limit)
            return fail(
                makeError(Error::Code::Refused, "the answer is larger than " + std::to_string(limit) + " bytes"));
        if (!f.toFile) {
            f.memory += data;
            return;
        }
        if (f.file.write(data) != data.size())
            return fail(makeError(Error::Code::Io, "cannot write the download: " + f.file.errorString().toStdString(),
                                  m_partFile.string()));
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Comes last, so the handler may stop the download without this code touching the freed
        // transfer. A total of -1 means the length is unknown.
        m_progress(f.received, length.isValid() ? length.toLongLong() : -1);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, status, url, redirects, toFile] {
        const int code = status();
        // Status 0 means no HTTP answer came at all, as with a failed connection, a failed TLS
        // handshake or a timeout.
        if (code == 0) {
            return fail(
                makeError(Error::Code::Unavailable, reply->errorString().toStdString(), url.toString().toStdString()));
        }
        // A 200 with an error is a body that broke off. Qt also sets an error for statuses such as
        // 404; those go on to fetched, which reports the status itself.
        if (code == 200 && reply->error() != QNetworkReply::NoError)
            return fail(
                makeError(Error::Code::Failed, reply->errorString().toStdString(), url.toString().toStdString()));
        fetched(code, reply->rawHeader("Location"), url, redirects, toFile);
    });
}

void UpdateDownload::fetched(int status, const QByteArray &location, QUrl url, int redirects, bool toFile)
{
    if (isRedirect(status) && !location.isEmpty()) {
        // With a limit of 5, the sixth redirect in a row is refused. The signature's count starts
        // again at 0.
        if (redirects >= m_params.maxRedirects)
            return fail(makeError(Error::Code::Refused, "too many redirects", url.toString().toStdString()));
        // Resolving against the current address lets the server send a relative Location.
        const QUrl next = url.resolved(QUrl(QString::fromUtf8(location)));
        return fetch(next, redirects + 1, toFile);
    }
    if (status != 200)
        return fail(
            makeError(Error::Code::Failed, "HTTP status " + std::to_string(status), url.toString().toStdString()));
    if (toFile) {
        // Closing flushes buffered data, which matters because verify reads the file by its path.
        m_fetch->file.close();
        // The signature is looked for beside the configured address, not beside the place a
        // redirect led to.
        const QUrl address(QString::fromStdString(m_params.address), QUrl::StrictMode);
        return fetch(signatureAddress(address), 0, false);
    }
    m_signature = m_fetch->memory;
    verify();
}

// Key, signature and file are checked in that order, the cheap parsing before reading the whole
// installer. Every failure goes through fail, which removes the part file.
void UpdateDownload::verify()
{
    m_fetch.reset();
    const auto key = ParsePublicKey(m_params.publicKey);
    if (!key)
        return fail(key.error());
    const auto signature = ParseSignature(m_signature);
    if (!signature)
        return fail(signature.error());
    const auto good = VerifyFile(m_partFile, signature.value(), key.value());
    if (!good)
        return fail(good.error());
    std::error_code ec;
    // Both names are in one folder, so the rename replaces an older installer of that name in one
    // step.
    std::filesystem::rename(m_partFile, m_finalFile, ec);
    if (ec)
        return fail(
            makeError(Error::Code::Io, "cannot put the installer in place: " + ec.message(), m_finalFile.string()));
    // With the name cleared, a later abandon, such as the destructor's, has no file to remove.
    m_partFile.clear();
    finish({DownloadOutcome::Kind::Verified, m_finalFile, {}});
}

// The error is taken by value, so it outlives the transfer that abandon destroys. addressRefused
// is true only when start rejects the configured address, not for a refused redirect.
void UpdateDownload::fail(Error error, bool addressRefused)
{
    if (!m_running)
        return;
    qCWarning(lcUpdate) << "update download failed:" << QString::fromStdString(error.describe());
    abandon();
    finish({DownloadOutcome::Kind::Failed, {}, std::move(error), addressRefused});
}

void UpdateDownload::finish(DownloadOutcome outcome)
{
    m_running = false;
    // The owner may delete this object from its handler: nothing here runs after it.
    auto done = m_done;
    // Calling the local copy keeps the handler alive while it runs, even if it deletes this object
    // and m_done with it.
    done(outcome);
}

} // namespace vendorupdate
