#pragma once
// How high a text label must be to show all of its text wrapped at its current width, in its
// own font (family, size, underline, bold, italic). The label is not changed. GUI thread only.

class QLabel;

namespace StaticTextHeight {
int ReturnStaticTextHeight(const QLabel &label);
}
