#pragma once
// The three facts the program learns about a connected device: a serial number that names the
// device while its object lives (used as a file name, so treat it as untrusted text), a dotted
// version, and the cover-art formats it accepts. Implemented per kind of device; read-only
// after it is made, so any thread may read it.

#include "device/SupportedArtworkFormat.h"

#include <string>
#include <vector>

class IDeviceInfo {
public:
    virtual ~IDeviceInfo() = default;
    virtual std::string SerialNumber() const = 0;
    virtual std::string Version() const = 0;
    virtual std::vector<SupportedArtworkFormat> SupportedArtworkFormats() const = 0;
};
