/*
 * Stores the toolbar pointer it is given; Resize does nothing.
 */
#include "controls/FlexibleSpaceToolbar.h"

FlexibleSpaceToolbar::FlexibleSpaceToolbar(QToolBar *toolbar) : mToolbar(toolbar) {}

void FlexibleSpaceToolbar::Resize() {}
