/*
 * Text helpers over UTF-8 byte strings. Work that depends on letter case converts to Qt's UTF-16
 * strings, and back to UTF-8 where text or an offset is returned, while splitting, trimming,
 * replacing and number reading go directly over the bytes. Positions given and returned are
 * therefore byte offsets, not character counts. No state is kept between calls.
 */
#include "platform/Text.h"

#include <QString>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace text {

namespace {
// Qt puts U+FFFD in place of malformed UTF-8 here, which is what sanitizeUtf8 relies on.
QString q(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string s8(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}
} // namespace

int compareIgnoreCase(std::string_view a, std::string_view b)
{
    return QString::compare(q(a), q(b), Qt::CaseInsensitive);
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return compareIgnoreCase(a, b) == 0;
}

bool startsWithIgnoreCase(std::string_view s, std::string_view prefix)
{
    return q(s).startsWith(q(prefix), Qt::CaseInsensitive);
}

bool endsWithIgnoreCase(std::string_view s, std::string_view suffix)
{
    return q(s).endsWith(q(suffix), Qt::CaseInsensitive);
}

std::size_t findIgnoreCase(std::string_view s, std::string_view needle, std::size_t from)
{
    // Work in UTF-8 byte offsets: fold both sides to lower case code point by code point is
    // not length-preserving in general, so compare with Qt on the UTF-16 form and map back.
    const QString hay = q(s);
    const QString pin = q(needle);
    const QString head = q(s.substr(0, std::min(from, s.size())));
    // The UTF-16 length of the text before from is the start index Qt needs; a from past the end
    // is clamped first.
    const qsizetype at = hay.indexOf(pin, head.size(), Qt::CaseInsensitive);
    if (at < 0)
        return std::string_view::npos;
    // Re-encoding the text before the match gives its byte offset: in "é-A", "a" is found at
    // UTF-16 index 2, and "é-" takes 3 bytes, so the result is 3.
    return s8(hay.left(at)).size();
}

std::string lower(std::string_view s)
{
    return s8(q(s).toLower());
}
std::string upper(std::string_view s)
{
    return s8(q(s).toUpper());
}
std::string caseFolded(std::string_view s)
{
    return s8(q(s).toCaseFolded());
}

std::string hexLower(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // High four bits first, so 0x0A gives "0a".
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// Empty parts are kept: "a//b" split at "/" gives "a", "" and "b", and an empty text gives one
// empty part, so the result always has at least one element.
std::vector<std::string> split(std::string_view s, std::string_view separator)
{
    std::vector<std::string> parts;
    // An empty separator would match at start without moving it on, and the loop below would never
    // end.
    if (separator.empty()) {
        parts.emplace_back(s);
        return parts;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string join(const std::vector<std::string> &parts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += separator;
        out += parts[i];
    }
    return out;
}

std::string trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    // The cast matters because isspace is undefined for negative char values, which UTF-8 bytes
    // can be.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to)
{
    if (from.empty())
        return s;
    // The search resumes behind the inserted text, so replacing "a" with "aa" ends instead of
    // matching its own output.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// Collects the longest numeric start of the text and ignores the rest: " -3.5e2kg" gives -350, and
// a text without leading digits gives 0.
double leadingNumber(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    std::string number;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        number += s[i++];
    bool digits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        number += s[i++];
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        std::string fraction = ".";
        std::size_t j = i + 1;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
            fraction += s[j++];
        // Accepts "5." and ".5", but a lone "." has no digit on either side and is left out.
        if (fraction.size() > 1 || digits) {
            digits = digits || fraction.size() > 1;
            number += fraction;
            i = j;
        }
    }
    if (!digits)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exponent += s[j++];
        const std::size_t expDigits = j;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
            exponent += s[j++];
        // The exponent counts only when digits follow it, so "2em" reads as 2.
        if (j > expDigits)
            number += exponent;
    }
    // Only characters accepted above reach strtod, so its hexadecimal, infinity and NaN forms
    // cannot occur: "0x10" gives 0.
    return std::strtod(number.c_str(), nullptr);
}

std::string formatHashes(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string out(buffer);
    // The two fixed decimals guarantee a point that stops this loop for finite values: 100.00
    // becomes "100." and then "100", not "1".
    while (!out.empty() && out.back() == '0')
        out.pop_back();
    if (!out.empty() && out.back() == '.')
        out.pop_back();
    // A small negative such as -0.001 prints as "-0.00" and is stripped to "-0".
    if (out == "-0")
        out = "0";
    return out;
}

std::size_t characterCount(std::string_view utf8)
{
    std::size_t n = 0;
    // Counts the bytes that do not have the form 10xxxxxx, meaning one per code point; a combining
    // accent counts separately.
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

void appendUtf8(std::string &out, std::uint32_t cp)
{
    // Surrogates and values above the Unicode range have no valid UTF-8 form, so U+FFFD is written
    // instead.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string sanitizeUtf8(std::string_view bytes)
{
    return s8(q(bytes));
}

} // namespace text
