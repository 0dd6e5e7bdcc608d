// The test headers and the window headers together, for tests of window code.
#pragma once

#include "tests.h"
#include "code_widgets.h"
