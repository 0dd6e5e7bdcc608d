#include "platform/HandheldPath.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

// One form for every path sent to a handheld: slashes collapse, "." falls away, and a ".." part or
// a NUL is refused wherever it stands (never resolved, even where it would stay inside).
TEST(HandheldPath, CollapsesSlashesAndRefusesUpwardsOrNul)
{
    const struct {
        std::string in;
        const char *out; // null: Refused
    } cases[] = {
        {"", "/"},
        {"/", "/"},
        {"//iTunes_Control/./iTunes//iTunesCDB", "/iTunes_Control/iTunes/iTunesCDB"},
        {"a/b/", "/a/b"},
        {"/.../..a/a..", "/.../..a/a.."},
        {"/..", nullptr},
        {"/a/../a/b", nullptr},
        {"a/b/..", nullptr},
        {"/a/b\0.mp3"s, nullptr},
        {"\0/a"s, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        const auto path = platform::handheldPath(c.in);
        if (!c.out) {
            ASSERT_FALSE(path);
            EXPECT_EQ(path.error().code, platform::Error::Code::Refused);
            EXPECT_FALSE(platform::handheldPathParts(c.in));
            continue;
        }
        ASSERT_TRUE(path) << path.error().describe();
        EXPECT_EQ(path.value(), c.out);
    }
    EXPECT_EQ(platform::handheldPathParts("//a/./b/").value(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(platform::handheldPathParts("/").value().empty());
}
