#include "terrain/ded2/engine_state.h"

ded2EngineState ded2Engine;
int32_t ded2ResourceSet = 0;
int32_t ded2ResourceSet2 = 0;
