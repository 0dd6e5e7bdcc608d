/*
 * Covers the preferences file from its nine-byte header to what ends up on disk. The format tests
 * hand byte arrays straight to ReadPrefsBytes, while the fixture tests work through HVXPrefs and
 * BPrefs, which share one store for the whole process. The fixture therefore points the data
 * folder at a temporary directory before resetting that store, and resets it again afterwards so
 * that no value reaches the next test. Unreadable input loads as an empty store and is not
 * reported as an error.
 */
#include "core/BPrefs.h"
#include "core/AppHelper.h"
#include "core/HVXPrefs.h"
#include "platform/Dictionary.h"
#include "support/ScopedEnvironment.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

using platform::Bytes;

namespace {

// A data folder of its own and a store as at the start of a run.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_environment.set("XDG_DATA_HOME", m_dir.path().string());
        core::HVXPrefs::ResetForTests();
    }
    void TearDown() override { core::HVXPrefs::ResetForTests(); }
    std::filesystem::path prefsPath() const { return core::BPrefs::PrefsFile().path(); }

    // Members are destroyed in reverse order, so the directory outlives the environment object
    // that refers to it.
    support::TempDir m_dir;
    support::ScopedEnvironment m_environment;
};

// Builds the header by hand: six bytes of magic, two of version and the flag at index 8, with the
// payload from index 9. Nothing is encrypted here, so a flag of 0x80 merely labels the payload as
// encrypted.
Bytes plainFile(const Bytes &payload, std::uint8_t versionHigh = 0x01, std::uint8_t versionLow = 0x00,
                std::uint8_t flag = 0)
{
    Bytes file = {'B', 'P', 'r', 'e', 'f', 's', versionHigh, versionLow, flag};
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

const Bytes kEulaTrue = {0x00, 0x5B, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x14, 0x00, 0x08,
                         0x08, 0x00, 0x01, 0x00, 0x45, 0x75, 0x6C, 0x61, 0x00, 0x0B, 0x01};

} // namespace

TEST(BPrefsFormat, VersionStampPacksTheFiveFields)
{
    core::AppIdentity app;
    app.majorVersion = 10;
    app.minorVersion = 2;
    app.bugVersion = 3;
    app.stageCode = 3;
    app.nonReleaseVersion = 0;
    // 10 shifted left by 22 gives 0x02800000 and 2 shifted by 16 gives 0x00020000. The two threes
    // fill bits 8 to 11 as 0x0F00, and the zero adds nothing.
    EXPECT_EQ(static_cast<std::uint32_t>(core::BPrefs::AppVersionCode(app)), 0x02820F00u);
}

TEST(BPrefsFormat, KeyFitsBlowfishForEverySeedLength)
{
    std::string seed;
    // The seed grows by one letter after each pass, so the first pass uses an empty seed and the
    // last ones exceed the 56 bytes Blowfish accepts as a key.
    for (int length = 0; length <= 70; ++length, seed += static_cast<char>('a' + length % 26)) {
        SCOPED_TRACE(length);
        const std::string key = core::BPrefs::GenerateKey(seed);
        EXPECT_GE(key.size(), 8u);
        EXPECT_LE(key.size(), 56u);
        // The key must be repeatable, since a later run has to open the file an earlier one wrote.
        EXPECT_EQ(key, core::BPrefs::GenerateKey(seed));
    }
    EXPECT_NE(core::BPrefs::GenerateKey("seed one"), core::BPrefs::GenerateKey("seed two"));
    EXPECT_FALSE(core::BPrefs::BuiltInSeed().empty());
}

TEST(BPrefsFormat, DamagedFilesLoadAsAnEmptyStore)
{
    // Sixteen bytes are two whole cipher blocks, so the length is acceptable and the failure has
    // to come from the content. The 13-byte row below covers the other case.
    const Bytes encryptedGarbage = plainFile(Bytes(16, 0x11), 0x01, 0x00, 0x80);
    // One empty dictionary plus 40 wrappers makes 41 levels, more than the 32 the reader accepts.
    // In each wrapper the key starts at 10 and, being a bare two-byte code, puts the value at 12.
    Bytes deep = {0x00, 0x5B};
    for (int i = 0; i < 40; ++i) {
        // Each level: a dictionary whose one entry is key nil, value the level
        // below.
        Bytes level = {0x00, 0x5B, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x33};
        level.insert(level.end(), deep.begin(), deep.end());
        deep = level;
    }
    // The block itself is well formed, with a nil key and a folder value holding the path /, so
    // what empties the store is the refusal of folder references.
    Bytes folder = {0x00, 0x5B, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x33, 0x01, 0x7D, '/'};
    struct Case {
        const char *what;
        Bytes file;
    };
    // The version is read as a signed 16-bit number with 01 00 as the lowest accepted: 00 FF is
    // 255, one below 256, and 80 00 is negative.
    const Case cases[] = {
        {"empty file", {}},
        {"shorter than the header", Bytes{'B', 'P', 'r', 'e', 'f', 's', 0x01}},
        {"wrong magic", Bytes{'X', 'P', 'r', 'e', 'f', 's', 0x01, 0x00, 0x00, 0x00, 0x5B}},
        {"version 00 FF", plainFile(kEulaTrue, 0x00, 0xFF)},
        {"version 80 00 (negative)", plainFile(kEulaTrue, 0x80, 0x00)},
        {"nothing after the header", plainFile({})},
        {"hostile first offset", plainFile({0x00, 0x5B, 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x0B, 0x01})},
        {"hostile negative offset", plainFile({0x00, 0x5B, 0x00, 0x00, 0x00, 0x0A, 0x80, 0x00, 0x00, 0x00})},
        {"nesting 41 deep", plainFile(deep)},
        {"folder reference", plainFile(folder)},
        {"encrypted, does not decrypt", encryptedGarbage},
        {"encrypted, length not whole blocks", plainFile(Bytes(13, 0x11), 0x01, 0x00, 0x80)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto prefs = core::BPrefs::ReadPrefsBytes(c.file, core::BPrefs::GenerateKey("seed"));
        // Even for unreadable input the result is an empty dictionary and not null, so callers may
        // use it without a check.
        ASSERT_TRUE(prefs);
        EXPECT_TRUE(prefs->empty());
    }
}

TEST(BPrefsFormat, PlainFilesAndAnyFlagButEncryptedReadAsPlain)
{
    // Encryption is signalled by the whole byte 0x80, not by its top bit: 0xFF has that bit set as
    // well and still reads as plain.
    for (std::uint8_t flag : {0x00, 0x01, 0x7F, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(flag));
        const auto prefs = core::BPrefs::ReadPrefsBytes(plainFile(kEulaTrue, 0x01, 0x00, flag), "unused key");
        EXPECT_TRUE(prefs->hasKey("Eula"));
    }
    // A higher version is no obstacle to reading.
    EXPECT_TRUE(core::BPrefs::ReadPrefsBytes(plainFile(kEulaTrue, 0x02, 0x00), "k")->hasKey("Eula"));
    // The magic is matched without regard to case.
    Bytes lowerMagic = plainFile(kEulaTrue);
    lowerMagic[0] = 'b';
    lowerMagic[2] = 'R';
    EXPECT_TRUE(core::BPrefs::ReadPrefsBytes(lowerMagic, "k")->hasKey("Eula"));
}

TEST_F(PrefsTest, EncryptedRoundTripThroughTheFile)
{
    ASSERT_TRUE(core::HVXPrefs::MarkEulaAgreed().ok());
    ASSERT_TRUE(core::HVXPrefs::MarkFeedbackSent().ok());
    const Bytes file = support::readBytes(prefsPath());
    ASSERT_GT(file.size(), 9u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 9), (Bytes{'B', 'P', 'r', 'e', 'f', 's', 0x01, 0x00, 0x80}));
    struct stat st {};
    ASSERT_EQ(::stat(prefsPath().c_str(), &st), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    core::HVXPrefs::ResetForTests(); // a new run reads the file again
    EXPECT_TRUE(core::HVXPrefs::IsEulaAccepted());
    EXPECT_TRUE(core::HVXPrefs::IsFeedbackSubmitted());
    const auto prefs = core::BPrefs::ReadPrefsBytes(file, core::BPrefs::GenerateKey());
    // The third entry is app_vers, which saving adds to the two marks set above.
    ASSERT_EQ(prefs->count(), 3u);
    EXPECT_EQ(prefs->value("app_vers"), platform::Variant(core::BPrefs::AppVersionCode()));
}

TEST_F(PrefsTest, ConfiguredSeedChangesTheKey)
{
    core::HVXPrefs::Configure("another seed");
    ASSERT_TRUE(core::HVXPrefs::MarkEulaAgreed().ok());
    const Bytes file = support::readBytes(prefsPath());
    EXPECT_TRUE(core::BPrefs::ReadPrefsBytes(file, core::BPrefs::GenerateKey("another seed"))->hasKey("Eula"));
    // The wrong key shows up as an empty store, so a changed seed makes earlier preferences look
    // as if they were never saved.
    EXPECT_TRUE(core::BPrefs::ReadPrefsBytes(file, core::BPrefs::GenerateKey(core::BPrefs::BuiltInSeed()))->empty());
}

TEST_F(PrefsTest, StoredFalseIsNoAgreementAndMissingFileIsEmpty)
{
    EXPECT_FALSE(core::HVXPrefs::IsEulaAccepted());
    EXPECT_FALSE(core::HVXPrefs::IsFeedbackSubmitted());
    // The stored value decides, not the presence of the key, so an explicit false must not pass as
    // agreement.
    core::BPrefs::SetValue("Eula", false);
    EXPECT_TRUE(core::BPrefs::HasKey("Eula"));
    EXPECT_FALSE(core::HVXPrefs::IsEulaAccepted());
    EXPECT_THROW(core::BPrefs::Value("missing"), platform::KeyNotFoundException);
    EXPECT_FALSE(core::HVXPrefs::IsComputerInformationCreated());
    core::HVXPrefs::SetIsComputerInformationCreated(true);
    EXPECT_TRUE(core::HVXPrefs::IsComputerInformationCreated());
}

TEST_F(PrefsTest, FailedSaveKeepsTheOldFile)
{
    ASSERT_TRUE(core::HVXPrefs::MarkEulaAgreed().ok());
    const Bytes before = support::readBytes(prefsPath());
    // A 64-bit integer has no block in the dictionary format, so the save fails while building the
    // bytes and the file on disk is left alone.
    core::BPrefs::SetValue("unstorable", std::int64_t{5});
    EXPECT_FALSE(core::BPrefs::Save().ok());
    EXPECT_EQ(support::readBytes(prefsPath()), before);
    // Replaced by a storable 32-bit value, so that the next failure can only come from the
    // folder's permissions.
    core::BPrefs::SetValue("unstorable", std::int32_t{5});

    // A data folder that refuses writing: the save fails and the old file stays.
    // (Root writes anyway, so this half only runs for an ordinary user.)
    if (::geteuid() == 0)
        return;
    const auto folder = prefsPath().parent_path();
    // Only the folder loses its write permission; the file in it stays writable. A save that
    // overwrote the file in place would still succeed, so the expected failure shows that a new
    // entry in the folder is needed.
    ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    // The outcome is kept and checked only after the permissions are restored, so that a failed
    // expectation cannot leave a locked folder behind for the cleanup.
    const bool saved = core::BPrefs::Save().ok();
    ::chmod(folder.c_str(), 0700);
    EXPECT_FALSE(saved);
    EXPECT_EQ(support::readBytes(prefsPath()), before);
}

TEST_F(PrefsTest, UnencryptedSaveWritesThePlainBlock)
{
    core::BPrefs::SetValue("Eula", true);
    ASSERT_TRUE(core::BPrefs::Save().ok());
    const Bytes file = support::readBytes(prefsPath());
    ASSERT_GE(file.size(), 9u);
    EXPECT_EQ(file[8], 0x00);
    // Index 9 and 10 hold the dictionary code 00 5B directly after the header, which shows that
    // the payload was not encrypted.
    EXPECT_EQ(file[10], 0x5B);
    EXPECT_TRUE(core::BPrefs::ReadPrefsBytes(file, "any")->hasKey("app_vers"));
}
