// Craft joining the player's fleet and the question whether the player is
// aboard a craft (see fleet_join.h).
#include "dynamics/fleet_join.h"

#include <algorithm>
#include <cstring>

#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/object.h"
#include "dynamics/orders.h"
#include "dynamics/standing.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

namespace {

constexpr int kept_none = 0, kept_sc = 1, kept_fc = 2, kept_oc = 3;
constexpr int fleet_last_fc = 16, fleet_last_sc = 32, fleet_last_oc = 48;
constexpr int fleet_body_slot = 66;

// The asset class named like the object's class: the asset whose class
// name it is (the name the launches make craft of), else the one of that
// asset name.
const AssetClass* fleet_asset_of(const dynamic& object) {
    const class_entry* entry = class_tree_from_handle(object.class_entry);
    if (!entry) entry = class_lookup_by_type(object.class_index);
    if (!entry || !entry->name) return nullptr;
    const char* name = entry->name.get();
    for (int i = 0; i < asset_manager.count(); ++i)
        if (const AssetClass* a = asset_manager.at(i); a && platform::equal_nocase(a->class_name, name)) return a;
    return asset_class_by_name(name);
}

bool fleet_type_joins(int career, int type) {
    auto among = [type](std::initializer_list<int> types) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    if (program_log) return among({11, 14, 18, 19, 20, 22, 28, 33});
    switch (career) {
    case 0: return among({14, 18, 19, 20, 22, 28, 33});
    case 1: return among({14, 18, 19, 20, 28, 33});
    case 2: return among({14, 18, 20, 22, 28, 33});
    case 3: case 4: case 5: case 6: case 7: case 8: return among({14, 18, 19, 20, 28, 33});
    case 9: return type == 20;
    default: return false;
    }
}

// Whether the object, whose asset class is `asset` (null: none), may join.
bool fleet_eligible_with(const dynamic& object, const AssetClass* asset) {
    return asset && fleet_type_joins(gamer ? gamer->career : -1, class_type_of(object));
}

// The command state's record 15 of a kind as raw bytes.
uint8_t* fleet_record_bytes(int kind) {
    switch (kind) {
    case kept_sc: return reinterpret_cast<uint8_t*>(&gamer->sc[15]);
    case kept_fc: return reinterpret_cast<uint8_t*>(&gamer->fc[15]);
    case kept_oc: return reinterpret_cast<uint8_t*>(&gamer->oc[15]);
    default: return nullptr;
    }
}

component_record* fleet_components(int kind, int& count) {
    switch (kind) {
    case kept_sc: count = 12; return gamer->sc[15].components;
    case kept_fc: count = 16; return gamer->fc[15].components;
    case kept_oc: count = 14; return gamer->oc[15].components;
    default: count = 0; return nullptr;
    }
}

// What ties a record's components to the command state: the place that
// holds each and the power setting that scales it. A record written over
// (by a kept copy or a fresh set-up) keeps these, so the locations and the
// power table still find their components.
struct fleet_binding {
    platform::handle32 location;
    int16_t location_id;
    platform::handle32 power_level;
};

template <typename Write>
void fleet_rewrite_record(int kind, Write write) {
    int count = 0;
    component_record* parts = fleet_components(kind, count);
    fleet_binding kept[16];
    for (int i = 0; i < count; ++i) kept[i] = {parts[i].location, parts[i].location_id, parts[i].power_level};
    write();
    for (int i = 0; i < count; ++i) {
        parts[i].location = kept[i].location;
        parts[i].location_id = kept[i].location_id;
        parts[i].power_level = kept[i].power_level;
    }
}

// A new record 15 of the kind for a craft that never was the player's.
void fleet_new_record(int kind, const AssetClass* asset, bool on_surface) {
    switch (kind) {
    case kept_sc:
        gamer->sc[15].init(15);
        gamer->sc[15].drone = 99;
        gamer->sc[15].oc = 99;
        break;
    case kept_fc:
        gamer->fc[15].init(15);
        gamer->fc[15].set_loadout(on_surface ? 0 : 1);
        if (asset && asset->has_loadout())
            for (int i = 0; i < 10; ++i) gamer->fc[15].weapons[i] = int16_t(asset->loadout_item(i));
        break;
    case kept_oc:
        gamer->oc[15].init(15);
        if (asset && asset->has_loadout())
            for (int i = 0; i < 10; ++i) gamer->oc[15].weapons[i] = int16_t(asset->loadout_item(i));
        if (asset && !asset->has_system(4))
            for (int i = 0; i < 10; ++i) gamer->oc[15].weapons[i] = empty_item;
        break;
    default: break;
    }
}

}  // namespace

int fleet_kept_record_bytes(int kind) {
    return kind == kept_sc ? int(sizeof(sc_record)) : kind == kept_fc ? int(sizeof(fc_record))
           : kind == kept_oc ? int(sizeof(oc_record)) : 0;
}

bool fleet_eligible(const dynamic& object) { return fleet_eligible_with(object, fleet_asset_of(object)); }

void join_player_fleet(dynamic& x) {
    dynamic* body = dynamics_player_craft();
    if (!gamer || !body || body->owner_slot != fleet_body_slot || &x == body) return;
    if (craft_record_of(&x)) return;
    const AssetClass* asset = fleet_asset_of(x);
    if (!fleet_eligible_with(x, asset)) return;
    // 1.
    const int type = class_type_of(x);
    const int slot = type == 14 || type == 18 || type == 28 || type == 33 ? fleet_last_oc
                     : type == 19 || type == 22                           ? fleet_last_fc
                     : type == 20                                         ? fleet_last_sc
                                                                          : -1;
    craft_record* r = craft_record_at(slot);
    if (!r) return;
    const int kind = slot == fleet_last_sc ? kept_sc : slot == fleet_last_fc ? kept_fc : kept_oc;
    const size_t bytes = size_t(fleet_kept_record_bytes(kind));
    region* here = region_from_handle(body->region);
    // 2. The record the craft out there had is kept inside it.
    if (r->slot_state == slot_in_space) {
        // A block a save left here may hold a smaller record of another kind.
        if (block_bytes(r->kept_record).size() < bytes) {
            block_free(r->kept_record);
            r->kept_record = block_alloc(bytes, "Dyn_gen", __LINE__);
        }
        std::memcpy(block_bytes(r->kept_record).data(), fleet_record_bytes(kind), bytes);
        r->kept_record_kind = kind;
    }
    if (x.kept_record_kind == kind && x.kept_record && block_bytes(x.kept_record).size() >= bytes) {
        fleet_rewrite_record(kind, [&] { std::memcpy(fleet_record_bytes(kind), block_bytes(x.kept_record).data(), bytes); });
        block_free(x.kept_record);
        x.kept_record_kind = kept_none;
    } else {
        fleet_rewrite_record(kind, [&] { fleet_new_record(kind, asset, here && here->surface_kind != 0); });
    }
    // 3. The craft the record held goes back into the world as an object of its own.
    region* old_region = region_from_handle(r->region);
    if (r->kept_record_kind != kept_none && old_region) {
        auto* left = new dynamic;
        left->init(old_region, r->class_index, nullptr, false, true);
        left->race = r->race;
        left->caste = r->caste;
        left->transform = r->transform;
        left->landed = r->landed;
        left->ground_bits = uint8_t((left->ground_bits & ~1u) | (r->ground_bits & 1u));
        left->set_position(r->position);
        left->kept_record = r->kept_record;
        left->kept_record_kind = r->kept_record_kind;
        left->owner_slot = -1;
        order_stop(*left);
        old_region->add_dynamic(left, nullptr);
        take_over_attachment(*left, *r);
        take_over_attached(*left, *r);
        r->kept_record = {};
        r->kept_record_kind = kept_none;
        r->slot_state = slot_aboard;
        old_region->remove_dynamic(r, true);
        r->region = {};
        // What the record owned as that craft goes before it is set up anew.
        r->release(false);
    } else if (r->kept_record) {
        block_free(r->kept_record);
        r->kept_record_kind = kept_none;
    }
    // 4. The record becomes the craft found here.
    r->init(here, x.class_index, nullptr, false, true);
    if (r->kept_asset_class) asset_class_handles.erase(r->kept_asset_class);
    r->kept_asset_class = asset ? asset_class_handles.insert(const_cast<AssetClass*>(asset)) : platform::handle32{};
    r->owner_slot = int16_t(slot);
    restart_setup_player_craft(r, here);
    r->transform = x.transform;
    r->landed = x.landed;
    r->ground_bits = uint8_t((r->ground_bits & ~1u) | (x.ground_bits & 1u));
    r->set_position(x.position);
    block_free(r->custom_name);
    r->slot_state = slot_in_space;
    if (here) here->add_dynamic(r, nullptr);
    take_over_attachment(*r, x);
    take_over_attached(*r, x);
    x.owner_slot = -1;
    x.vanish();
    // 5.
    body->target = head_handle(r);
    if (gamer->career != 0 && asset) {
        std::memset(gamer->asset_name, 0, sizeof gamer->asset_name);
        std::strncpy(gamer->asset_name, asset->asset_name, sizeof gamer->asset_name - 1);
        std::memset(gamer->asset_class_name, 0, sizeof gamer->asset_class_name);
        std::strncpy(gamer->asset_class_name, asset->class_name, sizeof gamer->asset_class_name - 1);
    }
    // 6.
    transit_player_dock();
}

bool carries_player(const dynamic& k) {
    const PERSON_CLASS* self = gamer ? gamer->person(0) : nullptr;
    if (!self) return false;
    const int at = self->location_id;
    const craft_record* record = craft_record_of(&k);
    const int slot = record ? int(record - craft_records) : -1;
    auto state_of = [](int s) { return int(craft_records[s].slot_state); };
    if (slot >= 0 && (at == 107 || at == 108)) return false;
    if (at >= 59 && at <= 74) {
        const int fighter = at - 58;
        return slot == fighter || (slot == 0 && state_of(fighter) == slot_aboard);
    }
    if (at >= 91 && at <= 106) {
        const int v = at - 91;
        if (slot == 33 + v) return true;
        if (slot >= 17 && slot <= 32) return gamer->sc[slot - 17].oc == v;
        if (slot != 0) return false;
        if (state_of(33 + v) != slot_aboard) return false;
        const AssetClass* asset = player_asset_class();
        const int shuttles = asset ? std::min(asset->sc_count(), 16) : 0;
        for (int s = 0; s < shuttles; ++s)
            if (gamer->sc[s].oc == v && state_of(17 + s) == slot_in_space) return false;
        return true;
    }
    if (at >= 75 && at <= 90) {
        const int s = at - 75;
        return slot == 17 + s || (slot == 0 && state_of(17 + s) == slot_aboard);
    }
    return slot == 0;
}
