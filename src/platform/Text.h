#pragma once
// Text helpers shared by every subsystem. Texts are UTF-8 std::strings; comparisons "without
// regard to case" fold full Unicode case through Qt, not just ASCII. Pure functions.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace text {

bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool startsWithIgnoreCase(std::string_view s, std::string_view prefix);
bool endsWithIgnoreCase(std::string_view s, std::string_view suffix);
// Position of the first occurrence of needle in s without regard to case, or npos.
std::size_t findIgnoreCase(std::string_view s, std::string_view needle, std::size_t from = 0);
int compareIgnoreCase(std::string_view a, std::string_view b);
std::string lower(std::string_view s);
std::string upper(std::string_view s);
// The text with Unicode case folded: two texts equal without regard to case fold to the same
// bytes, so the result can key a hash map.
std::string caseFolded(std::string_view s);

// Ordering and hashing for maps keyed without regard to case.
struct LessIgnoreCase {
    bool operator()(std::string_view a, std::string_view b) const { return compareIgnoreCase(a, b) < 0; }
};

// Each byte as two lower-case hexadecimal digits: {0x0f, 0xa0} → "0fa0".
std::string hexLower(std::span<const std::uint8_t> bytes);

std::vector<std::string> split(std::string_view s, std::string_view separator);
std::string join(const std::vector<std::string> &parts, std::string_view separator);
std::string trim(std::string_view s);
std::string replaceAll(std::string s, std::string_view from, std::string_view to);

// The number at the start of a text, read as far as it goes: leading blanks skipped, an
// optional sign, digits with an optional fraction and exponent; "2b" → 2, "beta" → 0, "" → 0.
double leadingNumber(std::string_view s);

// A value with the pattern "##.##": rounded to at most two decimals, every digit of the whole
// part, no trailing zeros and no lone decimal point (1.5 → "1.5", 1000 → "1000", 0.004 → "0").
std::string formatHashes(double value);

// Number of Unicode code points: lengths shown to the user count characters, not bytes.
std::size_t characterCount(std::string_view utf8);

// Appends the UTF-8 form of a code point; one outside Unicode or a lone surrogate half is
// appended as U+FFFD.
void appendUtf8(std::string &out, std::uint32_t codePoint);

// Replaces invalid UTF-8 sequences with U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

} // namespace text
