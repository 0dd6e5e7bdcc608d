#pragma once
// The typed-value block format of the preference file: a dictionary of typed
// values becomes one block of big-endian bytes and back, and a block is
// encrypted or decrypted under a key text. Every block starts with a 16-bit
// type code; a block's length is the length of the bytes that hold it.
// Stateless; safe from any thread.
//
// Reading is hardened for bytes from disk: every offset is checked (not
// negative, inside its block, not decreasing), every fixed payload is
// length-checked, nesting is bounded, and a violation fails the whole read
// (Convert then gives no dictionary). Nothing is read outside the given bytes.

#include "platform/Dictionary.h"
#include "platform/Result.h"
#include "platform/Variant.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace core::BDictionary {

using platform::Bytes;

enum TypeCode : std::uint16_t {
    kInteger = 2,
    kDouble = 5,
    kDatetime = 7,
    kString = 8,
    kBoolean = 11,
    kColor = 16,
    kNil = 51,
    kMemoryBlock = 71,
    kDictionary = 91,
    kFolderItem = 381,
};

// Limits of a read. Depth counts dictionaries: the outer one is depth 1. 32 is
// far beyond any store this program writes and keeps the recursive reader well
// inside any thread's stack.
struct ReadOptions {
    int maxDepth = 32;
    // The preference store never holds a folder reference; one read from disk
    // would be a path chosen by whoever wrote the file, so the store refuses it.
    bool allowFolderItems = true;
};

// A value without a block (64-bit integer, empty value …) in a dictionary being
// written.
class UnconvertibleValue : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The dictionary block of the dictionary; for no dictionary, the 2-byte null
// block. Throws UnconvertibleValue when a key or value has no block; nothing
// partial is produced.
Bytes Convert(const platform::DictionaryPtr &dictionary);
// Finds the dictionary block in the bytes and reads it; none when there is none
// or it is damaged. A block at offset 0 is read directly; otherwise the first
// position holding the code 91 followed by a 16-bit zero is taken.
std::optional<platform::DictionaryPtr> Convert(std::span<const std::uint8_t> bytes, const ReadOptions &options = {});

// Blowfish (CBC, random IV in front, PKCS#7) under the key text's bytes.
platform::Result<Bytes> Encrypt(std::span<const std::uint8_t> data, const std::string &key);
platform::Result<Bytes> Decrypt(std::span<const std::uint8_t> data, const std::string &key);

Bytes DictionaryData(const platform::Dictionary &dictionary);
// Throws platform::ParseError on a damaged block.
platform::DictionaryPtr ToDictionary(std::span<const std::uint8_t> block, const ReadOptions &options = {});

// The block of a value, or none for a kind without a block.
std::optional<Bytes> VariantData(const platform::Variant &value);
// Throws platform::ParseError on a damaged block; a code outside the table
// gives the raw block.
platform::Variant ToVariant(std::span<const std::uint8_t> block, const ReadOptions &options = {});

Bytes IntegerData(std::int32_t value);
Bytes DoubleData(double value);
Bytes DatetimeData(const platform::LocalDateTime &value);
Bytes StringData(const platform::Text &value);
Bytes BooleanData(bool value);
Bytes ColorData(const platform::Color &value);
Bytes NilData();
Bytes MemoryBlockData(std::span<const std::uint8_t> value);
Bytes FolderItemData(const platform::FolderItem &value);

// Readers take a whole block, code included, and check its length.
std::int32_t ToInteger(std::span<const std::uint8_t> block);
double ToDouble(std::span<const std::uint8_t> block);
platform::LocalDateTime ToDatetime(std::span<const std::uint8_t> block);
platform::Text ToString(std::span<const std::uint8_t> block);
bool ToBoolean(std::span<const std::uint8_t> block);
platform::Color ToColor(std::span<const std::uint8_t> block);
platform::Nil ToNil(std::span<const std::uint8_t> block);
Bytes ToMemoryBlock(std::span<const std::uint8_t> block);
platform::FolderItem ToFolderItem(std::span<const std::uint8_t> block);

Bytes JoinMemoryBlocks(const std::vector<Bytes> &blocks);

} // namespace core::BDictionary
