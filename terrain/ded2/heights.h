#pragma once
// The ground-height samplers: the fine near grid around the camera's cell,
// the 256 x 256 cell window, and the planet-wide map. They read only the
// maps in memory, allocate nothing and look up a fixed number of heights.
#include <cstdint>

// Terrain height at world (x, z). Every tile answers from the same maps,
// which hold only the area around the camera: positions more than 128
// cells from it alias onto nearer cells.
float ded2HeightAt(double x, double z);
// Height at a position inside the current tile: the near grid when it
// covers the position, else the cell window's two triangles; 0 on a gas giant.
float ded2GroundHeight(float offsetX, float offsetZ);
// The same, also the near-grid fine cell used (1, 1 when the near grid did
// not answer).
float ded2GroundHeightCell(float offsetX, float offsetZ, int32_t* fineX, int32_t* fineZ);
// The near grid's answer, -1 when the position lies outside it (more than
// one cell from the camera's cell, or on its outer fine row or column).
float ded2NearHeight(float offsetX, float offsetZ, int32_t* fineX, int32_t* fineZ);
// Height of window cell (ix, iz), each index wrapped into the window.
float ded2CellHeight(int32_t ix, int32_t iz);
// Byte (x, z) of the 1,024 x 1,024 tile map and of the 512 x 256
// planet-wide map, the indices wrapped into the maps.
uint8_t ded2HeightMapByte(int32_t x, int32_t z);
uint8_t ded2GlobalMapByte(int32_t x, int32_t z);
// Planet-wide height at world (x, z) from the 512 x 256 map.
float ded2GlobalHeightAt(double x, double z);
// Negates every byte of the maps the current planet marks as inverted
// (applied once by the planet load after reading them).
void ded2InvertHeightMaps();
