// The handler library and the process check: their exact texts, compiling once per run, and
// every failure reported to the caller.

#include "FakeScriptHost.h"

#include "itunes/ProcessManager.h"
#include "itunes/iTunesAppScripts.h"
#include "platform/Text.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

using namespace itunes;
using fixtures::FakeScriptHost;
using platform::FolderItem;

namespace {

// The library as iTunes must receive it, one handler line per line here; the program joins
// the lines with carriage returns and ends without one.
const char *const kExpectedLibrary = R"(
on deletetrack(persistentID)
tell application "iTunes"
   delete (some track of library playlist 1 whose persistent ID is persistentID)
end tell
end deletetrack
on rating(persistentID)
tell application "iTunes"
   return rating of (some track of library playlist 1 whose persistent ID is persistentID)
end tell
end rating
on setrating(persistentID, newRating)
tell application "iTunes"
   set rating of (some track of library playlist 1 whose persistent ID is persistentID) to newRating
end tell
end setrating
on setplayedcount(persistentID, newPlayedCount)
tell application "iTunes"
   set played count of (some track of library playlist 1 whose persistent ID is persistentID) to newPlayedCount
end tell
end setplayedcount
on reveal(persistentID)
tell application "iTunes"
   reveal (some track of playlist 2 of source 1 whose persistent ID is persistentID)
end tell
end reveal
on addtracktoplaylist(trackPersistentID, playlistPersistentID)
tell application "iTunes"
   set myPlaylist to (some user playlist whose persistent ID is playlistPersistentID)
   set myTrack to (some track of library playlist 1 whose persistent ID is trackPersistentID)
  duplicate myTrack to myPlaylist
end tell
end addtracktoplaylist
on deleteplaylist(persistentID)
tell application "iTunes"
   delete (some user playlist whose persistent ID is persistentID)
end tell
end deleteplaylist
on createplaylist(playlistName)
tell application "iTunes"
   set nPlaylist to make new playlist with properties { name:playlistName}
   return persistent ID of nPlaylist
end tell
end createplaylist
on deletealltracksfromplaylist(persistentID)
tell application "iTunes"
   set myPlaylist to (some user playlist whose persistent ID is persistentID)
   delete every track of myPlaylist
end tell
end deletealltracksfromplaylist
on importtrack(filePath)
tell application "iTunes"
  set newTrack to (add filePath)
  return persistent ID of newTrack
end tell
end importtrack
on returnfilepath(persistentID)
tell application "iTunes"
  return location of (some track of library playlist 1 whose persistent ID is persistentID) as string
end tell
end returnfilepath)";

std::string expectedLibrary()
{
    // The raw string opens with a line feed straight after its parenthesis, which substr(1) drops.
    // It has none before the closing parenthesis, so no carriage return ends the result.
    return text::replaceAll(std::string(kExpectedLibrary).substr(1), "\n", "\r");
}

// The script classes keep their compiled scripts in static state that would outlast a test. Each
// test therefore starts and ends with both reset, and has its own fake host installed in between.
class Scripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        iTunesAppScripts::Close();
        ProcessManager::Reset();
        installScriptHost(host);
    }
    void TearDown() override
    {
        iTunesAppScripts::Close();
        ProcessManager::Reset();
        installScriptHost(nullptr);
    }
    // Handler names in the order they were called, for tests that care about which scripts ran and
    // not about their parameters.
    std::vector<std::string> handlersCalled() const
    {
        std::vector<std::string> names;
        for (const auto &c : host->calls)
            names.push_back(c.handler);
        return names;
    }

    // Must be owned by a shared_ptr, because the fake's Compile calls shared_from_this to hand
    // itself to the scripts it creates.
    std::shared_ptr<FakeScriptHost> host = std::make_shared<FakeScriptHost>();
};

} // namespace

TEST_F(Scripts, HandlerLibraryMatchesByteForByte)
{
    EXPECT_EQ(iTunesAppScripts::HandlerLibrary(), expectedLibrary());
    // Eleven handlers: seven of five lines, three of six and one of seven make 35 + 18 + 7 = 60.
    EXPECT_EQ(text::split(iTunesAppScripts::HandlerLibrary(), "\r").size(), 60u);
    ASSERT_TRUE(iTunesAppScripts::Precompile().ok());
    ASSERT_EQ(host->compiledTexts.size(), 1u);
    EXPECT_EQ(host->compiledTexts[0], expectedLibrary());
}

TEST_F(Scripts, ProcessCheckTexts)
{
    // The process name is a handler parameter and not part of the text, so one compiled script
    // serves every process.
    EXPECT_EQ(ProcessManager::IsProcessRunningText(),
              "on isprocessrunning(inProcess)\rtell application \"System Events\"\r   if exists process inProcess "
              "then\r      return true\r   else\r      return false\r   end if\rend tell\rend isprocessrunning");
    EXPECT_EQ(ProcessManager::KillProcessText(),
              "on killprocess(inProcess)\rtell application inProcess to quit\rend killprocess");
}

// Compiled once per run; Close makes the next operation compile again before it runs.
TEST_F(Scripts, CompilesOncePerRun)
{
    ASSERT_TRUE(iTunesAppScripts::Precompile().ok());
    // The second call finds the library compiled and does not go back to the host, so the count
    // stays at 1.
    ASSERT_TRUE(iTunesAppScripts::Precompile().ok());
    EXPECT_TRUE(iTunesAppScripts::IsPrecompiled());
    EXPECT_EQ(host->compiles, 1);
    iTunesAppScripts::Close();
    // No Precompile is needed after Close: the operation compiles the library itself, and the two
    // operations after it reuse that one.
    ASSERT_TRUE(iTunesAppScripts::SetRating("ID1", 0).ok());
    EXPECT_EQ(host->compiles, 2);
    ASSERT_TRUE(iTunesAppScripts::SetPlayedCount("ID1", 123).ok());
    // Numbers travel as decimal text and are not clamped, so -5 arrives as "-5".
    ASSERT_TRUE(iTunesAppScripts::SetRating("ID1", -5).ok());
    ASSERT_EQ(host->calls.size(), 3u);
    EXPECT_EQ(host->calls[0].handler, "setrating");
    EXPECT_EQ(host->calls[0].parameters, (std::vector<std::string>{"ID1", "0"}));
    EXPECT_EQ(host->calls[1].handler, "setplayedcount");
    EXPECT_EQ(host->calls[1].parameters, (std::vector<std::string>{"ID1", "123"}));
    EXPECT_EQ(host->calls[2].parameters, (std::vector<std::string>{"ID1", "-5"}));
}

// A library that does not compile is reported, nothing runs, and the next call tries again.
TEST_F(Scripts, FailedCompileIsAnError)
{
    host->failCompile = true;
    EXPECT_FALSE(iTunesAppScripts::Precompile().ok());
    EXPECT_FALSE(iTunesAppScripts::IsPrecompiled());
    // Each operation tries the compile again and passes on its failure, without reaching a
    // handler.
    EXPECT_FALSE(iTunesAppScripts::SetRating("ID1", 20).ok());
    EXPECT_FALSE(iTunesAppScripts::CreatePlaylist("P").ok());
    EXPECT_TRUE(host->calls.empty());
    host->failCompile = false;
    // Asking is enough to compile: no Precompile comes between clearing the failure and this true
    // answer.
    EXPECT_TRUE(iTunesAppScripts::IsPrecompiled());

    installScriptHost(nullptr);
    // Drops the library that was just compiled, so that Precompile has to turn to a host. With
    // none installed the error is Unavailable, distinct from a compile that failed.
    iTunesAppScripts::Close();
    EXPECT_EQ(iTunesAppScripts::Precompile().error().code, platform::Error::Code::Unavailable);
}

// Handler failures reach the caller; a failed import adds nothing to the playlist.
TEST_F(Scripts, FailedHandlersAreErrors)
{
    support::TempDir dir;
    support::writeFile(dir / "a.mp3", "x");
    host->answers.emplace("importtrack", platform::makeError(platform::Error::Code::Failed, "iTunes said no"));
    host->answers.emplace("setrating", platform::makeError(platform::Error::Code::Failed, "no such track"));
    EXPECT_FALSE(iTunesAppScripts::AddFileToLibrary(FolderItem(dir / "a.mp3")).ok());
    EXPECT_FALSE(iTunesAppScripts::AddFileToPlaylist(FolderItem(dir / "a.mp3"), "PL").ok());
    EXPECT_FALSE(iTunesAppScripts::SetRating("X", 20).ok());
    // One importtrack comes from each of the two add calls. No addtracktoplaylist follows the
    // second, since there is no imported track to add.
    EXPECT_EQ(handlersCalled(), (std::vector<std::string>{"importtrack", "importtrack", "setrating"}));

    host->calls.clear();
    host->answers.erase("importtrack"); // now answers "": no persistent ID
    // The script succeeds here, but an empty ID leaves nothing to put in the playlist, so it
    // counts as a failure.
    EXPECT_FALSE(iTunesAppScripts::AddFileToPlaylist(FolderItem(dir / "a.mp3"), "PL").ok());
    EXPECT_FALSE(iTunesAppScripts::AddFileToLibrary(FolderItem()).ok());
    // The single entry belongs to the playlist call. The empty FolderItem was turned down before
    // any script ran.
    EXPECT_EQ(handlersCalled(), (std::vector<std::string>{"importtrack"}));
}

// Parameters reach the handler exactly as given, and IDs lose every double quote.
TEST_F(Scripts, ParametersAreDataAndIdsLoseQuotes)
{
    support::TempDir dir;
    support::writeFile(dir / "it's \"q\".mp3", "x");
    // The answers carry quotes around and inside the ID, and all of them go: "AB"12" becomes AB12.
    host->answers.emplace("importtrack", std::string("\"AB\"12\""));
    host->answers.emplace("createplaylist", std::string("\"PL9\""));
    // A name that would end a string literal and continue as script if it were pasted into source
    // text. It must arrive as one unchanged parameter.
    const std::string name = "x\" & (do shell script \"rm -rf ~\") & \"";
    EXPECT_EQ(iTunesAppScripts::CreatePlaylist(name).value(), "PL9");
    // This makes two calls, importtrack with the path and then addtracktoplaylist with the cleaned
    // ID. It returns the ID of the imported track, not the empty answer of the second call.
    EXPECT_EQ(iTunesAppScripts::AddFileToPlaylist(FolderItem(dir / "it's \"q\".mp3"), "PL9").value(), "AB12");
    ASSERT_EQ(host->calls.size(), 3u);
    EXPECT_EQ(host->calls[0].parameters, std::vector<std::string>{name});
    EXPECT_EQ(host->calls[1].parameters, std::vector<std::string>{(dir / "it's \"q\".mp3").string()});
    EXPECT_EQ(host->calls[2].handler, "addtracktoplaylist");
    EXPECT_EQ(host->calls[2].parameters, (std::vector<std::string>{"AB12", "PL9"}));
}

// The location iTunes gives becomes a file only when it names an existing file; a path's own
// quotes are kept, so a similar file is never taken for it.
TEST_F(Scripts, ReturnFilePathNamesOnlyExistingFiles)
{
    // The two names differ by one quote. Stripping every quote, as is done for IDs, would turn the
    // first path into the second, which also exists, and the wrong file would be returned.
    support::TempDir dir;
    support::writeFile(dir / "a\"b.mp3", "x");
    support::writeFile(dir / "ab.mp3", "x");
    // A pair of quotes around the whole answer is removed, while a quote within the path stays. An
    // empty answer, a bare file name, a missing file and a folder all give an error.
    const struct {
        std::string answer;
        std::string expected; // "" = NotFound
    } cases[] = {
        {(dir / "a\"b.mp3").string(), (dir / "a\"b.mp3").string()},
        {"\"" + (dir / "ab.mp3").string() + "\"", (dir / "ab.mp3").string()},
        {"", ""},
        {"ab.mp3", ""},
        {(dir / "missing.mp3").string(), ""},
        {dir.path().string(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        // Replaces the answer of the previous case; emplace would keep the first one for the whole
        // loop.
        host->answers.insert_or_assign("returnfilepath", c.answer);
        const auto file = iTunesAppScripts::ReturnFilePath("ID");
        if (c.expected.empty())
            EXPECT_FALSE(file.ok());
        else
            EXPECT_EQ(file.ok() ? file->path().string() : file.error().describe(), c.expected);
    }
}

TEST_F(Scripts, ProcessCheckAnswers)
{
    // Letter case is ignored, but the answer must otherwise be exactly true, so a quoted one
    // counts as not running. A script failure also reads as not running, because the result is a
    // plain bool with no room for an error.
    const struct {
        platform::Result<std::string> answer;
        bool running;
    } cases[] = {{std::string("true"), true},
                 {std::string("TRUE"), true},
                 {std::string("\"true\""), false},
                 {std::string("false"), false},
                 {platform::makeError(platform::Error::Code::Failed, "script failed"), false}};
    for (const auto &c : cases) {
        host->answers.insert_or_assign("isprocessrunning", c.answer);
        EXPECT_EQ(ProcessManager::IsProcessRunning("iTunes"), c.running);
    }
    // Five checks add no further compiles, as the scripts are kept after the first.
    EXPECT_EQ(host->compiles, 2) << "both scripts compile once";
    EXPECT_EQ(host->calls.back().parameters, std::vector<std::string>{"iTunes"});
}
