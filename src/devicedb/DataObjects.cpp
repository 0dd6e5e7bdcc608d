/*
 * Turns the data objects after a chunk into typed C++ objects. ReadMHOD reads the common header
 * into a temporary object, picks the class by type, copies the header over and lets the class read
 * its own body stream. Because that body was cut off beforehand, the parent stream already stands
 * at the next object, however much of the body is used. Text bodies pass through ReadTextBody and
 * AppendText, which other readers can call without building an object.
 */
#include "devicedb/DataObjects.h"

#include "platform/Text.h"

#include <algorithm>

namespace {

constexpr std::int32_t MHODHeaderSize = 24;
// Position, length and two words before a text's bytes.
constexpr std::size_t StringHeaderSize = 16;
// Index type, count and a reserved run before a menu index's entries.
constexpr std::size_t MenuIndexHeaderSize = 48;

constexpr std::uint32_t Replacement = 0xFFFD;

} // namespace

void AppendUtf16le(std::string &out, const platform::ByteView &bytes)
{
    const std::size_t units = bytes.size() / 2;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.bytes().data());
    for (std::size_t i = 0; i < units; ++i) {
        // Joined byte by byte, so neither alignment nor the machine's byte order matters.
        const std::uint32_t u = data[2 * i] | (data[2 * i + 1] << 8);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0xD800 || u > 0xDFFF) {
            // Units outside the surrogate range are complete code points.
            text::appendUtf8(out, u);
        } else if (u <= 0xDBFF && i + 1 < units) {
            const std::uint32_t low = data[2 * i + 2] | (data[2 * i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
                // = 0x1F600. The extra step of i then skips the low half, which would otherwise be
                // decoded again as a lone surrogate.
                text::appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
            } else {
                // Only the high surrogate is replaced; the next unit is decoded on its own in the
                // next round, so an ordinary character there is kept.
                text::appendUtf8(out, Replacement);
            }
        } else {
            // Reached by a low surrogate with no high one before it, or a high one as the last
            // unit.
            text::appendUtf8(out, Replacement);
        }
    }
    if (bytes.size() % 2 != 0)
        text::appendUtf8(out, Replacement);
}

std::string DecodeUtf16le(const platform::ByteView &bytes)
{
    std::string out;
    // One byte per unit is enough for ASCII; other text makes the string grow.
    out.reserve(bytes.size() / 2);
    AppendUtf16le(out, bytes);
    return out;
}

std::optional<TextBody> ReadTextBody(const platform::ByteView &body)
{
    // A text object too short for its string header holds no text.
    if (!body.has(0, StringHeaderSize))
        return std::nullopt;
    TextBody t;
    t.position = body.i32le(0);
    t.dataSize = body.i32le(4);
    t.unk3 = body.i32le(8);
    t.unk4 = body.i32le(12);
    // The stated length is clamped to the object: a longer claim never reads the next chunk.
    const std::size_t room = body.size() - StringHeaderSize;
    // A negative length counts as 0. In a 40-byte body room is 24: a stated 10 gives 10 text bytes
    // and 14 trailing, a stated 100 gives 24 and none. dataSize itself keeps the stated value.
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(std::max(t.dataSize, 0)), room);
    t.text = body.sub(StringHeaderSize, length);
    t.trailing = body.sub(StringHeaderSize + length, room - length);
    return t;
}

void AppendText(std::string &out, const TextBody &body)
{
    if (body.position == UnicodeMHOD::Utf8Encoding) {
        const std::string_view raw(reinterpret_cast<const char *>(body.text.bytes().data()), body.text.size());
        // Plain ASCII, the usual case, needs no checking.
        if (std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            out += raw;
        else
            out += text::sanitizeUtf8(raw);
    } else {
        AppendUtf16le(out, body.text);
    }
}

// ReadMHOD builds a UnicodeMHOD for exactly these types, so a type missing here is kept as raw
// bytes unless it is 52 or 100.
bool IsTextType(std::int32_t type)
{
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 12:
    case 14:
    case 22:
    case 23:
        return true;
    default:
        return false;
    }
}

BaseMHODElement::BaseMHODElement() : BaseDatabaseElement(MHODHeaderSize, "mhod", MHODHeaderSize) {}

DatabaseStream BaseMHODElement::ReadHeader(DatabaseStream &stream)
{
    Chunk chunk = TakeChunk(stream, "mhod", Frame::Sized);
    // These offsets lie inside the header view, since TakeChunk has refused headers shorter than
    // 24 bytes.
    _type = chunk.header.i32le(12);
    _unk1 = chunk.header.i32le(16);
    _unk2 = chunk.header.i32le(20);
    return chunk.body;
}

void BaseMHODElement::Read(IMusicDatabaseDevice *, DatabaseStream &stream)
{
    DatabaseStream body = ReadHeader(stream);
    ReadBody(body);
}

// Needed because ReadMHOD has consumed the header before the final object exists. The tag is not
// copied; the constructor has already set it.
void BaseMHODElement::SetHeader(const BaseMHODElement &source)
{
    _headerSize = source._headerSize;
    _sectionSize = source._sectionSize;
    _unk1 = source._unk1;
    _unk2 = source._unk2;
    _type = source._type;
}

void UnknownMHOD::ReadBody(DatabaseStream &body)
{
    _byteData = body.View().copy(0, body.Length());
}

UnicodeMHOD::UnicodeMHOD() = default;

UnicodeMHOD::UnicodeMHOD(std::int32_t type)
{
    _type = type;
}

void UnicodeMHOD::ReadBody(DatabaseStream &body)
{
    // A body without a string header leaves the defaults and an empty text, and the object still
    // counts as read.
    const auto text = ReadTextBody(body.View());
    if (!text)
        return;
    _position = text->position;
    _dataSize = text->dataSize;
    _unk3 = text->unk3;
    _unk4 = text->unk4;
    // Appends, so it counts on _data being empty, as it is in the new object ReadMHOD makes.
    AppendText(_data, *text);
    if (!text->trailing.empty())
        _unk5 = std::make_unique<std::vector<std::uint8_t>>(text->trailing.copy(0, text->trailing.size()));
}

MenuIndexMHOD::MenuIndexMHOD()
{
    _type = 52;
}

void MenuIndexMHOD::ReadBody(DatabaseStream &body)
{
    const platform::ByteView &view = body.View();
    if (!view.has(0, MenuIndexHeaderSize))
        return;
    _indexType = view.i32le(0);
    // The count is clamped to the entries the object holds.
    const std::int32_t stated = view.i32le(4);
    // A 60-byte body has room for (60 - 48) / 4 = 3 entries, so a stated count of 10 reads 3 and a
    // negative one reads none.
    const std::size_t fits = (view.size() - MenuIndexHeaderSize) / 4;
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(stated, 0)), fits);
    _indexes.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        _indexes.push_back(view.i32le(MenuIndexHeaderSize + 4 * i));
}

PlaylistPositionMHOD::PlaylistPositionMHOD()
{
    _type = 100;
}

void PlaylistPositionMHOD::ReadBody(DatabaseStream &body)
{
    const platform::ByteView &view = body.View();
    // A body under four bytes leaves the position at 0.
    if (!view.has(0, 4))
        return;
    _position = view.i32le(0);
}

namespace MHODFactory {

std::unique_ptr<BaseMHODElement> ReadMHOD(IMusicDatabaseDevice *, DatabaseStream &stream)
{
    BaseMHODElement header;
    DatabaseStream body = header.ReadHeader(stream);
    std::unique_ptr<BaseMHODElement> object;
    const std::int32_t type = header.Type();
    if (IsTextType(type))
        object = std::make_unique<UnicodeMHOD>();
    else if (type == 52)
        object = std::make_unique<MenuIndexMHOD>();
    else if (type == 100)
        object = std::make_unique<PlaylistPositionMHOD>();
    else
        object = std::make_unique<UnknownMHOD>();
    object->SetHeader(header);
    object->ReadBody(body);
    return object;
}

void ReadMHODs(IMusicDatabaseDevice *device, DatabaseStream &stream, std::int64_t count, MHODArray &into)
{
    // Every object has at least its header, so 24 bytes each is the lowest possible need. This
    // bounds the reservation below.
    const std::uint32_t n = CheckedCount(stream, count, MHODHeaderSize, "data object");
    into.reserve(into.size() + n);
    for (std::uint32_t i = 0; i < n; ++i)
        into.push_back(ReadMHOD(device, stream));
}

} // namespace MHODFactory
