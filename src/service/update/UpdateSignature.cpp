/*
 * Turns the key and signature texts into fixed-size arrays and checks a file against them. Both
 * parsers can end in the same strict base64 decoder, so a value of the wrong length never reaches
 * VerifyFile, which takes the two parsed arrays. Failures come back as error codes that tell a
 * missing key, damaged text, an unreadable file and a refused signature apart.
 */
#include "service/update/UpdateSignature.h"

#include <QFile>

#include <nettle/eddsa.h>

#include <algorithm>

using platform::Error;
using platform::makeError;

namespace vendorupdate {

namespace {

template <std::size_t N> platform::Result<std::array<std::uint8_t, N>> decodeBase64(QByteArray text, const char *what)
{
    text = text.trimmed();
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // The length test also keeps the copy below inside the array: for N = 32, text that decodes to
    // 33 bytes ends here.
    if (!decoded || decoded.decoded.size() != static_cast<qsizetype>(N))
        return makeError(Error::Code::Damaged, std::string(what) + " is not base64 of " + std::to_string(N) + " bytes");
    std::array<std::uint8_t, N> out{};
    std::copy(decoded.decoded.begin(), decoded.decoded.end(), out.begin());
    return out;
}

} // namespace

platform::Result<PublicKey> ParsePublicKey(std::string_view text)
{
    if (QByteArray(text.data(), static_cast<qsizetype>(text.size())).trimmed().isEmpty())
        return makeError(Error::Code::Unavailable, "no update public key is configured");
    return decodeBase64<32>(QByteArray(text.data(), static_cast<qsizetype>(text.size())), "the update public key");
}

platform::Result<Signature> ParseSignature(const QByteArray &bytes)
{
    // The raw form is tested on the untrimmed bytes, since a signature byte may equal a blank.
    // Base64 text of 64 bytes is 88 characters long, so the two forms cannot be confused.
    if (bytes.size() == 64) {
        Signature out{};
        std::copy(bytes.begin(), bytes.end(), out.begin());
        return out;
    }
    return decodeBase64<64>(bytes, "the signature");
}

platform::Result<void> VerifyFile(const std::filesystem::path &file, const Signature &signature, const PublicKey &key)
{
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly))
        return makeError(Error::Code::Io, "cannot read the installer", file.string());
    const qint64 size = in.size();
    // nettle wants the message in one piece; mapping it leaves the page cache to hold it.
    static const std::uint8_t empty = 0;
    // An empty file cannot be mapped, so it gets a valid pointer with length 0; null then means
    // only that mapping failed.
    const std::uint8_t *data = size == 0 ? &empty : in.map(0, size);
    if (!data)
        return makeError(Error::Code::Io, "cannot map the installer", file.string());
    const int good = ed25519_sha512_verify(key.data(), static_cast<std::size_t>(size), data, signature.data());
    if (size > 0)
        in.unmap(const_cast<std::uint8_t *>(data));
    if (!good)
        return makeError(Error::Code::Refused, "the installer's signature does not verify", file.string());
    return {};
}

} // namespace vendorupdate
