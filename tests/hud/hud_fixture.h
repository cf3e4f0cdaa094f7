#pragma once
// The HUD on a recording device of 640 x 480: the craft records built, a
// player craft of the test's choice, the 2D layer fresh, the stand-ins'
// calls recorded, every HUD global at its start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/hud.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/recording_gfx.h"
#include "world/world.h"

namespace qvtest {

inline dynamic* hud_player = nullptr;
inline int hud_frame_ms = 100;

class HudFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<connect_region_desc> list(3);
        list[0].names = {"Sol", "", "", "", ""};
        list[1].names = {"Vegaz", "", "", "", ""};
        // A planet of Vegaz, for a surface's planet location.
        connect_location_desc planet;
        planet.kind = 1;
        planet.name = "Vega1";
        list[1].locations.push_back(planet);
        list[2].names = {"NulSpace", "", "", "", ""};
        auto bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        saved = gfx;
        gfx = &rec;
        hud_player = nullptr;
        hud_frame_ms = 100;
        dynamics_import.player_craft = [] { return hud_player; };
        scene_host_hooks = {};
        scene_host_hooks.frame_ms = &hud_frame_ms;
        reset();
        cockpit_call_recording = true;
    }
    void TearDown() override {
        reset();
        dynamics_import.player_craft = nullptr;
        scene_host_hooks = {};
        g2d_fonts_shutdown();
        gfx = saved;
        craft_records_free_targets();
        craft_records_static_tear_down();
    }
    static void reset() {
        frame2d_reset();
        g2d_kinds_reset();
        g2d_fonts_shutdown();
        for (g2d_font_slot& s : g2d_fonts) s = {};
        disable_font_display = 0;
        palette_load(0);
        camera_reset();
        hud_helpers_reset();
        hud_frame_reset();
        hud_on_foot_reset();
        person_standins_reset();
        hud_flight_reset();
        hud_flight_symbols_reset();
        cockpit_view_reset();
        cockpit_calls_reset();
        hotspot_tables_reset();
        perscan_shown = 0;
        station_notice_text = nullptr;
        g2d_set_clip(0, 0, 639, 479);
    }
    // The player in the craft of `slot`, all three displays on.
    craft_record& board(int slot) {
        craft_record& craft = *craft_record_at(slot);
        for (uint8_t& t : craft.display_toggles) t = 1;
        craft.region = region_handle(0);
        hud_player = &craft;
        return craft;
    }
    std::vector<std::string> calls() const { return cockpit_calls; }

    RecordingGfx rec;
    Gfx* saved = nullptr;
};

}  // namespace qvtest
