// Wing tables, attack-wing generation with its boarders, and the stand-ins
// of the mission scripts.
#include "world/wings.h"

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/connect.h"
#include "world/craft_records.h"
#include "world/imports.h"

int32_t ag_enabled = 0;
int32_t allow_ag = 0;

// The block must hold all wing_count entries; a shorter one gives null, so callers can index any
// entry below the count.
wing_entry* region_wings(const region& r) {
    auto bytes = block_bytes(r.wings);
    if (r.wing_count <= 0 || bytes.size() < size_t(r.wing_count) * sizeof(wing_entry)) return nullptr;
    return reinterpret_cast<wing_entry*>(bytes.data());
}

wing_entry* region_wing(int region_index, int index) {
    if (region_index < 0 || region_index >= region_count || !regions) return nullptr;
    const region& r = regions[region_index];
    if (index < 0 || index >= r.wing_count) return nullptr;
    wing_entry* table = region_wings(r);
    return table ? table + index : nullptr;
}

void region_set_wing_count(region& r, int count) {
    block_free(r.wings);
    r.wing_count = 0;
    if (count <= 0) return;
    r.wings = block_alloc(size_t(count) * sizeof(wing_entry), "Mission", 0);
    // The count has to be stored before region_wings is called, since that returns null while it
    // is 0. If the block came back too small, the table is null and the loop does nothing.
    r.wing_count = int16_t(count);
    wing_entry* table = region_wings(r);
    for (int i = 0; table && i < count; ++i) table[i].region = r.index;
}

script_standin_calls script_calls;

namespace {

constexpr int crowded_region = 16;
constexpr int fighter_class_type = 22;
constexpr int carrier_locations = 58;

// A chance out of 65535 against one draw: rand() alone stays below 32,768
// and would double every chance.
bool chance_met(uint16_t chance) { return int(chance) > crt::rand() * 2; }

}  // namespace

// Each firing posts the entry's next event before anything is drawn, so a missed chance or a
// switched-off AG still keeps the cycle going. An entry whose region index is out of range posts
// nothing and its cycle ends.
void wing_generate(wing_entry* entry, region* r) {
    if (!entry) return;
    region* home = entry->region >= 0 && entry->region < region_count && regions ? &regions[entry->region] : nullptr;
    if (!home) return;
    // Exactly 16 dynamics still passes; 17 postpones the attempt by a minute without using up a
    // draw or waiting the full period.
    if (home->dynamic_count > crowded_region || (home->flags & 0x08)) {
        event_post_ag(entry, game_clock_minutes() + 1, minute_event_queue);
        return;
    }
    event_post_ag(entry, game_clock_minutes() + entry->period, minute_event_queue);
    // A draw of 0..32767 is doubled to 0..65534, so a chance of 0 fails every time, 65535 always
    // passes and 32768 passes for draws up to 16383, one half.
    if (!ag_enabled || !chance_met(entry->chance) || home != r) return;
    if (multiplayer_program && !allow_ag) return;

    const vec3d centre = home->random_point_near_location();
    const vec3d facing = vec3d_add(centre, random_point_in_shell(65536, 3145727, 65536));
    log_printf("wing generated in %s\n", home->name());
    const int type = class_pick_concrete_type(entry->class_code);
    // Without a concrete type the attempt ends here, boarders included, though the log line is
    // already written.
    if (type == 0) return;
    const bool fighter = type > 0 && size_t(type) < objdef_table.size() && objdef_table[size_t(type)].class_type == fighter_class_type;
    const int count = fighter ? crt::rand() % 2 + 1 : 1;
    const int race = alliance_random_race(int16_t(entry->race));
    const int caste = alliance_random_caste(entry->caste);
    home->spawn_formation(race, caste, count, centre, facing, type, nullptr, nullptr, true, true);

    if (!entry->boarder_mask || !chance_met(entry->boarder_chance)) return;
    // The mask limits the random bits: 3 gives 1 to 4 boarders, 4 gives 1 or 5. A mask of 0 has
    // already returned above, so it means none and not one.
    const int boarders = (crt::rand() & entry->boarder_mask) + 1;
    if (multiplayer_program && network_client) return;
    // On a dedicated server the multiplayer layer sends them to a client's craft in R.
    if (multiplayer_program && world_import.mp_send_boarders && world_import.mp_send_boarders(home, race, boarders))
        return;
    spawn_intruders_aboard(race, boarders);
}

void spawn_intruders_aboard(int race, int count) {
    craft_record* carrier = craft_record_at(0);
    if (!carrier || carrier->transit || carrier->life == life_deactivated || carrier->cloak_state != 0) return;
    const AssetClass* asset = player_asset_class();
    if (!asset || !asset->slot(5) || !gamer) return;
    // A bounded draw: an asset without any of the locations gets no boarders.
    int location = 0;
    // Draws may repeat, and 0 can mark "none found" because locations are drawn from 1 to 58.
    for (int tries = 0; tries < carrier_locations && !location; ++tries) {
        const int drawn = crt::rand() % carrier_locations + 1;
        if (asset->has_location(drawn)) location = drawn;
    }
    if (!location) return;
    bool placed = false;
    for (int i = 0; i < count; ++i)
        if (gamer->find_free_intruder_slot(location) != 255) placed = true;
    if (placed) carrier->boarding_state = uint8_t(race);
}

