#pragma once
// The tactical map on a 640 x 480 screen whose camera looks straight down:
// a pointer step right of the middle is map -Y, a step up is map +X, and a
// pixel at depth d covers d / 320 map units across and d / 240 up and down
// (projection scale 1). The
// player's craft is a bare dynamic; a planet of 8 tiles (H = 819200) has two
// map zones, and the map shows a space or a surface region as the test says.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/hud.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "tests/support/recording_gfx.h"
#include "world/world.h"

namespace tacops_test {

inline int screen_w = 640, screen_h = 480, frame_ms = 100;
inline int pointer_x = 0, pointer_y = 0, pointer_buttons = 0;
inline dynamic* player = nullptr;
inline std::vector<float> weather_levels;
inline std::vector<int> chat_modes;
inline bool log_is_open = false;
inline bool popup_or_chat_takes = false;

class TacopsMap : public ::testing::Test {
protected:
    void SetUp() override {
        saved_gfx = gfx;
        gfx = &rec;
        frame2d_reset();
        g2d_kinds_reset();
        tacops_state_reset();
        scene_host_hooks = {};
        screen_w = 640, screen_h = 480;
        scene_host_hooks.screen_width = &screen_w;
        scene_host_hooks.screen_height = &screen_h;
        scene_host_hooks.frame_ms = &frame_ms;
        scene_host_hooks.mouse_x = &pointer_x;
        scene_host_hooks.mouse_y = &pointer_y;
        scene_host_hooks.mouse_buttons = &pointer_buttons;
        g2d_projection.setIdentity();
        g2d_projection.m[14] = 0;
        g2d_set_clip(0, 0, 639, 479);
        look_down(vec3d(0, 0, 0), 1000);
        craft.flags = object_placed | object_is_dynamic;
        craft.owner_slot = 0;
        craft.radius = 50;
        player = &craft;
        dynamics_import.player_craft = [] { return player; };
        weather_levels.clear();
        chat_modes.clear();
        log_is_open = popup_or_chat_takes = false;
        command_host_hooks = {};
        command_host_hooks.weather_sound_level = [](float level) { weather_levels.push_back(level); };
        command_host_hooks.chat_input_open = [](int mode) { chat_modes.push_back(mode); };
        command_host_hooks.log_open = [] { return log_is_open; };
        command_host_hooks.keys_to_popup_or_chat = [](int, int) { return popup_or_chat_takes; };
        popup_menus_reset();
        standin_reset();
        standin_recording = true;
        in_game = 1;
        multiplayer_program = true;
        view_mode = 0;
        view_target = {};
        external_view_active = 0;
        space.init();
        surface.init();
        surface.surface_kind = 7;
        surface.surface_flag = 1;
        msgtree_free();
        msgtree_read_buffer("TACOPS_TACLINK_LOCAL \"TacLink local\"\n");
        contact_buffer_allocate();
        contact_count = 0;
        waypoints_reset_all();
        planet.size = 8;
        zone_a.index = 0;
        zone_a.tileX = 1, zone_a.tileZ = 2;
        zone_b.index = 1;
        zone_b.tileX = 4, zone_b.tileZ = 4;
        zone_a.next = &zone_b;
        planet.mzones = &zone_a;
        ded2CurrentPlanet = nullptr;
    }
    void TearDown() override {
        zone_a.next = nullptr;
        planet.mzones = nullptr;
        ded2CurrentPlanet = nullptr;
        ded2Engine.planetLoaded = false;
        tacops_state_reset();
        platform::input_note_key(42, false, false);
        contact_buffer_free();
        popup_menus_reset();
        standin_reset();
        msgtree_free();
        command_host_hooks = {};
        scene_host_hooks = {};
        dynamics_import.player_craft = nullptr;
        player = nullptr;
        multiplayer_program = false;
        frame2d_reset();
        g2d_kinds_reset();
        gfx = saved_gfx;
    }

    // The camera frame and origin the map's drawing would set for a
    // straight-down view of `focus` from `range`.
    static void look_down(const vec3d& focus, double range) {
        const float r[9] = {0, -1, 0, 1, 0, 0, 0, 0, -1};
        std::memcpy(camera_frame.r, r, sizeof r);
        camera_frame.origin = vec3d(0, 0, range);
        render_origin = focus;
    }
    // The map shows the surface of the test planet.
    void on_planet(int detail) {
        ded2CurrentPlanet = &planet;
        ded2Engine.planetLoaded = true;  // the surface link answers for a loaded planet only
        tacops_region = &surface;
        tacops_detail = detail;
    }
    // One handler step with the pointer at (x, y) and these buttons, as the
    // map's frame samples them.
    static void step(int x, int y, int buttons) {
        tacops_mouse_x = x;
        tacops_mouse_y = y;
        tacops_mouse_buttons = buttons;
        EXPECT_EQ(tacops_handle_key(0, 0), 0);
    }
    // A press and release in place (after a step with nothing held there).
    static void click(int x, int y, int button = 1) {
        step(x, y, 0);
        step(x, y, button);
        step(x, y, 0);
    }
    // The map point under a pixel at the view's range.
    static vec3d map_point_under(int x, int y) {
        return vec3d_add(tacops_camera, tacops_unproject(x, y, tacops_zoom));
    }
    // A listed contact at a map position.
    static dynamic& contact(int index, const vec3d& at, float radius) {
        static std::vector<std::unique_ptr<dynamic>> made;
        made.push_back(std::make_unique<dynamic>());
        dynamic& d = *made.back();
        d.flags = object_placed | object_is_dynamic;
        d.owner_slot = -1;
        d.person_id = -1;
        d.radius = radius;
        d.set_position(at);
        contact_buffer[index].object = &d;
        if (contact_count <= index) contact_count = index + 1;
        return d;
    }

    RecordingGfx rec;
    Gfx* saved_gfx = nullptr;
    dynamic craft;
    region space, surface;
    ded2Planet planet;
    ded2MZone zone_a, zone_b;
};

}  // namespace tacops_test
