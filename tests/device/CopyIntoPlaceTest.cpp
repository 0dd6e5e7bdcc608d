#include "devicefs/CopyIntoPlace.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using platform::Error;

namespace {

// A device file that answers as told: its length (or a failure to tell it), then one read after
// another, each giving a count (capped at what was asked for unless `overlong`) or a failure.
struct ScriptedSource : ByteSource {
    struct Read {
        std::size_t count = 0;
        std::optional<Error::Code> failure;
        bool overlong = false;
    };
    std::optional<std::uint64_t> told;
    std::vector<Read> reads;
    std::size_t block = 4;
    std::size_t readsMade = 0;
    std::string delivered;

    platform::Result<std::uint64_t> length() override
    {
        if (!told)
            return platform::makeError(Error::Code::Unavailable, "no length", where());
        return *told;
    }
    platform::Result<std::size_t> read(std::byte *buffer, std::size_t size) override
    {
        const Read r = readsMade < reads.size() ? reads[readsMade] : Read{};
        ++readsMade;
        if (r.failure)
            return platform::makeError(*r.failure, "read failed", where());
        const std::size_t n = r.overlong ? size + 1 : std::min(r.count, size);
        for (std::size_t i = 0; i < std::min(n, size); ++i) {
            const char c = static_cast<char>('a' + delivered.size() % 26);
            delivered += c;
            buffer[i] = static_cast<std::byte>(c);
        }
        return n;
    }
    std::size_t blockSize() const override { return block; }
    std::string where() const override { return "/scripted"; }
};

std::size_t entries(const fs::path &folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

} // namespace

// The loop's whole contract on one scripted file: whole blocks however the reads come, the length
// when the copy began as the only measure of a whole copy, the limit before anything is read, the
// source's own failures passed on, and no file (not even a temporary one) after any failure.
TEST(CopyIntoPlace, TakesExactlyTheLengthInWholeBlocks)
{
    using Calls = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    using R = ScriptedSource::Read;
    const std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
    const struct {
        const char *name;
        std::optional<std::uint64_t> length;
        std::vector<R> reads;
        std::uint64_t longest;
        std::optional<Error::Code> failure; // none: the copy is placed
        Calls progress;
        std::size_t readsMade;
    } cases[] = {
        {"short reads, whole blocks", 10, {{3}, {1}, {3}, {1}, {2}, {0}}, none, {}, {{4, 10}, {8, 10}, {10, 10}}, 6},
        {"an empty file", 0, {{0}}, none, {}, {}, 1},
        {"at the limit", 8, {{4}, {4}, {0}}, 8, {}, {{4, 8}, {8, 8}}, 3},
        {"ends before its length", 10, {{4}, {2}, {0}}, none, Error::Code::Io, {{4, 10}, {6, 10}}, 3},
        {"runs past its length", 4, {{4}, {4}}, none, Error::Code::Io, {{4, 4}}, 2},
        {"longer than the limit says its length", 9, {{4}}, 8, Error::Code::Refused, {}, 0},
        {"grows past the limit while read", 4, {{4}, {4}}, 6, Error::Code::Refused, {{4, 4}}, 2},
        {"a read fails", 10, {{4}, {0, Error::Code::NotFound}}, none, Error::Code::NotFound, {{4, 10}}, 2},
        {"the length cannot be told", std::nullopt, {{4}}, none, Error::Code::Unavailable, {}, 0},
        {"a read claims more than was asked", 10, {{0, {}, true}}, none, Error::Code::Io, {}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        ScriptedSource source;
        source.told = c.length;
        source.reads = c.reads;
        DeviceFileSystem::CopyControl control;
        control.longest = c.longest;
        Calls calls;
        control.progress = [&](std::uint64_t copied, std::uint64_t total) { calls.emplace_back(copied, total); };
        const auto copied = copyIntoPlace(source, platform::FolderItem(dir / "copy"), control);
        EXPECT_EQ(calls, c.progress);
        EXPECT_EQ(source.readsMade, c.readsMade);
        if (c.failure) {
            ASSERT_FALSE(copied);
            EXPECT_EQ(copied.error().code, *c.failure) << copied.error().describe();
            EXPECT_EQ(entries(dir.path()), 0u);
        } else {
            ASSERT_TRUE(copied) << copied.error().describe();
            EXPECT_EQ(support::readFile(dir / "copy"), source.delivered);
            EXPECT_EQ(entries(dir.path()), 1u);
        }
    }
}

// A stop set before the copy reads nothing and makes nothing; one set between blocks ends the copy
// at the next block and leaves the user's file under the name as it was.
TEST(CopyIntoPlace, StopsBeforeAndBetweenBlocks)
{
    support::TempDir dir;
    support::writeFile(dir / "kept", "the user's own file");
    std::atomic<bool> stop{true};
    DeviceFileSystem::CopyControl control;
    control.stop = &stop;
    control.replace = DeviceFileSystem::CopyControl::Replace::Replace;
    ScriptedSource before;
    before.told = 12;
    before.reads = {{4}, {4}, {4}, {0}};
    auto stopped = copyIntoPlace(before, platform::FolderItem(dir / "kept"), control);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().code, Error::Code::Stopped);
    EXPECT_EQ(before.readsMade, 0u);

    stop = false;
    control.progress = [&](std::uint64_t, std::uint64_t) { stop = true; };
    ScriptedSource between = before;
    between.readsMade = 0;
    stopped = copyIntoPlace(between, platform::FolderItem(dir / "kept"), control);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().code, Error::Code::Stopped);
    EXPECT_EQ(between.readsMade, 1u);
    EXPECT_EQ(support::readFile(dir / "kept"), "the user's own file");
    EXPECT_EQ(entries(dir.path()), 1u);
}
