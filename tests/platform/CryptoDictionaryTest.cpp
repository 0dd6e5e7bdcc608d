/*
 * Checks MD5 against known digests, the key lengths Blowfish takes together with a round trip
 * through both directions, and the order and key matching of Dictionary. Bad keys come back as
 * failed results, while a missing dictionary key throws.
 */
#include "platform/Crypto.h"
#include "platform/Dictionary.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

TEST(Crypto, Md5MatchesKnownDigests)
{
    EXPECT_EQ(text::hexLower(platform::md5("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(text::hexLower(platform::md5("abc")), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Crypto, BlowfishRefusesKeysOutsideItsRange)
{
    const std::vector<std::uint8_t> data = {1, 2, 3};
    // 7 and 57 bytes lie just outside the accepted range, whose ends, 8 and 56, are tried below.
    for (std::size_t length : {0, 7, 57}) {
        SCOPED_TRACE(length);
        const std::vector<std::uint8_t> key(length, 'k');
        EXPECT_FALSE(platform::blowfishEncrypt(key, data).ok());
    }
    for (std::size_t length : {8, 56}) {
        SCOPED_TRACE(length);
        const std::vector<std::uint8_t> key(length, 'k');
        auto cipher = platform::blowfishEncrypt(key, data);
        ASSERT_TRUE(cipher.ok());
        auto plain = platform::blowfishDecrypt(key, cipher.value());
        ASSERT_TRUE(plain.ok());
        // Three bytes do not fill Blowfish's block of eight, so equality also shows that the
        // original length comes back.
        EXPECT_EQ(plain.value(), data);
    }
}

TEST(Dictionary, KeepsInsertionOrderAndFoldsTextKeys)
{
    platform::Dictionary d;
    d.setValue("Zeta", std::int32_t{1});
    d.setValue("alpha", std::int32_t{2});
    d.setValue(std::int32_t{7}, "seven");
    // Replaces the value 1 in place: the entry keeps its position and its first spelling, "Zeta",
    // and the count stays at 4.
    d.setValue("ZETA", std::int32_t{3});
    d.setValue("Äpfel", true);
    ASSERT_EQ(d.count(), 4u);
    EXPECT_EQ(d.entries()[0].first.text(), "Zeta");
    EXPECT_EQ(d.value("zeta"), platform::Variant(std::int32_t{3}));
    // Case is folded beyond ASCII too.
    EXPECT_TRUE(d.hasKey("äPFEL"));
    // The number 7 and the text "7" are different keys.
    EXPECT_FALSE(d.hasKey("7"));
    EXPECT_TRUE(d.hasKey(std::int32_t{7}));
    EXPECT_THROW(d.value("missing"), platform::KeyNotFoundException);

    EXPECT_TRUE(d.remove("ALPHA"));
    EXPECT_FALSE(d.remove("alpha"));
    EXPECT_EQ(d.value(std::int32_t{7}).text(), "seven");
    // With "alpha" gone, the later entries move up by one and keep their order.
    EXPECT_EQ(d.entries()[1].first, platform::Variant(std::int32_t{7}));
    // lookup() gives the fallback where value() would throw.
    EXPECT_EQ(d.lookup("gone", false), platform::Variant(false));
}
