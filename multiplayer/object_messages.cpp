// Shots, turret fire, impact marks and the end of networked objects between
// the machines (see object_messages.h and replication.h).
#include "multiplayer/object_messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/replication.h"
#include "world/world.h"

namespace {

// A record of a region's shot list (every record there is an object_core).
object_core* shot_resolve(platform::handle32 h) { return static_cast<object_core*>(head_resolve(h)); }

// The receiver checks this byte against the connection through mp_sender_record, so it must be the
// sending machine's own slot.
uint8_t shot_sender() { return uint8_t(mp_is_server() ? 0 : mp_own_slot); }

int16_t shot_region_id(const object_core& object) {
    const region* where = region_from_handle(object.region);
    return where ? where->index : int16_t(-1);
}

template <size_t N>
void shot_copy_doubles(double (&out)[N], const double* in) {
    // The destination sets the length, so `in` must point to at least N doubles.
    std::memcpy(out, in, sizeof out);
}

// The transmit of a destruction: a client to the server, the server to
// every connected client; forced.
void shot_announce(const mp_message& m) {
    if (!mp_is_server()) {
        transmit(mp_clients[0], m, true);
        return;
    }
    for (int slot = 1; slot <= mp_client_slots; ++slot)
        if (mp_clients[slot].is_connected()) transmit(mp_clients[slot], m, true);
}

}  // namespace

// The smaller of the class's turret count and what the block can hold wins: a count of 4 with room
// for 3 entries gives 3. Without a definition or with a count of zero or less the span is empty,
// so callers can test an index against its size alone.
std::span<turret_entry> mp_turrets(dynamic& object) {
    const objdef* def = object.definition();
    std::span<uint8_t> bytes = block_bytes(object.turrets);
    const int count = def ? def->turret_count : 0;
    const size_t n = count > 0 ? std::min(size_t(count), bytes.size() / sizeof(turret_entry)) : 0;
    return {reinterpret_cast<turret_entry*>(bytes.data()), n};
}

// The shot's time stamp goes along so that the receiver can work out how long it has been flying.
// A launcher that no longer exists is sent as id 0, which the receiver takes as none.
mpm_create_laser mp_laser_message(const object_core& shot) {
    mpm_create_laser m;
    m.time = shot.stamp;
    const dynamic* launcher = dynamic_resolve(shot.home);
    m.launcher = int16_t(launcher ? launcher->mp_id : 0);
    m.region = shot_region_id(shot);
    const objdef* def = shot.core_definition();
    // The index is the definition's distance from the table's start, so the definition must be an
    // element of objdef_table.
    m.objdef_index = int16_t(def ? def - objdef_table.data() : 0);
    m.position[0] = shot.position.x;
    m.position[1] = shot.position.y;
    m.position[2] = shot.position.z;
    const vec3d a = shot.transform.axis(0), b = shot.transform.axis(1);
    const double axes[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
    shot_copy_doubles(m.orientation, axes);
    // Velocity is narrowed to float, while position and orientation keep their full doubles.
    m.velocity[0] = float(shot.velocity.x);
    m.velocity[1] = float(shot.velocity.y);
    m.velocity[2] = float(shot.velocity.z);
    return m;
}

// Only ids and the turret number travel; each receiver fires the turret of its own copy at its own
// copy of the target.
mpm_create_turret_fire mp_turret_fire_message(const dynamic& owner, int turret, const dynamic& target) {
    mpm_create_turret_fire m;
    m.mp_id = int16_t(owner.mp_id);
    m.target = int16_t(target.mp_id);
    m.turret = uint8_t(turret);
    m.sender = shot_sender();
    return m;
}

mpm_create_armor_anim mp_armor_message(const dynamic& object, const impact_mark& mark) {
    mpm_create_armor_anim m;
    m.mp_id = object.mp_id;
    const double first[3] = {mark.axes[0].x, mark.axes[0].y, mark.axes[0].z};
    const double second[3] = {mark.axes[1].x, mark.axes[1].y, mark.axes[1].z};
    const double point[3] = {mark.position.x, mark.position.y, mark.position.z};
    const double direction[3] = {mark.direction[0], mark.direction[1], mark.direction[2]};
    shot_copy_doubles(m.axis1, first);
    shot_copy_doubles(m.axis2, second);
    shot_copy_doubles(m.point, point);
    shot_copy_doubles(m.direction, direction);
    m.mark_size = mark.size;
    m.life_ms = mark.lifetime;
    m.kind = uint8_t(mark.kind);
    m.sender = shot_sender();
    return m;
}

// Sends to record 0, the server, so this is a client's step. The flag is taken off before the
// send, and the message is not forced: a shot is announced once, and a lost one is not repeated.
void mp_send_new_shots(region* where) {
    if (!where) return;
    for (object_core* shot = shot_resolve(where->shots); shot; shot = shot_resolve(shot->next)) {
        if (!(shot->flags & object_local_shot)) continue;
        shot->flags &= ~object_local_shot;
        transmit(mp_clients[0], mp_laser_message(*shot), false);
    }
}

void mp_send_new_impact_marks() {
    // Id 0 stands for no object, so the walk starts at 1.
    for (int id = 1; id < mp_id_count; ++id) {
        // Most ids hold nothing, and this runs every client step.
        if (!mp_objects[id]) continue;
        dynamic* object = mp_object(id);
        if (!object) continue;
        for (impact_mark* mark = impact_mark_from_handle(object->impact_marks); mark;
             mark = impact_mark_from_handle(mark->next)) {
            // Marks use the same flag as shots, and clearing it keeps the next step from sending
            // the mark again.
            if (!(mark->flags & object_local_shot)) continue;
            mark->flags &= ~object_local_shot;
            transmit(mp_clients[0], mp_armor_message(*object, *mark), false);
        }
    }
}

// The shot is rebuilt as it was fired, with its age taken off its life: 2000 ms of life at an age
// of 300 leaves 1700, and at an age of 2500 it becomes -1. The server passes the message on even
// when it keeps no shot itself, because its own region may not be loaded while a client observes
// it.
void mpm_create_laser_action(const mp_decoded& message, mp_client& from) {
    const mpm_create_laser& m = message.as<mpm_create_laser>();
    // A shot from the receiver's future is dropped, also by the server.
    const int32_t age = clock_after(tick_clock_ms, m.time);
    if (age <= 0) return;
    region* where = mp_region_at(m.region);
    // Only a region whose objects are loaded keeps shots.
    if (where && group_from_handle(where->group)) {
        // The launcher is only looked up, never asked for; if it is unknown here, the shot flies
        // without one.
        dynamic* launcher = m.launcher != 0 ? mp_object(m.launcher) : nullptr;
        auto* shot = new (std::nothrow) object_core;
        if (!shot) memory_allocation_failed("mp_laser", __LINE__);
        // The class has to be set before the lifetime is read and shortened below.
        shot->set_class(where, m.objdef_index, launcher);
        const auto axes = mp_doubles<6>(m.orientation);
        const vec3d first{axes[0], axes[1], axes[2]}, second{axes[3], axes[4], axes[5]};
        const vec3d third = vec3d_cross(first, second);
        shot->transform.reset();
        shot->transform.set_axis(0, first.x, first.y, first.z);
        shot->transform.set_axis(1, second.x, second.y, second.z);
        shot->transform.set_axis(2, third.x, third.y, third.z);
        shot->transform.rotated = 1;
        // The time it flew on the sender's machine is off its life; one
        // older than its whole life has ended (-1) and goes with the purge.
        if (shot->lifetime > 0) shot->lifetime = shot->lifetime > age ? shot->lifetime - age : -1;
        shot->stamp = m.time;
        shot->velocity = {m.velocity[0], m.velocity[1], m.velocity[2]};
        const auto position = mp_doubles<3>(m.position);
        shot->set_position({position[0], position[1], position[2]});
        shot->flags |= object_remote;
        where->add_shot(shot);
    }
    if (mp_is_server()) mp_relay(m, from, false, m.region);
}

// Either object may be unknown here, in which case the lookup asks for it and nothing is fired
// locally. The server still relays the message as long as one of the two is known, since the
// observers may have both.
void mpm_create_turret_fire_action(const mp_decoded& message, mp_client& from) {
    const mpm_create_turret_fire& m = message.as<mpm_create_turret_fire>();
    mp_client* record = mp_sender_record(m.sender, from);
    if (!record) return;
    dynamic* owner = mp_lookup_object(record, m.mp_id);
    dynamic* target = mp_lookup_object(record, m.target);
    // The owner's region decides who gets the relay, and the target's stands in when the owner is
    // unknown. With neither there is no region, and the message ends here.
    const region* relay_region = region_from_handle(owner ? owner->region : target ? target->region : platform::handle32{});
    if (owner) {
        // A turret the owner's class does not have fires nothing anywhere.
        std::span<turret_entry> turrets = mp_turrets(*owner);
        // For two turrets the valid numbers are 0 and 1. Returning here also keeps the server from
        // relaying the message.
        if (m.turret >= turrets.size()) return;
    }
    if (owner && target) {
        // Objects in different regions cannot exchange fire, so the message is neither acted on
        // nor relayed.
        if (owner->region != target->region) return;
        turret_fire(*owner, m.turret, *target);
    }
    if (mp_is_server() && relay_region) mp_relay(m, from, false, relay_region->index);
}

void mpm_create_armor_anim_action(const mp_decoded& message, mp_client& from) {
    const mpm_create_armor_anim& m = message.as<mpm_create_armor_anim>();
    mp_client* record = mp_sender_record(m.sender, from);
    // Only the low 16 bits count as the id. A value of -1 becomes 65535, which lies outside the
    // tables and finds nothing.
    dynamic* object = record ? mp_lookup_object(record, int(m.mp_id & 0xFFFF)) : nullptr;
    if (!object) return;
    impact_mark* mark = impact_mark_append(object->impact_marks, __LINE__);
    const auto first = mp_doubles<3>(m.axis1), second = mp_doubles<3>(m.axis2);
    const auto point = mp_doubles<3>(m.point), direction = mp_doubles<3>(m.direction);
    mark->axes[0] = {first[0], first[1], first[2]};
    mark->axes[1] = {second[0], second[1], second[2]};
    mark->position = {point[0], point[1], point[2]};
    for (int i = 0; i < 3; ++i) mark->direction[i] = float(direction[size_t(i)]);
    mark->size = m.mark_size;
    mark->lifetime = m.life_ms;
    mark->kind = m.kind;
    mark->flags = 8;  // a hit mark, never announced again from here
    // The mark was appended, so it must end the list; the walk in mp_send_new_impact_marks stops
    // at this null handle.
    mark->next = {};
    if (mp_is_server()) {
        const region* where = region_from_handle(object->region);
        // Without a region the relay gets -1 and goes to every connected client but the sender.
        mp_relay(m, from, false, where ? where->index : -1);
    }
}

// The server relays before its own lookup, so clients learn of the end of an object the server
// does not hold. The object is found with mp_object, because mp_lookup_object would ask for the
// creation of something that is just being removed.
void mpm_destroy_object_action(const mp_decoded& message, mp_client& from) {
    const mpm_destroy_object& m = message.as<mpm_destroy_object>();
    const bool server = mp_is_server();
    if (server) mp_relay(m, from, true);
    dynamic* object = mp_object(m.mp_id);
    dynamic* destroyer = m.killer != 0 ? mp_object(m.killer) : nullptr;
    if (!object) return;
    // Read before anything is removed. An object that is no longer active loses its id below but
    // is not destroyed a second time.
    const bool active = object->life == life_active;
    if (server && active && m.reason == 1) {
        for (int slot = 1; slot <= mp_client_slots; ++slot) {
            const mp_client& c = mp_clients[slot];
            const dynamic* body = c.body_object();
            if (!body) continue;
            // A docked player is matched by the id of the place, any other by the body being the
            // destroyed object itself.
            const bool at_location = (body->state_bits & state_docked) && c.docked_at == m.mp_id;
            if (!at_location && body != object) continue;
            char text[256];
            int n = std::snprintf(text, sizeof text,
                                  at_location ? "Player %s (%s) destroyed when docked location was destroyed"
                                              : "Player %s (%s) destroyed",
                                  c.name, c.ship_name);
            // snprintf returns the length the whole text would have had, so a result of 300 means
            // that the 256 bytes are full and no killer can be appended.
            if (destroyer && n >= 0 && size_t(n) < sizeof text)
                std::snprintf(text + n, sizeof text - size_t(n), " by %s", full_name(destroyer));
            mpm_send_chat announce(text, 0xFFFFFFFFu);
            break;
        }
    }
    if (log_level >= 2) log_printf("mp_id %d (%s) cleared in MDO\n", int(m.mp_id), full_name(object));
    // The id goes first, so the removal below is not announced back to the
    // machines that told this one.
    const int id = m.mp_id;
    if (id != 0) {
        mp_objects[id] = {};
        mp_id_stamp[id] = 0;
        object->mp_id = 0;
    }
    if (active && id != 0) {
        // The lowest bit chooses between a destruction credited to the destroyer and a plain
        // disappearance; mp_object_destroyed sends 1 or 0.
        if (m.reason & 1) object->destroy(destroyer, false, "Network");
        else object->vanish();
    }
}

// The table must still name this very object. One removed by mpm_destroy_object_action has id 0 by
// then and returns at once, which stops the news from going round in circles. The message is built
// before mp_clear_id, which wipes the id it needs.
void mp_object_destroyed(dynamic* object, dynamic* killer, int reason) {
    if (!object || !object->is_full() || object->mp_id == 0 || mp_object(object->mp_id) != object) return;
    mpm_destroy_object m;
    m.mp_id = int16_t(object->mp_id);
    m.killer = int16_t(killer && killer->is_full() ? killer->mp_id : 0);
    // Any reason other than 0 goes out as 1, so a reason of 4 is received as 1.
    m.reason = reason ? 1 : 0;
    shot_announce(m);
    mp_clear_id(object);  // also the records' body and craft that were it
}

// Reports a hit on a copy; an object without the remote flag or without an id is left out. The
// report is not forced, and the server sends it to every connected client, not just to the
// object's owner.
void mp_send_damage(dynamic* object, int32_t amount, dynamic* source, bool bypass_shields, bool body_hit) {
    if (!object || !(object->flags & object_remote) || object->mp_id == 0) return;
    mpm_damage_object m;
    m.mp_id = int16_t(object->mp_id);
    m.source = int16_t(source && source->is_full() ? source->mp_id : 0);
    m.amount = amount;
    // The two options are separate bits: bypassing the shields alone gives 1, a body hit alone 2,
    // both together 3.
    m.options = uint8_t((bypass_shields ? 1 : 0) | (body_hit ? 2 : 0));
    if (!mp_is_server()) {
        transmit(mp_clients[0], m, false);
        return;
    }
    for (int slot = 1; slot <= mp_client_slots; ++slot)
        if (mp_clients[slot].is_connected()) transmit(mp_clients[slot], m, false);
}
