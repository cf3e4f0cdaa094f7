#pragma once
// The contract of terrain/. Other folders include this header only.
#include "terrain/planet_standin.h"
#include "terrain/terrain_services.h"
#include "terrain/ded2/craters.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/scenes.h"
#include "terrain/ded2/tokens.h"
#include "terrain/ded2/transitions.h"
