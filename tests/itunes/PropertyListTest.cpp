// Property lists from the user's iTunes files: nesting is bounded before libplist sees a byte,
// in both forms, so a crafted file is unreadable instead of a crash at every start.

#include "Fixtures.h"

#include "itunes/PropertyList.h"
#include "support/HostileFiles.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

using itunes::PropertyList;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string &text)
{
    return {text.begin(), text.end()};
}

constexpr std::size_t kBound = PropertyList::kMaxNesting;

} // namespace

TEST(PropertyList, NestingUpToTheBoundReadsAndBeyondIsDamaged)
{
    // The XML form counts its "<plist>" element as one level.
    const struct {
        const char *name;
        std::vector<std::uint8_t> bytes;
        bool readable;
    } cases[] = {
        {"XML at the bound", bytesOf(support::deepXmlPropertyList(kBound - 1)), true},
        {"XML one past the bound", bytesOf(support::deepXmlPropertyList(kBound)), false},
        {"XML 200 000 deep (crashed libplist)", bytesOf(support::deepXmlPropertyList(200000)), false},
        {"binary at the bound", fixtures::nestedBinaryPropertyList(kBound), true},
        {"binary one past the bound", fixtures::nestedBinaryPropertyList(kBound + 1), false},
        {"binary 120 000 deep (crashed libplist)", fixtures::nestedBinaryPropertyList(120000), false},
        {"binary cycle", fixtures::nestedBinaryPropertyList(3, true), false},
        {"preferences, XML", fixtures::preferences(fixtures::aliasRecord({}), false), true},
        {"preferences, binary", fixtures::preferences(fixtures::aliasRecord({}), true), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = PropertyList::parse(c.bytes);
        EXPECT_EQ(list.ok(), c.readable);
        if (!list.ok()) {
            EXPECT_EQ(list.error().code, platform::Error::Code::Damaged);
        }
    }
}

// The checks count elements, not text: comments, quoted attribute values and self-closing
// elements neither hide nor add a level.
TEST(PropertyList, XmlNestingIsCountedOverElementsOnly)
{
    std::string hidden = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (std::size_t i = 0; i < kBound + 10; ++i)
        hidden += "<array x=\"/>\"><!-- </array> -->";
    const auto deep = PropertyList::parse(bytesOf(hidden));
    EXPECT_FALSE(deep.ok());

    std::string flat = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>";
    for (std::size_t i = 0; i < kBound * 4; ++i)
        flat += "<array/><dict/><!-- <array> -->";
    flat += "</array></plist>";
    const auto wide = PropertyList::parse(bytesOf(flat));
    ASSERT_TRUE(wide.ok());
    EXPECT_EQ(plist_array_get_size(wide->root()), kBound * 8);
}

// Each fault the fuzzer keeps a shrunk input for, under a name that says what it is.
TEST(PropertyList, KeptFaultInputsAreRefused)
{
    const std::filesystem::path corpus = std::filesystem::path(VELISTRA_SOURCE_DIR) / "fuzz/corpus/plist_fuzzer";
    for (const char *name : {"deep_nesting_array.xml", "deep_nesting_dict.xml", "deep_nesting_array.bplist",
                             "cycle_array.bplist", "dict_key_with_nul.bplist"}) {
        SCOPED_TRACE(name);
        const auto bytes = support::readBytes(corpus / name);
        ASSERT_FALSE(bytes.empty());
        const auto list = PropertyList::parse(bytes);
        EXPECT_FALSE(list.ok());
    }
}
