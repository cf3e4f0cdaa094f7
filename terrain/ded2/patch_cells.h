#pragma once
// The patch's cell records: one base ground layer and up to five overlays
// that fade each higher neighbour layer into the cell through a transition
// mask, and the coast rule that turns a sea cell beside land into a flat
// coast cell drawn with the water map.
#include <cstdint>

struct ded2PatchCell;

// Fills the layers, masks and coast of `record` from window cell (x, z)
// and its eight neighbours (indices wrapped into the window). A coast cell
// sets the four window cells at its corners to height 0.
void ded2BuildPatchCell(int32_t x, int32_t z, ded2PatchCell& record);
// The cell records of the patch around the camera: cell (column j, row i),
// 2n a row, from window cell (ded2WindowX - n + j, ded2WindowZ - n + i),
// with its corners, texture and mask coordinates.
void ded2BuildPatchCells(int32_t n);
