#pragma once
// What the computer report tells the vendor service about this computer, read from Linux's
// own files, and the machine identifier every vendor call carries. Values; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace service {

struct ComputerInformation {
    std::string platform;      // "Linux"
    std::string systemVersion; // VERSION_ID of os-release cut to major.minor: "12", "22.04"
    std::string processor;     // the processor's brand text
    std::int32_t processorCount = 0;
    double memoryMegabytes = 0; // installed memory in MiB, fraction kept

    static ComputerInformation Gather();
    // This computer's values, gathered once; tests may put others in their place.
    static ComputerInformation ThisComputer();
    static void OverrideForTests(std::optional<ComputerInformation> values);

    static std::string ProcessorFromCpuInfo(std::string_view cpuInfo);
    static double Megabytes(std::uint64_t bytes);
};

// HMAC-SHA256 of the machine id (/etc/machine-id) under this program's own key, in hex: it
// names the computer to the service steadily without revealing the id itself, which systemd
// asks programs to keep confidential. Empty when the computer has no machine id.
std::string MachineIdentifier();
std::string MachineIdentifierFrom(std::string_view machineId);

} // namespace service
