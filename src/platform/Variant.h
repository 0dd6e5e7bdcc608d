#pragma once
// A typed value as the preference store and the trace log keep it: nothing, a
// null object, a Boolean, a 32- or 64-bit integer, a double, a date, a text
// with its encoding, a colour, a byte block, a nested dictionary or a folder
// reference. A plain value; a nested dictionary is shared. Safe to copy between
// threads; a shared dictionary is not itself synchronised.

#include "platform/Clock.h"
#include "platform/FolderItem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class Dictionary;

// A null object reference (as opposed to an empty Variant, which holds nothing
// at all).
struct Nil {
    friend bool operator==(const Nil &, const Nil &) = default;
};

// A text and the code of its encoding, as the preference file stores it
// (134217984 UTF-8, 1536 ASCII, -1 none).
struct Text {
    static constexpr std::int32_t kUtf8 = 134217984;
    static constexpr std::int32_t kAscii = 1536;
    static constexpr std::int32_t kNoEncoding = -1;

    std::string bytes;
    std::int32_t encoding = kUtf8;
    friend bool operator==(const Text &, const Text &) = default;
};

struct Color {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Color &, const Color &) = default;
};

using Bytes = std::vector<std::uint8_t>;
using DictionaryPtr = std::shared_ptr<Dictionary>;

class Variant {
public:
    using Value = std::variant<std::monostate, Nil, bool, std::int32_t, std::int64_t, double, LocalDateTime, Text,
                               Color, Bytes, DictionaryPtr, FolderItem>;

    Variant() = default;
    Variant(Nil v) : m_value(v) {}
    Variant(bool v) : m_value(v) {}
    Variant(std::int32_t v) : m_value(v) {}
    Variant(std::int64_t v) : m_value(v) {}
    Variant(double v) : m_value(v) {}
    Variant(LocalDateTime v) : m_value(v) {}
    Variant(Text v) : m_value(std::move(v)) {}
    Variant(std::string utf8) : m_value(Text{std::move(utf8)}) {}
    Variant(const char *utf8) : m_value(Text{utf8}) {}
    Variant(Color v) : m_value(v) {}
    Variant(Bytes v) : m_value(std::move(v)) {}
    Variant(DictionaryPtr v) : m_value(std::move(v)) {}
    Variant(FolderItem v) : m_value(std::move(v)) {}

    const Value &value() const { return m_value; }
    template <typename T> bool is() const { return std::holds_alternative<T>(m_value); }
    // The held value; throws std::bad_variant_access for another kind.
    template <typename T> const T &as() const { return std::get<T>(m_value); }

    bool isEmpty() const { return is<std::monostate>(); }
    bool isText() const { return is<Text>(); }
    // The text's bytes, or "" for any other kind.
    std::string text() const { return isText() ? as<Text>().bytes : std::string(); }
    // A readable form of any kind, for logs ("true", "42", the text, "<dictionary
    // of 2>" …).
    std::string toString() const;

    // Same kind and same value; dictionaries compare by identity, texts exactly.
    friend bool operator==(const Variant &a, const Variant &b) { return a.m_value == b.m_value; }

private:
    Value m_value;
};

} // namespace platform
