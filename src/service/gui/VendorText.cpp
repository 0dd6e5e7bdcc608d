/*
 * Fills one placeholder at a time; text without the token comes back unchanged.
 */
#include "service/gui/VendorText.h"

namespace servicegui {

QString replaceFirst(QString text, const QString &token, const QString &value)
{
    const auto at = text.indexOf(token);
    if (at >= 0)
        text.replace(at, token.size(), value);
    return text;
}

} // namespace servicegui
