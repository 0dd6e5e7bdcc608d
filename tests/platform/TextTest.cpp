#include "platform/Text.h"

#include <gtest/gtest.h>

TEST(Text, LeadingNumberReadsLikeTheOriginalFramework)
{
    const struct {
        const char *in;
        double out;
    } cases[] = {{"2b", 2}, {"beta", 0}, {"", 0}, {"10", 10}, {"02", 2}, {" 3.5x", 3.5}, {"-4", -4}, {".5", 0.5},
                 {"1e3", 1000}, {"1e", 1}, {".", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_DOUBLE_EQ(text::leadingNumber(c.in), c.out);
    }
}

TEST(Text, FormatHashesKeepsAtMostTwoDecimals)
{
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
    EXPECT_EQ(text::findIgnoreCase("Überall HTTP://www.x", "http://www."), 9u);
    EXPECT_TRUE(text::endsWithIgnoreCase("x/iTunesCDB", "itunescdb"));
}

TEST(Text, SplitKeepsEmptyParts)
{
    EXPECT_EQ(text::split("a::b", ":"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(text::split("", "."), (std::vector<std::string>{""}));
    EXPECT_EQ(text::sanitizeUtf8(std::string("a\xff", 2)), "a\xEF\xBF\xBD");
}
