#pragma once
// One cover-picture format a device accepts: its id, its size in pixels (from the table of known
// formats unless given), its pixel format, the size of one thumbnail block and whether it serves
// video only. A plain value; safe to copy between threads.

#include "devicedb/GlobalEnums.h"

#include <cstdint>

class SupportedArtworkFormat {
public:
    // Width and height from the table; 0 x 0 for an id the table lacks.
    SupportedArtworkFormat(std::uint32_t formatId, GlobalEnums::PixelFormat pixelFormat);
    SupportedArtworkFormat(std::uint32_t formatId, GlobalEnums::PixelFormat pixelFormat, std::uint32_t blockSize);
    // An explicit size, the table not consulted.
    SupportedArtworkFormat(std::uint32_t formatId, GlobalEnums::PixelFormat pixelFormat, std::uint32_t width,
                           std::uint32_t height);

    std::uint32_t FormatId() const { return _formatId; }
    std::uint32_t Width() const { return _width; }
    std::uint32_t Height() const { return _height; }
    std::uint32_t BlockSize() const { return _iThmbBlockSize; }

    // Sets width and height for an id of the table; leaves both as they were for any other id.
    static void GetArtworkDimensions(std::uint32_t formatId, std::uint32_t &width, std::uint32_t &height);

    bool VideoOnly = false;
    GlobalEnums::PixelFormat _pixelFormat{};

private:
    std::uint32_t _formatId = 0;
    std::uint32_t _height = 0;
    std::uint32_t _width = 0;
    std::uint32_t _iThmbBlockSize = 0;
};
