#pragma once
// The data objects ("mhod") that follow a track, playlist or playlist item: texts, raw bytes, a
// menu index and a playlist position. MHODFactory reads one at a time and picks the kind by the
// type in its header. Each object reads only the bytes its own size claims; the next object
// starts at its start plus that size. Built on the parsing thread, then only read.

#include "devicedb/BaseDatabaseElement.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BaseMHODElement : public BaseDatabaseElement {
public:
    BaseMHODElement();

    // Reads the header and then the body of this kind.
    void Read(IMusicDatabaseDevice *device, DatabaseStream &stream) override;
    // Reads and checks the common 24-byte header (type, then two words not interpreted); returns
    // the object's body and leaves the stream at the object's end.
    DatabaseStream ReadHeader(DatabaseStream &stream);
    // Reads the kind's body from the bytes after the header (exactly SectionSize - HeaderSize).
    virtual void ReadBody(DatabaseStream &body) {}

    void SetHeader(const BaseMHODElement &source);
    std::int32_t Type() const { return _type; }
    void Type(std::int32_t value) { _type = value; }
    std::int32_t Unk1() const { return _unk1; }
    std::int32_t Unk2() const { return _unk2; }
    virtual const class StringMHOD *AsString() const { return nullptr; }

protected:
    std::int32_t _unk1 = 0;
    std::int32_t _unk2 = 0;
    std::int32_t _type = 0;
};

class UnknownMHOD : public BaseMHODElement {
public:
    void ReadBody(DatabaseStream &body) override;
    const std::vector<std::uint8_t> &ByteData() const { return _byteData; }

private:
    std::vector<std::uint8_t> _byteData;
};

class StringMHOD : public BaseMHODElement {
public:
    virtual std::string Data() const { return {}; }
    const StringMHOD *AsString() const override { return this; }
};

// A text: UTF-16LE, or UTF-8 when the encoding word (offset 24) is 2, as devices write both.
// Held decoded as UTF-8; bad sequences become U+FFFD.
class UnicodeMHOD : public StringMHOD {
public:
    UnicodeMHOD();
    explicit UnicodeMHOD(std::int32_t type);
    void ReadBody(DatabaseStream &body) override;
    std::string Data() const override { return _data; }
    const std::string &Text() const { return _data; }
    std::int32_t Position() const { return _position; }
    std::int32_t DataSize() const { return _dataSize; }
    std::vector<std::uint8_t> Trailing() const { return _unk5 ? *_unk5 : std::vector<std::uint8_t>(); }

    static constexpr std::int32_t Utf8Encoding = 2;

private:
    std::int32_t _position = 1;
    std::int32_t _dataSize = 0;
    std::string _data;
    std::int32_t _unk3 = 1;
    std::int32_t _unk4 = 0;
    // Bytes after the text up to the object's end; rare, so held apart to keep every text small.
    std::unique_ptr<std::vector<std::uint8_t>> _unk5;
};

class MenuIndexMHOD : public BaseMHODElement {
public:
    MenuIndexMHOD();
    void ReadBody(DatabaseStream &body) override;

    std::int32_t _indexType = 0;
    std::vector<std::int32_t> _indexes;
};

class PlaylistPositionMHOD : public BaseMHODElement {
public:
    PlaylistPositionMHOD();
    void ReadBody(DatabaseStream &body) override;
    std::int32_t Position() const { return _position; }

private:
    // The bytes after the position word are not kept: every playlist entry carries one of these
    // objects and nothing reads past the position.
    std::int32_t _position = 0;
};

namespace MHODFactory {
// Reads one data object at the stream's position and returns it as the kind its type selects;
// the stream then stands at the object's start plus its stated size.
std::unique_ptr<BaseMHODElement> ReadMHOD(IMusicDatabaseDevice *device, DatabaseStream &stream);
// Reads count data objects in order (count checked against the bytes left first).
void ReadMHODs(IMusicDatabaseDevice *device, DatabaseStream &stream, std::int64_t count, MHODArray &into);
} // namespace MHODFactory

// Device text to UTF-8; lone surrogates and an odd last byte become U+FFFD.
std::string DecodeUtf16le(const platform::ByteView &bytes);
void AppendUtf16le(std::string &out, const platform::ByteView &bytes);

// The body of a text data object: its string header and the text's bytes (the stated length
// clamped to the object), and whatever follows the text inside the object.
struct TextBody {
    std::int32_t position = 0; // the encoding: UnicodeMHOD::Utf8Encoding, else UTF-16LE
    std::int32_t dataSize = 0;
    std::int32_t unk3 = 0;
    std::int32_t unk4 = 0;
    platform::ByteView text;
    platform::ByteView trailing;
};
// nullopt when the body is too short for the string header (such an object holds no text).
std::optional<TextBody> ReadTextBody(const platform::ByteView &body);
// Appends the text decoded as UTF-8; bad sequences become U+FFFD.
void AppendText(std::string &out, const TextBody &body);
// Whether a data object of this type holds a text.
bool IsTextType(std::int32_t type);
