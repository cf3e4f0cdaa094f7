#pragma once
// The sequence that flies an object through its hyperspace anomaly: it
// slows down, turns to the entry, shimmers out (or waits five seconds when
// nobody watches), is carried from entry to exit with an eased start and
// stop, shimmers back in and is let go. Objects it tows shimmer with it.
#include <cstdint>

struct dynamic;

// One step of the sequence for an object whose `transit` names an anomaly;
// the caller runs nothing else of the motion step for it in that update.
void transit_step(dynamic& object, int32_t ms);
// The eased progress of the carry at t = elapsed / duration (0..1).
double transit_carry_progress(double t);
// The carry speed is never above this.
inline constexpr float transit_speed_cap = 262144.0f;
