// The store weapons: type selection, which weapon suits which target, the
// lock-on sequence with its announcements, the range wedge's rounding and
// place on the ring, the pointer to a target outside the view and the
// weapon status line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/hud/weapons_fixture.h"

namespace {

using weaponstest::WeaponsFixture;

class StoreWeapons : public WeaponsFixture {
protected:
    static int selected(craft_record& c) { return int(int8_t(c.targets()[0].store_slot)); }
    static void fighter_stores(std::initializer_list<int> items) {
        int i = 0;
        for (int item : items) gamer->fc[0].weapons[i++] = int16_t(item);
    }
};

TEST_F(StoreWeapons, TypeListInOrderOfFirstSlot) {
    fly_fighter();
    fighter_stores({10, 11, 10, 12});
    hud_missile_list_build();
    ASSERT_EQ(hud_missile_list_size, 3);
    const int expected[3][3] = {{10, 2, 0}, {11, 1, 1}, {12, 1, 3}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(hud_missile_list[k].item, expected[k][0]) << k;
        EXPECT_EQ(hud_missile_list[k].count, expected[k][1]) << k;
        EXPECT_EQ(hud_missile_list[k].first_slot, expected[k][2]) << k;
    }
    EXPECT_EQ(hud_missile_list[3].item, 9999);
}

TEST_F(StoreWeapons, CyclesRunThroughTheTypesAndBackToNone) {
    struct Case {
        const char* what;
        std::vector<int> items;
        int from;  // store slot, -1 none
        bool backwards;
        int to;
    };
    const Case cases[] = {
        {"forward from the first type", {10, 11, 10, 12}, 0, false, 1},
        {"forward from the second copy of a type", {10, 11, 10, 12}, 2, false, 1},
        {"forward past the last", {10, 11, 10, 12}, 3, false, -1},
        {"forward from none", {10, 11, 10, 12}, -1, false, 0},
        {"backward to the previous", {10, 11, 10, 12}, 1, true, 0},
        {"backward past the first", {10, 11, 10, 12}, 0, true, -1},
        {"backward from none to the last type", {10, 11, 10, 12}, -1, true, 3},
        {"backward, empty stores", {}, -1, true, -1},
        {"forward, empty stores", {}, -1, false, -1},
        {"a dual weapon is never listed", {438, 196}, -1, false, 1},
    };
    craft_record& c = fly_fighter();
    for (const Case& k : cases) {
        for (int i = 0; i < 10; ++i) gamer->fc[0].weapons[i] = 9999;
        for (size_t i = 0; i < k.items.size(); ++i) gamer->fc[0].weapons[i] = int16_t(k.items[i]);
        c.targets()[0].clear();
        c.targets()[0].store_slot = uint8_t(k.from);
        hud_cycle_missile(k.backwards);
        EXPECT_EQ(selected(c), k.to) << k.what;
    }
}

TEST_F(StoreWeapons, CarrierSkipsFireControlStoresAndSelectsFromAllThirty) {
    craft_record& c = command_carrier();
    c.tubes = block_alloc(16, "test", 1);
    gamer->weapon_items[0] = 196;
    gamer->weapon_items[1] = 197;
    c.targets()[1].store_slot = 0;  // fire control already feeds store 0
    hud_missile_list_build();
    ASSERT_EQ(hud_missile_list_size, 1);
    EXPECT_EQ(hud_missile_list[0].first_slot, 1);
    // A mine launcher's item is found past the cycle's twenty.
    gamer->extra_weapon_items[5] = 287;
    hud_select_missile_type(287);
    EXPECT_EQ(selected(c), 25);
    // The fire-control store is passed over; with nothing else the
    // selection steps forward.
    hud_select_missile_type(196);
    EXPECT_EQ(selected(c), 1);
    block_free(c.tubes);
    c.tubes = {};
}

TEST_F(StoreWeapons, DualWeaponChosenOnlyByItsType) {
    craft_record& c = fly_fighter();
    fighter_stores({438, 196});
    hud_select_missile_type(438);
    EXPECT_EQ(selected(c), 0);
}

TEST_F(StoreWeapons, GroundVehicleReloadsFromCargoOnlyWhenAllSlotsAreEmpty) {
    craft_record& c = drive_vehicle();
    oc_record& oc = gamer->oc[0];
    oc.cargo[283] = 4;
    hud_cycle_missile(false);
    for (int j = 0; j < 10; ++j) EXPECT_EQ(int(oc.weapons[j]), j < 4 ? 283 : 9999) << j;
    EXPECT_EQ(int(oc.cargo[283]), 0);
    EXPECT_EQ(selected(c), 0);
    oc.cargo[283] = 4;
    oc.weapons[0] = oc.weapons[1] = oc.weapons[2] = 9999;
    hud_cycle_missile(false);
    EXPECT_EQ(int(oc.cargo[283]), 4);
    EXPECT_EQ(int(oc.weapons[0]), 9999);
}

TEST_F(StoreWeapons, WhichWeaponSuitsWhichTarget) {
    dynamic* in_space = make(fighter);
    dynamic* on_ground = make(tank, {0, 0, 1000}, neutral, surface);
    struct Case {
        const char* what;
        int weapon;
        const object_core* target;
        int expected;
    };
    const Case cases[] = {
        {"space weapon, space target", space_weapon, in_space, space_weapon},
        {"dual weapon cannot engage in space", dual_weapon, in_space, 0},
        {"ground weapon, space target", ground_weapon, in_space, 0},
        {"ground weapon, ground target", ground_weapon, on_ground, ground_weapon},
        {"dual weapon, ground target", dual_weapon, on_ground, dual_weapon},
        {"space weapon, ground target", space_weapon, on_ground, 0},
        {"no weapon", 0, in_space, 0},
        {"no target", space_weapon, nullptr, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(weapon_can_engage(k.weapon, k.target), k.expected) << k.what;
}

TEST_F(StoreWeapons, Fixed16RoundsHalvesAwayFromZero) {
    const int cases[][2] = {{-81920, -1}, {-98304, -2}, {98304, 2}, {81920, 1}, {0, 0}, {32767, 0}, {32768, 1}};
    for (const auto& k : cases) EXPECT_EQ(fixed16_round(k[0]), k[1]) << k[0];
}

// ---- the lock-on sequence ----

class LockSequence : public WeaponsFixture {
protected:
    // The target straight ahead at `depth`; the camera frame is the world's.
    void aim(craft_record& c, dynamic* target, double depth) {
        target->set_position({0, 0, depth});
        c.craft_target = head_handle(target);
        c.targets()[0].target = head_handle(target);
    }
    static void pip_on_target(craft_record& c) {
        int sx = 0, sy = 0;
        g2d_project(0, 0, 1, sx, sy);
        c.targets()[0].screen_x = int16_t(sx);
        c.targets()[0].screen_y = int16_t(sy);
    }
    obj_transform camera;
};

// The line points the recording device was sent.
std::vector<std::pair<float, float>> line_points(const RecordingGfx& rec) {
    std::vector<std::pair<float, float>> out;
    for (size_t i = 0; i < rec.draws.size(); ++i) {
        if (rec.draws[i].primitiveType != GFX_LINE_LIST) continue;
        for (const GFXVERTEXT& v : rec.drawn<GFXVERTEXT>(i)) out.emplace_back(v.x, v.y);
    }
    return out;
}

// A wedge's tip stands on the ring at the range's share of a full turn,
// clockwise from the top.
TEST_F(LockSequence, RangeWedgesStandOnTheRingByRange) {
    const int cx = 320, cy = 240, r = 40;
    struct wedge_case {
        int range;
        int tip_x, tip_y;
    };
    const wedge_case cases[] = {{0, cx, cy - r},
                                {hud_range_scale / 4, cx + r, cy},
                                {hud_range_scale / 2, cx, cy + r},
                                {hud_range_scale * 3 / 4, cx - r, cy}};
    for (const wedge_case& k : cases) {
        rec.draws.clear();
        hud_range_wedge(cx, cy, r, k.range, 15, false);
        const auto points = line_points(rec);
        ASSERT_FALSE(points.empty()) << k.range;
        const bool tip = std::any_of(points.begin(), points.end(), [&](const auto& p) {
            return std::fabs(p.first - float(k.tip_x)) <= 1.5f && std::fabs(p.second - float(k.tip_y)) <= 1.5f;
        });
        EXPECT_TRUE(tip) << "range " << k.range;
        // The wedge stays outside the ring.
        for (const auto& p : points)
            EXPECT_GE(std::hypot(p.first - float(cx), p.second - float(cy)), float(r) - 1.5f) << k.range;
    }
}

int pointer_blink = 1;

// The target pointer: nothing for a target inside the view; for one beside
// it a line towards the target and the box held inside the marker area on
// the target's side; behind the camera the same, only in the HUD blink's lit
// half.
TEST_F(LockSequence, TargetPointerInBesideAndBehindTheView) {
    craft_record& c = fly_fighter();
    dynamic* d = make(fighter, {0, 0, 1000}, hostile);
    c.craft_target = head_handle(d);
    scene_host_hooks.hud_blink = [] { return pointer_blink; };
    const int left = 200, top = 128, right = 440, bottom = 311;
    struct pointer_case {
        const char* what;
        vec3d at;
        int blink;
        bool drawn;
    };
    const pointer_case cases[] = {
        {"ahead", {0, 0, 1000}, 1, false},
        {"beside, one way", {5000, 0, 1000}, 1, true},
        {"beside, the other way", {-5000, 0, 1000}, 1, true},
        {"above", {0, 5000, 1000}, 1, true},
        {"behind, lit half", {5000, 0, -1000}, 1, true},
        {"behind, dark half", {5000, 0, -1000}, 0, false},
    };
    int cx = 0, cy = 0;
    g2d_project(0, 0, 1000, cx, cy);
    for (const pointer_case& k : cases) {
        SCOPED_TRACE(k.what);
        d->set_position(k.at);
        pointer_blink = k.blink;
        rec.draws.clear();
        hud_draw_target_marker(148, camera, left, top, right, bottom);
        const auto points = line_points(rec);
        if (!k.drawn) {
            EXPECT_TRUE(points.empty());
            continue;
        }
        ASSERT_FALSE(points.empty());
        double mx = 0, my = 0;
        for (const auto& p : points) {
            EXPECT_GE(p.first, float(left) - 1);
            EXPECT_LE(p.first, float(right) + 1);
            EXPECT_GE(p.second, float(top) - 1);
            EXPECT_LE(p.second, float(bottom) + 1);
            mx += p.first;
            my += p.second;
        }
        mx /= double(points.size());
        my /= double(points.size());
        // On the target's side of the view's centre.
        int sx = 0, sy = 0;
        g2d_project(k.at.x, k.at.y, std::fabs(k.at.z), sx, sy);
        if (sx != cx) EXPECT_EQ(mx > cx, sx > cx);
        if (sy != cy) EXPECT_EQ(my > cy, sy > cy);
    }
    pointer_blink = 1;
}

TEST_F(LockSequence, FighterSlotTransitions) {
    struct Case {
        const char* what;
        uint8_t from;
        std::function<void(craft_record&, dynamic&)> setup;
        double depth;
        uint8_t to;
        bool announced;
    };
    auto none = [](craft_record&, dynamic&) {};
    const Case cases[] = {
        {"the pip away from the target keeps seeking", 0, none, 5000, 0, false},
        {"the pip meets the target", 0, [](craft_record& c, dynamic&) { pip_on_target(c); }, 5000, 1, false},
        {"acquired within the band locks, announced", 1, none, 5000, 2, true},
        {"acquired beyond the band stays", 1, none, 25000, 1, false},
        {"acquired inside the minimum range stays", 1, none, 50, 1, false},
        {"locked stays locked, not announced again", 2, none, 5000, 2, false},
        {"the player's EMD drops a lock to seeking", 2, [](craft_record& c, dynamic&) { c.event_bits = 0x80; }, 5000,
         0, false},
        {"the target's EMD drops a lock", 1, [](craft_record&, dynamic& t) { t.event_bits = 0x80; }, 5000, 0, false},
        {"a target behind the camera drops slot 0", 2, none, -5000, 0, false},
        {"a weapon that does not suit drops slot 0", 2,
         [](craft_record&, dynamic&) { gamer->fc[0].weapons[0] = 283; }, 5000, 0, false},
    };
    craft_record& c = fly_fighter();
    for (const Case& k : cases) {
        dynamic* t = make(fighter, {}, hostile);
        aim(c, t, k.depth);
        gamer->fc[0].weapons[0] = 196;
        c.targets()[0].store_slot = 0;
        c.targets()[0].state = k.from;
        c.targets()[0].screen_x = c.targets()[0].screen_y = 0;
        c.event_bits = 0;
        k.setup(c, *t);
        radio_posts.clear();
        hud_draw_target_locks(camera);
        EXPECT_EQ(int(c.targets()[0].state), int(k.to)) << k.what;
        // The announcement is the pilot's chatter; this fighter carries no
        // crew aboard, so the radio stays silent either way (the radio's own
        // tests cover who speaks).
        EXPECT_TRUE(radio_posts.empty()) << k.what << k.announced;
        regions[sol].remove_dynamic(t, false);
        delete t;
    }
}

TEST_F(LockSequence, SurfaceLockNeedsTheLongRangeSensors) {
    craft_record& c = drive_vehicle();
    for (uint8_t setting : {1, 2}) {
        sensor_setting(c) = setting;
        dynamic* t = make(tank, {}, hostile, surface);
        aim(c, t, 4990);  // ten units inside the maximum range
        gamer->oc[0].weapons[0] = 283;
        c.targets()[0].store_slot = 0;
        c.targets()[0].state = 1;
        hud_draw_target_locks(camera);
        EXPECT_EQ(int(c.targets()[0].state), setting == 1 ? 1 : 2) << int(setting);
        regions[surface].remove_dynamic(t, false);
        delete t;
    }
}

TEST_F(LockSequence, EmptyStoreClearsTheWholeSlot) {
    craft_record& c = fly_fighter();
    dynamic* t = make(fighter, {}, hostile);
    aim(c, t, 5000);
    c.targets()[0].store_slot = 0;  // the store holds nothing
    c.targets()[0].state = 2;
    hud_draw_target_locks(camera);
    EXPECT_EQ(c.targets()[0].target, platform::handle32{});
    EXPECT_EQ(int(c.targets()[0].store_slot), 255);
    EXPECT_EQ(int(c.targets()[0].state), 0);
}

TEST_F(LockSequence, AnnouncementsByCraftKind) {
    struct Case {
        const char* what;
        bool carrier;
        uint8_t race;
        std::vector<std::string> voices, radio;
    };
    const Case cases[] = {
        {"carrier on a hostile target: voice, then the tone", true, hostile, {"ZRV5.WAV"}, {}},
        {"carrier on a friendly target: voice and the warning", true, friendly, {"ZRV5.WAV"}, {"3 ZRV83CCM"}},
        {"fighter without crew aboard: the pilot's line stays silent", false, hostile, {}, {}},
    };
    for (const Case& k : cases) {
        craft_record& c = k.carrier ? command_carrier() : fly_fighter();
        dynamic* t = make(fighter, {}, k.race);
        aim(c, t, 5000);
        if (k.carrier) gamer->weapon_items[0] = 196;
        else gamer->fc[0].weapons[0] = 196;
        c.targets()[0].store_slot = 0;
        c.targets()[0].state = 1;
        radio_posts.clear();
        while (voice_entry* e = sound_voice_queue) {
            sound_voice_queue = e->next;
            delete e;
        }
        hud_draw_target_locks(camera);
        EXPECT_EQ(int(c.targets()[0].state), 2) << k.what;
        EXPECT_EQ(voices(), k.voices) << k.what;
        EXPECT_EQ(radio_texts(), k.radio) << k.what;
        regions[sol].remove_dynamic(t, false);
        delete t;
        c.targets()[0].clear();
        regions[sol].remove_dynamic(&c, false);
    }
}

// ---- the weapon status line ----

class WeaponStatus : public WeaponsFixture {
protected:
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < rec.texts.size(); ++i) {
            const RecordingGfx::Text& t = rec.texts[i];
            // A shadowed text is drawn twice; keep the top copy.
            if (i + 1 < rec.texts.size() && rec.texts[i + 1].text == t.text) continue;
            out.push_back(t.text);
        }
        return out;
    }
};

TEST_F(WeaponStatus, LinesByState) {
    struct Case {
        const char* what;
        bool vehicle;
        bool engaged;
        int store;  // the first slot's store, -1 none
        uint8_t seeker;
        int blink;
        bool target_suits;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"disengaged: NAV only", false, false, 0, 0, 0, true, {"NAV"}},
        {"scanning, the code steady", false, true, 0, 0, 0, true, {"_PLR", "INF", "HUD_ML_SCAN", "TAC"}},
        {"tracking", false, true, 0, 1, 0, true, {"_PLR", "INF", "HUD_ML_TRACK", "TAC"}},
        {"jammed", false, true, 0, 3, 0, true, {"_PLR", "INF", "HUD_ML_JAM", "TAC"}},
        {"locked, blink off: no seeker text", false, true, 0, 2, 0, true, {"_PLR", "INF", "TAC"}},
        {"locked, blink on", false, true, 0, 2, 1, true, {"_PLR", "INF", "HUD_ML_LOCK", "TAC"}},
        {"unsuited code hidden while the blink is off", false, true, 0, 0, 0, false, {"_PLR", "HUD_ML_SCAN", "TAC"}},
        {"unsuited code shown in red while on", false, true, 0, 0, 1, false,
         {"_PLR", "INF", "HUD_ML_SCAN", "TAC"}},
        {"ground vehicle counts its hardpoints", true, true, 0, 0, 0, false, {"_PLR X 2", "HUD_ML_SCAN", "TAC"}},
        {"no store and none left", false, true, -1, 0, 0, true, {"HUD_NO_WEAPONS", "TAC"}},
    };
    int hud_blink_value = 0;
    scene_host_hooks.hud_blink = nullptr;
    for (const Case& k : cases) {
        craft_record& c = k.vehicle ? drive_vehicle(sol) : fly_fighter();
        c.targets()[0].clear();
        objdef_table[size_t(k.vehicle ? tank : fighter)].class_flags = 0x20;  // shows the mode word
        engaged(c) = k.engaged;
        if (k.vehicle) {
            gamer->oc[0].weapons[0] = gamer->oc[0].weapons[4] = 196;
            gamer->oc[0].weapons[1] = 9999;
        } else {
            for (int i = 0; i < 10; ++i) gamer->fc[0].weapons[i] = 9999;
            if (k.store >= 0) gamer->fc[0].weapons[0] = 196;
        }
        c.targets()[0].store_slot = uint8_t(k.store);
        c.targets()[0].state = k.seeker;
        dynamic* t = make(k.target_suits ? fighter : tank, {0, 0, 1000}, hostile);
        c.craft_target = head_handle(t);
        hud_blink_value = k.blink;
        static int* blink_source = nullptr;
        blink_source = &hud_blink_value;
        scene_host_hooks.hud_blink = [] { return *blink_source; };
        rec.texts.clear();
        hud_draw_weapon_status(180, 315, 460, 315, 460, 300);
        if (gfx) gfx->flushText();
        EXPECT_EQ(texts(), k.expected) << k.what;
        regions[sol].remove_dynamic(t, false);
        delete t;
        regions[sol].remove_dynamic(&c, false);
    }
}

}  // namespace
