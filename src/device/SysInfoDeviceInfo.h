#pragma once
// Device information of an iPod mounted as a disk volume. Nothing is read from the device: the
// serial number is ten capital letters drawn anew for every device object, the version is "1".
// Made and read by StandardFileSystem::QueryDeviceInfo on the device-opening thread; owned by
// the iPod.

#include "device/IDeviceInfo.h"

class iPod;

class SysInfoDeviceInfo : public IDeviceInfo {
public:
    explicit SysInfoDeviceInfo(iPod *device) : _iPod(device) {}

    // Draws the serial number.
    void Read();

    std::string SerialNumber() const override { return _serialNumber; }
    std::string Version() const override { return "1"; }
    std::vector<SupportedArtworkFormat> SupportedArtworkFormats() const override { return _artworkFormats; }

private:
    std::string _serialNumber;
    [[maybe_unused]] iPod *_iPod; // the device this describes; it owns us
    std::vector<SupportedArtworkFormat> _artworkFormats;
};
