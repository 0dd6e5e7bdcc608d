/*
 * Fills in the size of an artwork format from a fixed table keyed by format id. The constructors
 * without an explicit size go through GetArtworkDimensions, and the one with a size bypasses it.
 */
#include "device/SupportedArtworkFormat.h"

#include <algorithm>
#include <iterator>

namespace {
// The member order must match the table rows, which are filled by position: {1013, 220, 176} is id
// 1013, 220 wide and 176 high.
struct ArtworkSize {
    std::uint32_t id, width, height;
};

// The artwork formats devices are known to ask for, width first.
constexpr ArtworkSize kArtworkSizes[] = {
    {1, 1000, 1000},  {1009, 42, 30},   {1013, 220, 176}, {1015, 130, 88},  {1016, 130, 130}, {1017, 56, 56},
    {1019, 720, 480}, {1023, 176, 132}, {1024, 320, 240}, {1027, 100, 100}, {1029, 200, 200}, {1031, 42, 42},
    {1032, 42, 37},   {1036, 50, 41},   {1055, 128, 128}, {1056, 80, 80},   {1060, 320, 320}, {1061, 56, 55},
    {1062, 56, 56},   {1066, 64, 64},   {1068, 128, 128}, {1071, 240, 240}, {1073, 50, 50},   {1074, 50, 50},
    {1078, 80, 80},   {1079, 80, 80},   {1081, 640, 480}, {1084, 240, 240}, {1087, 384, 384}, {3001, 256, 256},
    {3002, 128, 128}, {3003, 64, 64},   {3004, 56, 55},   {3005, 320, 320}, {3006, 55, 55},   {3007, 88, 88},
    {3008, 640, 480}, {3009, 160, 120}, {3011, 80, 79},
};
} // namespace

SupportedArtworkFormat::SupportedArtworkFormat(std::uint32_t formatId, GlobalEnums::PixelFormat pixelFormat)
    : _pixelFormat(pixelFormat), _formatId(formatId)
{
    // An unknown id leaves both fields at the 0 their declarations give them.
    GetArtworkDimensions(formatId, _width, _height);
}

SupportedArtworkFormat::SupportedArtworkFormat(std::uint32_t formatId, GlobalEnums::PixelFormat pixelFormat,
                                               std::uint32_t blockSize)
    : SupportedArtworkFormat(formatId, pixelFormat)
{
    // Set in the body because a constructor that delegates cannot also initialise members in its
    // list.
    _iThmbBlockSize = blockSize;
}

SupportedArtworkFormat::SupportedArtworkFormat(std::uint32_t formatId, GlobalEnums::PixelFormat pixelFormat,
                                               std::uint32_t width, std::uint32_t height)
    : _pixelFormat(pixelFormat), _formatId(formatId), _height(height), _width(width)
{
}

void SupportedArtworkFormat::GetArtworkDimensions(std::uint32_t formatId, std::uint32_t &width, std::uint32_t &height)
{
    // Id 1009 gives 42 x 30. The search goes by id because sizes repeat: 1055 and 1068 are both
    // 128 x 128.
    const auto *found = std::find_if(std::begin(kArtworkSizes), std::end(kArtworkSizes),
                                     [formatId](const ArtworkSize &s) { return s.id == formatId; });
    if (found == std::end(kArtworkSizes))
        return;
    width = found->width;
    height = found->height;
}
