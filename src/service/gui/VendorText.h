#pragma once
// Filling the placeholders of window texts ("#Program#", "#Year#" …): the first occurrence of
// the token is replaced, once. Any thread.

#include <QString>

#include <string>

namespace servicegui {

QString replaceFirst(QString text, const QString &token, const QString &value);
inline QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace servicegui
