/*
 * Replaces only the first occurrence of token; text without it comes back unchanged.
 */
#include "vendor/gui/VendorText.h"

namespace vendorgui {

QString replaceFirst(QString text, const QString &token, const QString &value)
{
    const auto at = text.indexOf(token);
    if (at >= 0)
        text.replace(at, token.size(), value);
    return text;
}

} // namespace vendorgui
