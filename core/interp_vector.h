#pragma once
// A zrVector that moves by itself from a start value to a target value,
// linearly over a given time, as it is stepped with the elapsed time.
#include <cstdint>

#include "core/maths.h"

class zrVectorI : public zrVector {
public:
    float t = 0;       // progress: 0 at the start, 1 at the target
    float rate = 0;    // progress per second, 1 / duration
    zrVector start;    // value when the move began
    zrVector target;   // value at its end
    int32_t done = 1;  // no move in progress

    // Starts a move from the current value; 0 seconds jumps to the target at
    // once (start and target are then left as they were).
    void moveTo(const zrVector& to, float seconds);
    // Advances the move; past its end the value is the target and the move
    // ends. A step that lands exactly on the end leaves the move open.
    void step(float seconds);
};
