/*
 * Defines the one shared cell window array, zero-filled at program start.
 */
#include "terrain/ded2/cells.h"

ded2Cell ded2Cells[ded2WindowCells][ded2WindowCells] = {};
