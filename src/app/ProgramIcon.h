#pragma once
// The program's picture, drawn here: a rounded square with a player in it and an arrow
// carrying a note down to a disk. GUI thread.

#include <QPixmap>

namespace ProgramIcon {
// The 128 by 128 program picture, drawn once and kept.
const QPixmap &picture();
QPixmap draw(int size);
} // namespace ProgramIcon
