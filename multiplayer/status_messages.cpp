// The condition, tow, damage and docking of networked objects between
// master and copies (see object_messages.h).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/object_messages.h"
#include "multiplayer/replication.h"
#include "multiplayer/state_flags.h"
#include "world/world.h"

namespace {

// The status copy behind the record's handle: room for the whole message.
constexpr size_t status_copy_bytes = 32;
static_assert(sizeof(mpm_status_update) <= status_copy_bytes);

// The server signs as 0 and a client with its own slot; the receiving actions turn this number
// back into a client record before they look up the object.
uint8_t status_sender() { return uint8_t(mp_is_server() ? 0 : mp_own_slot); }

// A value as a percentage of its maximum, as a byte: 0 for a zero maximum.
uint8_t status_percent(int32_t value, int32_t maximum) {
    if (maximum == 0) return 0;
    // 50 of 200 gives 25. The clamp keeps the byte from wrapping: a negative value becomes 0, and
    // one above its maximum may pass 100 but stops at 255.
    return uint8_t(std::clamp(muldiv_sat(100, value, maximum), 0, 255));
}

// Gives -1 when the object's region handle does not resolve.
int status_region_index(const dynamic& object) {
    const region* where = region_from_handle(object.region);
    return where ? where->index : -1;
}

}  // namespace

// Builds the complete status on each call; mp_send_status decides whether it differs enough from
// the last one to be sent.
mpm_status_update mp_status_message(dynamic& object) {
    mpm_status_update m;
    m.mp_id = int16_t(object.mp_id);
    m.sender = status_sender();
    m.condition = object.condition;
    m.state_flags = mp_state_flags(object);
    m.hull_percent = status_percent(object.armour, object.armour_max);
    m.shield_percent = status_percent(object.shield, object.shield_max);
    m.subsystems[0] = object.health_engines;
    m.subsystems[1] = object.health_weapons;
    m.subsystems[2] = object.health_structure;
    m.subsystems[3] = object.health_systems;
    m.contents_revision = object.contents_revision;
    const object_core* reference = nav_reference(object);
    const dynamic* full = reference ? reference->as_dynamic() : nullptr;
    // The reference travels as a network id, so -1 stands for no reference, one that is not a
    // dynamic object, or the object itself.
    m.nav_reference = int16_t(full && full != &object ? full->mp_id : -1);
    return m;
}

// Compares only the state fields. The id and sender are left out because both messages describe
// the same object from the same machine.
bool differs(const mpm_status_update& a, const mpm_status_update& b) {
    return a.condition != b.condition || a.state_flags != b.state_flags || a.hull_percent != b.hull_percent ||
           a.shield_percent != b.shield_percent || std::memcmp(a.subsystems, b.subsystems, sizeof a.subsystems) != 0 ||
           a.contents_revision != b.contents_revision || a.nav_reference != b.nav_reference;
}

// Sends the status only when it differs from the copy kept behind the object's handle, so calling
// this repeatedly for an unchanged object costs no traffic.
void mp_send_status(dynamic& object) {
    const mpm_status_update now = mp_status_message(object);
    std::span<uint8_t> copy = block_bytes(object.mp_status_copy);
    if (copy.size() >= sizeof now) {
        mpm_status_update last;
        std::memcpy(&last, copy.data(), sizeof last);
        if (!differs(now, last)) return;
    } else {
        // No usable copy yet: there is nothing to compare with, so a new block is made and the
        // status goes out unconditionally.
        block_free(object.mp_status_copy);
        object.mp_status_copy = block_alloc(status_copy_bytes, "mp_status", __LINE__);
        copy = block_bytes(object.mp_status_copy);
    }
    std::memcpy(copy.data(), &now, sizeof now);
    mp_distribute(&object, now);
}

// Turns each turret's fired flag into one message that names the turret by its position in the
// list.
void mp_send_turret_fire(dynamic& object) {
    std::span<turret_entry> turrets = mp_turrets(object);
    for (size_t i = 0; i < turrets.size(); ++i) {
        turret_entry& t = turrets[i];
        if (!t.byte_156) continue;  // the fired flag
        if (const dynamic* target = dynamic_resolve(t.target))
            mp_distribute(&object, mp_turret_fire_message(object, int(i), *target));
        // Cleared even when the target no longer resolves, so that shot is dropped and not sent
        // later.
        t.byte_156 = 0;
    }
}

// Only a remote copy takes over the values; an object mastered here keeps its own. The server
// relays the message in both cases.
void mpm_status_update_action(const mp_decoded& message, mp_client& from) {
    const mpm_status_update& m = message.as<mpm_status_update>();
    mp_client* record = mp_sender_record(m.sender, from);
    dynamic* object = record ? mp_lookup_object(record, m.mp_id) : nullptr;
    if (!object) return;
    if (object->flags & object_remote) {
        if (net_beep) sound_beep(750, 10);
        // Percentages are scaled by this machine's maxima: 75 with a maximum of 200 sets 150. The
        // exact value of the master is not carried.
        object->armour = muldiv_sat(object->armour_max, m.hull_percent, 100);
        object->shield = muldiv_sat(object->shield_max, m.shield_percent, 100);
        object->condition = m.condition;
        object->health_engines = m.subsystems[0];
        object->health_weapons = m.subsystems[1];
        object->health_structure = m.subsystems[2];
        object->health_systems = m.subsystems[3];
        mp_apply_state_flags(m.state_flags, object, record);
        object->mp_nav_reference_id = m.nav_reference;
        // The status carries only the revision number of the contents. On a mismatch the contents
        // themselves are requested from the connection that delivered the message.
        if (object->contents_revision != m.contents_revision) {
            mpm_req_contents ask;
            ask.mp_id = m.mp_id;
            transmit(from, ask, true);
        }
    }
    if (mp_is_server()) mp_relay(m, from, false, status_region_index(*object));
}

// An id of 0 for the towed object means the tug's target does not resolve.
mpm_tractor mp_tractor_message(const dynamic& tug) {
    mpm_tractor m;
    m.mp_id = int16_t(tug.mp_id);
    const dynamic* towed = dynamic_resolve(tug.tow_target);
    m.towed = int16_t(towed ? towed->mp_id : 0);
    m.sender = status_sender();
    return m;
}

// Both ends must be known here, otherwise the message is dropped without being forwarded.
void mpm_tractor_action(const mp_decoded& message, mp_client& from) {
    const mpm_tractor& m = message.as<mpm_tractor>();
    mp_client* record = mp_sender_record(m.sender, from);
    dynamic* tug = record ? mp_lookup_object(record, m.mp_id) : nullptr;
    dynamic* towed = record ? mp_lookup_object(record, m.towed) : nullptr;
    if (!tug || !towed) return;
    bool linked = tug->has_tow_link();
    // A tug that already tows something else is released at both ends first, so the old target
    // does not keep a handle to a tug that has moved on. A link to the same target stays as it is.
    if (linked) {
        dynamic* current = dynamic_resolve(tug->tow_target);
        if (current != towed) {
            if (current) current->towed_by = {};
            tug->tow_target = {};
            linked = false;
        }
    }
    // Between two copies the link is taken over without asking can_be_towed; if either end is
    // mastered here, that test decides.
    const bool both_copies = (tug->flags & object_remote) && (towed->flags & object_remote);
    if (!linked && (towed->can_be_towed() || both_copies)) {
        tug->tow_target = head_handle(towed);
        towed->towed_by = head_handle(tug);
    }
    if (!mp_is_server()) return;
    const int a = status_region_index(*tug), b = status_region_index(*towed);
    // Slot 0 is the server itself. The link can cross a region border, so a client that observes
    // either end's region gets the message, except the one it came from.
    for (int slot = 1; slot <= mp_client_slots; ++slot) {
        mp_client& c = mp_clients[slot];
        if (c.is_connected() && &c != &from && (c.observes(a) || c.observes(b))) transmit(c, m, true);
    }
}

// Damage is applied only on the machine that masters the object; on a copy this step is skipped
// and the server merely relays.
void mpm_damage_object_action(const mp_decoded& message, mp_client& from) {
    const mpm_damage_object& m = message.as<mpm_damage_object>();
    dynamic* object = mp_object(m.mp_id);
    dynamic* source = m.source != 0 ? mp_object(m.source) : nullptr;
    if (!object) return;
    if (!(object->flags & object_remote)) {
        // A friend that hits this object on purpose earns a grudge.
        if (m.amount != 0 && source && !object->is_enemy(source, false) && source->relation_filter) {
            if (relation_node* node = object->add_relation(source, false)) {
                // Four points per unit of damage: 10 points and a hit of 25 make 110. The sum is
                // formed in 64 bits and clamped, so a large amount cannot wrap the 32-bit field.
                const int64_t grudge = int64_t(node->grudge_points) + 4 * int64_t(m.amount);
                node->grudge_points = int32_t(std::clamp<int64_t>(grudge, INT32_MIN, INT32_MAX));
            }
        }
        object->damage(m.amount, source, "by a remote object", (m.options & 1) != 0, (m.options & 2) != 0);
    }
    if (mp_is_server()) mp_relay(m, from, false, status_region_index(*object));
}

// Takes the station from this machine's own client record, so docked_at must be up to date before
// the call.
mpm_dock_station mp_dock_message(const dynamic& object) {
    mpm_dock_station m;
    m.sender = status_sender();
    m.mp_id = int16_t(object.mp_id);
    const mp_client* own = mp_client_at(mp_is_server() ? 0 : mp_own_slot);
    m.station = own ? own->docked_at : int16_t(-1);
    m.state_flags = mp_state_flags(object);
    return m;
}

void mpm_dock_station_action(const mp_decoded& message, mp_client& from) {
    const mpm_dock_station& m = message.as<mpm_dock_station>();
    mp_client* record = mp_sender_record(m.sender, from);
    if (!record) return;
    // The record is updated even when the object's id is unknown here.
    record->docked_at = m.station;
    // The flags are the sender's player's: a relayed message comes from the
    // server's connection, whose record is not that player's.
    if (dynamic* object = mp_lookup_object(record, m.mp_id)) mp_apply_state_flags(m.state_flags, object, record);
    if (!mp_is_server()) return;
    for (int slot = 1; slot <= mp_client_slots; ++slot)
        if (mp_clients[slot].is_connected()) transmit(mp_clients[slot], m, true);
}

// Returns true without sending when there is no player craft or own record, or on the server.
bool mp_send_dock_station(dynamic* station) {
    dynamic* craft = dynamics_player_craft();
    mp_client* own = mp_client_at(mp_own_slot);
    if (!craft || !own || mp_is_server()) return true;
    // The docked bit and the station are set before the message is built, because mp_dock_message
    // reads both back.
    craft->state_bits |= state_docked;
    own->docked_at = int16_t(station && station->mp_id != 0 ? station->mp_id : -1);
    return transmit(mp_clients[0], mp_dock_message(*craft), true);
}

// Sends nothing itself; the cleared bit changes the state flags, which the next status comparison
// notices.
void mp_clear_docked() {
    if (dynamic* craft = dynamics_player_craft()) craft->state_bits &= uint8_t(~state_docked);
}
