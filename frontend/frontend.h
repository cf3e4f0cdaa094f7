#pragma once
// The contract of frontend/. Other folders include this header only.
#include "frontend/kit.h"
#include "frontend/screens.h"
