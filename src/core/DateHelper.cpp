/*
 * Formats a local time as SQL-style text and swaps its colons for dots; a time point is converted
 * to local time first.
 */
#include "core/DateHelper.h"

#include "platform/Text.h"

namespace core::DateHelper {

std::string DateTimeFilePath(const platform::LocalDateTime &date)
{
    return text::replaceAll(platform::sqlDateTime(date), ":", ".");
}

std::string DateTimeFilePath(platform::TimePoint date)
{
    return DateTimeFilePath(platform::toLocal(date));
}

} // namespace core::DateHelper
