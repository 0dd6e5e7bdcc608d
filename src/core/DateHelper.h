#pragma once
// A date and time usable in a file name: "2011-04-05 09.07.03". Stateless; safe
// from any thread.

#include "platform/Clock.h"

#include <string>

namespace core::DateHelper {

std::string DateTimeFilePath(const platform::LocalDateTime &date);
std::string DateTimeFilePath(platform::TimePoint date);

} // namespace core::DateHelper
