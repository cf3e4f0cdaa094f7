// The player's body at a service station or a jump pad (see station_use.h).
#include "world/station_use.h"

#include <cstdio>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "world/imports.h"

namespace {

// Without a radio hook the message is silently dropped. For the two questions the priority also
// carries the question kind.
void su_radio(const char* text, const char* voice, int ms, int colour, int priority) {
    if (world_import.radio_message_post) world_import.radio_message_post(0, text, voice, nullptr, ms, colour, priority);
}

}  // namespace

void player_use_station() { su_radio(msgtree_lookup("FP_USE_STATION"), "BEEP12.WAV", 0, 271, question_use_station); }

void player_use_jump_pad() { su_radio(msgtree_lookup("FP_USE_DJP"), "BEEP12.WAV", 0, 271, question_use_jump_pad); }

const char* station_wait_text(int wait_ms) {
    // The buffer is static, so the next call overwrites the text returned by this one.
    static char text[256];
    text[0] = 0;
    if (wait_ms <= 0) return text;
    // 59999 ms gives the text without a number, 60000 gives 2 and 125000 gives 3.
    if (wait_ms >= 60000) std::snprintf(text, sizeof text, "%s %d", msgtree_lookup("FP_STATION_WAIT2"), wait_ms / 60000 + 1);
    else std::snprintf(text, sizeof text, "%s", msgtree_lookup("FP_STATION_WAIT1"));
    return text;
}

void player_station_service() {
    dynamic* body = dynamics_player_craft();
    if (!body) return;
    // While a wait is running, only the remaining time is announced; neither the sound nor the
    // menu follows.
    if (body->station_service_ms != 0) {
        su_radio(station_wait_text(body->station_service_ms), "BEEP01.WAV", 1000, 15, 4);
        return;
    }
    sound_play("USE_STATION.WAV", nullptr, body, 0.0f, 1.0f, 0);
    if (world_import.open_station_menu) world_import.open_station_menu();
}
