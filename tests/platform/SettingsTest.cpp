/*
 * Checks where a setting's value comes from when the environment, a settings file and the built-in
 * default could each supply it, how a setting's name becomes an environment variable name, and
 * that an unreadable file leaves the other two sources working. The environment is handed to load
 * as a plain map, so the tests neither read nor change the real one.
 */
#include "platform/Settings.h"
#include "support/HostileFiles.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

using platform::Settings;

TEST(Settings, EnvironmentBeatsFileBeatsDefault)
{
    support::TempDir dir;
    support::writeFile(dir / "settings.ini",
                       std::string("# comment\n[general]\nServerUrl = https://file.example/rpc\nCompanyKey=k1\n"));
    const auto s = Settings::load((dir / "settings.ini").string(), {{"VELISTRA_COMPANY_KEY", "fromenv"}});
    EXPECT_EQ(s.text("ServerUrl"), "https://file.example/rpc");
    // CompanyKey stands in both sources and the environment wins; ServerLoggingOnHVX stands in
    // neither, so the next check reads its default.
    EXPECT_EQ(s.text("CompanyKey"), "fromenv");
    EXPECT_TRUE(s.flag("ServerLoggingOnHVX"));
    EXPECT_EQ(Settings::load("/nonexistent", {}).text("ServerUrl"), "");
}

TEST(Settings, EnvironmentNamesSplitWords)
{
    EXPECT_EQ(Settings::environmentName("ServerUrl"), "VELISTRA_SERVER_URL");
    // A run of capitals stays one word: OnHVX gives ON_HVX, not ON_H_V_X.
    EXPECT_EQ(Settings::environmentName("ServerLoggingOnHVX"), "VELISTRA_SERVER_LOGGING_ON_HVX");
    EXPECT_EQ(Settings::environmentName("ProgramEncryptionSeed"), "VELISTRA_PROGRAM_ENCRYPTION_SEED");
}

// A settings file that is a FIFO once kept the program from ever showing a window; one of
// gigabytes took half a minute and twice its size in memory.
TEST(Settings, AHostileFileGivesTheDefaultsAndTheEnvironment)
{
    support::TempDir dir;
    for (const auto &c : support::hostileCases()) {
        SCOPED_TRACE(c.name);
        support::makeHostile(dir / "settings.ini", c.kind);
        const auto s = Settings::load((dir / "settings.ini").string(), {{"VELISTRA_COMPANY_KEY", "fromenv"}});
        EXPECT_EQ(s.text("CompanyEmail"), Settings::defaultText("CompanyEmail"));
        EXPECT_EQ(s.text("CompanyKey"), "fromenv");
    }
}
