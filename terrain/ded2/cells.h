#pragma once
// The cell window around the terrain camera: 256 x 256 cells of 800 units,
// indexed by the cell within the tile modulo 256 (a toroidal window). The
// window build fills it; the height samplers read it.
#include <cstdint>

#pragma pack(push, 1)
struct ded2Cell {
    uint32_t colour;   // shade colour 0x00RRGGBB
    uint8_t layer;     // ground texture layer slot: 0 under the sea
    uint8_t variant;   // atlas entry of the layer's texture
    int8_t slope;      // the cell's height byte minus the average of its corners
    float height;      // world units
    uint8_t levelled;  // set by the ground mode of the placement query
};
#pragma pack(pop)
static_assert(sizeof(ded2Cell) == 12);

inline constexpr int ded2WindowCells = 256;
// First index x, second z.
extern ded2Cell ded2Cells[ded2WindowCells][ded2WindowCells];
