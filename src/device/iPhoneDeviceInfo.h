#pragma once
// Device information of an iPhone or iPod touch: the serial number and product version its
// connection read, copied when this is made, and the three cover-art formats of a handheld.
// Made on the device-opening worker; read-only after that, so any thread may read it.

#include "device/IDeviceInfo.h"

class iPhone;

class iPhoneDeviceInfo : public IDeviceInfo {
public:
    explicit iPhoneDeviceInfo(const iPhone &phone);

    // The newest handheld version the program reads.
    static constexpr const char *kMaximumVersion = "4.3";
    // The version gate for handhelds: up to kMaximumVersion, and never an empty (unknown) version,
    // which a device that did not answer leaves.
    static bool VersionAccepted(const std::string &version);

    std::string SerialNumber() const override { return _serial; }
    // Empty when the device gave none; the version gate refuses an empty version.
    std::string Version() const override { return _version; }
    std::vector<SupportedArtworkFormat> SupportedArtworkFormats() const override { return _artworkFormats; }

private:
    std::string _serial;
    std::string _version;
    std::vector<SupportedArtworkFormat> _artworkFormats;
};
