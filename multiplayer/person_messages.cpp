// A commander on foot on the others' screens, and the cargo of networked
// objects on request (see object_messages.h).
#include <array>
#include <cstdint>
#include <cstring>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/object_messages.h"
#include "multiplayer/replication.h"
#include "render/render.h"
#include "world/world.h"

namespace {

// The hand-held weapon node of the person's model: the first child of its
// "~rweapon" node; null without a model or that node.
zrModel* person_weapon_node(const dynamic& person) {
    zrModel* model = model_handles().resolve(person.model);
    zrModel* hand = model ? model->findNode("~rweapon") : nullptr;
    return hand && hand->getChildCount() > 0 ? hand->getChild(0) : nullptr;
}

void person_put_vector(float (&out)[4], const zrVector& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}

zrVector person_vector(const float (&in)[4]) {
    zrVector v(in[0], in[1], in[2]);
    v.w = in[3];
    return v;
}

}  // namespace

mpm_character_state mp_character_message(dynamic& person) {
    mpm_character_state m;
    m.mp_id = int16_t(person.mp_id);
    const region* where = region_from_handle(person.region);
    m.region = where ? where->index : int16_t(-1);
    m.time = tick_clock_ms;
    m.position[0] = person.position.x;
    m.position[1] = person.position.y;
    m.position[2] = person.position.z;
    const std::array<double, 6> axes = mp_get_axes(person);
    std::memcpy(m.orientation, axes.data(), sizeof m.orientation);
    m.velocity[0] = float(person.velocity.x);
    m.velocity[1] = float(person.velocity.y);
    m.velocity[2] = float(person.velocity.z);
    m.ground_height = person.ground_height;
    // The pose and the item in hand are the item manager's; a person made
    // without one shows none (255).
    const zrItemMgr* manager = item_manager_of(person);
    const int hand = manager ? manager->current_item() : -1;
    m.posture = uint8_t(manager ? manager->getPosture() : -1);
    m.motion = uint8_t(manager ? manager->getMotion() : -1);
    m.item = uint8_t(hand < 0 ? 255 : hand & 0xFF);
    m.sender = uint8_t(mp_is_server() ? 0 : mp_own_slot);
    zrVector position, rotation;  // 0, 0, 0 and w 1 without the node
    if (const zrModel* node = person_weapon_node(person)) {
        node->getPosition(&position);
        node->getRotation(&rotation);
    }
    person_put_vector(m.weapon_position, position);
    person_put_vector(m.weapon_rotation, rotation);
    fp_gear_masks(person, m.gear_low, m.gear_high);
    return m;
}

void mpm_character_state_action(const mp_decoded& message, mp_client& from) {
    const mpm_character_state& m = message.as<mpm_character_state>();
    mp_client* record = mp_sender_record(m.sender, from);
    dynamic* person = record ? mp_lookup_object(record, m.mp_id) : nullptr;
    if (!person) return;
    person->stamp = clock_after(m.time, tick_clock_ms) > 0 ? m.time : tick_clock_ms;
    const auto position = mp_doubles<3>(m.position);
    const auto axes = mp_doubles<6>(m.orientation);
    const vec3d at{position[0], position[1], position[2]};
    const vec3d first{axes[0], axes[1], axes[2]}, second{axes[3], axes[4], axes[5]};
    region* old_region = region_from_handle(person->region);
    region* new_region = mp_region_at(m.region);
    if (new_region && new_region != old_region) {
        transit_object_to_region(person, at, vec3d_add(at, first), old_region, new_region);
        if (record->body_object() == person) record->region = record->populated_region = m.region;
    }
    person->velocity = {m.velocity[0], m.velocity[1], m.velocity[2]};
    steer_block.position = at;
    person->ground_height = m.ground_height;
    if (dedicated_server) steer_block.position.z -= m.ground_height;
    net_motion_target(*person, first, second);
    steer_block.position = net_position_target(*person, steer_block.position);
    person->state_bits &= uint8_t(~state_initialised);
    commit_motion(*person);

    // Gear only grows on a copy: what the master dropped stays here. The
    // counts, the item in hand and the pose go to the person's item manager
    // (made with the told gear for a copy that has none yet).
    fp_init_inventory_kit(*person, m.gear_low, m.gear_high);
    if (zrItemMgr* manager = item_manager_of(*person)) {
        // An empty hand while already holstering lets the holster finish.
        const int hand = m.item == 255 ? -1 : m.item;
        if (!(m.item == 255 && manager->weapon_motion == 1)) manager->select_item(hand);
        // A pose outside the manager's tables is not taken: the save game
        // would refuse the manager that kept it.
        if (m.posture <= 8) manager->set_posture(m.posture);
        if (m.motion <= 7) manager->set_movement(m.motion);
    }
    if (m.item != 255) {
        if (zrModel* node = person_weapon_node(*person)) {
            float position4[4], rotation4[4];
            std::memcpy(position4, m.weapon_position, sizeof position4);
            std::memcpy(rotation4, m.weapon_rotation, sizeof rotation4);
            node->setPosition(person_vector(position4));
            node->setRotation(person_vector(rotation4));
        }
    }
    if (mp_is_server()) {
        const region* where = region_from_handle(person->region);
        mp_relay(m, from, false, where ? where->index : m.region);
    }
}

void mpm_req_contents_action(const mp_decoded& message, mp_client& from) {
    const mpm_req_contents& m = message.as<mpm_req_contents>();
    dynamic* object = mp_lookup_object(&from, m.mp_id);
    if (!object) return;
    cargo_scratch_clear();
    cargo_to_scratch(*object);
    mpm_send_contents batch;
    batch.mp_id = int16_t(object->mp_id);
    batch.contents_revision = object->contents_revision;
    int used = 0;
    for (int item = 0; item < cargo_item_types; ++item) {
        if (cargo_scratch[item] == 0) continue;
        batch.counts[used] = cargo_scratch[item];
        batch.items[used] = int16_t(item);
        if (++used == 16) {
            transmit(from, batch, true);
            std::memset(batch.counts, 0, sizeof batch.counts);
            std::memset(batch.items, 0, sizeof batch.items);
            used = 0;
        }
    }
    if (used > 0) transmit(from, batch, true);
}

void mpm_send_contents_action(const mp_decoded& message, mp_client& from) {
    const mpm_send_contents& m = message.as<mpm_send_contents>();
    dynamic* object = mp_lookup_object(&from, m.mp_id);
    if (!object) return;
    cargo_scratch_clear();
    cargo_to_scratch(*object);
    for (int i = 0; i < 16; ++i) {
        const int16_t count = m.counts[i], item = m.items[i];
        // Rows named with a count are set; a negative count or an item
        // outside the table is no row.
        if (count > 0 && item >= 0 && item < cargo_item_types) cargo_scratch[item] = count;
    }
    cargo_from_scratch(*object);
    object->contents_revision = m.contents_revision;
}
