/*
 * Keeps start, target and progress, and recomputes the value from them on each step, so rounding
 * in x, y and z does not build up.
 */
#include "core/interp_vector.h"

void zrVectorI::moveTo(const zrVector& to, float seconds) {
    if (seconds == 0) {
        x = to.x; y = to.y; z = to.z;
        done = 1;
        return;
    }
    start = zrVector(x, y, z);
    target = to;
    // A 2 second move has rate 0.5.
    rate = 1 / seconds;
    t = 0;
    done = 0;
}

void zrVectorI::step(float seconds) {
    if (done) return;
    t += seconds * rate;
    if (t > 1) {
        x = target.x; y = target.y; z = target.z;
        done = 1;
        return;
    }
    x = start.x + t * (target.x - start.x);
    y = start.y + t * (target.y - start.y);
    z = start.z + t * (target.z - start.z);
}
