/*
 * Turns typed values into code-prefixed blocks and back. Writing goes from Convert to
 * DictionaryData, which has VariantData make a block for each key and value and then puts the
 * offset table in front; a nested dictionary takes the same path again. Reading goes from Convert,
 * which finds the block, to readDictionary, which cuts it at the offsets, and readVariant, which
 * picks the reader by type code. Damage travels as a ParseError: Convert turns it into no
 * dictionary, while ToDictionary and ToVariant let it through. Encryption is a separate step that
 * neither direction takes by itself.
 */
#include "core/BDictionary.h"

#include "platform/ByteView.h"
#include "platform/Crypto.h"

#include <cstdio>

namespace core::BDictionary {

using platform::ByteView;
using platform::ParseError;
using platform::Variant;

namespace {

ByteView view(std::span<const std::uint8_t> block, std::string tag = "block")
{
    return ByteView(std::as_bytes(block), 0, std::move(tag));
}

platform::ByteWriter header(TypeCode code)
{
    platform::ByteWriter w;
    w.u16be(code);
    return w;
}

// The fixed payloads must be whole before they are read.
ByteView sized(std::span<const std::uint8_t> block, std::size_t minimum, const char *kind)
{
    const ByteView v = view(block, kind);
    if (v.size() < minimum)
        v.fail(0, std::string(kind) + " block of " + std::to_string(v.size()) + " bytes, needs " +
                      std::to_string(minimum));
    return v;
}

// Does not check for digits itself; ToDatetime has done so before it calls. "48" gives 4 * 10 + 8.
int twoDigits(const std::string &s, std::size_t at)
{
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// Declared ahead because the two readers call each other for nested dictionaries.
platform::DictionaryPtr readDictionary(std::span<const std::uint8_t> block, const ReadOptions &options, int depth);

// Here depth is that of the enclosing dictionary, or 0 when the value stands alone.
Variant readVariant(std::span<const std::uint8_t> block, const ReadOptions &options, int depth)
{
    // An empty block has no code to read, so it is answered before the switch.
    if (block.empty())
        return Variant();
    const ByteView v = view(block);
    switch (v.u16be(0)) {
    case kInteger:
        return ToInteger(block);
    case kDouble:
        return ToDouble(block);
    case kDatetime:
        return ToDatetime(block);
    case kString:
        return ToString(block);
    case kBoolean:
        return ToBoolean(block);
    case kColor:
        return ToColor(block);
    case kNil:
        return ToNil(block);
    case kMemoryBlock:
        return ToMemoryBlock(block);
    case kDictionary:
        // Only a dictionary inside another raises the depth, so siblings do not use up the limit.
        return readDictionary(block, options, depth + 1);
    case kFolderItem:
        if (!options.allowFolderItems)
            v.fail(0, "folder reference refused here");
        return ToFolderItem(block);
    default:
        // A block of unknown code is kept whole, its two code bytes included, instead of failing
        // the dictionary around it.
        return Bytes(block.begin(), block.end());
    }
}

platform::DictionaryPtr readDictionary(std::span<const std::uint8_t> block, const ReadOptions &options, int depth)
{
    const ByteView v = view(block, "dictionary");
    // Checked before anything is read, so the recursion ends here however deep the bytes claim to
    // nest.
    if (depth > options.maxDepth)
        v.fail(0, "dictionaries nested deeper than " + std::to_string(options.maxDepth));
    auto dictionary = platform::Dictionary::create();
    // The code alone is an empty dictionary, which is just what DictionaryData writes for no
    // entries.
    if (v.size() <= 2)
        return dictionary;

    // The offset table runs from byte 2 to the first offset; each offset starts a
    // key or value block that ends where the next one starts (the last runs to
    // the end of the block).
    const std::int32_t first = v.i32be(2);
    if (first < 2 || static_cast<std::size_t>(first) > v.size())
        v.fail(2, "first offset " + std::to_string(first) + " outside the block");
    // There is no stored entry count: the first offset tells where the table ends. With one entry
    // it is 10, and (10 - 2) / 4 gives two offsets, one for the key and one for the value.
    const std::size_t count = (static_cast<std::size_t>(first) - 2) / 4;
    std::vector<std::size_t> offsets;
    offsets.reserve(count);
    for (std::size_t j = 0; j < count; ++j) {
        const std::int32_t offset = v.i32be(2 + 4 * j);
        // Comparing with the first offset also refuses negative ones, which makes the casts to an
        // unsigned size sound. Equal neighbours pass here, but the empty block between them is
        // refused by the length check below.
        if (offset < first || static_cast<std::size_t>(offset) > v.size() ||
            (!offsets.empty() && static_cast<std::size_t>(offset) < offsets.back()))
            v.fail(2 + 4 * j, "offset " + std::to_string(offset) + " outside the block or decreasing");
        offsets.push_back(static_cast<std::size_t>(offset));
    }

    Variant key;
    for (std::size_t j = 0; j < count; ++j) {
        // For an integer key with a boolean value the offsets are 10 and 16 in a block of 19
        // bytes: the key takes 16 - 10 = 6 bytes, the value 19 - 16 = 3.
        const std::size_t end = j + 1 < count ? offsets[j + 1] : v.size();
        const std::size_t length = end - offsets[j];
        if (length < 2)
            v.fail(offsets[j], "entry block of " + std::to_string(length) + " bytes");
        Variant item = readVariant(block.subspan(offsets[j], length), options, depth);
        // Blocks alternate between key and value, so a key waits here until its value has been
        // read; a last key without a value is not stored.
        if (j % 2 == 0)
            key = std::move(item);
        else
            dictionary->setValue(key, std::move(item));
    }
    return dictionary;
}

} // namespace

Bytes Convert(const platform::DictionaryPtr &dictionary)
{
    return dictionary ? DictionaryData(*dictionary) : NilData();
}

std::optional<platform::DictionaryPtr> Convert(std::span<const std::uint8_t> bytes, const ReadOptions &options)
{
    const ByteView v = view(bytes);
    const auto codeAt = [&](std::size_t at) { return v.u16be(at); };
    // The short lengths are settled first because codeAt needs two bytes at its position and is
    // called outside the try block below.
    if (bytes.size() < 2)
        return std::nullopt;
    if (bytes.size() == 2)
        return codeAt(0) == kDictionary ? std::optional(platform::Dictionary::create()) : std::nullopt;
    // Three bytes leave room for the code at position 0 or 1 but not for an offset table, so a
    // match can only be an empty dictionary.
    if (bytes.size() == 3)
        return codeAt(0) == kDictionary || codeAt(1) == kDictionary ? std::optional(platform::Dictionary::create())
                                                                    : std::nullopt;
    std::size_t start = 0;
    // Position 0 needs no zero after the code; the search does, to avoid taking a chance 91 in
    // stray bytes. That zero is the upper half of the first offset, 2 + 8 * entries, and so is
    // there for up to 8191 entries (65530).
    if (codeAt(0) != kDictionary) {
        // Stray bytes before the block: take the first code 91 followed by a 16-bit
        // zero.
        start = bytes.size();
        for (std::size_t p = 0; p + 4 <= bytes.size(); ++p) {
            if (codeAt(p) == kDictionary && codeAt(p + 2) == 0) {
                start = p;
                break;
            }
        }
        // The length of the input serves as the "not found" mark, since the search cannot stop
        // there.
        if (start == bytes.size())
            return std::nullopt;
    }
    try {
        // Offsets count from the dictionary's own code, so the stray bytes must be cut off before
        // reading.
        return readDictionary(bytes.subspan(start), options, 1);
    } catch (const ParseError &) {
        return std::nullopt;
    }
}

platform::Result<Bytes> Encrypt(std::span<const std::uint8_t> data, const std::string &key)
{
    return platform::blowfishEncrypt(std::span(reinterpret_cast<const std::uint8_t *>(key.data()), key.size()), data);
}

platform::Result<Bytes> Decrypt(std::span<const std::uint8_t> data, const std::string &key)
{
    return platform::blowfishDecrypt(std::span(reinterpret_cast<const std::uint8_t *>(key.data()), key.size()), data);
}

Bytes DictionaryData(const platform::Dictionary &dictionary)
{
    const std::size_t k = dictionary.count();
    std::vector<Bytes> blocks;
    blocks.reserve(1 + 2 * k);
    // Holds the place of the code and offset table, which can be filled in only once the sizes of
    // the other blocks are known.
    blocks.emplace_back();
    std::vector<std::int32_t> offsets;
    // The first key starts behind the 2-byte code and two 4-byte offsets per entry: at 10 for one
    // entry, at 18 for two.
    std::size_t running = 2 + 8 * k;
    for (const auto &[key, value] : dictionary.entries()) {
        // Key before value is the order the reader relies on to tell them apart.
        for (const Variant *item : {&key, &value}) {
            auto data = VariantData(*item);
            if (!data)
                throw UnconvertibleValue("a dictionary entry holds a value without a block: " + item->toString());
            // The offset is noted before the size is added, so it marks where this block starts,
            // not where it ends.
            offsets.push_back(static_cast<std::int32_t>(running));
            running += data->size();
            blocks.push_back(std::move(*data));
        }
    }
    platform::ByteWriter head = header(kDictionary);
    for (const std::int32_t offset : offsets)
        head.u32be(static_cast<std::uint32_t>(offset));
    blocks.front() = head.take();
    return JoinMemoryBlocks(blocks);
}

platform::DictionaryPtr ToDictionary(std::span<const std::uint8_t> block, const ReadOptions &options)
{
    return readDictionary(block, options, 1);
}

std::optional<Bytes> VariantData(const Variant &value)
{
    const auto &v = value.value();
    if (const auto *p = std::get_if<std::int32_t>(&v))
        return IntegerData(*p);
    if (const auto *p = std::get_if<double>(&v))
        return DoubleData(*p);
    if (const auto *p = std::get_if<platform::LocalDateTime>(&v))
        return DatetimeData(*p);
    if (const auto *p = std::get_if<platform::Text>(&v))
        return StringData(*p);
    if (const auto *p = std::get_if<bool>(&v))
        return BooleanData(*p);
    if (const auto *p = std::get_if<platform::Color>(&v))
        return ColorData(*p);
    if (std::holds_alternative<platform::Nil>(v))
        return NilData();
    if (const auto *p = std::get_if<Bytes>(&v))
        return MemoryBlockData(*p);
    // A null dictionary pointer is written as nil and so reads back as Nil, not as an empty
    // dictionary.
    if (const auto *p = std::get_if<platform::DictionaryPtr>(&v))
        return *p ? DictionaryData(**p) : NilData();
    if (const auto *p = std::get_if<platform::FolderItem>(&v))
        return FolderItemData(*p);
    return std::nullopt;
}

Variant ToVariant(std::span<const std::uint8_t> block, const ReadOptions &options)
{
    // Starting at 0 makes an outermost dictionary depth 1, the same as in ToDictionary.
    return readVariant(block, options, 0);
}

Bytes IntegerData(std::int32_t value)
{
    auto w = header(kInteger);
    // The cast keeps the bits, so -1 is written as four FF bytes and ToInteger gives -1 again.
    w.u32be(static_cast<std::uint32_t>(value));
    return w.take();
}

Bytes DoubleData(double value)
{
    auto w = header(kDouble);
    w.f64be(value);
    return w.take();
}

Bytes DatetimeData(const platform::LocalDateTime &value)
{
    auto w = header(kDatetime);
    std::string text = platform::sqlDateTime(value);
    // Exactly 19 characters: a year outside 0-9999 cannot be written in this
    // form.
    text.resize(19, ' ');
    w.text(text);
    return w.take();
}

Bytes StringData(const platform::Text &value)
{
    auto w = header(kString);
    // The encoding takes bytes 2 to 5 and the text follows from byte 6. No text length is stored;
    // the end of the block is the end of the text, so the block must be cut exactly.
    w.u32be(static_cast<std::uint32_t>(value.encoding));
    w.text(value.bytes);
    return w.take();
}

Bytes BooleanData(bool value)
{
    auto w = header(kBoolean);
    w.u8(value ? 1 : 0);
    return w.take();
}

Bytes ColorData(const platform::Color &value)
{
    auto w = header(kColor);
    w.u8(value.red);
    w.u8(value.green);
    w.u8(value.blue);
    return w.take();
}

Bytes NilData()
{
    return header(kNil).take();
}

Bytes MemoryBlockData(std::span<const std::uint8_t> value)
{
    auto w = header(kMemoryBlock);
    w.bytes(value);
    return w.take();
}

Bytes FolderItemData(const platform::FolderItem &value)
{
    // A null item leaves the code alone, two bytes, which ToFolderItem reads back as a null item.
    auto w = header(kFolderItem);
    if (!value.isNull())
        w.text(value.absolutePath());
    return w.take();
}

std::int32_t ToInteger(std::span<const std::uint8_t> block)
{
    // Two code bytes and four of value make 6. The code itself is not compared; callers choose the
    // reader by it.
    return sized(block, 6, "integer").i32be(2);
}

double ToDouble(std::span<const std::uint8_t> block)
{
    return sized(block, 10, "double").f64be(2);
}

platform::LocalDateTime ToDatetime(std::span<const std::uint8_t> block)
{
    const ByteView v = sized(block, 21, "date");
    const std::string s = v.text(2, 19);
    // Checks the form at each position before any digit is used: separators at 4, 7, 10, 13 and
    // 16, digits elsewhere.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        const char expected = i == 10 ? ' ' : (i == 13 || i == 16) ? ':' : '-';
        if (separator ? s[i] != expected : (s[i] < '0' || s[i] > '9'))
            v.fail(2 + i, "date text not in the year-month-day hours:minutes:seconds form");
    }
    platform::LocalDateTime d;
    // The year is joined from two pairs: "2024" gives 20 * 100 + 24.
    d.year = twoDigits(s, 0) * 100 + twoDigits(s, 2);
    d.month = twoDigits(s, 5);
    d.day = twoDigits(s, 8);
    d.hour = twoDigits(s, 11);
    d.minute = twoDigits(s, 14);
    d.second = twoDigits(s, 17);
    // Hour, minute and second need no lower bound, since the digits checked above cannot make a
    // negative number.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 || d.second > 59)
        v.fail(2, "date out of range: " + s);
    return d;
}

platform::Text ToString(std::span<const std::uint8_t> block)
{
    const ByteView v = sized(block, 6, "text");
    // The minimum of 6 keeps this subtraction from going below zero; exactly 6 bytes is an empty
    // text.
    return platform::Text{v.text(6, v.size() - 6), v.i32be(2)};
}

bool ToBoolean(std::span<const std::uint8_t> block)
{
    // BooleanData writes 0 or 1, but another nonzero byte also reads as true.
    return sized(block, 3, "boolean").u8(2) != 0;
}

platform::Color ToColor(std::span<const std::uint8_t> block)
{
    const ByteView v = sized(block, 5, "colour");
    return platform::Color{v.u8(2), v.u8(3), v.u8(4)};
}

platform::Nil ToNil(std::span<const std::uint8_t> block)
{
    (void)sized(block, 2, "nil");
    return {};
}

Bytes ToMemoryBlock(std::span<const std::uint8_t> block)
{
    const ByteView v = sized(block, 2, "byte block");
    return v.copy(2, v.size() - 2);
}

platform::FolderItem ToFolderItem(std::span<const std::uint8_t> block)
{
    const ByteView v = sized(block, 2, "folder reference");
    return v.size() == 2 ? platform::FolderItem() : platform::FolderItem(v.text(2, v.size() - 2));
}

Bytes JoinMemoryBlocks(const std::vector<Bytes> &blocks)
{
    // Adding up the sizes first lets the joined bytes be allocated once.
    std::size_t total = 0;
    for (const auto &b : blocks)
        total += b.size();
    Bytes joined;
    joined.reserve(total);
    for (const auto &b : blocks)
        joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

} // namespace core::BDictionary
