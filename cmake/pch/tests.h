// GoogleTest and GoogleMock on top of the standard headers, for every test file.
#pragma once

#include "code.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
