/*
 * Read makes up the serial number from random letters; before it runs, SerialNumber returns an
 * empty string.
 */
#include "device/SysInfoDeviceInfo.h"

#include <random>

void SysInfoDeviceInfo::Read()
{
    std::random_device seed;
    std::mt19937 generator(seed());
    std::uniform_int_distribution<int> letter('A', 'Z');
    std::string serial;
    for (int i = 0; i < 10; ++i)
        serial += static_cast<char>(letter(generator));
    _serialNumber = serial;
}
