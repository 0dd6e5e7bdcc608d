/*
 * Keeps a dictionary of preferences in memory and moves it to and from a small binary file.
 * Lookups and changes go through withState, which takes the lock, and loadedPrefs, which reads the
 * file the first time the dictionary is needed. Loading checks the header, decrypts when the flag
 * says so and parses the rest; saving runs the same steps backwards. The file key is derived from
 * the seed at the moment of each load or save, so the seed has to be set before the first lookup
 * for an encrypted file to be readable.
 */
#include "core/BPrefs.h"

#include "core/AppHelper.h"
#include "platform/ByteView.h"
#include "platform/Crypto.h"
#include "platform/Dictionary.h"
#include "platform/Settings.h"
#include "platform/Text.h"

#include <mutex>

namespace core::BPrefs {

namespace {

// Six bytes of name, two of version and one of flag; this part stays unencrypted, so a reader can
// tell whether it needs the key.
constexpr std::size_t kHeaderBytes = 9;

// Key derivation constants: the key is a slice of an 80-byte MD5 chain starting
// at kKeyStart, kKeyMinimum + (kKeyDividend mod L) bytes long (kKeyMinimum +
// kKeyDividend for an empty seed). That is 16 to 49 bytes for every seed length
// L, inside Blowfish's 8 to 56, and the slice (at most 4 + 49 = 53) always fits
// in the chain.
constexpr std::size_t kLeadingChars = 3;
constexpr std::size_t kLengthMultiplier = 7;
constexpr std::size_t kMiddleChars = 5;
constexpr std::size_t kTrailingChars = 4;
constexpr std::size_t kKeyStart = 4;
constexpr std::size_t kKeyMinimum = 16;
constexpr std::size_t kKeyDividend = 33;

struct State {
    // Recursive because Save and loadedPrefs call PrefsFile and GenerateKey while holding it, and
    // both lock again through withState.
    std::recursive_mutex mutex;
    platform::DictionaryPtr prefs;
    std::string preferenceFileName;
    std::string seedKey;
    bool useEncryption = false;
};

State &state()
{
    static State s;
    return s;
}

// Runs f on the module state under its (recursive) lock.
template <typename F> auto withState(F &&f)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // The plain auto return type drops references, so a caller gets its own copy, made while the
    // lock is still held.
    return f(s);
}

// Byte offsets of the UTF-8 characters of a text, plus its end: the seed is cut
// by characters.
std::vector<std::size_t> characterStarts(const std::string &s)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    // The end offset makes the list one longer than the character count and never empty, so an
    // empty text needs no special case.
    starts.push_back(s.size());
    return starts;
}

// Both ends are clamped to the character count, so a short text gives fewer characters or none.
// For "añb" the starts are 0, 1, 3, 4, and one character from position 1 is the two bytes of "ñ".
std::string characters(const std::string &s, std::size_t from, std::size_t count)
{
    const auto starts = characterStarts(s);
    const std::size_t n = starts.size() - 1;
    from = std::min(from, n);
    const std::size_t to = std::min(n, from + count);
    return s.substr(starts[from], starts[to] - starts[from]);
}

std::string digestText(const std::string &data)
{
    const auto d = platform::md5(data);
    return std::string(d.begin(), d.end());
}

platform::Result<platform::DictionaryPtr> readPrefsBytes(std::span<const std::uint8_t> bytes, const std::string &key)
{
    const platform::ByteView v(std::as_bytes(bytes), 0, "Prefs");
    // The size test comes first so that the reads behind it stay inside the header. The version is
    // compared as a signed number: 256 and above pass, while 0x8000 and above turn negative and
    // are refused.
    if (bytes.size() < kHeaderBytes || !text::equalsIgnoreCase(v.text(0, 6), "BPrefs") ||
        static_cast<std::int16_t>(v.u16be(6)) < kFormatVersion)
        return platform::makeError(platform::Error::Code::Damaged, "not a preference file");
    std::span<const std::uint8_t> payload = bytes.subspan(kHeaderBytes);
    // Declared outside the branch because payload may point into it until Convert has run.
    platform::Bytes decrypted;
    if (v.u8(8) == kEncryptedFlag) {
        auto plain = BDictionary::Decrypt(payload, key);
        if (!plain)
            return plain.error();
        decrypted = std::move(plain.value());
        payload = decrypted;
    }
    BDictionary::ReadOptions options;
    options.allowFolderItems = false;
    auto dictionary = BDictionary::Convert(payload, options);
    if (!dictionary)
        return platform::makeError(platform::Error::Code::Damaged, "no dictionary in the preference file");
    return *dictionary;
}

// The store, loaded from the file on first use; called with the lock held.
const platform::DictionaryPtr &loadedPrefs(State &s)
{
    if (!s.prefs) {
        auto bytes = PrefsFile().readAll(kMaxFileBytes);
        // Either outcome leaves a dictionary in place, so the file is not read again until
        // ResetForTests; a seed set later affects only the key of the next Save.
        s.prefs = bytes ? ReadPrefsBytes(bytes.value(), GenerateKey()) : platform::Dictionary::create();
    }
    return s.prefs;
}

} // namespace

platform::DictionaryPtr ReadPrefsBytes(std::span<const std::uint8_t> bytes, const std::string &key)
{
    auto prefs = readPrefsBytes(bytes, key);
    return prefs ? prefs.value() : platform::Dictionary::create();
}

platform::Result<platform::Bytes> WritePrefsBytes(const platform::Dictionary &prefs, bool encrypt,
                                                  const std::string &key)
{
    platform::Bytes payload;
    try {
        // A value that cannot be converted arrives as an exception and leaves as an error result,
        // so Save returns before it touches the file.
        payload = BDictionary::DictionaryData(prefs);
    } catch (const BDictionary::UnconvertibleValue &e) {
        return platform::makeError(platform::Error::Code::Failed, e.what(), "Prefs");
    }
    if (encrypt) {
        auto cipher = BDictionary::Encrypt(payload, key);
        if (!cipher)
            return cipher.error();
        payload = std::move(cipher.value());
    }
    platform::ByteWriter w;
    w.text("BPrefs");
    w.u16be(static_cast<std::uint16_t>(kFormatVersion));
    w.u8(encrypt ? kEncryptedFlag : 0);
    w.bytes(payload);
    return w.take();
}

platform::Variant Value(const std::string &key)
{
    return withState([&](State &s) { return loadedPrefs(s)->value(key); });
}

void SetValue(const std::string &key, platform::Variant value)
{
    withState([&](State &s) { loadedPrefs(s)->setValue(key, std::move(value)); });
}

bool HasKey(const std::string &key)
{
    return withState([&](State &s) { return loadedPrefs(s)->hasKey(key); });
}

void InitPrefs()
{
    withState([](State &s) { loadedPrefs(s); });
}

platform::Result<void> Save()
{
    return withState([](State &s) -> platform::Result<void> {
        const platform::FolderItem file = PrefsFile();
        // Going through loadedPrefs also guarantees that s.prefs is set before the next line
        // dereferences it. The stamp stays in memory even when the write fails.
        loadedPrefs(s)->setValue("app_vers", AppVersionCode());
        auto bytes = WritePrefsBytes(*s.prefs, s.useEncryption, GenerateKey());
        if (!bytes)
            return bytes.error();
        return file.writeAtomically(bytes.value());
    });
}

platform::FolderItem PrefsFile()
{
    const std::string name = withState([](State &s) {
        if (s.preferenceFileName.empty())
            s.preferenceFileName = "Prefs";
        return s.preferenceFileName;
    });
    return AppHelper::ApplicationData().child(name);
}

// Packs the version into 28 bits, so the result is never negative, and codes sort in version order
// while each field fits its width. Version 1.2.3 with stage 3 and non-release 0 goes 1, 66, 4227,
// 16911, 4329216. A larger field is cut to its low bits.
std::int32_t AppVersionCode(const AppIdentity &app)
{
    // major 6 bits, minor 6, fix 6, stage 2, non-release 8, from the high end.
    const auto field = [](int value, unsigned bits) { return static_cast<std::uint32_t>(value) & ((1u << bits) - 1); };
    std::uint32_t code = field(app.majorVersion, 6);
    code = code * 64 + field(app.minorVersion, 6);
    code = code * 64 + field(app.bugVersion, 6);
    code = code * 4 + field(app.stageCode, 2);
    code = code * 256 + field(app.nonReleaseVersion, 8);
    return static_cast<std::int32_t>(code);
}

std::string BuiltInSeed()
{
    return platform::Settings::defaultText("ProgramEncryptionSeed");
}

std::string GenerateKey()
{
    // Copies the seed out first, so this function's own lock is released before the hashing
    // starts.
    const std::string seed = withState([](State &s) { return s.seedKey; });
    return GenerateKey(seed.empty() ? BuiltInSeed() : seed);
}

// Each step hashes the whole chain so far plus another piece of the seed and adds 16 bytes, giving
// 80 after five steps. Any change to a piece or to the order yields another key, and files
// encrypted earlier stop being readable.
std::string GenerateKey(const std::string &seed)
{
    // Bytes, not characters, unlike the slices cut by characters().
    const std::size_t length = seed.size();
    std::string chain = digestText(seed + characters(seed, 0, kLeadingChars));
    chain += digestText(chain + std::to_string(length * kLengthMultiplier));
    chain += digestText(chain + characters(seed, 1, kMiddleChars));
    chain += digestText(chain + seed);
    const std::size_t count = characterStarts(seed).size() - 1;
    // The min keeps the unsigned subtraction from wrapping when the seed has fewer than four
    // characters; the slice then starts at 0.
    chain += digestText(chain + characters(seed, count - std::min(count, kTrailingChars), kTrailingChars));
    // The empty seed is handled apart because a remainder by zero is undefined. A 10-byte seed
    // gives 16 + 3 = 19 bytes, a 33-byte seed 16, and a longer one 49.
    const std::size_t keyLength = kKeyMinimum + (length == 0 ? kKeyDividend : kKeyDividend % length);
    return chain.substr(kKeyStart, keyLength);
}

void SetUseEncryption(bool on)
{
    withState([&](State &s) { s.useEncryption = on; });
}

bool UseEncryption()
{
    return withState([](State &s) { return s.useEncryption; });
}

void SetSeedKey(const std::string &seed)
{
    withState([&](State &s) { s.seedKey = seed; });
}

void ResetForTests()
{
    withState([](State &s) {
        s.prefs.reset();
        s.preferenceFileName.clear();
        s.seedKey.clear();
        s.useEncryption = false;
    });
}

} // namespace core::BPrefs
