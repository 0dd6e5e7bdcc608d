#pragma once
// The preference store: one dictionary of typed values for the whole run, kept
// in the file "Prefs" in the per-version data folder. Loaded lazily by the
// first lookup; written whole, and atomically, by Save. Module state is
// process-wide and guarded by a lock; the program calls it from the GUI thread.
//
// File layout (big-endian): "BPrefs", version 256 (16 bits), a flag byte (128 =
// encrypted), then the dictionary block of the typed-value format, or its
// encryption under the file key.

#include "core/AppIdentity.h"
#include "core/BDictionary.h"
#include "platform/FolderItem.h"
#include "platform/Result.h"
#include "platform/Variant.h"

#include <cstdint>
#include <span>
#include <string>

namespace core::BPrefs {

constexpr std::int16_t kFormatVersion = 256;
constexpr std::uint8_t kEncryptedFlag = 128;
// The store holds a handful of flags; a file far larger than that is not one we
// wrote.
constexpr std::uint64_t kMaxFileBytes = 1 << 20;

// The value under key, loading the store when needed; throws
// platform::KeyNotFoundException when the key is absent, so callers test HasKey
// first.
platform::Variant Value(const std::string &key);
// Sets the value in memory only; nothing is written until Save.
void SetValue(const std::string &key, platform::Variant value);
bool HasKey(const std::string &key);

// Loads the file once per run; a missing, unreadable or damaged file gives an
// empty store.
void InitPrefs();
// Stamps "app_vers", then writes the whole store beside the file and renames it
// over "Prefs" (mode 0600). On any failure the old file stays as it was and the
// values stay in memory.
platform::Result<void> Save();
platform::FolderItem PrefsFile();
std::int32_t AppVersionCode(const AppIdentity &app = AppIdentity{});
// The file key: 8 to 56 bytes derived from the seed through a chain of MD5
// digests.
std::string GenerateKey();
std::string GenerateKey(const std::string &seed);

// The module's switches (HVXPrefs sets them once per run).
void SetUseEncryption(bool on);
bool UseEncryption();
void SetSeedKey(const std::string &seed);
// The seed used when SeedKey is empty: the built-in value of the
// ProgramEncryptionSeed setting.
std::string BuiltInSeed();

// A whole preference file's bytes to a store; any damage gives an empty store.
// Pure, so tests and the fuzzer feed it memory.
platform::DictionaryPtr ReadPrefsBytes(std::span<const std::uint8_t> bytes, const std::string &key);
// The whole file for a store; fails when a value has no block or encryption
// fails.
platform::Result<platform::Bytes> WritePrefsBytes(const platform::Dictionary &prefs, bool encrypt,
                                                  const std::string &key);

// Forgets the loaded store and the switches, as at the start of a run (tests).
void ResetForTests();

} // namespace core::BPrefs
