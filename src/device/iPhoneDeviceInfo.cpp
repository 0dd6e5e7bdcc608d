/*
 * Copies a connected handheld's serial number and product version into a value of its own, next to
 * three fixed cover-art formats; the static version gate uses none of that state.
 */
#include "device/iPhoneDeviceInfo.h"

#include "core/AppHelper.h"
#include "device/iPhone.h"
#include "platform/Text.h"

iPhoneDeviceInfo::iPhoneDeviceInfo(const iPhone &phone)
    : _serial(phone.SerialNumber()), _version(phone.ProductVersion())
{
    const auto pixels = GlobalEnums::PixelFormat{}; // the default; nothing reads it
    _artworkFormats.emplace_back(3005, pixels);
    _artworkFormats.emplace_back(3006, pixels, 8192u);
    SupportedArtworkFormat video(3007, pixels, 16384u);
    video.VideoOnly = true;
    _artworkFormats.push_back(video);
}

bool iPhoneDeviceInfo::VersionAccepted(const std::string &version)
{
    // Blank text is refused before any comparison.
    return !text::trim(version).empty() && core::AppHelper::IsVersion1LessThanOrEqual(version, kMaximumVersion);
}
