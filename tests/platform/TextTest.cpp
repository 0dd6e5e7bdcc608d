/*
 * Pins down the text helpers with tables of inputs and expected results: reading and formatting
 * numbers, comparing without regard to case, hex, splitting and UTF-8. The cases sit mostly at the
 * edges, such as empty input, the last value of an encoding length or a letter with several
 * lower-case forms. Strings are UTF-8 bytes throughout, so offsets count bytes and not characters.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

TEST(Text, LeadingNumberReadsAsFarAsTheNumberGoes)
{
    // Text without a leading number gives 0 and not an error. An exponent counts only with digits
    // after it: "1e3" is 1000, but "1e" stops after the 1.
    const struct {
        const char *in;
        double out;
    } cases[] = {{"2b", 2},  {"beta", 0}, {"", 0},       {"10", 10}, {"02", 2}, {" 3.5x", 3.5},
                 {"-4", -4}, {".5", 0.5}, {"1e3", 1000}, {"1e", 1},  {".", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_DOUBLE_EQ(text::leadingNumber(c.in), c.out);
    }
}

TEST(Text, FormatHashesKeepsAtMostTwoDecimals)
{
    // Rounding comes before trailing zeros are dropped: 999.999 becomes 1000.00 and then "1000",
    // and 0.004 becomes "0".
    const struct {
        double in;
        const char *out;
    } cases[] = {{1.5, "1.5"}, {1000, "1000"}, {999.999, "1000"}, {0.004, "0"}, {12.345678, "12.35"}, {0, "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(text::formatHashes(c.in), c.out);
    }
}

TEST(Text, CaseInsensitiveComparisonFoldsUnicode)
{
    EXPECT_TRUE(text::equalsIgnoreCase("iPod_Control", "IPOD_CONTROL"));
    EXPECT_TRUE(text::equalsIgnoreCase("Ärger", "ärger"));
    EXPECT_FALSE(text::equalsIgnoreCase("a", "ab"));
    // The Ü takes two bytes, so "Überall" is 8 bytes, the space is at offset 8 and the match
    // starts at 9.
    EXPECT_EQ(text::findIgnoreCase("Überall HTTP://www.x", "http://www."), 9u);
    EXPECT_TRUE(text::endsWithIgnoreCase("x/iTunesCDB", "itunescdb"));
}

TEST(Text, CaseFoldedMeetsWhereComparisonSaysEqual)
{
    // The Greek pair ends in a final sigma, which differs from the sigma that Σ usually lowers to;
    // folding must bring both to one form. The accent in Ärger, by contrast, still counts.
    const struct {
        const char *a;
        const char *b;
        bool equal;
    } cases[] = {{"iPod_Control", "IPOD_CONTROL", true},
                 {"Ärger", "äRGER", true},
                 {"ΣΊΣΥΦΟΣ", "σίσυφος", true},
                 {"Ärger", "Arger", false},
                 {"a", "ab", false},
                 {"", "", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(text::caseFolded(c.a) == text::caseFolded(c.b), c.equal);
        EXPECT_EQ(text::equalsIgnoreCase(c.a, c.b), c.equal);
    }
    EXPECT_EQ(text::caseFolded("Ärger"), "ärger");
}

TEST(Text, HexLowerWritesTwoDigitsPerByte)
{
    const struct {
        std::vector<std::uint8_t> bytes;
        const char *hex;
    } cases[] = {{{}, ""}, {{0x00}, "00"}, {{0x0f, 0xa0}, "0fa0"}, {{0xff, 0x10, 0x09}, "ff1009"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(text::hexLower(c.bytes), c.hex);
    }
}

TEST(Text, SplitKeepsEmptyParts)
{
    EXPECT_EQ(text::split("a::b", ":"), (std::vector<std::string>{"a", "", "b"}));
    // Empty text gives one empty part, not an empty list.
    EXPECT_EQ(text::split("", "."), (std::vector<std::string>{""}));
    EXPECT_EQ(text::sanitizeUtf8(std::string("a\xff", 2)), "a\xEF\xBF\xBD");
}

TEST(Text, AppendUtf8EncodesEachLengthAndReplacesNonCharacters)
{
    // The cases sit on both sides of each length change: 0x7F is the last one-byte code point,
    // 0x7FF the last of two and 0xFFFF the last of three. Surrogates and values above 0x10FFFF
    // become U+FFFD, while U+FFFF is encoded as it is.
    const struct {
        std::uint32_t codePoint;
        const char *utf8;
    } cases[] = {{0x41, "A"},
                 {0x7F, "\x7F"},
                 {0x80, "\xC2\x80"},
                 {0x7FF, "\xDF\xBF"},
                 {0x800, "\xE0\xA0\x80"},
                 {0xFFFF, "\xEF\xBF\xBF"},
                 {0x10000, "\xF0\x90\x80\x80"},
                 {0x10FFFF, "\xF4\x8F\xBF\xBF"},
                 {0xD800, "\xEF\xBF\xBD"},
                 {0xDFFF, "\xEF\xBF\xBD"},
                 {0x110000, "\xEF\xBF\xBD"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codePoint);
        std::string out = "x";
        text::appendUtf8(out, c.codePoint);
        EXPECT_EQ(out, std::string("x") + c.utf8);
    }
}
