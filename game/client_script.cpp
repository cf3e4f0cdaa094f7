// A test client's input script and world dump (see client_script.h).
#include "game/client_script.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/input_script.h"
#include "game/world_dump.h"
#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "player/player.h"
#include "world/world.h"

std::string client_script_path;
std::string client_dump_path;

namespace {

std::vector<input_event> script_events;
// Index of the next event to apply; events before it are done and are not looked at again.
size_t script_next = 0;
bool script_running = false;    // the first frame with a controlled object came
// Moved forward while a "wait_players" event holds the script, so later events keep their distance
// from it.
int script_first_tick = 0;      // world_tick_count at that frame
vec3d script_start;             // where the controlled object was then
bool dump_written = false;

// Output is cut at 255 characters, the buffer's size less the closing zero.
std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// The players this client knows, itself among them.
int known_players() {
    // Counts from slot 1, so record 0, which the dump does list, is not among the players.
    int n = 0;
    for (int slot = 1; slot <= mp_client_slots; ++slot) n += mp_clients[slot].is_connected() ? 1 : 0;
    return n;
}

}  // namespace

bool client_script_open() {
    if (client_script_path.empty()) return true;
    std::string error;
    script_events.clear();
    if (!input_script_read(client_script_path, script_events, error)) {
        std::fprintf(stderr, "qvrnmp: +input %s\n", error.c_str());
        log_printf("Input script refused: %s\n", error.c_str());
        return false;
    }
    return true;
}

void client_script_frame() {
    // Until the player controls an object no frame is counted, so a slow join does not use up the
    // script's time.
    if (client_script_path.empty() || !player_craft) return;
    if (!script_running) {
        script_running = true;
        script_first_tick = world_tick_count;
        script_start = player_craft->position;
        platform::input_script_enable(true);
        // The launch beside the station has already ended the start's
        // autopilot; the script makes sure it holds the controls at once.
        if (craft_record* rec = craft_record_of(player_craft)) rec->order_bits &= uint8_t(~0x03u);
    }
    const long frame = long(world_tick_count) - script_first_tick;
    // Takes events in list order and stops at the first whose frame is still to come. When ticks
    // were skipped, the overdue ones are all applied in this one call.
    for (; script_next < script_events.size() && script_events[script_next].frame <= frame; ++script_next) {
        const input_event& e = script_events[script_next];
        if (e.kind == input_event::call && e.name == "wait_players" && known_players() < e.value) {
            // The frames stand still at this one until the players are known.
            script_first_tick = world_tick_count - int(e.frame);
            break;
        }
        input_event_apply(e);
    }
    // Runs on every counted frame, also while the loop above is held by a wait.
    input_script_type_step();
}

std::string client_network_dump_text() {
    std::string out = format("network: own slot %d\n", int(mp_own_slot));
    if (script_running)
        out += format("player start (%.1f, %.1f, %.1f)\n", script_start.x, script_start.y, script_start.z);
    if (player_craft) out += format("player object net %d\n", int(player_craft->mp_id));
    for (int slot = 0; slot <= mp_client_slots; ++slot) {
        const mp_client& c = mp_clients[slot];
        if (!c.is_connected()) continue;
        const dynamic* body = c.body_object();
        const dynamic* craft = c.craft_object();
        out += format("  record %d \"%s\" body net %d craft net %d region %d\n", slot, c.name,
                      body ? int(body->mp_id) : 0, craft ? int(craft->mp_id) : 0, int(c.region));
    }
    return out;
}

void client_script_finish() {
    if (client_dump_path.empty() || dump_written) return;
    // Set before the write, so a failed write is logged once and not tried again.
    dump_written = true;
    std::ofstream file(client_dump_path, std::ios::binary);
    file << world_dump_text() << client_network_dump_text();
    if (!file) log_printf("The world dump %s was not written\n", client_dump_path.c_str());
}

void client_script_reset() {
    client_script_path.clear();
    client_dump_path.clear();
    script_events.clear();
    script_next = 0;
    script_running = false;
    script_first_tick = 0;
    script_start = {};
    dump_written = false;
    input_script_reset();
}
