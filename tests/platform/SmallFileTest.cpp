// The one reading road for the program's small files, against everything that may stand where
// such a file belongs.

#include "platform/SmallFile.h"

#include "support/HostileFiles.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

using platform::Error;

TEST(SmallFile, ReadsARegularFileUpToItsCeilingExactly)
{
    support::TempDir dir;
    support::writeFile(dir / "f", std::string(10, 'x'));
    // The ceiling is inclusive: ten bytes pass at 10, while at 9 the read is refused outright
    // instead of returning the first nine.
    const auto whole = platform::readSmallFile(dir / "f", 10);
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole->size(), 10u);
    const auto over = platform::readSmallFile(dir / "f", 9);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().code, Error::Code::Refused);
    // Absence has its own code, so a caller can tell a file not yet written from one that must not
    // be read.
    EXPECT_EQ(platform::readSmallFile(dir / "absent", 10).error().code, Error::Code::NotFound);
}

// Each of these once blocked the caller for good, read without end, or took gigabytes.
TEST(SmallFile, RefusesWhatIsNotASmallRegularFileWithoutWaitingOrReading)
{
    support::TempDir dir;
    for (const auto &c : support::hostileCases()) {
        SCOPED_TRACE(c.name);
        support::makeHostile(dir / "settings.ini", c.kind);
        const auto read = platform::readSmallFile(dir / "settings.ini", 1024 * 1024);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().code, Error::Code::Refused) << read.error().describe();
    }
}

TEST(SmallFile, HeadOfAHugeFileIsOnlyTheHead)
{
    support::TempDir dir;
    support::makeHostile(dir / "library", support::Hostile::SparseTwoGigabytes);
    // Unlike readSmallFile, size alone is no refusal here: the first 4096 bytes come back and
    // isWhole tells that more follows.
    const auto head = platform::readFileHead(dir / "library", 4096);
    ASSERT_TRUE(head.ok());
    EXPECT_EQ(head->bytes.size(), 4096u);
    EXPECT_FALSE(head->isWhole);

    // A file exactly as long as the limit still counts as whole, so a full buffer alone must not
    // be taken as a sign of more data.
    support::writeFile(dir / "small", std::string(4096, 'x'));
    const auto small = platform::readFileHead(dir / "small", 4096);
    ASSERT_TRUE(small.ok());
    EXPECT_EQ(small->bytes.size(), 4096u);
    EXPECT_TRUE(small->isWhole);

    // Asking for only a head does not relax the rule on file kinds: a FIFO without a writer could
    // block the open, and /dev/zero never reaches an end.
    for (const auto kind : {support::Hostile::Fifo, support::Hostile::LinkToDevZero}) {
        support::makeHostile(dir / "library", kind);
        EXPECT_EQ(platform::readFileHead(dir / "library", 4096).error().code, Error::Code::Refused);
    }
}
