#pragma once
// The check a downloaded installer must pass before it is opened: a detached Ed25519 signature
// (RFC 8032, nettle) over the whole file, against the vendor's public key from the settings.
// Stateless; any thread.

#include "platform/Result.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vendorupdate {

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

// The key as the setting holds it: base64 of its 32 bytes (blanks around it ignored).
platform::Result<PublicKey> ParsePublicKey(std::string_view text);
// A ".sig" file: the 64 signature bytes themselves, or their base64 text.
platform::Result<Signature> ParseSignature(const QByteArray &bytes);
// Verifies the file's bytes (mapped, not read into memory) against the signature and key.
platform::Result<void> VerifyFile(const std::filesystem::path &file, const Signature &signature, const PublicKey &key);

} // namespace vendorupdate
