// The messages that serve the world around the players: the region a
// client watches, objects a region generates handed to the server, the race
// relations and boarders (see replication.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/replication.h"
#include "multiplayer/state_flags.h"
#include "world/world.h"

namespace {

// More boarders than any wing brings are a damaged or hostile message.
constexpr int32_t region_intruder_limit = 256;

mpm_delegate_acknowledge region_acknowledge(const ti_tag& tag, int region_id) {
    mpm_delegate_acknowledge m;
    m.region = int16_t(region_id);
    m.key1 = tag.key_1;
    m.key2 = tag.key_2;
    const dynamic* object = dynamic_resolve(tag.object);
    m.mp_id = int16_t(object ? object->mp_id : 0);
    return m;
}

// The objects the server made by delegation; entries of objects gone are
// dropped when counted.
std::vector<platform::handle32> delegated_objects;

}  // namespace

int mp_delegated_live() {
    std::erase_if(delegated_objects, [](platform::handle32 h) {
        const dynamic* d = dynamic_resolve(h);
        return !d || d->mp_id == 0;
    });
    return int(delegated_objects.size());
}

void mp_delegated_forget() { delegated_objects.clear(); }

mpm_delegate_request mp_delegate_message(const dynamic& object) {
    mpm_delegate_request m;
    mp_put_placement(m, mp_placement_of(object));
    if (const ti_tag* tag = ti_tag_from_handle(object.keyed_record)) {
        m.key1 = tag->key_1;
        m.key2 = tag->key_2;
    }
    m.state_flags = mp_state_flags(object);
    return m;
}

void mpm_observe_region_action(const mp_decoded& message, mp_client& from) {
    from.observed_region = message.as<mpm_observe_region>().region;
}

void mpm_delegate_request_action(const mp_decoded& message, mp_client& from) {
    if (!mp_is_server()) return;
    const mpm_delegate_request& m = message.as<mpm_delegate_request>();
    region* at = mp_region_at(m.region);
    // A client's region generates objects where its player is or watches;
    // a request for any other region is not its to make.
    if (!at || !from.observes(m.region)) return;
    region& where = *at;
    if (const ti_tag* tag = where.find_ti_tag(m.key1, m.key2)) {
        transmit(from, region_acknowledge(*tag, m.region), false);
        return;
    }
    const int slot = std::clamp(int(from.player_no), 0, mp_client_slots);
    if (mp_delegated[slot] >= mp_delegation_cap || mp_delegated_live() >= mp_delegation_live_cap) {
        ++mp_range_refusals;
        return;
    }
    dynamic* object = mp_make_copy(&where, m.class_index, m.race, m.caste, mp_doubles<3>(m.position),
                                   mp_doubles<6>(m.orientation), m.ground_height, true);
    // The server masters what it was handed: its motion and condition go
    // out from here like any object of its own.
    object->flags &= ~object_remote;
    const uint16_t id = mp_assign_id(object);
    object->mp_id = id;
    if (id != 0) mp_id_stamp[id] = 20;
    ++mp_delegated[slot];
    delegated_objects.push_back(head_handle(object));
    where.add_dynamic(object, nullptr);
    mp_apply_state_flags(m.state_flags, object, &from);
    if (from.region >= 0) from.reported_region = from.region;
    auto* tag = new ti_tag(m.key1, m.key2, object, 0);
    tag->keep_alive();
    object->keyed_record = tag->handle;
    where.add_ti_tag(tag);
    transmit(from, region_acknowledge(*tag, m.region), false);
}

void mpm_delegate_acknowledge_action(const mp_decoded& message, mp_client&) {
    if (mp_is_server()) return;
    const mpm_delegate_acknowledge& m = message.as<mpm_delegate_acknowledge>();
    // Id 0 is "none": a server out of ids answers it, and storing an object
    // under it would make every "no object" resolve to this one.
    if (m.mp_id == 0) return;
    region* where = mp_region_at(m.region);
    ti_tag* tag = where ? where->find_ti_tag(m.key1, m.key2) : nullptr;
    if (!tag) return;
    dynamic* object = dynamic_resolve(tag->object);
    if (object) {
        object->mp_id = uint16_t(m.mp_id);
        object->flags &= ~mp_object_awaiting_id;
        // The server masters it now: this machine's object follows its
        // messages as a copy.
        object->flags |= object_remote;
    }
    mp_objects[m.mp_id] = object ? head_handle(object) : platform::handle32{};
    mp_id_stamp[m.mp_id] = 0;
}

void mpm_init_environment_action(const mp_decoded& message, mp_client&) {
    std::memcpy(race_relations, message.as<mpm_init_environment>().relations, sizeof race_relations);
    if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
}

void mpm_send_intruders_action(const mp_decoded& message, mp_client&) {
    if (mp_is_server()) return;
    const mpm_send_intruders& m = message.as<mpm_send_intruders>();
    spawn_intruders_aboard(m.alert, std::clamp(int32_t(m.count), int32_t(0), region_intruder_limit));
}

bool mp_send_boarders(region* r, int race, int count) {
    if (!r || !mp_is_server()) return false;
    std::vector<mp_client*> boardable;
    for (int slot = 1; slot <= mp_client_slots; ++slot) {
        mp_client& c = mp_clients[slot];
        const dynamic* craft = c.craft_object();
        if (c.is_connected() && craft && region_from_handle(craft->region) == r && !(craft->state_bits & state_docked))
            boardable.push_back(&c);
    }
    if (boardable.empty()) return false;
    mpm_send_intruders m;
    m.alert = uint8_t(race);
    m.count = count;
    transmit(*boardable[size_t(crt::rand()) % boardable.size()], m, true);
    return true;
}
