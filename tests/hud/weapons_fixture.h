#pragma once
// The radar world with the player's command state: an asset that has every
// system, empty stores, and three store weapon classes the launch table
// names: PROBE.3D (item 196, space, range band 100..20,000), APM_RADIX.3D
// (item 283, ground, 50..5,000) and OTS_RANDOM.3D (item 438, ground and
// space: a dual weapon). Radio posts are recorded; voices are queued; the
// pilot's lock line is message 4 of 3 variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "player/player.h"
#include "tests/support/radar_fixture.h"

namespace weaponstest {

class WeaponsFixture : public radartest::RadarFixture {
protected:
    enum : int { space_weapon = class_total, ground_weapon, dual_weapon, weapon_total };

    void SetUp() override {
        RadarFixture::SetUp();
        struct weapon_class {
            const char* name;
            int32_t flags;
            float min_range, max_range;
        };
        const weapon_class weapons[] = {{"PROBE.3D", 0x1000, 100, 20000},
                                        {"APM_RADIX.3D", 0x400, 50, 5000},
                                        {"OTS_RANDOM.3D", 0x1400, 100, 20000}};
        for (const weapon_class& w : weapons) {
            object_class_list.push_back({w.name, "", w.flags});
            objdef def{};
            def.min_range = w.min_range;
            def.max_range = w.max_range;
            objdef_table.push_back(def);
        }
        objdef_count = weapon_total;
        item_class_index_reset();
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        asset = asset_class_handles.insert(&everything);
        gamer->asset_cache = asset;
        for (int i = 0; i < 20; ++i) gamer->weapon_items[i] = 9999;
        for (int i = 0; i < 10; ++i) {
            gamer->extra_weapon_items[i] = 9999;
            for (int k = 0; k < 16; ++k) gamer->fc[k].weapons[i] = gamer->oc[k].weapons[i] = 9999;
        }
        hud_weapons_reset();
        hud_radar_display_reset();
        radio_messages_reset();
        radio_recording = true;
        sound_effects_enabled = 1;
        msgtree_read_buffer("PILOT_LOCK 4,3\n");
    }
    void TearDown() override {
        while (voice_entry* e = sound_voice_queue) {
            sound_voice_queue = e->next;
            delete e;
        }
        sound_effects_enabled = 0;
        msgtree_free();
        radio_messages_reset();
        asset_class_handles.erase(asset);
        gamer = nullptr;
        item_class_index_reset();
        RadarFixture::TearDown();
    }

    // The player in a fighter (owner slot 1), a ground vehicle (slot 33) or
    // the carrier (slot 0), engaged.
    static craft_record& fly_fighter(int where = sol) {
        craft_record& c = board(1, fighter, where);
        c.owner_slot = 1;
        engaged(c) = 1;
        return c;
    }
    static craft_record& drive_vehicle(int where = surface) {
        craft_record& c = board(33, tank, where, 1);
        c.owner_slot = 33;
        engaged(c) = 1;
        return c;
    }
    static craft_record& command_carrier() {
        craft_record& c = board(0, carrier);
        c.owner_slot = 0;
        engaged(c) = 1;
        return c;
    }
    static std::vector<std::string> voices() {
        std::vector<std::string> out;
        for (voice_entry* e = sound_voice_queue; e; e = e->next) out.push_back(e->text);
        return out;
    }
    static std::vector<std::string> radio_texts() {
        std::vector<std::string> out;
        for (const radio_post& p : radio_posts) out.push_back(std::to_string(p.channel) + " " + p.text);
        return out;
    }

    AssetClass everything;
    platform::handle32 asset;
    std::unique_ptr<uint8_t[]> gamer_bytes;
};

}  // namespace weaponstest
