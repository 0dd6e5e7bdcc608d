/*
 * Turns a byte count into text by computing its value in all five units and then picking one. A
 * named unit gives the bare number; otherwise the best fitting unit is chosen and its suffix
 * added. The value array and both name tables share one index, so their order must agree.
 */
#include "core/FileSize.h"

#include "platform/Text.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace core::FileSize {

namespace {
constexpr std::array<const char *, 5> kSuffixes = {" Bytes", " KB", " MB", " GB", " TB"};
constexpr std::array<const char *, 5> kUnits = {"b", "kb", "mb", "gb", "tb"};

std::array<double, 5> inEveryUnit(std::uint64_t size)
{
    std::array<double, 5> values{};
    values[0] = static_cast<double>(size);
    for (std::size_t i = 1; i < values.size(); ++i)
        values[i] = values[i - 1] / 1000;
    return values;
}

double roundedToHundredths(double value)
{
    return std::round(value * 100) / 100;
}
} // namespace

std::string DisplayFileSize(std::uint64_t size)
{
    return DisplayFileSize("", size);
}

std::string DisplayFileSize(const std::string &unit, std::uint64_t size)
{
    const auto values = inEveryUnit(size);
    if (!unit.empty()) {
        const std::string wanted = text::lower(unit);
        for (std::size_t i = 0; i < kUnits.size(); ++i) {
            if (wanted == kUnits[i]) {
                char buffer[40];
                // Fifteen significant digits hide binary rounding noise, and %g drops trailing
                // zeros: 1500 bytes in "kb" print as 1.5.
                std::snprintf(buffer, sizeof buffer, "%.15g", values[i]);
                return buffer;
            }
        }
        return {};
    }
    if (size == 0)
        return "0 Bytes";
    std::size_t chosen = 0;
    // Testing before decrementing lets the unsigned index run from 4 down to 0 without wrapping.
    for (std::size_t i = values.size(); i-- > 0;) {
        if (values[i] >= 1) {
            chosen = i;
            break;
        }
    }
    // 999999 bytes first choose KB with 999.999, which rounds to 1000, so the step to MB follows.
    // TB has no successor and may show 1000 or more.
    while (chosen + 1 < values.size() && roundedToHundredths(values[chosen]) >= 1000)
        ++chosen;
    return text::formatHashes(values[chosen]) + kSuffixes[chosen];
}

} // namespace core::FileSize
