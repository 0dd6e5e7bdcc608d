#pragma once
// A message to the user from a page: a window-modal box over the main window with an OK button,
// shown without blocking the caller. Outside texts (device names, paths) in it stay plain text.
// GUI thread only.

#include <QString>

class QWidget;

namespace pages {

void ShowMessage(QWidget *page, const QString &message);

} // namespace pages
