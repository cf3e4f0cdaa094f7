// The receivers of the motion messages: a copy moves to its master's pose
// and the server passes the message on (see replication.h).
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "multiplayer/logon.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/replication.h"
#include "world/world.h"

namespace {

// Applies the poses, anomaly entries and orbits that a master reports to the copies held here, and
// on the server passes each message on with mp_relay. Each action first resolves the sender's
// record and the object, and does nothing when either is missing. A new position travels through
// the shared steer_block: it is set there, adjusted where needed and then taken over by
// commit_motion, so nothing that rewrites steer_block may come between. When the object is the
// sender's own body, a change of region is also written to the sender's record.
const char* motion_region_name(int id) {
    const region* r = mp_region_at(id);
    return r ? r->name() : "";
}

// The sender's record and the copy the message is about; null when either
// is unknown (an unknown id is asked for).
dynamic* motion_subject(int sender, int id, mp_client& from, mp_client*& record) {
    record = mp_sender_record(sender, from);
    return record ? mp_lookup_object(record, id) : nullptr;
}

// Sets the three region fields together; writing only one would leave the record naming different
// regions for the same player.
void motion_record_region(mp_client& record, int region_id) {
    record.region = record.populated_region = record.reported_region = int16_t(region_id);
}

}  // namespace

void mpm_pos_update_action(const mp_decoded& message, mp_client& from) {
    const mpm_pos_update& m = message.as<mpm_pos_update>();
    mp_client* record = nullptr;
    dynamic* object = motion_subject(m.sender, m.mp_id, from, record);
    if (!object) return;
    // The stamp is the sender's time from the message, not the local time of arrival.
    object->stamp = m.time;
    region* old_region = region_from_handle(object->region);
    // -1 stands for no region, so an object that is in none counts as moved as soon as the message
    // names a known one.
    const int old_id = old_region ? old_region->index : -1;
    region* new_region = mp_region_at(m.region);
    const dynamic* tug = dynamic_resolve(object->towed_by);
    const bool towed = tug && tug->has_tow_link();
    const bool is_body = record->body_object() == object;
    bool changed_region = false;
    // A towed copy ignores the pose told here. Only the region is noted, and only when the tug is
    // not a remote copy and the object is the sender's own body. The state flags and the relay
    // below still apply.
    if (towed) {
        if (!(tug->flags & object_remote) && m.region != old_id && is_body) motion_record_region(*record, m.region);
    } else {
        vec3d first, second;
        // Both axes must decode before either is used; when one fails, no new facing target is
        // set.
        const bool turned = mp_axis_decode(m.axis1, first) && mp_axis_decode(m.axis2, second);
        const vec3d position{m.position[0], m.position[1], m.position[2]};
        // An index that resolves to no region causes no transit: the object stays where it is
        // registered, while velocity and position are still applied.
        if (m.region != old_id && new_region) {
            changed_region = true;
            log_printf("%s: %s moved from %s to %s\n", mp_time_text(), full_name(object), motion_region_name(old_id),
                       motion_region_name(m.region));
            if (mp_is_server()) {
                char text[256];
                std::snprintf(text, sizeof text, "%s moved from %s to %s", full_name(object), motion_region_name(old_id),
                              motion_region_name(m.region));
                mpm_send_chat announce(text, 0xFFFFFFFFu);
            }
            // This is a point to look at, not a direction: position (100, 0, 0) with first axis
            // (0, 1, 0) gives (100, 1, 0).
            const vec3d facing = turned ? vec3d_add(position, first) : position;
            transit_object_to_region(object, position, facing, old_region, new_region);
            if (is_body) {
                motion_record_region(*record, m.region);
                if (mp_is_server()) {
                    // The region message is built here and run through the client record handler
                    // as if the player had sent it, so both ways of changing region share that
                    // handler's effects.
                    mpm_client_region announce;
                    announce.player_no = record->player_no;
                    announce.region = m.region;
                    mp_decoded decoded;
                    std::memcpy(decoded.storage, &announce, sizeof announce);
                    mpm_client_record_action(decoded, *record);
                }
            }
        }
        object->velocity = {m.velocity[0], m.velocity[1], m.velocity[2]};
        steer_block.position = position;
        object->ground_height = m.ground_height;
        // The height comes off before the target is computed: z 12 with a ground height of 2
        // becomes 10.
        if (dedicated_server) steer_block.position.z -= m.ground_height;
        if (turned) net_motion_target(*object, first, second);
        // The copy closes on the received position as it moves on, unless
        // it has none yet or is far off.
        steer_block.position = net_position_target(*object, steer_block.position);
        object->state_bits &= uint8_t(~state_initialised);
        commit_motion(*object);
    }
    mp_apply_state_flags(m.state_flags, object, record);
    if (mp_is_server()) {
        const region* now_in = region_from_handle(object->region);
        // After a change of region the relay is given -1 instead of one region's index.
        mp_relay(m, from, false, changed_region ? -1 : (now_in ? now_in->index : m.region));
    }
}

void mpm_reposition_hyperspace_action(const mp_decoded& message, mp_client& from) {
    const mpm_reposition_hyperspace& m = message.as<mpm_reposition_hyperspace>();
    mp_client* record = nullptr;
    dynamic* object = motion_subject(m.sender, m.mp_id, from, record);
    if (!object) return;
    // An object already in an anomaly keeps it: the counter follows with the
    // anomaly records.
    if (!object->transit) {
        // Only the sender's own body is announced by name; its other objects enter without a line
        // in log or chat.
        if (record->body_object() == object) {
            log_printf("%s: %s (%s) entered hyperspace\n", mp_time_text(), record->name, record->ship_name);
            if (mp_is_server()) {
                char text[160];
                std::snprintf(text, sizeof text, "%s (%s) entered hyperspace", record->name, record->ship_name);
                mpm_send_chat announce(text, 0xFFFFFFFFu);
            }
        }
        anomaly_create(*object, m.limit);
        object->velocity = {};
    }
    if (mp_is_server()) {
        const region* where = region_from_handle(object->region);
        mp_relay(m, from, true, where ? where->index : -1);
    }
}

void mpm_reposition_orbit_action(const mp_decoded& message, mp_client& from) {
    const mpm_reposition_orbit& m = message.as<mpm_reposition_orbit>();
    mp_client* record = nullptr;
    dynamic* object = motion_subject(m.sender, m.mp_id, from, record);
    if (!object) return;
    // A negative centre or region leaves the object untouched, yet the server still relays the
    // message.
    if (m.orbit_body >= 0 && m.region >= 0) {
        // A centre that does not resolve leaves the former orbit_centre in place, while the other
        // orbit values are still taken.
        if (object_head* centre = script_resolve_target(object, m.orbit_body))
            object->orbit_centre = head_handle(centre);
        object->orbit_tilt[0] = m.orbit_a;
        object->orbit_tilt[1] = m.orbit_b;
        object->orbit_radius = m.orbit_c;
        object->speed = float(m.speed);
        steer_block.position = {m.position[0], m.position[1], m.position[2]};
        commit_motion(*object);
        object->order = 15;
        object->state = 4;
        object->maneuver = 5;
        object->state_bits &= uint8_t(~state_initialised);
    }
    if (mp_is_server()) {
        const region* where = region_from_handle(object->region);
        mp_relay(m, from, false, where ? where->index : -1);
    }
}
