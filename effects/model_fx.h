#pragma once
// The effect objects that a model makes when it is loaded by a special name:
// the jump gate's swirl (effects/fast_glow.h) and the black hole, wormhole
// and flux field bodies (effects/anomaly_fx.h).
#include "effects/anomaly_fx.h"

// Fills the model's effect hooks and the model drawing's anomaly entry
// (start-up does this once).
void model_fx_register();
