#pragma once
// The contract of terrain/. Other folders include this header only.
#include "terrain/terrain_services.h"
