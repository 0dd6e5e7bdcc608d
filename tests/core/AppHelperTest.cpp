/*
 * Checks how version strings are ordered, where the per-version data folder goes and how it is
 * made, and how a program version is parsed and printed. Comparisons run from tables, and each row
 * is traced by its own text so that a failure names the row. The folder tests set XDG_DATA_HOME
 * before asking for the folder, because the path is derived from that variable. The later tests
 * start from a default AppIdentity, so their expected values change whenever the program's version
 * does.
 */
#include "core/AppHelper.h"
#include "core/FolderItemHelper.h"
#include "core/ProgramVersion.h"
#include "support/ScopedEnvironment.h"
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
    // Parts compare as numbers: 10.10 against 10.9 gives false because 10 exceeds 9, although
    // plain text order would say the opposite. A missing part counts as zero, so 10.2.0 equals
    // 10.2, and a part without leading digits, such as beta, counts as zero too.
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
    // Neither level exists beforehand, so the folder can only appear if missing parents are made
    // as well.
    const auto dataHome = dir / "deep" / "share";
    support::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", dataHome.string());
    core::AppIdentity app;
    EXPECT_EQ(core::AppHelper::Name(app), "Velistra");
    const auto folder = core::AppHelper::ApplicationData(app);
    EXPECT_EQ(folder.path(), dataHome / "Velistra 10.2 Release 1");
    EXPECT_TRUE(folder.isDirectory());
}

TEST(AppHelper, DataFolderThatCannotBeMadeIsReported)
{
    support::TempDir dir;
    // A regular file stands where the data home should be, so no directory can be made beneath it,
    // whatever the user's rights.
    support::writeFile(dir / "file", std::string("in the way"));
    support::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", (dir / "file").string());
    auto made = core::AppHelper::CreateApplicationData(core::AppIdentity{});
    EXPECT_FALSE(made.ok());
}

// Offered updates are named the way the program names its own version, or the dotted way its
// program identifier carries it; one comparison judges them all against the running version.
TEST(ProgramVersion, AnOfferIsNewerOnlyWhenItsVersionIs)
{
    const core::ProgramVersion running = core::AppIdentity{}.version; // "10.2 Release 1"
    ASSERT_EQ(running.text(), "10.2 Release 1");
    const struct {
        const char *offered;
        bool newer;
    } cases[] = {
        {"10.2 Release 2", true},
        {"10.2 Release 1", false},
        {"10.1", false},
        {"10.2", false},
        {"10.2.0.1", false},
        {"10.2.0.2", true},
        {"10.2b2", false},
        {"10.3b1", true},
        {"10.2.1", true},
        {"10.2.1a3", true},
        {"11", true},
        {"9.9 Release 9", false},
        {"10.10", true},
        {"10.2 release 3", true},
        {"  10.2 Release 2 ", true},
        {"", false},
        {"latest", false},
        {"10.2 Release", false},
        {"10.3 Release", true},
        {"10.3 release", true},
        {"10.3b", true},
        {"10.2b", false},
        {"10.3 Release x", false},
        {"10.2 Release 2 beta", false},
        {"10.2x1", false},
        {"9999999.0", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offered);
        EXPECT_EQ(core::isNewerVersion(c.offered, running), c.newer);
    }
}

TEST(ProgramVersion, TheIdentityIsGeneratedFromOneVersion)
{
    const core::AppIdentity app;
    EXPECT_EQ(app.programName, "Velistra");
    EXPECT_EQ(app.versionNumber, "10.2 Release 1");
    EXPECT_EQ(app.programId, "KVTRX10.2.0.1");
    EXPECT_EQ(app.shortVersion, "10.2.0");
    EXPECT_EQ(core::ProgramVersion::parse(app.versionNumber), app.version);
    EXPECT_EQ(core::ProgramVersion::parse(app.programId.substr(5)), app.version);
    for (const char *text : {"10.2b2", "10.2.1a3", "11.0d1", "10.2 Release 7"})
        EXPECT_EQ(core::ProgramVersion::parse(text)->text(), text);
}
