/*
 * Holds the values that requests and replies are made of, and the text forms of dates and doubles.
 * Struct looks members up by case-folded name, while Value compares and reads its variant by kind.
 * GuessType and VariantToPair give a plain value the type name it is written under. The parsing
 * and formatting functions throw DecodeError for bad input text and TypeError for a double that
 * cannot be written.
 */
#include "service/xmlrpc/Value.h"

#include "platform/Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace XMLRPC {

void Struct::set(std::string name, Value value)
{
    // The key has to be made before name is moved from on the next line.
    std::string key = text::caseFolded(name);
    m_members.set(std::move(key), std::move(name), std::move(value));
}

// Folds the name as set does, so "FAULTCODE" finds "faultCode". Callers must test for null, which
// stands for a missing member.
const Value *Struct::find(std::string_view name) const
{
    return m_members.find(text::caseFolded(name));
}

const std::string &Struct::nameAt(std::size_t i) const
{
    return m_members.entries().at(i).first;
}

const Value &Struct::valueAt(std::size_t i) const
{
    return m_members.entries().at(i).second;
}

// Stricter than find: order and letter case of the names count, so the same members stored in
// another order compare unequal.
bool operator==(const Struct &a, const Struct &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.nameAt(i) != b.nameAt(i) || !(a.valueAt(i) == b.valueAt(i)))
            return false;
    return true;
}

// Pair itself contains a Value, so the variant can hold it only through a pointer. Copies of the
// Value share one Pair, which is const and so cannot change under any of them.
Value::Value(Pair typed) : m_v(std::make_shared<const Pair>(std::move(typed))) {}

const Pair &Value::typed() const
{
    return *std::get<std::shared_ptr<const Pair>>(m_v);
}

bool operator==(const Value &a, const Value &b)
{
    // Different kinds are never equal, even for the same number: integer 1 differs from double
    // 1.0.
    if (a.m_v.index() != b.m_v.index())
        return false;
    // Comparing the shared pointers would compare addresses; two Pairs built separately with the
    // same content must be equal.
    if (a.kind() == Value::Kind::Typed)
        return a.typed() == b.typed();
    return a.m_v == b.m_v;
}

std::string Value::toText(std::string fallback) const
{
    return is<std::string>() ? as<std::string>() : fallback;
}

bool Value::toBoolean(bool fallback) const
{
    return is<bool>() ? as<bool>() : fallback;
}

// Takes all three number kinds; 64-bit integers beyond 2^53 may be rounded. A caller that must
// tell a missing number from a real 0 passes NaN as the fallback, as readFault does.
double Value::toDouble(double fallback) const
{
    switch (kind()) {
    case Kind::Integer:
        return as<std::int32_t>();
    case Kind::Integer64:
        return static_cast<double>(as<std::int64_t>());
    case Kind::Double:
        return as<double>();
    default:
        return fallback;
    }
}

// "base64" and "i4" are never guessed: a string always becomes "string", so binary data needs an
// explicit type.
std::string GuessType(const Value &value)
{
    switch (value.kind()) {
    case Value::Kind::Array:
        return "array";
    case Value::Kind::Integer:
        return "int";
    case Value::Kind::Double:
        return "double";
    case Value::Kind::Date:
        return "dateTime.iso8601";
    case Value::Kind::String:
        return "string";
    case Value::Kind::Boolean:
        return "boolean";
    case Value::Kind::Struct:
        return "struct";
    default:
        return {};
    }
}

Pair VariantToPair(const Value &value)
{
    if (value.kind() == Value::Kind::Typed)
        return value.typed();
    // The type name may be empty here; Encode is what throws for it.
    return Pair{GuessType(value), value};
}

std::string ZeroPad(std::int32_t number, std::int32_t width)
{
    std::string digits = std::to_string(number);
    // The signed comparison keeps the subtraction from wrapping: 7 at width 2 gives "07", while
    // 12345 at width 4, or any number at width 0, stays as it is.
    if (static_cast<std::int64_t>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return digits;
}

std::string FormatISO8601(const DateTime &d)
{
    return ZeroPad(d.year, 4) + ZeroPad(d.month, 2) + ZeroPad(d.day, 2) + "T" + ZeroPad(d.hour, 2) + ":" +
           ZeroPad(d.minute, 2) + ":" + ZeroPad(d.second, 2);
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads exactly `count` digits at pos.
int digitsAt(std::string_view s, std::size_t &pos, int count)
{
    int n = 0;
    for (int i = 0; i < count; ++i, ++pos) {
        if (pos >= s.size() || !isDigit(s[pos]))
            throw DecodeError("date is not in ISO 8601 form: \"" + std::string(s) + "\"");
        n = n * 10 + (s[pos] - '0');
    }
    return n;
}

void expect(std::string_view s, std::size_t &pos, char c)
{
    if (pos >= s.size() || s[pos] != c)
        throw DecodeError("date is not in ISO 8601 form: \"" + std::string(s) + "\"");
    ++pos;
}

} // namespace

// Walks the text once, with pos moved along by the helpers. In "20110305T09:05:07.5+01:00" it
// stands at 8 after the date, 17 after the seconds, 19 after the fraction and 25, the full length,
// after the offset. Each dash in the date is optional by itself.
DateTime ParseISO8601(std::string_view s)
{
    std::size_t pos = 0;
    DateTime d;
    d.year = digitsAt(s, pos, 4);
    if (pos < s.size() && s[pos] == '-')
        ++pos;
    d.month = digitsAt(s, pos, 2);
    if (pos < s.size() && s[pos] == '-')
        ++pos;
    d.day = digitsAt(s, pos, 2);
    expect(s, pos, 'T');
    d.hour = digitsAt(s, pos, 2);
    expect(s, pos, ':');
    d.minute = digitsAt(s, pos, 2);
    expect(s, pos, ':');
    d.second = digitsAt(s, pos, 2);
    // What may follow: a fraction of a second, then "Z" or an offset; both are read past, as
    // the service's clock is taken as our local time.
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        const std::size_t start = pos;
        while (pos < s.size() && isDigit(s[pos]))
            ++pos;
        if (pos == start)
            throw DecodeError("date has an empty fraction: \"" + std::string(s) + "\"");
    }
    if (pos < s.size() && s[pos] == 'Z') {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        ++pos;
        // The offset must have four digits, with or without a colon, but its value is dropped.
        digitsAt(s, pos, 2);
        if (pos < s.size() && s[pos] == ':')
            ++pos;
        digitsAt(s, pos, 2);
    }
    if (pos != s.size())
        throw DecodeError("date has trailing text: \"" + std::string(s) + "\"");
    // digitsAt cannot return a negative number, so the time fields need only upper bounds. Second
    // 60 is let through for leap seconds.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 || d.second > 60)
        throw DecodeError("date out of range: \"" + std::string(s) + "\"");
    return d;
}

std::string FormatDouble(double value)
{
    if (!std::isfinite(value))
        throw TypeError("a double that is not a finite number has no XML-RPC form");
    // The shortest fixed form that reads back as the same double; past 20 decimals the
    // pattern's limit rounds it instead.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string out(buffer, ec == std::errc() ? end : buffer);
    const auto point = out.find('.');
    // Counts the characters after the point. 0.1 has one and is kept; 1e-25 has 25 and is printed
    // again with 20 decimals, all of them zero.
    if (ec != std::errc() || (point != std::string::npos && out.size() - point - 1 > 20)) {
        std::snprintf(buffer, sizeof buffer, "%.20f", value);
        out = buffer;
    }
    // Without this test the zeros of a whole number such as 100 would be stripped too.
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0')
            out.pop_back();
        if (out.back() == '.')
            out.pop_back();
    }
    // Negative zero ends up here, and so does a tiny negative number such as -1e-25 once its
    // decimals have been rounded away.
    if (out == "-0")
        out = "0";
    return out;
}

} // namespace XMLRPC
