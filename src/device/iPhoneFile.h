#pragma once
// A read-only byte stream over one file of a handheld's AFC service, and the file information of
// any device path. There is no write, no open mode and no way to change the device: files are
// opened read-only and that is the only open there is.
// Used by one thread at a time (the device-opening worker, then the copy worker). The stream
// keeps its iPhone alive; closing the iPhone's connection makes every later read fail.

#include "device/iPhoneFileInfo.h"
#include "mobiledevice/MobileDevice.h"
#include "platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class iPhone;

class iPhoneFile {
public:
    // Opens path for reading, asked as platform::handheldPath gives it (Refused when it has none).
    // Fails when the device has no such file, the connection is gone, or handhelds are not
    // available.
    static platform::Result<std::unique_ptr<iPhoneFile>> Open(std::shared_ptr<iPhone> phone, const std::string &path);
    ~iPhoneFile();
    iPhoneFile(const iPhoneFile &) = delete;
    iPhoneFile &operator=(const iPhoneFile &) = delete;

    bool CanRead() const { return _file != nullptr; }
    bool CanWrite() const { return false; }

    // One AFC read into buffer: the count read, 0 at the end of the file. A failed read is an
    // error, never a count, so a cut-off copy cannot pass for a finished one.
    platform::Result<std::int32_t> Read(std::byte *buffer, std::int32_t count);
    // The size the AFC service reports for the path as it was given.
    platform::Result<std::int64_t> Length() const;
    // A second Close does nothing.
    void Close();

    // The file information of any device path, asked under the same path an open would use
    // (platform::handheldPath; Refused when it has none); Path and Name keep the path as given. A path
    // the service does not know fails with Error::Code::NotFound; any other failure with another
    // code.
    static platform::Result<iPhoneFileInfo> GetFileInfo(iPhone &phone, const std::string &path);

private:
    iPhoneFile(std::shared_ptr<iPhone> phone, std::string path, mobiledevice::AFCFileOwner file);

    std::shared_ptr<iPhone> _phone;
    std::string _fileName; // as the caller gave it
    mobiledevice::AFCFileOwner _file;
};
