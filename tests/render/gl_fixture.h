#pragma once
// The device fixture lives in the test support, shared with the 2D layer's tests.
#include "tests/support/gl_fixture.h"
