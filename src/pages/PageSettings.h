#pragma once
// What the pages of the main road need of the application's settings, handed from the
// application object to the first page and on from page to page. A value; copy it on the GUI
// thread.

#include "platform/Settings.h"

#include <memory>
#include <string>

class DeviceDetection;

namespace pages {

struct PageSettings {
    std::string CompanyUrl;        // the company's web address, opened by "Visit …"
    std::string DisplayCompanyUrl; // the same without its scheme and "www.", for captions
    // The run's detection of mounted iPods; none: the device page lists handhelds only.
    std::shared_ptr<DeviceDetection> Devices;
    // The iTunes playlist that receives the device's master playlist on an import.
    std::string MasterPlaylistLabel = platform::Settings::defaultText("MasterPlaylistLabel");
};

} // namespace pages
