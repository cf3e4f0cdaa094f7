/*
 * Defines the single engine state and the globals shared by start, planet load and release, with
 * their values before the first start.
 */
#include "terrain/ded2/engine_state.h"

#include "terrain/ded2/definitions.h"

ded2EngineState ded2Engine;
int32_t ded2ResourceSet = 0;
int32_t ded2ResourceSet2 = 0;

ded2PlanetType* ded2CurrentType = nullptr;
int32_t ded2CurrentPlanetIndex = 0;
int32_t ded2Tint[3] = {};
int32_t ded2TileMapTexture = 0;
int32_t ded2WindowX = 0, ded2WindowZ = 0;
uint8_t ded2CraterLayers[4] = {};
uint8_t ded2DetailFlag = 1;
uint8_t ded2CoastHeights[ded2CoastHeightBytes] = {};
float ded2PixelShaderVersion = 0, ded2VertexShaderVersion = 0;
uint8_t ded2NoCloudShader = 0, ded2NoOceanShader = 0;

// False as well when no type is set, as after ded2Release.
bool ded2OnGasGiant() { return ded2CurrentType && ded2CurrentType->gaseous == 1; }
