#pragma once
// The contract of terrain/. Other folders include this header only.
#include "terrain/planet_standin.h"
#include "terrain/terrain_services.h"
