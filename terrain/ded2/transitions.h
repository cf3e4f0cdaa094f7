#pragma once
// The transition rule of the ground layers: which mask of the 4 x 4 mask
// atlas, and in which orientation, blends a layer into a cell from the set
// of its eight neighbours that hold it.
#include <array>
#include <cstdint>

// A neighbour position as a bit of a set: bit 3 (dz + 1) + (dx + 1), the
// order of a cell's 3 x 3 neighbourhood (bit 4, the cell itself, unused).
constexpr uint16_t ded2Neighbour(int dx, int dz) { return uint16_t(1u << (3 * (dz + 1) + (dx + 1))); }

struct ded2TransitionRow {
    uint16_t positions;  // every one of them must be in the set
    uint8_t mask;        // 1..16; 16 is the two-opposite-corners entry
    uint8_t orientation;
};

// The rule's 46 rows in order; the last row whose positions all lie in the
// set wins, (1, 1) when none does.
extern const std::array<ded2TransitionRow, 46> ded2TransitionRows;

// The mask and orientation of a neighbour set.
void ded2TransitionFor(uint16_t set, uint8_t& mask, uint8_t& orientation);
