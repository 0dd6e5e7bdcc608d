/*
 * Checks that reads from a byte view follow the stated byte order and end at the view's edge, that
 * a child view is bound by its own size, and that ByteWriter's output reads back unchanged.
 */
#include "platform/ByteView.h"

#include <gtest/gtest.h>

using platform::ByteView;
using platform::ByteWriter;
using platform::ParseError;

// Readers assemble bytes in the stated order and never read past the view.
TEST(ByteView, AssemblesBothByteOrders)
{
    const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    const auto v = ByteView::of(bytes);
    EXPECT_EQ(v.u16le(0), 0x0201);
    EXPECT_EQ(v.u16be(0), 0x0102);
    // Offset 1 shows that a read needs no alignment: bytes 02 03 04 05 give 0x05040302.
    EXPECT_EQ(v.u32le(1), 0x05040302u);
    EXPECT_EQ(v.u32be(4), 0x05060708u);
    EXPECT_EQ(v.u64le(0), 0x0807060504030201ull);
    EXPECT_EQ(v.u64be(0), 0x0102030405060708ull);
}

TEST(ByteView, ReadsAtTheEdgeAndRefusesPastIt)
{
    const std::vector<std::uint8_t> bytes(8, 0xFF);
    const auto v = ByteView::of(bytes);
    // 4 + 4 = 8 just fits, while 5 + 4 = 9 does not.
    EXPECT_NO_THROW(v.u32le(4));
    EXPECT_THROW(v.u32le(5), ParseError);
    EXPECT_THROW(v.u8(8), ParseError);
    // SIZE_MAX - 2 + 8 wraps to 5, which a plain comparison with the size 8 would accept.
    EXPECT_THROW(v.u64le(SIZE_MAX - 2), ParseError); // offset + count would wrap
}

TEST(ByteView, ChildViewStaysInsideParentAndReportsFileOffsets)
{
    const std::vector<std::uint8_t> bytes(16, 0);
    const auto v = ByteView::of(bytes).sub(4, 8, "mhit");
    EXPECT_EQ(v.size(), 8u);
    // The parent's 16 bytes would have room for this, the child's 8 do not.
    EXPECT_THROW(v.sub(4, 5), ParseError);
    try {
        v.u32le(6);
        FAIL();
    } catch (const ParseError &e) {
        // The child starts at 4 and the read at 6 within it, so the error names 10.
        EXPECT_EQ(e.fileOffset(), 10u);
        EXPECT_EQ(e.tag(), "mhit");
    }
}

TEST(ByteWriter, RoundTripsThroughByteView)
{
    ByteWriter w;
    w.u32le(0xDEADBEEF);
    w.u16be(0x1234);
    w.f64be(2.5);
    w.u32le(0);
    // The last value lies behind 4 + 2 + 8 = 14 bytes.
    w.patchU32le(8 + 6, 77);
    const auto bytes = w.take();
    const auto v = ByteView::of(bytes);
    EXPECT_EQ(v.u32le(0), 0xDEADBEEFu);
    EXPECT_EQ(v.u16be(4), 0x1234);
    EXPECT_EQ(v.f64be(6), 2.5);
    EXPECT_EQ(v.u32le(14), 77u);
}
