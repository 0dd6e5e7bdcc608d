/*
 * Checks two sources of device facts: SysInfoDeviceInfo, which has no serial until Read() makes
 * one, and SupportedArtworkFormat, which finds a picture's size by format id unless the caller
 * passes one.
 */
#include "device/SupportedArtworkFormat.h"
#include "device/SysInfoDeviceInfo.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(SysInfoDeviceInfo, SerialIsTenFreshCapitalLetters)
{
    SysInfoDeviceInfo first(nullptr), second(nullptr);
    EXPECT_EQ(first.SerialNumber(), "");
    first.Read();
    second.Read();
    for (const auto &serial : {first.SerialNumber(), second.SerialNumber()}) {
        ASSERT_EQ(serial.size(), 10u);
        EXPECT_TRUE(std::all_of(serial.begin(), serial.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << serial;
    }
    // Each object makes its own serial, so two of them must differ.
    EXPECT_NE(first.SerialNumber(), second.SerialNumber());
    EXPECT_EQ(first.Version(), "1");
    EXPECT_TRUE(first.SupportedArtworkFormats().empty());
}

TEST(SupportedArtworkFormat, SizesComeFromTheTableUnlessGiven)
{
    const auto pixel = GlobalEnums::PixelFormat{};
    const struct {
        // Sizes need not be square (3011 is 80 by 79), and ids 3010 and 0 give 0 by 0 instead of
        // an exception.
        std::uint32_t id, width, height;
    } cases[] = {{3005, 320, 320}, {3011, 80, 79}, {1009, 42, 30}, {1, 1000, 1000}, {3010, 0, 0}, {0, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const SupportedArtworkFormat format(c.id, pixel);
        EXPECT_EQ(format.FormatId(), c.id);
        EXPECT_EQ(format.Width(), c.width);
        EXPECT_EQ(format.Height(), c.height);
        EXPECT_EQ(format.BlockSize(), 0u);
        EXPECT_FALSE(format.VideoOnly);
    }
    // A lone third argument is the block size, and the picture size still comes from the table;
    // two arguments there are width and height.
    const SupportedArtworkFormat withBlock(3007, pixel, 16384u);
    EXPECT_EQ(withBlock.Width(), 88u);
    EXPECT_EQ(withBlock.BlockSize(), 16384u);
    const SupportedArtworkFormat explicitSize(3005, pixel, 10u, 20u);
    EXPECT_EQ(explicitSize.Width(), 10u);
    EXPECT_EQ(explicitSize.Height(), 20u);
}
