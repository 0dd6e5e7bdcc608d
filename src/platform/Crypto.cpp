/*
 * Computes MD5 digests and encrypts or decrypts byte buffers with Blowfish in CBC mode. Both
 * cipher directions first build the key schedule through makeContext, which is also where a key of
 * the wrong length is refused. Encryption puts a random IV in front of the padded cipher text and
 * decryption reads it back from there, so the key and the buffer are enough to restore the data.
 * Nothing is kept between calls.
 */
#include "platform/Crypto.h"

#include <nettle/blowfish.h>
#include <nettle/cbc.h>
#include <nettle/md5.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {
constexpr std::size_t kBlock = BLOWFISH_BLOCK_SIZE;

// nettle's CBC helpers take a generic cipher function; these have exactly that
// signature.
void encryptBlocks(const void *ctx, std::size_t length, std::uint8_t *dst, const std::uint8_t *src)
{
    blowfish_encrypt(static_cast<const blowfish_ctx *>(ctx), length, dst, src);
}
void decryptBlocks(const void *ctx, std::size_t length, std::uint8_t *dst, const std::uint8_t *src)
{
    blowfish_decrypt(static_cast<const blowfish_ctx *>(ctx), length, dst, src);
}

Result<blowfish_ctx> makeContext(std::span<const std::uint8_t> key)
{
    if (key.size() < kBlowfishMinKeyBytes || key.size() > kBlowfishMaxKeyBytes)
        return makeError(Error::Code::Refused, "Blowfish key of " + std::to_string(key.size()) + " bytes");
    blowfish_ctx ctx{};
    // A "weak" key (repeated S-box entries) is reported by the return value; the
    // schedule is set up either way, and weak Blowfish keys are no practical
    // weakness for this use.
    (void)blowfish_set_key(&ctx, key.size(), key.data());
    return ctx;
}

bool randomBytes(std::uint8_t *out, std::size_t count)
{
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // asks again for the rest.
    while (count > 0) {
        const ssize_t n = ::getrandom(out, count, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

Md5Digest md5(std::span<const std::uint8_t> data)
{
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, data.size(), data.data());
    Md5Digest digest;
    md5_digest(&ctx, digest.size(), digest.data());
    return digest;
}

Md5Digest md5(std::string_view data)
{
    return md5(std::span(reinterpret_cast<const std::uint8_t *>(data.data()), data.size()));
}

Result<std::vector<std::uint8_t>> blowfishEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data)
{
    auto ctx = makeContext(key);
    if (!ctx)
        return ctx.error();
    // Data that already fills its last block still gets a whole block of padding. 13 bytes get 3
    // bytes of value 3 and 16 bytes get 8 of value 8; with the IV the results are 24 and 32 bytes.
    const std::size_t padding = kBlock - data.size() % kBlock;
    std::vector<std::uint8_t> plain(data.begin(), data.end());
    plain.insert(plain.end(), padding, static_cast<std::uint8_t>(padding));

    std::vector<std::uint8_t> out(kBlock + plain.size());
    if (!randomBytes(out.data(), kBlock))
        return makeError(Error::Code::Failed, "no random bytes for the IV");
    std::uint8_t iv[kBlock];
    // cbc_encrypt overwrites the IV it is given, so it works on a copy and the one at the front of
    // out stays as drawn.
    std::copy_n(out.data(), kBlock, iv);
    cbc_encrypt(&ctx.value(), &encryptBlocks, kBlock, iv, plain.size(), out.data() + kBlock, plain.data());
    return out;
}

Result<std::vector<std::uint8_t>> blowfishDecrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data)
{
    auto ctx = makeContext(key);
    if (!ctx)
        return ctx.error();
    // The smallest input is the IV plus one block, 16 bytes, since even empty data is padded to a
    // block. This also keeps plain non-empty for plain.back().
    if (data.size() < 2 * kBlock || data.size() % kBlock != 0)
        return makeError(Error::Code::Damaged, "cipher text of " + std::to_string(data.size()) + " bytes");
    std::uint8_t iv[kBlock];
    std::copy_n(data.data(), kBlock, iv);
    std::vector<std::uint8_t> plain(data.size() - kBlock);
    cbc_decrypt(&ctx.value(), &decryptBlocks, kBlock, iv, plain.size(), plain.data(), data.data() + kBlock);

    const std::uint8_t padding = plain.back();
    // The range is checked before the loop subtracts padding from the size; plain holds at least 8
    // bytes, so 1 to 8 cannot underflow.
    if (padding == 0 || padding > kBlock)
        return makeError(Error::Code::Damaged, "bad padding");
    for (std::size_t i = plain.size() - padding; i < plain.size(); ++i)
        if (plain[i] != padding)
            return makeError(Error::Code::Damaged, "bad padding");
    plain.resize(plain.size() - padding);
    return plain;
}

} // namespace platform
