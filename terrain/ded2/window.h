#pragma once
// The cell window around the camera: each of its 256 x 256 cells gets a
// height from the maps and the climate bands, crater dents, a slope, a
// shade colour, a ground layer and a texture variant, and a texel of the
// window's colour image. A camera that changes cell builds only the rows
// and columns that enter the window.
#include <cstdint>

// The window's colour image: row z, column x, alpha 255.
extern uint32_t ded2CellColours[256][256];
extern int32_t ded2WindowLastX, ded2WindowLastZ;      // camera cell of the last build
extern int32_t ded2WindowSampleX, ded2WindowSampleZ;  // the camera's wrap position for the build
// Cells built since the program started (the tests count a build's work).
extern int64_t ded2CellsBuilt;
extern int32_t ded2UpdateLastX, ded2UpdateLastZ;  // camera cell of the last update's build
extern int32_t ded2PatchReady;                    // 1 after a complete build
extern int32_t ded2PatchWidth, ded2PatchHeight;   // vertices a row and rows: 2n + 1
// Pool indices of the 3 x 3 patch cells around the camera's cell, row by
// row; -1 while the engine's nearCellsOn is 0.
extern int32_t ded2NearCells[9];
// The patch's vertices from the window: (2n + 1)^2 around the camera's
// cell, n = viewCells + 1, lit, with alpha 0 on the border.
void ded2BuildPatchVertices(int32_t n);

// A channel (0 red, 1 green, 2 blue; `shift` its place in `colour`) as the
// patch lights it: (X + tint + fog) / 3 - darkness + weather light - 200,
// clamped into 0..255.
int32_t ded2LitChannel(uint32_t colour, int shift, int channel);

// The per-frame update: the light update, then, when the camera changed
// cell or a rebuild or relight is asked, the window build, the placement
// query, the patch cells and vertices, the batches and the near grid.
void ded2UpdateTerrain(int32_t placeObjects);

// Any window index into 0..255 (the window is a torus).
inline int32_t ded2WrapWindow(int32_t v) { return v & 255; }
// The floating remainder of a / b, with the sign of a.
float ded2FloatMod(float a, float b);
// Latitude band 0..255 of a cell `rows` cells north of the camera's cell:
// 0 at both edges of the planet in z, 255 in its middle.
int32_t ded2WindowLatitude(int32_t rows);

// Keeps the window around the camera's cell (cx, cz) at wrap position
// (wx, wz): a full build while rebuildAll is set, else the entering rows
// and columns.
void ded2BuildWindow(int32_t cx, int32_t cz, int32_t wx, int32_t wz);
// Builds window cell (x, z) from the maps at wrap position (sx, sz) with
// the climate band of latitude `latitude`.
void ded2BuildCell(int32_t x, int32_t z, int32_t sx, int32_t sz, int32_t latitude);
// The shade colour of a cell (0x00RRGGBB) from its band's scale k and
// height h, with the shade terms of the cell being built.
uint32_t ded2CellShadeColour(int32_t k, float h);
