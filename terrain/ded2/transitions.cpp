/*
 * Picks a blending mask and its orientation by testing a neighbour set against an ordered table of
 * patterns. A row matches when its positions are a subset of the set, and a later match replaces
 * an earlier one, so the order of the rows is part of the rule. The table runs from lone corners
 * to all four edges, which lets the edge rows override the corner rows.
 */
#include "terrain/ded2/transitions.h"

namespace {

constexpr uint16_t ded2RuleN(int dx, int dz) { return ded2Neighbour(dx, dz); }
// The corners are bits 0, 2, 6 and 8 (0x145), the edges bits 1, 3, 5 and 7 (0xAA).
constexpr uint16_t ded2RuleCorners = ded2RuleN(-1, -1) | ded2RuleN(1, -1) | ded2RuleN(-1, 1) | ded2RuleN(1, 1);
constexpr uint16_t ded2RuleEdges = ded2RuleN(0, -1) | ded2RuleN(-1, 0) | ded2RuleN(1, 0) | ded2RuleN(0, 1);

}  // namespace

// A corner beside a held edge changes nothing: (0, -1) with (-1, -1) first matches the corner row
// (5, 0), then the edge row (1, 2), which stands. Only corners away from the edge have combined
// rows. A row moved above one of its own subsets would lose to that subset whenever both match.
const std::array<ded2TransitionRow, 46> ded2TransitionRows = {{
    {ded2RuleN(-1, -1), 5, 0},
    {ded2RuleN(1, -1), 5, 3},
    {ded2RuleN(-1, 1), 5, 1},
    {ded2RuleN(1, 1), 5, 2},
    {ded2RuleN(-1, -1) | ded2RuleN(1, 1), 16, 0},
    {ded2RuleN(1, -1) | ded2RuleN(-1, 1), 16, 1},
    {ded2RuleN(-1, -1) | ded2RuleN(1, -1), 4, 0},
    {ded2RuleN(1, -1) | ded2RuleN(1, 1), 4, 3},
    {ded2RuleN(1, 1) | ded2RuleN(-1, 1), 4, 2},
    {ded2RuleN(-1, 1) | ded2RuleN(-1, -1), 4, 1},
    {ded2RuleN(-1, -1) | ded2RuleN(1, -1) | ded2RuleN(-1, 1), 7, 0},
    {ded2RuleN(1, -1) | ded2RuleN(1, 1) | ded2RuleN(-1, -1), 7, 3},
    {ded2RuleN(1, 1) | ded2RuleN(-1, 1) | ded2RuleN(1, -1), 7, 2},
    {ded2RuleN(-1, 1) | ded2RuleN(-1, -1) | ded2RuleN(1, 1), 7, 1},
    {ded2RuleCorners, 8, 0},
    {ded2RuleN(0, -1), 1, 2},
    {ded2RuleN(-1, 0), 1, 3},
    {ded2RuleN(1, 0), 1, 1},
    {ded2RuleN(0, 1), 1, 0},
    {ded2RuleN(0, -1) | ded2RuleN(-1, 1), 9, 0},
    {ded2RuleN(-1, 0) | ded2RuleN(1, 1), 9, 1},
    {ded2RuleN(1, 0) | ded2RuleN(-1, -1), 9, 3},
    {ded2RuleN(0, 1) | ded2RuleN(1, -1), 9, 2},
    {ded2RuleN(0, -1) | ded2RuleN(1, 1), 10, 0},
    {ded2RuleN(-1, 0) | ded2RuleN(1, -1), 10, 1},
    {ded2RuleN(1, 0) | ded2RuleN(-1, 1), 10, 3},
    {ded2RuleN(0, 1) | ded2RuleN(-1, -1), 10, 2},
    {ded2RuleN(0, -1) | ded2RuleN(-1, 1) | ded2RuleN(1, 1), 11, 0},
    {ded2RuleN(-1, 0) | ded2RuleN(1, -1) | ded2RuleN(1, 1), 11, 1},
    {ded2RuleN(1, 0) | ded2RuleN(-1, 1) | ded2RuleN(-1, -1), 11, 3},
    {ded2RuleN(0, 1) | ded2RuleN(-1, -1) | ded2RuleN(1, -1), 11, 2},
    {ded2RuleN(0, -1) | ded2RuleN(0, 1), 13, 2},
    {ded2RuleN(-1, 0) | ded2RuleN(1, 0), 13, 1},
    {ded2RuleN(0, -1) | ded2RuleN(-1, 0), 3, 3},
    {ded2RuleN(-1, 0) | ded2RuleN(0, 1), 3, 0},
    {ded2RuleN(1, 0) | ded2RuleN(0, -1), 3, 2},
    {ded2RuleN(0, 1) | ded2RuleN(1, 0), 3, 1},
    {ded2RuleN(0, -1) | ded2RuleN(-1, 0) | ded2RuleN(1, 1), 12, 0},
    {ded2RuleN(-1, 0) | ded2RuleN(0, 1) | ded2RuleN(1, -1), 12, 1},
    {ded2RuleN(1, 0) | ded2RuleN(0, -1) | ded2RuleN(-1, 1), 12, 3},
    {ded2RuleN(0, 1) | ded2RuleN(1, 0) | ded2RuleN(-1, -1), 12, 2},
    {ded2RuleN(0, -1) | ded2RuleN(-1, 0) | ded2RuleN(1, 0), 14, 1},
    {ded2RuleN(-1, 0) | ded2RuleN(0, 1) | ded2RuleN(0, -1), 14, 2},
    {ded2RuleN(1, 0) | ded2RuleN(0, -1) | ded2RuleN(0, 1), 14, 0},
    {ded2RuleN(0, 1) | ded2RuleN(1, 0) | ded2RuleN(-1, 0), 14, 3},
    {ded2RuleEdges, 15, 0},
}};

// Each of the eight neighbours has a row of its own, so the starting (1, 1) survives only when the
// set holds none of them.
void ded2TransitionFor(uint16_t set, uint8_t& mask, uint8_t& orientation) {
    mask = 1;
    orientation = 1;
    for (const ded2TransitionRow& row : ded2TransitionRows)
        if ((set & row.positions) == row.positions) {
            // The scan goes on after a match because the last one counts. For all corners plus (0,
            // -1), the set 0x147, the result passes through (8, 0), (1, 2), (9, 0) and (10, 0) and
            // ends at (11, 0).
            mask = row.mask;
            orientation = row.orientation;
        }
}
