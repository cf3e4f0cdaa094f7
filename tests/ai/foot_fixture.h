#pragma once
// People on foot in the AI test world: a weapon table whose rows 1-28 each
// carry item 370 + row and fire one mode of ammunition 400 + row (ten rounds
// an item; rows 24-28 are their own ammunition), and persons of the trooper
// class with an item manager, standing on the ground.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ai/ai_fixture.h"

namespace foottest {

// The distance between two points (vec3d has no equality).
inline double gap(const vec3d& a, const vec3d& b) { return vec3d_length(vec3d_sub(a, b)); }

class FootFixture : public aitest::AiFixture {
protected:
    void SetUp() override {
        AiFixture::SetUp();
        regions[surface].surface_flag = 1;  // a planet surface, not space
        weapon_table.assign(37, weapon_entry{});
        for (int r = 1; r <= 28; ++r) {
            weapon_entry& w = weapon_table[size_t(r)];
            std::snprintf(w.name, sizeof w.name, "item%d.3d", r);
            w.item = 370 + r;
            w.mode_count = 1;
            w.modes[0].ammo_item = r >= 24 ? 370 + r : 400 + r;
            w.modes[0].rounds_per_item = r >= 24 ? 1 : 10;
            w.modes[0].max_rounds = 10;
            w.modes[0].mode_value7 = 1;
            std::snprintf(w.modes[0].mode_name, sizeof w.modes[0].mode_name, "SHOT%d.3D", r);
        }
        foot_fields_reset();
        person_standins_reset();
    }
    void TearDown() override {
        foot_fields_reset();
        person_standins_reset();
        AiFixture::TearDown();
        weapon_table.clear();
    }

    // A trooper with an item manager, standing on the ground of `where`.
    dynamic* person(int where = sol, vec3d at = {}) {
        dynamic* d = make(trooper, where, at);
        item_manager_make(*d, 0);
        d->landed = 1;
        return d;
    }
    static zrItemMgr& items(dynamic* d) { return *item_manager_of(*d); }
    // Carries `row` with `magazines` items of its ammunition, loaded.
    static void carry(dynamic* d, int row, int magazines = 1) {
        zrItemMgr& m = items(d);
        m.inventory[370 + row] = 1;
        if (row < 24) m.inventory[400 + row] = int16_t(magazines);
        m.refill(false, true);
    }
    // Draws `row` and runs the manager until it is in hand and ready.
    static void draw(dynamic* d, int row) {
        zrItemMgr& m = items(d);
        m.select_item(row);
        for (int i = 0; i < 200 && m.current_item() != row; ++i) m.update(0.05f);
    }
};

}  // namespace foottest
