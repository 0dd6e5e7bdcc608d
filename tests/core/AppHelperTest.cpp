#include "core/AppHelper.h"
#include "core/FolderItemHelper.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using core::AppHelper::IsVersion1LessThanOrEqual;

TEST(AppHelper, VersionComparisonIsNumericPerPart)
{
    struct Case {
        const char *version1, *version2;
        bool expected;
    };
    const Case cases[] = {
        {"10.2", "10.2", true},   {"10.2.0", "10.2", true}, {"10.2.1", "10.2", false}, {"9.2.1", "10.2", true},
        {"10.10", "10.9", false}, {"", "10.2", true},       {"10.2b", "10.2", true},   {"10.02", "10.2", true},
        {"11.0", "10.2", false},  {"10", "10.2", true},     {"10.2", "10.1.5", false}, {"beta", "0", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.version1) + " <= " + c.version2);
        EXPECT_EQ(IsVersion1LessThanOrEqual(c.version1, c.version2), c.expected);
    }
}

TEST(AppHelper, DataFolderIsNamedByProgramAndVersionAndMadeWithParents)
{
    support::TempDir dir;
    const auto dataHome = dir / "deep" / "share";
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    core::AppIdentity app;
    EXPECT_EQ(core::AppHelper::Name(app), "Velistra");
    const auto folder = core::AppHelper::ApplicationData(app);
    EXPECT_EQ(folder.path(), dataHome / "Velistra 10.2 Release 1");
    EXPECT_TRUE(folder.isDirectory());
    ::unsetenv("XDG_DATA_HOME");
}

TEST(AppHelper, DataFolderThatCannotBeMadeIsReported)
{
    support::TempDir dir;
    support::writeFile(dir / "file", std::string("in the way"));
    ::setenv("XDG_DATA_HOME", (dir / "file").c_str(), 1);
    auto made = core::AppHelper::CreateApplicationData(core::AppIdentity{});
    EXPECT_FALSE(made.ok());
    ::unsetenv("XDG_DATA_HOME");
}
