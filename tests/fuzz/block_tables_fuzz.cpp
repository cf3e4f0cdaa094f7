// Any bytes as the body of ItemMgr.ini, FPGear.ini, ASSETS.INI and
// ENTITYMP.INI: every parser ends with a table or a fault, stays inside the
// text and keeps every name within its field and every count within its limit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gamedata/gamedata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    ItemMgrParser weapons;
    if (weapons.parse(text.c_str()) == 0) {
        if (weapon_table.size() < weapon_minimum_count) std::abort();
        for (const weapon_entry& w : weapon_table)
            if (w.mode_count < 0 || w.mode_count > weapon_mode_slots || std::strlen(w.name) >= sizeof w.name)
                std::abort();
    } else if (weapons.fault.empty()) {
        std::abort();
    }
    weapon_table_free();

    FPGearParser gear;
    gear.parse(text.c_str());
    gear_table.clear();

    AssetManager assets;
    if (assets.parse(text.c_str()) == 0) {
        for (auto& c : assets.classes) {
            c->link_crafts(assets);
            if (c->fc_count() > 16 * 1024 || c->marine_counts.size() > 7) std::abort();
        }
    }

    entity_table_t entity;
    if (entity.parse(text.c_str()) == 0) {
        if (entity.caste_count() > entity_caste_limit) std::abort();
        for (int i = 0; i < entity.caste_count(); ++i) {
            const entity_caste* c = entity.caste(i);
            if (c->career_count() > entity_career_limit) std::abort();
            for (int k = 0; k < c->career_count(); ++k)
                for (int r = 0; r < c->career(k)->race_count(); ++r)
                    if (c->career(k)->race(r)->type_count() > entity_type_limit) std::abort();
        }
    }
    return 0;
}
