#include "core/AppContext.h"

namespace core {

AppContext AppContext::load()
{
    const platform::Settings &settings = platform::Settings::instance();
    return {currentAppIdentity(), settings, platform::VolumeMonitor::Options::fromSettings(settings)};
}

} // namespace core
