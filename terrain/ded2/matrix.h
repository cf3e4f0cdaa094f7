#pragma once
// The matrices the terrain's own passes hand their programs.
#include "core/core.h"

// `a` transposed: the renderer keeps row-vector order, the program texts
// apply their matrices to a column vector.
inline zrMatrix ded2Transposed(const zrMatrix& a) {
    zrMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[c * 4 + r] = a.m[r * 4 + c];
    return out;
}
