/*
 * Tests two ways of logging: sinks that write to a file, a window or both, and a trace kept by the
 * static Logger, which writes nothing until it is configured. File names and entries carry times,
 * so the fixture fixes the clock and the time zone to let whole files be compared as text. Logger
 * keeps its settings and location for the process, which is why it is reset before and after each
 * test. In both ways the file appears only with the first entry written.
 */
#include "core/LogSinks.h"
#include "core/Logger.h"
#include "support/ScopedEnvironment.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

namespace fs = std::filesystem;

namespace {

// tm counts years from 1900 and months from 0, so March 2011 is stored as 111 and 2. timegm reads
// the fields as UTC, where mktime would apply the local zone.
platform::TimePoint utc(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return std::chrono::system_clock::from_time_t(::timegm(&tm));
}

// UTC local time, a fixed clock and a data folder of its own.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The C library may keep the zone it read earlier, so the tzset call has to follow this
        // change.
        m_environment.set("TZ", "UTC");
        ::tzset();
        m_environment.set("XDG_DATA_HOME", m_dir.path().string());
        setNow(utc(2011, 3, 4, 15, 7, 9));
        core::Logger::ResetForTests();
    }
    void TearDown() override
    {
        // An empty function takes the fixed clock away, so that it does not stay in force for
        // other tests in the process.
        platform::setClockForTests({});
        core::Logger::ResetForTests();
    }
    void setNow(platform::TimePoint t)
    {
        // The time is captured by value because the function is called long after this parameter
        // is gone.
        platform::setClockForTests([t] { return t; });
    }
    // Returns 0 when the file cannot be examined, so a missing file fails a comparison with 0600
    // instead of passing unnoticed.
    static unsigned mode(const fs::path &path)
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }

    support::TempDir m_dir;
    support::ScopedEnvironment m_environment;
};

} // namespace

TEST_F(LogTest, SinksAreNamedByStartTimeAndWriteOnlyWhenUsed)
{
    const platform::FolderItem logs(m_dir / "Logs");
    ASSERT_TRUE(logs.createAsFolder().ok());
    // The start time passed here differs from the fixed clock, which shows that names come from
    // the argument while entries take the current time.
    auto sinks = core::LogSinks::Open(logs, utc(2011, 5, 3, 14, 2, 9), "Velistra");
    EXPECT_EQ(sinks.Logger.file().name(), "2011-05-03 14.02.09 Velistra Log.txt");
    EXPECT_EQ(sinks.LoggerHVXSystem.file().name(), "2011-05-03 14.02.09 Velistra System Log.txt");
    // Opening the sinks only settles their names; no file exists yet.
    EXPECT_EQ(logs.count(), 0u);

    // An entry gets one time stamp however many lines it has, and an empty one still writes a line
    // of its own.
    ASSERT_TRUE(sinks.Logger.Log("Sub Foo::bar()\nSub main()").ok());
    ASSERT_TRUE(sinks.Logger.Log("").ok());
    EXPECT_EQ(support::readFile(sinks.Logger.file().path()),
              "2011-03-04 15:07:09 Sub Foo::bar()\nSub main()\n2011-03-04 15:07:09 \n");
    EXPECT_EQ(mode(sinks.Logger.file().path()), 0600u);
    EXPECT_FALSE(sinks.LoggerHVXSystem.file().exists());

    // Deleted meanwhile: the next entry makes the file again.
    ASSERT_TRUE(sinks.Logger.file().remove().ok());
    ASSERT_TRUE(sinks.Logger.Log("again", "ignored").ok());
    EXPECT_EQ(support::readFile(sinks.Logger.file().path()), "2011-03-04 15:07:09 again\n");
}

TEST_F(LogTest, SinkSwitchesAndAMissingFolder)
{
    // A sink built directly writes only where its switches say, and puts no time in front of the
    // text.
    core::LogToFileAndWindow plain(platform::FolderItem(m_dir / "plain.txt"));
    plain.LogToFile = true;
    ASSERT_TRUE(plain.Log("text alone").ok());
    EXPECT_EQ(support::readFile(m_dir / "plain.txt"), "text alone\n");

    core::LogToFileAndWindow off(platform::FolderItem(m_dir / "off.txt"));
    std::vector<std::string> window;
    // The appender is shared by all sinks and holds a reference to the local vector, so it has to
    // be removed at the end of the test, before the vector goes away.
    core::LogToFileAndWindow::SetWindowAppender([&](const std::string &t) { window.push_back(t); });
    off.LogToWindow = true;
    ASSERT_TRUE(off.LogDateAndTime().ok());
    EXPECT_FALSE(fs::exists(m_dir / "off.txt"));
    EXPECT_EQ(window, std::vector<std::string>{"2011-03-04 15:07:09"});

    // The parent folder does not exist and the sink does not create it, so opening the file fails.
    core::LogToFileAndWindow lost(platform::FolderItem(m_dir / "missing" / "log.txt"));
    lost.LogToFile = lost.LogToWindow = true;
    EXPECT_FALSE(lost.Log("lost").ok());
    EXPECT_EQ(window.size(), 1u) << "the window step is skipped when the file cannot be written";
    core::LogToFileAndWindow::SetWindowAppender({});
}

TEST_F(LogTest, TraceStaysOffButFixesItsName)
{
    // Even while the trace is off, the first call fixes the file name from the clock. The hour,
    // minute and second are not padded, hence 15-7-9.
    core::Logger::WriteLog("MobileDevice.AMDeviceConnect", false, {"ret", 0});
    const auto location = core::Logger::Location();
    EXPECT_EQ(location.name(), "10.2 Release 1-10.2.0-2011-03-04-15-7-9-Log.txt");
    EXPECT_EQ(location.parent().name(), "Logs");
    EXPECT_FALSE(location.exists());
    // Almost an hour later the location must still be the same, since one run keeps to one file.
    setNow(utc(2011, 3, 4, 16, 0, 0));
    core::Logger::WriteLog("later", true, "text");
    EXPECT_EQ(core::Logger::Location(), location);
    EXPECT_FALSE(location.exists());
}

// The trace lives in the data folder of the program it was set up for and carries its version.
TEST_F(LogTest, TraceIsNamedAfterTheConfiguredProgram)
{
    core::AppIdentity identity;
    identity.programName = "Tracer";
    identity.versionNumber = identity.longVersion = "3.1 Release 2";
    identity.shortVersion = "3.1.0";
    core::Logger::Configure(true, identity);
    core::Logger::WriteLog("MobileDevice.AMDeviceConnect", false, {"ret", 0});
    const auto location = core::Logger::Location();
    EXPECT_EQ(location.name(), "3.1 Release 2-3.1.0-2011-03-04-15-7-9-Log.txt");
    EXPECT_EQ(location.parent().parent().path(), m_dir / "Tracer 3.1 Release 2");
    EXPECT_TRUE(location.exists());
}

TEST_F(LogTest, TraceWhenSwitchedOnWritesPlainEntries)
{
    core::Logger::Configure(true, core::AppIdentity{});
    // The list is read as pairs of name and value, each pair on its own line behind nine tabs. The
    // flag of the next call puts ERROR in the second column, and a single text gets two tabs and
    // no name.
    core::Logger::WriteLog("MobileDevice.AFCFileRefOpen", false, {"ret", 0, "path", "/iTunes_Control"});
    core::Logger::WriteLog("MobileDevice.DllNotInstalledMessage", true, "Dll Does Not Exist");
    // An empty list still produces the heading and the blank line that closes an entry.
    core::Logger::WriteLog("Empty", false, {});
    const fs::path file = core::Logger::Location().path();
    const std::string tabs(9, '\t');
    EXPECT_EQ(support::readFile(file), "2011-03-04 15:07:09\t\tMobileDevice.AFCFileRefOpen\n" + tabs + "(ret)\t0\n" +
                                           tabs + "(path)\t/iTunes_Control\n\n" +
                                           "2011-03-04 15:07:09\tERROR\tMobileDevice.DllNotInstalledMessage\n"
                                           "\t\tDll Does Not Exist\n\n"
                                           "2011-03-04 15:07:09\t\tEmpty\n\n");
    EXPECT_EQ(mode(file), 0600u);
    // A name without a partner is kept with an empty value, and the last line gets no line break.
    EXPECT_EQ(core::Logger::ArrayToString({"name"}), tabs + "(name)\t");
}
