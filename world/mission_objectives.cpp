// The mission objectives' sequencer and the HQ entries of the player log.
#include "world/mission_objectives.h"

#include <cstdio>
#include <string>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "player/player.h"
#include "world/connect.h"
#include "world/imports.h"
#include "world/script_strings.h"
#include "world/wings.h"

// Steps the mission objectives through their phases on the campaign clock. Each due tick makes one
// change: it sets the phase and the next time and then fires the matching user event. The skip and
// close commands only set the next time to 0 and run a tick, so they take the same path as the
// clock. Starting an objective also writes its lines to the player log through hq_log_write.
mission_objectives_state mission_objectives;
int32_t script_gear_profile = -1;

namespace {

int32_t campaign_minutes() { return gamer ? gamer->clock_minutes : 0; }

// The cast keeps the low 16 bits: 65,537 fires event 1.
void fire(int32_t key) { script_user_event(int16_t(key)); }

// The current objective starts: phase 1 for its run time, its HQ entry and
// announcement, its start event.
void start_objective(mission_objectives_state& m, const mission_objective& o, int32_t now) {
    m.phase = objective_running;
    m.skip_allowed = 0;
    m.reminder_ms = objective_reminder_ms;
    m.next_time = now + o.run_time;
    // A first try that fails to open the log writes the date line instead; the second call then
    // tries to append the entry again.
    if (!hq_log_write(o.lines)) hq_log_write(o.lines);
    if (world_import.radio_message_post)
        world_import.radio_message_post(0, msgtree_lookup("ZRV24"), "ZRV24.WAV", nullptr, 1000, 15, 4);
    // Fired last, when phase and next time already describe the new objective.
    fire(o.start_event);
}

}  // namespace

// The pointer leads into the objectives vector, so it must not be kept across a set or free.
const mission_objective* mission_current_objective() {
    const mission_objectives_state& m = mission_objectives;
    if (m.current < 0 || size_t(m.current) >= m.objectives.size()) return nullptr;
    return &m.objectives[size_t(m.current)];
}

void mission_objectives_set(std::vector<mission_objective> objectives) {
    mission_objectives = {};
    mission_objectives.objectives = std::move(objectives);
    // An empty list keeps current at -1.
    if (!mission_objectives.objectives.empty()) mission_objectives.current = 0;
}

void mission_objectives_free() { mission_objectives = {}; }

void mission_objectives_tick() {
    mission_objectives_state& m = mission_objectives;
    if (m.objectives.empty() || m.phase == objective_finished) return;
    if (m.phase == objective_not_started) {
        m.current = 0;
        // Zero means no time set yet: the first objective starts one minute from now, so clock 600
        // gives 601.
        if (m.next_time == 0) m.next_time = campaign_minutes() + 1;
    }
    const mission_objective* o = mission_current_objective();
    if (!o) return;
    const int32_t now = campaign_minutes();
    if (now >= m.next_time) {
        switch (m.phase) {
        case objective_running:
            m.phase = objective_ended;
            // Counted from the actual minute of the change, not the planned one, so a late or
            // early end shifts what follows.
            m.next_time = now + o->wrap_up_time;
            fire(o->end_event);
            break;
        case objective_ended:
            m.phase = objective_completed;
            m.next_time = now + o->pause;
            events_mute_sounds(timed_event_queue);
            events_mute_sounds(minute_event_queue);
            fire(o->completion_event);
            break;
        case objective_completed:
            // The last objective has no successor and stays in this phase.
            if (size_t(m.current) + 1 >= m.objectives.size()) break;
            ++m.current;
            start_objective(m, m.objectives[size_t(m.current)], now);
            break;
        default:
            start_objective(m, *o, now);
            break;
        }
        // One phase change per tick; the arrival check and the reminder wait for a later one.
        return;
    }
    if (m.phase == objective_running) {
        const dynamic* player = dynamics_player_craft();
        const region* r = player ? region_from_handle(player->region) : nullptr;
        // Makes the phase due, so the next tick ends it through the normal path.
        if (r && r->index == o->region) m.next_time = 0;
    }
    // Outside phases 2 and 3 the countdown is refilled each tick, so it never runs out there.
    if (m.phase != objective_ended && m.phase != objective_completed) m.reminder_ms = objective_reminder_ms;
    m.reminder_ms -= objective_tick_ms;
    // From 5,000 in steps of 100, the value is 0 after 50 ticks and fires at -100. A value above
    // the limit is also reset.
    if (m.reminder_ms < 0 || m.reminder_ms > objective_reminder_ms) {
        fire(o->reminder_event);
        m.reminder_ms = objective_reminder_ms;
    }
}

bool mission_objective_skip() {
    mission_objectives_state& m = mission_objectives;
    if (m.phase != objective_ended || !m.skip_allowed) return false;
    // One permission serves for one skip.
    m.skip_allowed = 0;
    m.next_time = 0;
    mission_objectives_tick();
    return true;
}

bool mission_objective_close() {
    mission_objectives_state& m = mission_objectives;
    if (m.phase != objective_completed) return false;
    m.next_time = 0;
    mission_objectives_tick();
    return true;
}

bool mission_local_player() { return gamer != nullptr && !console_mode; }

bool hq_log_write(std::span<const int16_t> lines) {
    if (!mission_local_player()) return true;
    const std::string path = player_log_path();
    const size_t slash = path.find_last_of('\\');
    if (slash != std::string::npos) platform::make_folder(path.substr(0, slash));
    FILE* f = platform::open_file(path, "ab");
    if (!f) {
        gamer->log_date_line();
        return false;
    }
    // The second modulo keeps negative clocks in range: -1 gives 1,439, or 23:59, and 1,505 gives
    // 65, or 01:05.
    const int32_t minutes = ((campaign_minutes() % 1440) + 1440) % 1440;
    char time[8];
    std::snprintf(time, sizeof time, "%02d:%02d", minutes / 60, minutes % 60);
    std::string entry = std::string("    ") + time + " - " + msgtree_lookup("SCRIPT_LOG_HQ");
    // Pushed as a character, since appending a literal would drop the NUL.
    entry.push_back('\0');
    for (const int16_t line : lines) {
        entry += "    ";
        entry += script_string(line);
        entry.push_back('\0');
    }
    entry += " ";
    entry.push_back('\0');
    std::fwrite(entry.data(), 1, entry.size(), f);
    std::fclose(f);
    return true;
}
