#include "core/AppContext.h"

namespace core {

AppContext AppContext::load()
{
    return {currentAppIdentity(), platform::Settings::instance()};
}

} // namespace core
