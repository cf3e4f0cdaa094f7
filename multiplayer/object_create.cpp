// The copies of networked objects are made, named and upgraded here (see
// replication.h).
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/replication.h"
#include "multiplayer/state_flags.h"
#include "world/world.h"

namespace {

// On a client, the object is its own when its id lies in the own range.
bool create_own_id(int id) {
    // Without a client connection, or while the own slot has no record, this answers false, so the
    // server never takes an incoming id for its own here.
    const mp_client* own = network_client ? mp_client_at(mp_own_slot) : nullptr;
    return own && own->owns_id(id);
}

// An owned text, bounded by its block.
std::string_view create_block_text(platform::handle32 h) {
    // The length search stops at the block's last byte, so a text without a terminator is still
    // read within bounds; a null or empty block gives an empty view.
    std::span<uint8_t> bytes = block_bytes(h);
    const char* text = reinterpret_cast<const char*>(bytes.data());
    return bytes.empty() ? std::string_view() : std::string_view(text, strnlen(text, bytes.size()));
}

}  // namespace

// Two axes are enough to carry a full orientation, because mp_set_pose rebuilds the third from
// them.
std::array<double, 6> mp_get_axes(const dynamic& object) {
    const vec3d a = object.transform.axis(0), b = object.transform.axis(1);
    return {a.x, a.y, a.z, b.x, b.y, b.z};
}

// The origin comes from object.position as it stands, so a caller that wants the object elsewhere
// has to move it afterwards, as mp_make_copy does through commit_motion. The two axes are used as
// given, without normalising them.
void mp_set_pose(dynamic& object, const std::array<double, 6>& orientation) {
    const vec3d first{orientation[0], orientation[1], orientation[2]};
    const vec3d second{orientation[3], orientation[4], orientation[5]};
    // The order of the factors decides the handedness: (1,0,0) and (0,1,0) give (0,0,1), and
    // swapping them would mirror the object.
    const vec3d third = vec3d_cross(first, second);
    object.transform.reset();
    object.transform.origin = object.position;
    object.transform.set_axis(0, first.x, first.y, first.z);
    object.transform.set_axis(1, second.x, second.y, second.z);
    object.transform.set_axis(2, third.x, third.y, third.z);
    object.transform.rotated = 1;
}

// Builds a copy without an id and without a place in the region's list; mpm_create_object_action
// adds both. The object is used unchecked after a failed allocation is reported, so
// memory_allocation_failed must not return.
dynamic* mp_make_copy(region* where, int class_index, uint8_t race, uint8_t caste, const std::array<double, 3>& position,
                      const std::array<double, 6>& orientation, float ground_height, bool lower_by_ground) {
    dynamic* object = new (std::nothrow) dynamic;
    if (!object) memory_allocation_failed("mp_create", __LINE__);
    object->init(where, class_index, nullptr, false, false);
    object->race = race;
    object->caste = caste;
    mp_set_pose(*object, orientation);
    object->ground_height = ground_height;
    // The new position travels through the shared steer_block and is read again for the track
    // after the commit, so nothing in between may overwrite it.
    steer_block.position = {position[0], position[1], position[2]};
    // A position of z 100 with a ground height of 5 is placed at z 95.
    if (lower_by_ground) steer_block.position.z -= ground_height;
    // The bit has to be off before commit_motion runs, so that the first commit treats the copy as
    // not yet initialised.
    object->state_bits = uint8_t(object->state_bits & ~state_initialised);
    commit_motion(*object);
    // The copy's track starts where it is made.
    net_position_target(*object, steer_block.position);
    // mp_send_damage reports hits only on objects that carry this flag.
    object->flags |= object_remote;
    return object;
}

mp_placement mp_placement_of(const dynamic& object) {
    mp_placement p;
    const region* where = region_from_handle(object.region);
    p.region = where ? where->index : int16_t(-1);
    const class_entry* entry = class_tree_from_handle(object.class_entry);
    // The class entry's type wins over the object's own index; the receiver hands this value to
    // init as the class index.
    p.class_index = entry ? entry->object_type : object.class_index;
    p.race = object.race;
    p.caste = object.caste;
    p.position[0] = object.position.x;
    p.position[1] = object.position.y;
    p.position[2] = object.position.z;
    const std::array<double, 6> axes = mp_get_axes(object);
    // The copy is as long as the destination, which must therefore remain exactly six doubles.
    std::memcpy(p.orientation, axes.data(), sizeof p.orientation);
    p.ground_height = object.ground_height;
    return p;
}

// Gear masks are filled for persons only and keep the message's defaults otherwise. The wreck time
// is always sent, but the receiver uses it only when the vanished flag is set.
mpm_create_object mp_create_message(const dynamic& object) {
    mpm_create_object m;
    m.mp_id = int16_t(object.mp_id);
    mp_put_placement(m, mp_placement_of(object));
    if (object.is_person()) fp_gear_masks(object, m.gear_low, m.gear_high);
    m.wreck_ms = object.rebuild_countdown;
    m.state_flags = mp_state_flags(object);
    return m;
}

mpm_name_object mp_name_message(const dynamic& object) {
    mpm_name_object m;
    m.mp_id = int16_t(object.mp_id);
    const class_entry* entry = class_tree_from_handle(object.class_entry);
    // With -1 the receiver changes the name and leaves the class entry alone.
    m.class_id = entry ? entry->id : int16_t(-1);
    const std::string_view name = create_block_text(object.custom_name);
    mp_set_text(m.name, name);
    return m;
}

// Building the message also records both values as sent, whether or not it then goes out.
// mpm_send_create_action decides by these recorded values, so build one only to send it.
mpm_send_upgrades mp_upgrades_message(dynamic& object) {
    mpm_send_upgrades m;
    m.mp_id = int16_t(object.mp_id);
    m.shield_max = object.shield_max;
    m.hull_max = object.armour_max;
    object.mp_sent_shield_max = object.shield_max;
    object.mp_sent_armour_max = object.armour_max;
    return m;
}

mpm_req_upgrades mp_req_upgrades_message(const dynamic& object) {
    mpm_req_upgrades m;
    m.mp_id = int16_t(object.mp_id);
    return m;
}

void mpm_create_object_action(const mp_decoded& message, mp_client& from) {
    const mpm_create_object& m = message.as<mpm_create_object>();
    // A repeated creation for an id that still has its object is dropped here, so no second copy
    // appears.
    if (mp_object(m.mp_id)) return;
    if (m.mp_id == 0) {
        log_printf("%s: creation of object with mp_id %d from (%s) ignored\n", mp_time_text(), int(m.mp_id), from.name);
        return;
    }
    // A client holds the real object for ids of its own range, and a copy of it would be a double.
    if (create_own_id(m.mp_id)) return;
    region* where = mp_region_at(m.region);
    if (!where) return;
    // Only a dedicated server lowers the copy by its ground height.
    dynamic* object = mp_make_copy(where, m.class_index, m.race, m.caste, mp_doubles<3>(m.position),
                                   mp_doubles<6>(m.orientation), m.ground_height, dedicated_server != 0);
    if (object->is_person()) fp_init_inventory_kit(*object, m.gear_low, m.gear_high);
    object->mp_id = uint16_t(m.mp_id);
    // The table entry and the object's own mp_id must agree: mp_object_destroyed announces nothing
    // for an object the table does not name.
    mp_objects[m.mp_id] = head_handle(object);
    mp_id_stamp[m.mp_id] = 0;
    if (log_level > 1) log_printf("%s: mp_id %d assigned to (%s)\n", mp_time_text(), int(m.mp_id), full_name(object));
    where->add_dynamic(object, nullptr);
    mp_apply_state_flags(m.state_flags, object, &from);
    if (from.region >= 0) from.reported_region = from.region;
    // A wreck arrives as an ordinary creation with this flag; its countdown continues from the
    // sender's value, so 30000 ms left there is 30000 ms left here.
    if (m.state_flags & mp_flag_vanished) {
        object->pick_damage_texture();
        object->set_derelict(true);
        object->rebuild_countdown = m.wreck_ms;
    }
}

// The creation goes first because the receiver looks up the id for the name and the upgrades;
// arriving earlier, they would be dropped and cause another creation request.
void mpm_send_create_action(const mp_decoded& message, mp_client& from) {
    dynamic* object = mp_object(message.as<mpm_send_create>().mp_id);
    if (!object) return;
    transmit(from, mp_create_message(*object), true);
    if (!create_block_text(object->custom_name).empty()) transmit(from, mp_name_message(*object), true);
    // Limits equal to the class's base values need no message, since the receiver's copy is built
    // from the same class. With a hull base of 100 and 150 last sent, the upgrades follow.
    const objdef* def = object->definition();
    if (def && (object->mp_sent_armour_max != def->hull_base || object->mp_sent_shield_max != def->shield_base))
        transmit(from, mp_upgrades_message(*object), true);
}

void mpm_name_object_action(const mp_decoded& message, mp_client& from) {
    const mpm_name_object& m = message.as<mpm_name_object>();
    // For an unknown id the name is lost, but the lookup asks for the object, and the answer to
    // that request brings a custom name along.
    dynamic* object = mp_lookup_object(&from, m.mp_id);
    if (!object) return;
    block_free(object->custom_name);
    // The search is bounded by the field, so a name that fills it completely is taken whole; a
    // name of three characters gets a block of four bytes.
    const size_t length = strnlen(m.name, sizeof m.name);
    object->custom_name = block_alloc(length + 1, "mp_create", __LINE__);
    std::memcpy(block_bytes(object->custom_name).data(), m.name, length);
    // A name may pick the object's class entry, never another kind of
    // object: a client cannot make its fighter look like a station.
    if (m.class_id >= 0)
        if (class_entry* entry = class_lookup_by_id(m.class_id)) {
            // The present type is found as in mp_placement_of. An entry of type 5 for an object of
            // type 3 is ignored, while the new name stays.
            const class_entry* now = class_tree_from_handle(object->class_entry);
            const int16_t type = now ? now->object_type : object->class_index;
            if (entry->object_type == type) object->class_entry = class_tree_handle(entry);
        }
}

void mpm_req_upgrades_action(const mp_decoded& message, mp_client& from) {
    if (dynamic* object = mp_lookup_object(&from, message.as<mpm_req_upgrades>().mp_id))
        transmit(from, mp_upgrades_message(*object), true);
}

void mpm_send_upgrades_action(const mp_decoded& message, mp_client& from) {
    const mpm_send_upgrades& m = message.as<mpm_send_upgrades>();
    dynamic* object = mp_lookup_object(&from, m.mp_id);
    if (!object) return;
    // The sent values are set as well, so that a later creation request is answered with these
    // limits and not with the class's base values.
    object->armour_max = object->mp_sent_armour_max = m.hull_max;
    object->shield_max = object->mp_sent_shield_max = m.shield_max;
    if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
    if (mp_is_server()) mp_relay(m, from, true);
}
