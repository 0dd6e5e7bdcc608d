/*
 * Supplies the text-level steps of the key scan. nextKey finds keys by plain substring search, not
 * by parsing XML, and hands back offsets; the Grab functions read a value starting from such an
 * offset. String returns a view into the scanned text with its entities still encoded, so decoding
 * through DecodeHTMLEntities is a separate step. No state is kept between calls.
 */
#include "itunes/LibraryScan.h"

#include "platform/Text.h"

#include <charconv>
#include <limits>

namespace itunes {

namespace {

constexpr std::string_view kKeyStart = "<key>";
constexpr std::string_view kKeyEnd = "</key>";

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The character a numeric reference's body ("#38", "#x26") denotes, when XML allows it.
std::optional<std::uint32_t> numericReference(std::string_view body)
{
    if (body.size() < 2 || body[0] != '#')
        return std::nullopt;
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    std::uint32_t cp = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
    // from_chars stops at the first character it cannot use, so the end check is what refuses a
    // body such as "#12x"; "#x" fails for having no digits.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    // Surrogates and values past the last code point have no valid UTF-8 form, so they must not
    // reach appendUtf8.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    return cp;
}

} // namespace

std::int32_t int32OrZero(std::int64_t value)
{
    // The range is tested on the 64-bit value before narrowing: 2147483647 passes, 2147483648
    // gives 0 and does not wrap to a negative number.
    const bool fits =
        value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
    return fits ? static_cast<std::int32_t>(value) : 0;
}

std::string asciiLower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string DecodeHTMLEntities(std::string_view data)
{
    static const std::pair<std::string_view, char> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    // The longest reference we accept is "&#x10FFFF;"; a ';' further away belongs to other text.
    constexpr std::size_t kLongestBody = 8;
    std::string out;
    out.reserve(data.size());
    std::size_t i = 0;
    while (i < data.size()) {
        const std::size_t amp = data.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(data.substr(i));
            break;
        }
        out.append(data.substr(i, amp - i));
        const std::size_t semi = data.find(';', amp + 1);
        bool replaced = false;
        if (semi != std::string_view::npos && semi - amp - 1 <= kLongestBody) {
            const std::string_view body = data.substr(amp + 1, semi - amp - 1);
            for (const auto &[name, c] : named)
                if (body == name) {
                    out += c;
                    replaced = true;
                }
            if (!replaced)
                if (const auto cp = numericReference(body)) {
                    text::appendUtf8(out, *cp);
                    replaced = true;
                }
        }
        if (replaced) {
            // Scanning resumes after the reference, so its output is never decoded again:
            // "&amp;lt;" becomes "&lt;", not "<".
            i = semi + 1;
        } else {
            // Only the ampersand is consumed, so a reference right behind it is still found:
            // "&&lt;" becomes "&<".
            out += '&';
            i = amp + 1;
        }
    }
    return out;
}

namespace Grab {

std::string_view String(std::string_view data, std::size_t valueStart)
{
    if (valueStart >= data.size())
        return {};
    const std::size_t open = data.find('>', valueStart);
    if (open == std::string_view::npos)
        return {};
    const std::size_t close = data.find('<', open + 1);
    if (close == std::string_view::npos)
        return {};
    // The view borrows from data and must not outlive that text.
    return data.substr(open + 1, close - open - 1);
}

std::int64_t Integer(std::string_view data, std::size_t valueStart)
{
    std::string_view digits = String(data, valueStart);
    while (!digits.empty() && isWhite(digits.front()))
        digits.remove_prefix(1);
    // from_chars accepts a minus sign but no plus, so the plus is removed first.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Text after the digits is ignored, so "12 kB" gives 12; a number too large for 64 bits is an
    // error and gives 0.
    return ec == std::errc() ? value : 0;
}

double Double(std::string_view data, std::size_t valueStart)
{
    return text::leadingNumber(String(data, valueStart));
}

bool Boolean(std::string_view data, std::size_t valueStart)
{
    if (valueStart >= data.size())
        return true;
    const std::size_t open = data.find('<', valueStart);
    if (open == std::string_view::npos)
        return true;
    const std::size_t slash = data.find('/', open + 1);
    if (slash == std::string_view::npos)
        return true;
    // The name is what lies between "<" and the next "/", so "<false/>" yields "false".
    return asciiLower(data.substr(open + 1, slash - open - 1)) != "false";
}

} // namespace Grab

namespace detail {

NextKey nextKey(std::string_view section, std::size_t from)
{
    if (from >= section.size())
        return {};
    const std::size_t tag = section.find(kKeyStart, from);
    if (tag == std::string_view::npos)
        return {};
    const std::size_t keyBegin = tag + kKeyStart.size();
    const std::size_t end = section.find(kKeyEnd, keyBegin);
    if (end == std::string_view::npos) {
        // The 0-based offset becomes 1-based, and is capped before the cast so a huge text cannot
        // overflow it: "<key>Name" reports 6.
        const auto position = std::min<std::size_t>(keyBegin + 1, std::numeric_limits<std::int32_t>::max());
        return {std::nullopt, ParseError{"Missing </key>", static_cast<std::int32_t>(position)}};
    }
    std::size_t first = keyBegin;
    std::size_t last = end; // one past the key's last byte
    while (first < last && isWhite(section[first]))
        ++first;
    while (last > first && isWhite(section[last - 1]))
        --last;
    // The trimmed bounds describe the key, but valueStart counts from the untrimmed end: "<key>
    // Name </key>" gives start 6, length 4 and valueStart 17. An all-blank key has length 0.
    return {KeySpan{first, last - first, end + kKeyEnd.size()}, std::nullopt};
}

} // namespace detail
} // namespace itunes
