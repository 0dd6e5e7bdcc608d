/*
 * Pins down the binary block format for dictionaries and the encryption laid over it. Convert
 * works in both directions by overload: a dictionary becomes bytes, and bytes become a result that
 * is empty when reading fails. The tests go from exact bytes for known values through round trips
 * to damaged, too deeply nested and refused input. Reading is all or nothing, so one bad entry
 * loses the whole dictionary.
 */
#include "core/BDictionary.h"

#include <gtest/gtest.h>

using namespace core::BDictionary;
using platform::Bytes;
using platform::Dictionary;
using platform::Variant;

namespace {
// The code 00 5B opens a dictionary, followed by a table of four-byte offsets counted from the
// block's start. The first offset, 10, is where the key begins and also where the table ends; the
// second, 20, is where the value begins. The key block is code 00 08, four bytes of encoding and
// the letters of Eula; the value block is 00 0B and one byte for true. The last value has no end
// offset and runs to the end of the block.
const Bytes kEulaTrue = {0x00, 0x5B, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x14, 0x00, 0x08,
                         0x08, 0x00, 0x01, 0x00, 0x45, 0x75, 0x6C, 0x61, 0x00, 0x0B, 0x01};

Bytes withPrefix(Bytes prefix, const Bytes &block)
{
    prefix.insert(prefix.end(), block.begin(), block.end());
    return prefix;
}
} // namespace

TEST(BDictionary, KnownBlocks)
{
    EXPECT_EQ(Convert(Dictionary::create()), (Bytes{0x00, 0x5B}));
    auto eula = Dictionary::create();
    eula->setValue("Eula", true);
    EXPECT_EQ(Convert(eula), kEulaTrue);
    EXPECT_EQ(Convert(platform::DictionaryPtr()), (Bytes{0x00, 0x33}));
    // Integers are stored high byte first, so 42 ends in 2A.
    EXPECT_EQ(IntegerData(42), (Bytes{0x00, 0x02, 0x00, 0x00, 0x00, 0x2A}));
    EXPECT_EQ(StringData({"a", platform::Text::kNoEncoding}), (Bytes{0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}));

    auto empty = Convert(Bytes{0x00, 0x5B});
    ASSERT_TRUE(empty);
    EXPECT_TRUE((*empty)->empty());
    auto read = Convert(kEulaTrue);
    ASSERT_TRUE(read);
    ASSERT_EQ((*read)->count(), 1u);
    // Keys are found without regard to case: the entry was stored as Eula.
    EXPECT_EQ((*read)->value("EULA"), Variant(true));
}

TEST(BDictionary, EveryKindRoundTripsAndNestedDictionaryEndsItsParent)
{
    auto inner = Dictionary::create();
    inner->setValue("x", std::int32_t{-5});
    inner->setValue(std::int32_t{3}, platform::Nil{});
    auto outer = Dictionary::create();
    outer->setValue("int", std::int32_t{-123456});
    outer->setValue("double", 2.5);
    outer->setValue("date", platform::LocalDateTime{2011, 4, 5, 9, 7, 3});
    outer->setValue("ascii", platform::Text{"plain", platform::Text::kAscii});
    outer->setValue("bool", false);
    outer->setValue("colour", platform::Color{1, 2, 250});
    outer->setValue("bytes", Bytes{0, 1, 2});
    outer->setValue("folder", platform::FolderItem("/tmp/x"));
    // Added last on purpose: the final value is bounded only by the end of its parent, so the
    // nested block has to stop there too.
    outer->setValue("inner", inner);

    auto read = Convert(Convert(outer));
    ASSERT_TRUE(read);
    ASSERT_EQ((*read)->count(), outer->count());
    // Stops one short of the end, because the last entry is the nested dictionary, whose contents
    // are compared separately below.
    for (std::size_t i = 0; i + 1 < outer->count(); ++i) {
        SCOPED_TRACE(outer->entries()[i].first.text());
        EXPECT_EQ((*read)->entries()[i], outer->entries()[i]);
    }
    const auto &readInner = (*read)->value("inner").as<platform::DictionaryPtr>();
    EXPECT_EQ(readInner->value("X"), Variant(std::int32_t{-5}));
    EXPECT_EQ(readInner->value(std::int32_t{3}), Variant(platform::Nil{}));
}

TEST(BDictionary, ReadingEdges)
{
    // Stray bytes before the block are skipped by the locating scan.
    auto shifted = Convert(withPrefix({0x01, 0x02, 0x03}, kEulaTrue));
    ASSERT_TRUE(shifted);
    EXPECT_TRUE((*shifted)->hasKey("Eula"));
    EXPECT_FALSE(Convert(Bytes{0x01, 0x02, 0x03, 0x04, 0x05}));
    EXPECT_FALSE(Convert(Bytes{0x5B}));
    // The code starts at index 1 here, so the scan has to advance one byte at a time; stepping by
    // two would miss it.
    EXPECT_TRUE(Convert(Bytes{0x00, 0x00, 0x5B}));
    // Codes outside the table read back as the raw block; an empty folder block
    // is a null item.
    for (const Bytes &raw : {Bytes{0x00, 0x09, 0xAA}, Bytes{0x03, 0xE8}}) {
        EXPECT_EQ(ToVariant(raw), Variant(raw));
    }
    EXPECT_TRUE(ToVariant(Bytes{0x01, 0x7D}).as<platform::FolderItem>().isNull());
    // A value without a block makes the whole dictionary unconvertible.
    Dictionary bad;
    bad.setValue("big", std::int64_t{1});
    EXPECT_THROW(DictionaryData(bad), UnconvertibleValue);
}

TEST(BDictionary, DamagedBlocksFailWholeWithoutReadingOutside)
{
    const auto block = [](std::initializer_list<std::uint8_t> bytes) { return Bytes(bytes); };
    struct Case {
        const char *what;
        Bytes bytes;
    };
    // Each row breaks one rule of the offset table. An offset of 0x40 points to byte 64 of a
    // nine-byte block, and FF FF FF F0 reads as -16. In the decreasing row the table ends at 14
    // and the offsets run 14, 18, 16, which would give an entry a negative length. In the last row
    // the offsets 10 and 11 leave the key a single byte, too short for a two-byte code.
    const Case cases[] = {
        {"first offset past the end", block({0x00, 0x5B, 0x00, 0x00, 0x00, 0x40, 0x00, 0x0B, 0x01})},
        {"negative offset", block({0x00, 0x5B, 0x00, 0x00, 0x00, 0x0A, 0xFF, 0xFF, 0xFF, 0xF0, 0x00, 0x0B, 0x01})},
        {"offset before the table's end",
         block({0x00, 0x5B, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x06, 0x00, 0x0B, 0x01})},
        {"decreasing offsets", block({0x00, 0x5B, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00,
                                      0x00, 0x10, 0x00, 0x47, 0x00, 0x47, 0x00, 0x47, 0x00, 0x47, 0x00, 0x47})},
        {"integer cut short",
         block({0x00, 0x5B, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x0B, 0x01, 0x00, 0x02, 0x00})},
        {"date not a date", withPrefix({0x00, 0x5B, 0x00, 0x00, 0x00, 0x06, 0x00, 0x07}, Bytes(19, 'x'))},
        {"one-byte entry", block({0x00, 0x5B, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x0B})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Convert(c.bytes));
    }
}

TEST(BDictionary, NestingDepthIsBounded)
{
    // The loop starts at 1, so depth counts the innermost empty dictionary as well: nested(1) is
    // one dictionary and nested(32) is 32 of them.
    const auto nested = [](int depth) {
        auto d = Dictionary::create();
        for (int i = 1; i < depth; ++i) {
            auto outer = Dictionary::create();
            outer->setValue("d", d);
            d = outer;
        }
        return Convert(d);
    };
    EXPECT_TRUE(Convert(nested(32)));
    EXPECT_FALSE(Convert(nested(33)));
}

TEST(BDictionary, FolderReferencesCanBeRefused)
{
    auto d = Dictionary::create();
    d->setValue("where", platform::FolderItem("/etc"));
    ReadOptions noFolders;
    // The same bytes are accepted under the default options, so the refusal comes from this switch
    // and not from the block.
    noFolders.allowFolderItems = false;
    EXPECT_TRUE(Convert(Convert(d)));
    EXPECT_FALSE(Convert(Convert(d), noFolders));
}

TEST(BDictionary, EncryptionGivesBackExactlyTheBytes)
{
    // The lengths sit on both sides of the eight-byte cipher block, where padding mistakes show
    // up.
    for (std::size_t length : {0, 1, 7, 8, 9, 23}) {
        SCOPED_TRACE(length);
        Bytes data(length, 0x5A);
        auto cipher = Encrypt(data, "a key of some length");
        ASSERT_TRUE(cipher.ok());
        EXPECT_EQ(cipher->size() % 8, 0u);
        // The IV takes eight bytes and padding adds at least one more, even to whole blocks: 8
        // bytes of data therefore give no fewer than 24.
        EXPECT_GT(cipher->size(), data.size() + 8);
        auto plain = Decrypt(cipher.value(), "a key of some length");
        ASSERT_TRUE(plain.ok());
        EXPECT_EQ(plain.value(), data);
    }
    auto a = Encrypt(kEulaTrue, "12345678");
    auto b = Encrypt(kEulaTrue, "12345678");
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(a.value(), b.value()) << "each encryption takes a fresh IV";
    // A wrong key can by chance leave valid padding, so a successful decryption is tolerated as
    // long as the bytes differ.
    EXPECT_FALSE(Decrypt(a.value(), "87654321").ok() && Decrypt(a.value(), "87654321").value() == kEulaTrue);
    EXPECT_FALSE(Encrypt(kEulaTrue, "short").ok());
    // Twelve bytes are not a whole number of eight-byte blocks, so this fails whatever the key.
    EXPECT_FALSE(Decrypt(Bytes(12, 0), "12345678").ok());
}
