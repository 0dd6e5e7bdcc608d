#pragma once
// A plain mark of the keyboard's place: a frame in the palette's highlight colour drawn over the
// edge of a control (of a list's, table's or text box's viewport) while the control has the
// focus. The style's own focus marks are faint or missing on lists, text boxes and toolbar
// buttons; this one shows wherever the keyboard is. GUI thread only; the mark is a child of the
// control and goes with it.

class QWidget;

namespace controls {

inline constexpr int kFocusMarkWidth = 2;

// Marks control while it has the focus.
void ShowFocusMark(QWidget *control);

} // namespace controls
