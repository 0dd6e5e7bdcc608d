/*
 * Derives the volume sources from the settings before the settings are moved into the context.
 */
#include "core/AppContext.h"

namespace core {

AppContext AppContext::load()
{
    platform::Settings settings = platform::Settings::loadForUser();
    auto volumeSources = platform::VolumeMonitor::Options::fromSettings(settings);
    return {AppIdentity{}, std::move(settings), std::move(volumeSources)};
}

} // namespace core
