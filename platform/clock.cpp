/*
 * Reads the steady clock, so changes to the system time don't disturb timing, and puts the calling
 * thread to sleep.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform {

uint32_t time_ms() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double seconds_now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void sleep_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace platform

uint32_t elapsed_ms() {
    static const uint32_t origin = platform::time_ms();
    // Unsigned subtraction stays right when the counter wraps: origin 4294967290 and a reading of
    // 5 give 11.
    return platform::time_ms() - origin;
}
