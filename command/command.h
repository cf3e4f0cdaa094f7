#pragma once
// The contract of command/. Other folders include this header only.
#include "command/radio.h"
#include "command/tacops.h"
