#pragma once
// The terrain engine's start and release, the planet load and unload, the
// switch of a planet to its destroyed form, and the textures of a planet.
// Every file comes from the terrain resource set; a map the engine cannot
// do without ends the program through the box "DED2 Error" (files.h).
#include <cstdint>

// Starts the engine: resource sets, definitions, pool, coast heights, the
// engine's parts and the shader probe. After it no planet is loaded.
void ded2Init();
// Releases what ded2Init and the loads made; harmless when nothing runs
// (the window's destruction and the terrain's stop both call it).
void ded2Release();
// Loads the planet of that name (compared without case; an unknown name
// loads the first planet), unloading the loaded one first.
void ded2LoadPlanet(const char* name, uint8_t detailFlag);
void ded2LoadPlanetAt(const char* name, double x, double y, double z, uint8_t detailFlag);
// Releases the sky dome's buffers and the planet's textures; the planet's
// records and maps stay until the next load.
void ded2UnloadPlanet();
// Turns the planet of that name (compared without case) into its destroyed
// form and reloads it at the camera when it is the loaded one. An unknown
// name changes nothing.
void ded2SetPlanetDestroyed(const char* name);
void ded2LoadPlanetTextures();
void ded2ReleaseClimateTextures();
// The device's shader versions; a force value other than 0 replaces the
// device's. Nothing on a renderer without shaders (the console).
void ded2ProbeShaderVersions(float forcePixel, float forceVertex);
// Chooses the terrain set ("RESLIB3.RES") and "RESLIB4.RES" among the open
// resource sets, once: later starts keep the first choice.
void ded2SelectResourceSets();
// "coastheight.ref" into ded2CoastHeights; a missing file (or one of
// another size) ends the program through the box.
void ded2InitCoastalHeights();
// True between ded2Init and ded2Release.
bool ded2Running();
