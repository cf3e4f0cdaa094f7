// When a master sends its objects' state and to whom, the application of a
// received state flags word, and the regions the server keeps simulated
// (see replication.h).
#include "multiplayer/replication.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/object_messages.h"
#include "multiplayer/state_flags.h"
#include "multiplayer/step_standins.h"
#include "world/world.h"

int32_t mp_delegated[mp_client_slots + 1];
int32_t mp_range_refusals = 0;
// Optional hook: while set, its answer takes the place of the controlled object's region in what
// mp_send_own_objects reports as observed. Null means the object's own region counts.
int (*mp_tacops_region)() = nullptr;

namespace {

// Class movement flags of objects that send their position.
constexpr uint32_t replication_moving_classes = 0x27;

// An object whose region handle resolves to nothing gives -1, and that value goes into the
// messages and into the server's test of who observes the object.
int16_t replication_region_id(const dynamic& object) {
    const region* where = region_from_handle(object.region);
    return where ? where->index : int16_t(-1);
}

// The tug must still exist and still hold a tow link. A leftover towed_by handle alone does not
// count, otherwise a released object would stop sending its position.
bool replication_towed(const dynamic& object) {
    const dynamic* tug = dynamic_resolve(object.towed_by);
    return tug && tug->has_tow_link();
}

// The state of the jump anomaly the object travels through: 0 until the
// anomaly records exist, so nothing is announced before then.
int replication_jump_state(const dynamic&) { return 0; }

void replication_announce(const char* text) { mpm_send_chat announce(text, 0xFFFFFFFFu); }

// The name of the station an id stands for, or null.
const char* replication_station_name(int id) {
    const dynamic* station = mp_object(id);
    return station ? full_name(station) : nullptr;
}

// Flips the docked bit, logs the change and, on the server, announces it in chat. The station name
// comes from record.docked_at, so that must still hold the station when a departure is applied;
// with no station found the text simply ends after "has logged on" or "has deployed".
void replication_set_docked(dynamic& object, mp_client& record, bool docked) {
    const char* station = replication_station_name(record.docked_at);
    char text[256];
    if (docked) {
        object.state_bits |= state_docked;
        log_printf("%s: %s (%s) has docked\n", mp_time_text(), record.name, record.ship_name);
        std::snprintf(text, sizeof text, "%s (%s) has logged on%s%s", record.name, record.ship_name,
                      station ? " at " : "", station ? station : "");
    } else {
        object.state_bits &= uint8_t(~state_docked);
        log_printf("%s: %s (%s) has deployed\n", mp_time_text(), record.name, record.ship_name);
        std::snprintf(text, sizeof text, "%s (%s) has deployed%s%s", record.name, record.ship_name,
                      station ? " from " : "", station ? station : "");
    }
    // Clients apply the same flags to their copies, so only the server speaks; otherwise each
    // machine would repeat the line.
    if (mp_is_server()) replication_announce(text);
}

// Callers pass a masked flags word as `on`. The conversion to bool happens before any narrowing,
// so a flag above bit 7 still counts as set.
void replication_set_bit(uint8_t& byte, uint8_t bit, bool on) { byte = uint8_t(on ? byte | bit : byte & ~bit); }

}  // namespace

// Null covers both an id out of range, such as the -1 of an object without a region, and a time
// when no regions are loaded.
region* mp_region_at(int id) { return regions && id >= 0 && id < region_count ? &regions[id] : nullptr; }

// Scales -1..1 to -127..127 and truncates toward zero: 0.5 gives 63.5 and is stored as 63, while
// 1.01 gives 128 and is clamped to 127.
int8_t mp_axis_encode(float component) {
    // A unit axis a rounding past 1.0 must not wrap to the other sign.
    return int8_t(std::clamp(int(component * 127.0f), -127, 127));
}

// Restores unit length after the truncation of the encoder: a 45 degree axis arrives as 89, 89, 0,
// which is 0.7008 per component and 0.9911 long, and dividing by that length gives 0.7071 again.
// On false, `axis` keeps its former value.
bool mp_axis_decode(const int8_t (&wire)[3], vec3d& axis) {
    const vec3d raw{wire[0] / 127.0, wire[1] / 127.0, wire[2] / 127.0};
    // An all-zero axis has no direction, and normalising it would divide zero by zero and spread
    // NaN into the orientation.
    if (wire[0] == 0 && wire[1] == 0 && wire[2] == 0) return false;
    const double length = std::sqrt(raw.x * raw.x + raw.y * raw.y + raw.z * raw.z);
    axis = {raw.x / length, raw.y / length, raw.z / length};
    return true;
}

mpm_pos_update mp_pos_message(const dynamic& object) {
    mpm_pos_update m;
    m.mp_id = int16_t(object.mp_id);
    m.region = replication_region_id(object);
    m.time = tick_clock_ms;
    m.position[0] = object.position.x;
    m.position[1] = object.position.y;
    m.position[2] = object.position.z;
    m.velocity[0] = float(object.velocity.x);
    m.velocity[1] = float(object.velocity.y);
    m.velocity[2] = float(object.velocity.z);
    // Two axes are enough for an orthonormal frame, since the third is perpendicular to both.
    const vec3d a = object.transform.axis(0), b = object.transform.axis(1);
    const double axes[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
    for (int i = 0; i < 3; ++i) {
        m.axis1[i] = mp_axis_encode(float(axes[i]));
        m.axis2[i] = mp_axis_encode(float(axes[3 + i]));
    }
    m.ground_height = object.ground_height;
    m.state_flags = mp_state_flags(object);
    m.sender = uint8_t(mp_is_server() ? 0 : mp_own_slot);
    return m;
}

mpm_reposition_hyperspace mp_hyperspace_message(const dynamic& object) {
    mpm_reposition_hyperspace m;
    m.mp_id = int16_t(object.mp_id);
    // The anomaly's points, limit and counter follow with its records.
    m.sender = uint8_t(mp_is_server() ? 0 : mp_own_slot);
    return m;
}

mpm_reposition_orbit mp_orbit_message(const dynamic& object) {
    mpm_reposition_orbit m;
    m.mp_id = int16_t(object.mp_id);
    m.region = replication_region_id(object);
    // The centre is a handle and may no longer resolve. The body id is then -1, while the tilt,
    // radius, speed and position are still filled in.
    const dynamic* centre = dynamic_resolve(object.orbit_centre);
    if (centre && centre->location_record()) m.orbit_body = centre->location_record()->id;
    else if (object.is_full() && centre) m.orbit_body = centre->script_id();  // what the receiver resolves
    else m.orbit_body = -1;
    m.orbit_a = object.orbit_tilt[0];
    m.orbit_b = object.orbit_tilt[1];
    m.speed = int32_t(object.speed);
    m.orbit_c = object.orbit_radius;
    m.position[0] = object.position.x;
    m.position[1] = object.position.y;
    m.position[2] = object.position.z;
    m.sender = uint8_t(mp_is_server() ? 0 : mp_own_slot);
    return m;
}

// A client sends to the server alone, in slot 0. The server sends to connected clients that
// observe the object's region, or to every connected client when mp_send_all is set. The slot that
// owns the id is skipped on both paths, because it is the source of that state.
void mp_distribute(dynamic* object, const mp_message& message) {
    if (!object) return;
    if (!mp_is_server()) {
        if (!mp_clients[0].owns_id(object->mp_id)) transmit(mp_clients[0], message, false);
    } else {
        const int16_t where = replication_region_id(*object);
        const bool all = object->mp_send_all != 0;
        for (int slot = 1; slot <= mp_client_slots; ++slot) {
            mp_client& c = mp_clients[slot];
            if (!c.is_connected() || c.owns_id(object->mp_id)) continue;
            if (all || c.observes(where)) transmit(c, message, all);
        }
    }
    // Only a position message uses up the request to reach everyone. A tractor message sent just
    // before it in the same pass therefore goes to all as well, and so does the position itself.
    if (message.type == mpm_pos_update::message_type) object->mp_send_all = 0;
}

// Works only on a remote copy with a client record; the local machine's own objects are never
// changed by a received word. Most steps compare with the present state first, because the same
// word arrives again and again.
void mp_apply_state_flags(uint16_t flags, dynamic* object, mp_client* record) {
    if (!record || !object || !(object->flags & object_remote)) return;
    replication_set_bit(object->marker_bits, 0x80, flags & mp_flag_marker);
    object->relation_filter = (flags & mp_flag_relation_override) ? 1 : 0;
    const bool docked = (object->state_bits & state_docked) != 0;
    // Acts on a change only, so repeated words do not repeat the log line and the chat. While
    // docked_at is negative the bit stays as it was, and a later word can still make the change
    // once the station is known.
    if ((flags & mp_flag_docked) && !docked && record->docked_at >= 0) replication_set_docked(*object, *record, true);
    if (!(flags & mp_flag_docked) && docked && record->docked_at >= 0) replication_set_docked(*object, *record, false);
    // During transit the cloak, smoke, trail and model bits of the word are ignored and the copy
    // keeps what it had.
    if (!object->transit) {
        // Engaging starts only from off or from a cloak on its way off, so a repeated word does
        // not restart one already under way. The opposite test below works the same way.
        if ((flags & mp_flag_cloaked) && (object->cloak_state == cloak_off || object->cloak_state == cloak_disengaging))
            cloak_engage(*object);
        if (!(flags & mp_flag_cloaked) && (object->cloak_state == cloak_engaging || object->cloak_state == cloak_on))
            cloak_disengage(*object);
        replication_set_bit(object->state_bits, 0x80, flags & mp_flag_smoking);
        if (flags & mp_flag_trail) object->start_trail();
        else object->release_model_effects();
        replication_set_bit(object->state_bits, 0x10, flags & mp_flag_model_shown);
    }
    // The word can only end a tow, not begin one. Both ends are cleared together, so the tug does
    // not keep a target that no longer names it.
    if (!(flags & mp_flag_towed)) {
        if (dynamic* tug = dynamic_resolve(object->towed_by); tug && tug->has_tow_link()) {
            tug->tow_target = {};
            object->towed_by = {};
        }
    }
    if (flags & mp_flag_player_controlled) {
        record->set_body(object);
        // Without the command craft flag the record gives up its craft only if that craft is this
        // very object; a word about another body leaves it alone.
        if (flags & mp_flag_command_craft) record->set_craft(object);
        else if (record->craft_object() == object) record->set_craft(nullptr);
    }
    // The life test makes this happen once per loss, so later words do not pick a new damage
    // texture.
    if ((flags & mp_flag_vanished) && object->life != life_vanished) {
        object->pick_damage_texture();
        object->set_derelict(true);
        const objdef* def = object->definition();
        // A countdown already running is kept. Otherwise it starts from the definition in
        // milliseconds, for example 5 wreck minutes give 300000, or from 0 without a definition.
        if (object->rebuild_countdown < 1) object->rebuild_countdown = def ? def->wreck_minutes * 60000 : 0;
        object->life = life_vanished;
    }
    // A client asks the server: the record of a relayed player has no
    // connection on this machine, and a send to it would drop that player.
    if (flags & mp_flag_upgraded)
        transmit(mp_is_server() ? *record : mp_clients[0], mp_req_upgrades_message(*object), true);
}

// Marks two regions for each connected client, the one it is in and its populated one. Both may be
// the same, as the mark is a single bit, and ids outside the table are skipped.
void mp_mark_client_regions() {
    for (const mp_client& c : mp_clients) {
        if (!c.is_connected()) continue;
        for (int id : {int(c.region), int(c.populated_region)})
            if (region* r = mp_region_at(id)) r->flags = int16_t(r->flags | region_update_mark);
    }
}

// Meant to be called often: position and status each have their own due time, while turret fire is
// passed on at every call. A client stops at once for remote objects; the server goes on with them
// as far as the position part.
void mp_send_object_updates(dynamic* object) {
    if (!object) return;
    const bool server = mp_is_server();
    if (!server && (object->flags & object_remote)) return;
    const int32_t now = tick_clock_ms;
    if (clock_after(now, object->mp_next_pos_ms) > 0) {
        const int interval = object == dynamics_player_craft() ? 125 : 500;
        // The random part keeps objects from all falling due together. The player's craft waits
        // 125 to 624 ms, others 500 to 999 ms; the transit and orbit cases below replace this with
        // longer waits.
        object->mp_next_pos_ms = now + interval + crt::rand() % 500;
        // Stands before the chain of cases, so a tug sends its tow link in addition to its own
        // state.
        if (object->has_tow_link()) mp_distribute(object, mp_tractor_message(*object));
        // The first case that fits decides the one message sent, so the order matters: an object
        // in transit sends no orbit, and a docked one sends its dock message in place of a
        // position.
        if (object->transit) {
            object->mp_next_pos_ms = now + 2000 + crt::rand() % 2000;
            const int state = replication_jump_state(*object);
            if (state >= 1 && state <= 3) mp_distribute(object, mp_hyperspace_message(*object));
        } else if (object->orbit_centre) {
            object->mp_next_pos_ms = now + 5000 + crt::rand() % 5000;
            if (object->life == life_active || object->life == life_vanished) {
                if (net_beep) sound_beep(500, 10);
                mp_distribute(object, mp_orbit_message(*object));
            }
        } else if (server && (object->flags & object_remote)) {
            // Its client sends its motion; the server relays it.
        } else if (replication_towed(*object)) {
            // The tug's tractor message carries it.
        } else if (object->state_bits & state_docked) {
            mp_distribute(object, mp_dock_message(*object));
        } else if (object->is_commander_body()) {
            mp_distribute(object, mp_character_message(*object));
        } else {
            const objdef* def = object->definition();
            // One matching class bit is enough; an object without a definition or without such a
            // bit sends no position.
            if (def && (def->class_flags & replication_moving_classes)) mp_distribute(object, mp_pos_message(*object));
        }
    }
    // A copy's condition and turrets are its master's to tell; the server
    // passes those messages on as they come.
    if (object->flags & object_remote) return;
    if (clock_after(now, object->mp_next_status_ms) > 0) {
        object->mp_next_status_ms = now + 500 + crt::rand() % 500;
        mp_send_status(*object);
    }
    mp_send_turret_fire(*object);
}

void mp_send_own_objects() {
    if (mp_is_server() || mp_own_slot < 1 || mp_own_slot > mp_client_slots) return;
    mp_client& server = mp_clients[0];
    mp_client& own = mp_clients[mp_own_slot];
    // Nothing is sent until both records are connected and the server's record shows no password
    // attempts.
    if (!server.is_connected() || !own.is_connected() || server.password_attempts != 0) return;
    dynamic* controlled = own.body_object();
    if (!controlled) controlled = restart_player_craft();
    // A negative craft_class means the craft is not yet announced. It must have an id first, and
    // storing a class, or 0 when there is no entry, keeps the create message from being sent twice
    // and opens the region reports below.
    if (controlled && own.craft_class < 0 && controlled->mp_id != 0) {
        const class_entry* entry = class_tree_from_handle(controlled->class_entry);
        own.craft_class = entry ? entry->id : 0;
        transmit(server, mp_create_message(*controlled), true);
    }
    if (own.craft_class >= 0) {
        const int shown = mp_tacops_region ? mp_tacops_region() : (controlled ? replication_region_id(*controlled) : -1);
        // A change is reported at once; an unchanged region is repeated after about five seconds.
        if (shown != last_observed_region) {
            last_observed_region = shown;
            mpm_observe_region m;
            m.region = int16_t(shown);
            transmit(server, m, true);
        } else if (clock_after(tick_clock_ms, observe_refresh_ms) >= 5001) {
            observe_refresh_ms = tick_clock_ms;
            mpm_observe_region m;
            m.region = int16_t(shown);
            transmit(server, m, true);
            // On the same refresh, objects in the region still waiting for an id are requested
            // again, until the flag is gone.
            if (region* where = controlled ? region_from_handle(controlled->region) : nullptr) {
                for (dynamic* d = dynamic_resolve(where->objects); d; d = dynamic_resolve(d->next))
                    if (d->flags & mp_object_awaiting_id) transmit(server, mp_delegate_message(*d), true);
            }
        }
    }
    // Id 0 stands for no id, so the walk starts at 1 at the lowest. id_end is exclusive, and the
    // table size bounds a range that reaches past it.
    for (int id = std::max(1, int(own.id_first)); id < own.id_end && id < mp_id_count; ++id)
        if (dynamic* object = mp_object(id)) mp_send_object_updates(object);
    if (controlled) {
        mp_send_new_shots(region_from_handle(controlled->region));
        mp_send_new_impact_marks();
    }
}

// Clears the counters and drops the region hook, so a new session does not call into the one
// before.
void mp_replication_reset() {
    for (int32_t& n : mp_delegated) n = 0;
    mp_delegated_forget();
    mp_range_refusals = 0;
    mp_tacops_region = nullptr;
}
