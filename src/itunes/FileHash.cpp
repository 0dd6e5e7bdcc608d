/*
 * Streams the file through one nettle MD5 context a piece at a time, so memory use stays constant
 * whatever the file's size.
 */
#include "itunes/FileHash.h"

#include "platform/Text.h"

#include <nettle/md5.h>

#include <cstdio>
#include <memory>

namespace itunes::FileHash {

using platform::Error;

platform::Result<std::string> MD5(const platform::FolderItem &file)
{
    if (file.isNull())
        return std::string();
    // The deleter closes the stream on every return below, errors included.
    std::unique_ptr<FILE, int (*)(FILE *)> stream(std::fopen(file.path().c_str(), "rb"), &std::fclose);
    if (!stream)
        return platform::makeError(Error::Code::Io, "cannot open for the digest", file.absolutePath());

    md5_ctx context;
    md5_init(&context);
    std::uint8_t piece[4000];
    std::size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, stream.get())) > 0)
        md5_update(&context, got, piece);
    // fread gives 0 both at the end and on failure; without this test a partly read file would get
    // a plausible digest.
    if (std::ferror(stream.get()))
        return platform::makeError(Error::Code::Io, "read failed during the digest", file.absolutePath());

    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&context, sizeof digest, digest);
    return text::hexLower(digest);
}

} // namespace itunes::FileHash
