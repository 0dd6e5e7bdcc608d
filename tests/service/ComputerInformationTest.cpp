/*
 * Checks how processor text, memory sizes and the machine id are turned into report values, using
 * fixed inputs, and then gathers real values on the machine running the tests. The fixed cases pin
 * exact results, while the gathered ones are held to loose bounds because they differ between
 * machines.
 */
#include "service/client/ComputerInformation.h"

#include <gtest/gtest.h>

using service::ComputerInformation;

TEST(ComputerInformation, ProcessorNameFromCpuInfo)
{
    EXPECT_EQ(ComputerInformation::ProcessorFromCpuInfo("processor\t: 0\nvendor_id\t: GenuineIntel\n"
                                                        "model name\t: Intel(R) Core(TM) i5 CPU @ 2.40GHz\n"),
              "Intel(R) Core(TM) i5 CPU @ 2.40GHz");
    // This sample has no "model name" line, so the name comes from the capitalised "Processor"
    // line.
    EXPECT_EQ(ComputerInformation::ProcessorFromCpuInfo("Processor\t: ARMv7 rev 4 (v7l)\nHardware\t: BCM2835\n"),
              "ARMv7 rev 4 (v7l)");
    EXPECT_EQ(ComputerInformation::ProcessorFromCpuInfo(""), "");
}

TEST(ComputerInformation, MemoryIsMebibytesWithFraction)
{
    // 4 << 30 bytes are 4 * 1024 MiB, hence 4096.0. One MiB plus half a MiB must give 1.5, which
    // an integer division would cut to 1.
    EXPECT_DOUBLE_EQ(ComputerInformation::Megabytes(4ull << 30), 4096.0);
    EXPECT_DOUBLE_EQ(ComputerInformation::Megabytes((1ull << 20) + (1ull << 19)), 1.5);
}

TEST(ComputerInformation, GatheredValuesDescribeThisComputer)
{
    const ComputerInformation info = ComputerInformation::Gather();
    EXPECT_EQ(info.platform, "Linux");
    EXPECT_GT(info.processorCount, 0);
    EXPECT_GT(info.memoryMegabytes, 1.0);
}

// The identifier is an HMAC, never the machine id itself; the value is Python's
// hmac.new(key, id, sha256).hexdigest() for the same key and id.
TEST(MachineIdentifier, IsKeyedHashOfTheMachineId)
{
    const std::string id = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(service::MachineIdentifierFrom(id + "\n"),
              "237faa08463e18dc3bf055fa9c04e646b6c95ec5734724c4a8d62c5390429eb1");
    // An empty id gives an empty identifier, not the hash of an empty string.
    EXPECT_EQ(service::MachineIdentifierFrom(""), "");
    EXPECT_EQ(service::MachineIdentifier().find(id), std::string::npos);
}
