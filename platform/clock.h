#pragma once
// Clocks of the game: all frame and tick timing counts milliseconds.
#include <cstdint>

// Milliseconds since the first call in this process; that first call fixes the origin.
uint32_t elapsed_ms();

namespace platform {

// A free-running millisecond counter with an arbitrary origin that wraps like a
// 32-bit value (the role timeGetTime plays); compare with unsigned differences.
uint32_t time_ms();

// High-resolution seconds since an arbitrary origin, for measurement.
double seconds_now();

void sleep_ms(uint32_t ms);

}  // namespace platform
