// One frame of the tactical map on the recording device: what it calls in
// which order, the held camera keys, the camera frame and its origin jump,
// the forced values, the fallback to the player's region, the opening grid
// and the orbital weapon check.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "tests/command/tacops_fixture.h"

namespace {

using tacops_test::TacopsMap;

// Drives the map by calling tacops_draw with the elapsed milliseconds, then checks the globals it
// left behind and what the recording device and the cockpit call log caught. The map state is
// global, so the fixture below sets a known region, zoom and origin on top of the base one, and
// loops over cases set their inputs again before each draw. This counter is at namespace scope
// because the load hook's lambda captures nothing.
int planet_loads = 0;

class TacopsFrame : public TacopsMap {
protected:
    // The base SetUp has to run first: it resets the map state, which would otherwise wipe the
    // region, flags and zoom chosen here.
    void SetUp() override {
        TacopsMap::SetUp();
        tacops_region = &space;
        space.flags = 0x10;  // observable wherever the craft is
        tacops_display_flags = 0;
        tacops_zoom = 1000;
        render_origin = {};
        // Without a terrain planet the planet step asks for one (once: a
        // case forgets the ask of the one before).
        planet_loads = 0;
        tacops_planet_load.planet = [](const char*) { ++planet_loads; };
    }
    void TearDown() override {
        // Key state lives in the platform layer and outlasts the test object, so a key still down
        // here would turn or pan the map in the next test.
        for (int dik : held) platform::input_note_key(dik, false, false);
        held.clear();
        tacops_chosen_region = nullptr;
        tacops_planet_load = {};
        TacopsMap::TearDown();
    }
    void hold(std::initializer_list<int> keys) {
        for (int dik : keys) {
            platform::input_note_key(dik, true, false);
            // Remembered so that release and TearDown can undo exactly the keys a test pressed.
            held.push_back(dik);
        }
    }
    void release() {
        for (int dik : held) platform::input_note_key(dik, false, false);
        held.clear();
    }
    // The planet maps by their request for the planet, the panel by its MENU button.
    std::vector<std::string> layers() const {
        // The names come out in the order of these checks, not in the order of drawing, so a
        // comparison shows which layers ran but not which came first.
        std::vector<std::string> out;
        if (planet_loads > 0) out.push_back("tacops_draw_planet_layers");
        for (const RecordingGfx::Text& t : rec.texts)
            if (t.text == "MENU") {
                out.push_back("tacops_panel_draw");
                break;
            }
        return out;
    }
    std::vector<int> held;
};

// Each case starts from a forgotten planet request, because the request is made only once and a
// later surface case would otherwise count zero loads.
TEST_F(TacopsFrame, TheFrameDrawsItsLayersByRegionAndFlags) {
    struct layer_case {
        bool surface;
        int detail, flags;
        std::vector<std::string> drawn;
    };
    const std::string planet = "tacops_draw_planet_layers", panel = "tacops_panel_draw";
    const layer_case cases[] = {
        {false, 0, 0, {panel}},
        {true, 1, 0x20, {planet, panel}},
        {true, 3, 0x20, {planet, panel}},
    };
    for (const layer_case& c : cases) {
        planet_loads = 0;
        tacops_planet_reset();
        standin_reset();
        rec.texts.clear();
        standin_recording = true;
        tacops_region = c.surface ? &surface : &space;
        // Without the 0x10 flag the surface could count as unobserved, and the frame would fall
        // back to the player's region instead of drawing this one.
        surface.flags = 0x10;
        tacops_detail = c.detail;
        tacops_display_flags = c.flags;
        // A leftover count that the frame must clear, since labels are collected anew for each
        // frame.
        tacops_label_count = 3;
        tacops_draw(100);
        EXPECT_EQ(layers(), c.drawn) << c.surface << c.detail;
        EXPECT_EQ(tacops_label_count, 0);
        EXPECT_EQ(last_drawn_region, tacops_region);
    }
    // The personnel scanner's screen stands in for the whole map.
    planet_loads = 0;
    standin_reset();
    rec.texts.clear();
    standin_recording = true;
    cockpit_calls_reset();
    cockpit_call_recording = true;
    perscan_shown = 1;
    // Set to 0 so that the check after the 100 ms frame shows the opening animation standing still
    // while the scanner covers the map.
    tacops_anim_ms = 0;
    tacops_draw(100);
    perscan_shown = 0;
    cockpit_call_recording = false;
    EXPECT_EQ(cockpit_calls, std::vector<std::string>{"perscan_draw"});
    EXPECT_TRUE(layers().empty());
    EXPECT_EQ(tacops_anim_ms, 0);
}

// The classic effects' passes run once in each frame of the map wherever
// it draws the scene: in space, and on a surface in its local view.
TEST_F(TacopsFrame, TheEffectsPassesRunOnceAFrameWhereTheSceneIsDrawn) {
    // Counts its own updates, so a pass that is skipped or run twice in a frame shows up as a
    // total other than 2 after two draws.
    struct counting_effect : zrParticleSystem {
        counting_effect() : zrParticleSystem(0, zrVector(0, 0, 0), 0, "", 0) {}
        bool update() override {
            ++updates;
            return true;
        }
        int updates = 0;
    };
    auto* effect = new counting_effect;
    sfx_manager.add(effect);
    for (const bool on_surface : {false, true}) {
        effect->updates = 0;
        tacops_region = on_surface ? &surface : &space;
        surface.flags = 0x10;
        tacops_zoom = 1000;
        tacops_detail = 3;
        tacops_display_flags = 0x20;
        tacops_draw(100);
        tacops_draw(100);
        EXPECT_EQ(effect->updates, 2) << on_surface;
    }
    sfx_manager.remove(effect);
}

TEST_F(TacopsFrame, TheFrameEndsWithTheChatLogAndAPopupCheckUnderTheMapsKey) {
    // The expected chat drawing follows chat_shown alone; the cases with alt_view set show that
    // hiding the cockpit's HUD does not hide the log on the map.
    struct end_case {
        uint8_t chat_shown, alt_view;
        bool chat_drawn;
    };
    for (const end_case& c : {end_case{0, 0, false}, {1, 0, true}, {1, 1, true}, {0, 1, false}}) {
        cockpit_calls_reset();
        cockpit_call_recording = true;
        chat_log_visible = c.chat_shown;
        hud_hidden = c.alt_view;
        tacops_draw(10);
        cockpit_call_recording = false;
        int chat = 0;
        // Counts the calls instead of looking for one, so a log drawn twice in a frame fails as
        // well.
        for (const std::string& call : cockpit_calls) chat += call == "hud_draw_chat_log";
        EXPECT_EQ(chat, c.chat_drawn ? 1 : 0) << int(c.chat_shown) << int(c.alt_view);
        // The cockpit's alternate view neither turns the map's key nor is lost.
        EXPECT_EQ(popup_view_key, view_mode_tactical_map) << int(c.alt_view);
        EXPECT_EQ(hud_hidden, c.alt_view);
    }
    // The shown fixture does not reset these two globals, so they are put back by hand for the
    // tests that follow.
    chat_log_visible = 0;
    hud_hidden = 0;
}

// Yaw is a 32-bit binary angle that grows by 655360 per ms, so 100 ms gives 65536000; with Alt it
// moves at a tenth of that, and 16 ms backwards gives minus 1048576, wrapped. After 7000 ms the
// product 4587520000 passes 2^32 and must wrap to 292552704, not saturate. For zoom, 100 ms of
// keypad 9 adds 500 to 1000, while long holds stop at 25600 in the local view and at 1.5 at the
// near end.
TEST_F(TacopsFrame, HeldKeysTurnZoomAndPanByDetailShiftAndAlt) {
    struct key_case {
        const char* name;
        std::initializer_list<int> keys;
        int detail, frame_ms;
        uint32_t yaw;
        float zoom;
    };
    const key_case cases[] = {
        {"keypad 6", {0x4D}, 0, 100, 65536000u, 1000},
        {"keypad 4 with Alt", {0x4B, 0x38}, 0, 16, 0u - 1048576u, 1000},
        {"keypad 6 after a long stall", {0x4D}, 0, 7000, uint32_t(7000ull * 655360), 1000},
        {"keypad 6 in the overview", {0x4D}, 1, 100, 0, 1000},
        {"keypad 9", {0x49}, 0, 100, 0, 1500},
        {"keypad 9 in the local view", {0x49}, 3, 10000, 0, 25600},
        {"keypad 3 for 200 ms", {0x51}, 0, 200, 0, 1.5f},
        {"no time", {0x4D, 0x49}, 0, 0, 0, 1000},
    };
    for (const key_case& c : cases) {
        tacops_yaw = 0;
        tacops_zoom = 1000;
        tacops_detail = c.detail;
        hold(c.keys);
        tacops_draw(c.frame_ms);
        // Released before the checks, so the next case starts with only its own keys down.
        release();
        EXPECT_EQ(uint32_t(tacops_yaw), c.yaw) << c.name;
        EXPECT_FLOAT_EQ(tacops_zoom, c.zoom) << c.name;
    }
    // Shift pans along the screen in every mode: zoom x frame ms x 10 units.
    tacops_detail = 2;
    tacops_camera = {};
    // A frame without keys brings camera_frame up to date, so the screen's right direction read
    // from it is the one the next frame pans along.
    tacops_draw(10);
    const vec3d right = obj_transform_unrotate(vec3d(1, 0, 0), camera_frame);
    hold({0x2A, 0x4D});
    tacops_draw(10);
    release();
    EXPECT_NEAR(tacops_camera.x, right.x * 1000 * 10 * 10, 1e-6);
    EXPECT_NEAR(tacops_camera.y, right.y * 1000 * 10 * 10, 1e-6);
    // A stalled frame pans the whole way (its angle step leaves 32 bits).
    tacops_camera = {};
    hold({0x2A, 0x4D});
    tacops_draw(7000);
    release();
    // 1000 x 7000 x 10 is 70 million units. Comparing the length leaves the direction to the
    // checks above and shows that the pan does not shrink or wrap with the angle step.
    EXPECT_NEAR(vec3d_length(tacops_camera), 1000.0 * 7000 * 10, 1.0);
}

// Tries one view straight down and one oblique. In camera space the focus must sit on the axis at
// a depth equal to the zoom of 1000, and the eye at depth 0. Zero elapsed time keeps held keys and
// animation out of the result.
TEST_F(TacopsFrame, TheFocusLiesAheadAtTheZoomAndTheOriginFollowsInJumps) {
    for (const auto& [yaw, pitch] : {std::pair{0, tacops_pitch_down}, std::pair{0x12345678, 0x10000000}}) {
        tacops_yaw = yaw;
        tacops_pitch = pitch;
        tacops_camera = vec3d(100, 200, 300);
        tacops_draw(0);
        // The binary-angle rotations are table driven: a few parts in 10,000.
        const vec3d c = view_from_world(camera_frame, tacops_camera);
        EXPECT_NEAR(c.x, 0, 2);
        EXPECT_NEAR(c.y, 0, 2);
        EXPECT_NEAR(c.z, 1000, 3);
        const vec3d eye = tacops_eye_position();
        EXPECT_NEAR(view_from_world(camera_frame, eye).z, 0, 3);
    }
    EXPECT_EQ(render_origin.x, 0);  // the focus lies within 30,000
    // Beyond the limit the origin jumps onto the focus itself, so it reads exactly 40000 and not
    // some rounded step towards it.
    tacops_camera = vec3d(40000, 0, 0);
    tacops_draw(0);
    EXPECT_EQ(render_origin.x, 40000);
}

// First a tracked contact at x 5 pulls the camera to it and the pitch returns to straight down.
// Then the planet overview drops the tracking, zeroes the yaw and places the camera at -0.15 of
// the zoom, which is -300 for 2000.
TEST_F(TacopsFrame, ForcedValuesHoldEveryFrame) {
    dynamic& followed = contact(0, vec3d(5, 6, 7), 1);
    tacops_tracked = &followed;
    tacops_pick = tacops_pick_waypoint_position;
    tacops_pitch = 0;
    tacops_draw(10);
    EXPECT_EQ(tacops_camera.x, 5);
    EXPECT_EQ(tacops_pitch, tacops_pitch_down);

    tacops_region = &surface;
    surface.flags = 0x10;
    tacops_detail = 1;
    tacops_yaw = 9;
    tacops_zoom = 2000;
    tacops_draw(10);
    EXPECT_EQ(tacops_tracked, nullptr);
    EXPECT_EQ(tacops_yaw, 0);
    EXPECT_EQ(tacops_camera.x, -300);

    // The zoom is kept within its range.
    tacops_region = &space;
    tacops_detail = 0;
    tacops_zoom = 1e12f;
    tacops_draw(10);
    EXPECT_EQ(tacops_zoom, tacops_zoom_widest);
}

TEST_F(TacopsFrame, AnUnobservedRegionFallsBackWithOneFrameOfStatic) {
    region elsewhere;
    struct observe_case {
        const char* name;
        std::function<void()> make;
        bool kept;
    };
    const observe_case cases[] = {
        {"flagged open", [&] { elsewhere.flags = 0x10; }, true},
        {"chosen from a menu", [&] { tacops_chosen_region = &elsewhere; }, true},
        {"a server's map", [] { in_game = 0; }, true},
        {"none of these", [] {}, false},
    };
    // Each round restores in_game and the chosen region before make runs, so only one reason to
    // keep the region holds at a time. A fallback must also drop the selection, which is why kept
    // answers for both checks.
    for (const observe_case& c : cases) {
        elsewhere.init();
        tacops_chosen_region = nullptr;
        in_game = 1;
        tacops_region = &elsewhere;
        tacops_selected = &craft;
        c.make();
        rec.clears.clear();
        tacops_draw(10);
        EXPECT_EQ(tacops_region == &elsewhere, c.kept) << c.name;
        EXPECT_EQ(tacops_selected == &craft, c.kept) << c.name;
    }
}

TEST_F(TacopsFrame, TheGridOpensFromItsCentre) {
    tacops_display_flags = tacops_flag_grid;
    // Packs a palette entry as opaque ARGB with each channel times 4, the form in which recorded
    // line colours can be matched to palette indices.
    const auto argb = [](int index) {
        const palette_colour& p = base_palette[size_t(index)];
        return 0xFF000000u | uint32_t(p.r * 4) << 16 | uint32_t(p.g * 4) << 8 | uint32_t(p.b * 4);
    };
    // The counts cover both directions: 18 lines at 64 ms are 9 each way, the centre and 4 on
    // either side, with the centre faded from 159 to 155. At 600 ms there are 65 each way, and 41
    // of them, the centre and 20 on either side, have settled to 106.
    struct grid_case {
        int anim_ms;
        size_t lines;         // both directions
        int centre_colour;    // of the two centre lines
        size_t settled;       // lines in colour 106
    };
    for (const grid_case& c : {grid_case{0, 2, 159, 0}, {64, 18, 155, 0}, {600, 130, 106, 82}}) {
        tacops_anim_ms = c.anim_ms;
        rec.lines3d.clear();
        // Zero elapsed time keeps the animation at the case's own anim_ms.
        tacops_draw(0);
        size_t grid = 0, centre = 0, settled = 0;
        for (const auto& l : rec.lines3d) {
            const uint32_t colour = uint32_t(l.colour);
            // Only lines in colour 106 or in the fading range 144 to 159 count as grid, so lines
            // the frame draws in other colours do not disturb the totals.
            bool grid_colour = colour == argb(106);
            for (int i = 144; i <= 159; ++i) grid_colour = grid_colour || colour == argb(i);
            grid += grid_colour;
            centre += colour == argb(c.centre_colour);
            settled += colour == argb(106);
        }
        EXPECT_EQ(grid, c.lines) << c.anim_ms;
        // While nothing has settled, this checks that exactly the two centre lines have the
        // expected colour; afterwards it checks the number of settled lines instead.
        EXPECT_EQ(c.settled ? settled : centre, c.settled ? c.settled : 2u) << c.anim_ms;
    }
}

// The setup puts no weapon in store, so one frame must clear the weapon, its state and the pick
// together; a pick left active would still take the next map click as a detonation point.
TEST_F(TacopsFrame, AWeaponThatLeftTheStoreEndsTheDetonationPick) {
    tacops_ots_weapon = 3;
    tacops_ots_state = 1;
    tacops_pick = tacops_pick_detonation;
    tacops_draw(10);
    EXPECT_EQ(tacops_ots_weapon, -1);
    EXPECT_EQ(tacops_ots_state, 0);
    EXPECT_EQ(tacops_pick, 0);
}

}  // namespace
