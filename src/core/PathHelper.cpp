/*
 * Takes what follows the last slash, or everything when there is none.
 */
#include "core/PathHelper.h"

namespace core::PathHelper {

std::string GetFileName(std::string_view path)
{
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace core::PathHelper
