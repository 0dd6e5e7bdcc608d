#pragma once
// A folder of simulated handhelds for the device tests: the backend is pointed at it, and
// devices are built beside it and moved in whole, as a device appears at once.

#include "demoipod/DemoIpod.h"
#include "mobiledevice/MobileDevice.h"
#include "platform/Settings.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

struct SimulatedHandhelds {
    support::TempDir dir;
    std::filesystem::path root = dir / "handhelds";

    SimulatedHandhelds()
    {
        std::filesystem::create_directories(root);
        mobiledevice::Configure({.backend = "simulated", .simulatedFolder = root.string()});
    }
    ~SimulatedHandhelds() { mobiledevice::Configure({}); }
    // The demo iPhone under id, with extra lines for values.ini and a faults.ini.
    std::filesystem::path plugDemo(const std::string &id, const std::string &extraValues = {},
                                   const std::string &faults = {})
    {
        const std::filesystem::path staging = dir / ("staging-" + id);
        EXPECT_TRUE(demoipod::writeDemoIphone(staging).ok());
        if (!extraValues.empty()) {
            std::string values = support::readFile(staging / "values.ini") + extraValues;
            std::filesystem::remove(staging / "values.ini");
            support::writeFile(staging / "values.ini", values);
        }
        if (!faults.empty())
            support::writeFile(staging / "faults.ini", faults);
        std::filesystem::rename(staging, root / id);
        return root / id;
    }
};
