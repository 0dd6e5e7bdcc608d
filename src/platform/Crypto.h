#pragma once
// MD5 and Blowfish through nettle, for the preference store's key and payload.
// Pure functions, safe from any thread.

#include "platform/Result.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

using Md5Digest = std::array<std::uint8_t, 16>;
Md5Digest md5(std::span<const std::uint8_t> data);
Md5Digest md5(std::string_view data);

// Blowfish takes keys of 8 to 56 bytes; anything else is refused rather than
// stretched or cut.
constexpr std::size_t kBlowfishMinKeyBytes = 8;
constexpr std::size_t kBlowfishMaxKeyBytes = 56;

// Blowfish in CBC mode: a fresh random 8-byte IV, then the cipher text of the
// data padded with PKCS#7 (1 to 8 bytes, so the length always grows).
// Decrypting gives back exactly the bytes that went in, or an error for a wrong
// length, wrong padding or a key of the wrong size.
Result<std::vector<std::uint8_t>> blowfishEncrypt(std::span<const std::uint8_t> key,
                                                  std::span<const std::uint8_t> data);
Result<std::vector<std::uint8_t>> blowfishDecrypt(std::span<const std::uint8_t> key,
                                                  std::span<const std::uint8_t> data);

} // namespace platform
