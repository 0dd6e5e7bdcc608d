#pragma once
// What a handheld's AFC service reports about one path: its kind and its size, with the path as
// it was asked and its last part. A plain value; safe to copy between threads.

#include <cstdint>
#include <string>

class iPhoneFileInfo {
public:
    // The kinds the AFC service names in "st_ifmt".
    enum class FileType : std::int32_t {
        UnknownType = 0,
        RegularFile = 1,
        Directory = 2,
        BlockDevice = 3,
        CharacterDevice = 4,
        Fifo = 5,
        SymbolicLink = 6,
        FormatMask = 7,
        Socket = 8,
    };

    FileType Type = FileType::UnknownType;
    std::int64_t Size = 0; // bytes; 0 when the service gave no "st_size"
    std::string Path;      // as asked, unchanged
    std::string Name;      // the last "/"-separated part; empty when Path ends in "/"
};
