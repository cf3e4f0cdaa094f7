// View switching, the external views' presets and the camera placement.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "scene/scene.h"
#include "tests/scene/scene_fixture.h"
#include "world/world.h"

namespace {

// Drives the view-switching and camera-placement functions through the scene's global state and
// compares the globals they leave behind. A test picks a view with a cockpit key, an external
// preset or direct writes to the view variables, then calls camera_place and, where it needs the
// finished matrix, camera_finalise, in that order. The helpers below read camera_frame, so their
// results mean something only after camera_finalise. The variables here stand behind the hooks
// that the fixture installs, so a test moves time or swaps the player by plain assignment. View
// state is global, so the fixture resets it around each test.
dynamic* camera_player = nullptr;
int clock_ms = 0;
int world_clock_ms = 0;
int screen_h = 480;

constexpr double tolerance = 1e-4;

// Compares each axis on its own, so tol bounds the error per component and not the distance
// between the points.
void expect_near(const vec3d& got, const vec3d& want, double tol, const char* what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

// The camera's forward axis in world space after `camera_finalise` (row 2).
vec3d look_direction() { return {camera_frame.r[6], camera_frame.r[7], camera_frame.r[8]}; }

// A world point in camera space after `camera_finalise`.
vec3d to_camera(const vec3d& p) {
    // The order matters: the point is first made relative to render_origin, then turned into the
    // camera's axes, and only then shifted by the frame's origin, which is already in those axes.
    // The eye itself must therefore come out as (0, 0, 0), and a positive z means in front of the
    // camera.
    return vec3d_add(obj_transform_rotate(vec3d_sub(p, render_origin), camera_frame), camera_frame.origin);
}

class Camera : public qvtest::SceneFixture {
protected:
    void SetUp() override {
        qvtest::SceneFixture::SetUp();
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        // The hooks keep the addresses of the file-level variables, so a later assignment to
        // clock_ms or screen_h is seen without installing them again.
        scene_host_hooks.frame_clock_ms = &clock_ms;
        scene_host_hooks.screen_height = &screen_h;
        // These lambdas capture nothing and read namespace-scope variables, which is why the
        // player and the clock are not members of the fixture.
        dynamics_import.player_craft = [] { return camera_player; };
        dynamics_import.world_clock = [] { return world_clock_ms; };
        clock_ms = world_clock_ms = 0;
        screen_h = 480;
        view_services_reset();
        render_origin = {};
        multiplayer_program = true;
        // Gives every test a valid player from the start, since player() dereferences
        // camera_player without a check.
        fly(1);
    }
    void TearDown() override {
        // The player hook and pointer are cleared before the craft records are torn down, because
        // camera_player points into those records.
        dynamics_import.player_craft = nullptr;
        dynamics_import.world_clock = nullptr;
        camera_player = nullptr;
        multiplayer_program = true;
        view_services_reset();
        craft_records_free_targets();
        craft_records_static_tear_down();
        qvtest::SceneFixture::TearDown();
    }
    // The player flies the craft record of `slot`, at (100, 200, 300), radius 5, level.
    craft_record& fly(int slot) {
        // The position is stored twice, in the record and in its transform, and both must agree.
        // Velocity, target, posture and the tow links are not touched here, so a test that flies
        // the same slot again keeps what it set in them.
        craft_record& c = craft_records[size_t(slot)];
        c.transform.reset();
        c.position = c.transform.origin = vec3d(100, 200, 300);
        c.radius = 5;
        c.flags |= object_is_dynamic;
        camera_player = &c;
        return c;
    }
    // The downcast holds because only fly() gives camera_player a non-null value, and it always
    // points it at a craft record.
    craft_record& player() { return *static_cast<craft_record*>(camera_player); }
};

// Each craft kind has its own run of view numbers, and the keys do not follow them in order: key 4
// takes the second number. For slot 1 the run starts at 6, so keys 1 to 6 give 6, 8, 9, 7, 10 and
// 11. Slot 33 breaks the pattern at key 2, which gives 30 and not 20.
TEST_F(Camera, CockpitKeysSelectTheStationOfTheCraftKind) {
    struct {
        int slot;
        int views[6];  // keys 1..6
    } cases[] = {
        {0, {0, 2, 3, 1, 4, 5}},       {1, {6, 8, 9, 7, 10, 11}},  {17, {12, 14, 15, 13, 16, 17}},
        {33, {18, 30, 21, 19, 22, 23}}, {66, {24, 26, 27, 25, 28, 29}},
    };
    for (const auto& c : cases) {
        fly(c.slot);
        for (int key = 1; key <= 6; ++key) {
            // No key selects -1, so a key that did nothing shows up, and no press counts as a
            // repeat of the current view.
            view_mode = -1;
            camera_select_cockpit_view(key);
            EXPECT_EQ(view_mode, c.views[key - 1]) << "slot " << c.slot << " key " << key;
        }
    }
    fly(1);
    // Starting from another view of the same craft makes the first press a real change of view,
    // which must leave the HUD shown. Only a press of key 1 while view 6 is already up toggles
    // hud_hidden.
    view_mode = 7;
    camera_select_cockpit_view(1);
    EXPECT_EQ(view_mode, 6);
    EXPECT_EQ(hud_hidden, 0);
    camera_select_cockpit_view(1);  // the second press hides the HUD, a third shows it
    EXPECT_EQ(view_mode, 6);
    EXPECT_EQ(hud_hidden, 1);
    camera_select_cockpit_view(1);
    EXPECT_EQ(hud_hidden, 0);
    camera_select_cockpit_view(9);  // outside 1..6: only the first step
    EXPECT_EQ(view_mode, 6);
}

TEST_F(Camera, LeavingTheExternalViewRebuildsTheStars) {
    stars_ready = 1;
    camera_select_cockpit_view(1);
    EXPECT_EQ(stars_ready, 1);  // no external view was active
    camera_set_external_view(0, 1, 2.0f);
    EXPECT_EQ(stars_ready, 0);
    // Entering the external view has just cleared the flag, so it is set again by hand to show
    // that leaving clears it a second time.
    stars_ready = 1;
    camera_select_cockpit_view(3);
    EXPECT_EQ(stars_ready, 0);
    EXPECT_EQ(external_view_active, 0);
    EXPECT_FALSE(view_target);
    EXPECT_EQ(view_mode, 9);
}

TEST_F(Camera, AnObjectLeavingTheWorldLeavesTheView) {
    region map_region{};
    struct {
        bool full, followed_is_player, map_open, map_region;
        bool target_kept;
        int view;  // view_mode afterwards (12 before)
    } cases[] = {
        {false, false, true, true, true, 12},   // not for good: only the secondary goes
        {true, false, false, false, false, 12}, // no map: the view stays
        {true, false, true, true, false, 32},   // the map returns to its region
        {true, false, true, false, false, 6},   // no region shown: the cockpit view
        {true, true, true, false, false, 12},   // the player's own craft: no cockpit view
    };
    for (const auto& c : cases) {
        // The same object is both the followed target and the secondary one, so each row shows
        // which of the two handles is dropped. The secondary goes in every row, the target only
        // when the object leaves for good and the map is open.
        dynamic& followed = c.followed_is_player ? player() : craft_records[5];
        view_target = head_handle(&followed);
        camera_secondary = head_handle(&followed);
        tacops_mode = c.map_open ? 1 : 0;
        tacops_region = c.map_region ? &map_region : nullptr;
        view_mode = 12;
        camera_forget_object(&followed, c.full);
        EXPECT_EQ(bool(view_target), c.target_kept) << c.full << c.followed_is_player << c.map_open << c.map_region;
        EXPECT_FALSE(camera_secondary);
        EXPECT_EQ(view_mode, c.view) << c.full << c.followed_is_player << c.map_open << c.map_region;
    }
    // Another object leaving changes nothing.
    view_target = head_handle(&craft_records[5]);
    // The view still follows record 5, so the departure of record 6 must not clear the handle,
    // even with the full flag set.
    camera_forget_object(&craft_records[6], true);
    EXPECT_TRUE(view_target);
    tacops_mode = 0;
    // map_region is a local of this test, so the global pointer to it has to be cleared before the
    // function returns.
    tacops_region = nullptr;
}

TEST_F(Camera, SubmodeCycle) {
    view_mode = 6;
    for (int kept : {1, 2, 5, 6}) {
        view_submode = kept;
        // The value 8 asks for the next kind instead of naming one. In a cockpit view it leaves
        // the four kinds of the cycle as they are.
        camera_set_submode(8);
        EXPECT_EQ(view_submode, kept) << "a cockpit view keeps " << kept;
    }
    view_mode = view_external;
    view_submode = 2;
    // Starting from 2, four requests walk 6, 1, 5 and back to 2, so the loop covers each step of
    // the cycle once.
    const int cycle[] = {6, 1, 5, 2};
    for (int next : cycle) {
        camera_set_submode(8);
        EXPECT_EQ(view_submode, next);
    }
    for (int other : {3, 4, 7}) {
        view_submode = other;
        camera_set_submode(8);
        EXPECT_EQ(view_submode, 1) << other;
    }
    view_mode = 6;
    view_submode = 3;
    camera_set_submode(8);  // not one of the cycle's kinds: even a cockpit view restarts it
    EXPECT_EQ(view_submode, 1);
    camera_set_submode(4);
    // A value other than 8 is stored as given, in a cockpit view too.
    EXPECT_EQ(view_submode, 4);
}

TEST_F(Camera, ExternalPresets) {
    // Angles are fractions of a full turn of 2^32. The pitch 0xFC000000 is 1/64 turn below zero,
    // or -5.625 degrees, and 0xC4000000 is -84.375 degrees. The yaws 0x60000000 and 0xA0000000 are
    // 135 degrees to either side, and 0x80000000 is half a turn. Preset 7 has the starting angles
    // as its expected values because it leaves them alone.
    struct {
        int preset;
        uint32_t yaw, pitch;
    } cases[] = {
        {0, 0x00100000u, 0xFC000000u}, {1, 0x60000000u, 0xFC000000u}, {2, 0xA0000000u, 0xFC000000u},
        {3, 0x80000000u, 0xFC000000u}, {4, 0, 0xC4000000u},           {7, 0x12345678u, 0x9ABCDEF0u},
    };
    for (const auto& c : cases) {
        camera_yaw = 0x12345678u;
        camera_pitch = 0x9ABCDEF0u;
        camera_roll = 77;
        // Set again for each preset, since switching to the external view clears it.
        player().weapon_attached = 1;
        camera_set_external_view(c.preset, 1, 2.0f);
        EXPECT_EQ(camera_yaw, c.yaw) << c.preset;
        EXPECT_EQ(camera_pitch, c.pitch) << c.preset;
        EXPECT_EQ(camera_roll, 77u) << "only the target's view sets the roll";
        EXPECT_EQ(view_mode, view_external);
        EXPECT_EQ(external_view_active, 1);
        EXPECT_EQ(player().weapon_attached, 0);
        EXPECT_EQ(dynamic_resolve(view_target), camera_player);
        EXPECT_FLOAT_EQ(camera_distance, 2.0f);
    }
    // Preset 3 looks from behind: the follow point lies radius x 2 x 2
    // back along the craft's forward axis turned half a turn.
    camera_set_external_view(3, 1, 2.0f);
    // With radius 5 and distance 2 the follow point lies 20 from the craft. The pitch of 5.625
    // degrees splits that into about 19.90 along x and 1.96 along z, so x is near 119.90. The z
    // check takes the absolute value and so does not fix the side.
    EXPECT_NEAR(camera_follow_point.x, 100 + 20 * std::cos(5.625 * M_PI / 180), 1e-3);
    EXPECT_NEAR(camera_follow_point.y, 200, 1e-3);
    // The sine table's fourth quadrant reads one step short: within 0.004.
    EXPECT_NEAR(std::abs(camera_follow_point.z - 300), 20 * std::sin(5.625 * M_PI / 180), 20 * 0.004);
}

TEST_F(Camera, TargetPresetFollowsOnlyAnIdentifiedTarget) {
    craft_record& target = craft_records[2];
    target.flags |= object_is_dynamic;
    target.transform.reset();
    target.position = target.transform.origin = vec3d(500, 200, 300);

    view_mode = 6;
    camera_set_external_view(5, 5, 2.0f);  // no target: nothing changes
    EXPECT_EQ(view_mode, 6);
    EXPECT_EQ(external_view_active, 0);

    player().target = head_handle(&target);
    camera_roll = 5;
    // 0x400000 is about half of the 0x7fffff used below for a full identification. At half, the
    // preset falls back to the player's craft with the angles of preset 0 and a zero roll, yet the
    // requested submode 5 still takes effect.
    target.identification = 0x400000;  // half identified: the player's own object
    camera_set_external_view(5, 5, 2.0f);
    EXPECT_EQ(dynamic_resolve(view_target), camera_player);
    EXPECT_EQ(camera_yaw, 0x00100000u);
    EXPECT_EQ(camera_pitch, 0xFC000000u);
    EXPECT_EQ(camera_roll, 0u);
    EXPECT_EQ(view_submode, 5);

    target.identification = 0x7fffff;
    camera_set_external_view(5, 1, 2.0f);
    EXPECT_EQ(dynamic_resolve(view_target), &target);
}

TEST_F(Camera, OrbitViewsWithZeroPresets) {
    craft_record& c = player();
    // The quarter turn separates the craft's forward axis from world +x; for a level craft the
    // floating and locked views would look the same way and the test could not tell them apart.
    obj_transform_rotate_z(c.transform, 0x40000000u);  // the craft faces along world y
    const vec3d forward = c.transform.axis(0);
    external_view_active = 1;
    view_target = head_handle(&c);
    camera_distance = 3;
    camera_yaw = camera_pitch = camera_roll = 0;
    // A render origin away from zero makes a forgotten subtraction visible in the camera-space
    // checks.
    render_origin = vec3d(90, 190, 290);

    view_submode = submode_floating;
    camera_place(nullptr);
    camera_finalise();
    expect_near(look_direction(), vec3d(1, 0, 0), tolerance, "floating looks along world +x");
    // The eye stands radius x 2 x distance behind the followed object, here 5 x 2 x 3 = 30, so it
    // is at (70, 200, 300).
    const vec3d eye = vec3d(100 - 2 * 5 * 3, 200, 300);
    expect_near(to_camera(eye), vec3d(0, 0, 0), 1e-3, "the eye is the camera's origin");
    EXPECT_GT(to_camera(vec3d(200, 200, 300)).z, 0) << "a point ahead lies in front";
    EXPECT_NEAR(camera_world_point().x, eye.x, 1e-3);

    view_submode = submode_locked;
    camera_place(nullptr);
    camera_finalise();
    expect_near(look_direction(), forward, tolerance, "locked looks along the craft's forward axis");
    expect_near(to_camera(vec3d_sub(c.position, vec3d_scale(forward, 30))), vec3d(0, 0, 0), 1e-3, "locked eye");

    // The tactical views without a target fall back to LOCKED.
    for (int kind : {submode_tactical, submode_itactical}) {
        view_submode = kind;
        camera_place(nullptr);
        camera_finalise();
        expect_near(look_direction(), forward, tolerance, "tactical without a target");
    }
}

TEST_F(Camera, TacticalLooksPastTheFollowedObjectAtTheTarget) {
    craft_record& c = player();
    craft_record& target = craft_records[2];
    target.flags |= object_is_dynamic;
    target.transform.reset();
    // The target lies 200 from the player along +y alone, so the line between the two is a world
    // axis and the expected look directions are plain unit vectors.
    target.position = target.transform.origin = vec3d(100, 400, 300);
    target.radius = 10;
    c.target = head_handle(&target);
    external_view_active = 1;
    view_target = head_handle(&c);
    camera_distance = 2;
    camera_yaw = camera_pitch = camera_roll = 0;

    view_submode = submode_tactical;
    camera_place(nullptr);
    camera_finalise();
    expect_near(look_direction(), vec3d(0, 1, 0), 1e-3, "towards the target");
    // camera_place itself records the target as the secondary object; the test sets only the
    // player's target handle.
    EXPECT_EQ(dynamic_resolve(camera_secondary), &target);
    EXPECT_GT(to_camera(c.position).z, 0) << "the followed craft is in front of the eye";
    EXPECT_GT(to_camera(target.position).z, to_camera(c.position).z) << "and the target beyond it";

    // This kind reverses the view: the eye stands beyond the target and looks back along -y, so
    // the target is now the nearer of the two.
    view_submode = submode_itactical;
    camera_place(nullptr);
    camera_finalise();
    expect_near(look_direction(), vec3d(0, -1, 0), 1e-3, "back at the followed craft");
    EXPECT_GT(to_camera(target.position).z, 0);
    EXPECT_GT(to_camera(c.position).z, to_camera(target.position).z);
}

TEST_F(Camera, StaticViewStaysWhereTheExternalSwitchPutIt) {
    camera_set_external_view(3, submode_static, 2.0f);
    // Taken before camera_place, so the exact comparison below shows that placing a static view
    // leaves the follow point where the switch put it. The eye is at x near 119.90 and the craft
    // at 100, hence a look direction of about -0.995 along x.
    const vec3d place = camera_follow_point;
    camera_place(nullptr);
    camera_finalise();
    EXPECT_EQ(camera_follow_point.x, place.x);
    EXPECT_NEAR(look_direction().x, -std::cos(5.625 * M_PI / 180), 1e-3) << "turned to the craft";
    expect_near(static_view_target, vec3d(100, 200, 300), tolerance, "the followed object");
}

TEST_F(Camera, SpectatorOrbitsItsPoint) {
    // The pointer serves only as a value to compare with what camera_place returns, and the test
    // never reads through it.
    region* sol = reinterpret_cast<region*>(0x1000);
    external_view_active = 1;
    view_mode = view_external;
    view_submode = submode_spectator;
    spectator_point = vec3d(0, 0, 1000);
    spectator_region = sol;
    camera_distance = 45.72f;
    camera_yaw = camera_pitch = camera_roll = 0;
    EXPECT_EQ(camera_place(nullptr), sol);
    camera_finalise();
    // With no followed object there is no radius to scale by: camera_distance is used as it
    // stands, which puts the eye 45.72 behind the point.
    expect_near(to_camera(vec3d(-45.72, 0, 1000)), vec3d(0, 0, 0), 1e-3, "the eye stands distance behind");
}

TEST_F(Camera, AttitudeReadoutsAndStationTurns) {
    struct {
        const char* name;
        uint32_t yaw, pitch, roll;
        int pitch_angle, roll_angle, heading;
    } cases[] = {
        {"level", 0, 0, 0, 0, 0, 0},
        {"nose up 30", 0, uint32_t(-int32_t(30 * bam_one_degree)), 0, 5461, 0, 0},
        {"rolled 45", 0, 0, 45 * bam_one_degree, 0, 8192, 0},
        {"turned 90", 0x40000000u, 0, 0, 0, 0, 16384},
        {"turned 135", 0x60000000u, 0, 0, 0, 0, 24576},
        {"turned 135 the other way", 0xA0000000u, 0, 0, 0, 0, 24576},
    };
    for (const auto& c : cases) {
        // fly() levels the craft again, so the turns of one row do not add to those of the row
        // before.
        craft_record& craft = fly(1);
        obj_transform_rotate_z(craft.transform, c.yaw);
        obj_transform_rotate_y(craft.transform, c.pitch);
        obj_transform_rotate_x(craft.transform, c.roll);
        view_mode = 6;
        camera_place(nullptr);
        // Angles in 65,536ths of a turn; the heading is measured from world
        // +x towards world +y, whichever way the turns go.
        const vec3d forward = craft.transform.axis(0);
        // atan2 gives -pi to pi, which scales to -32768 to 32768, and the mask wraps negative
        // angles into 0 to 65535. A heading of -135 degrees is -24576 and becomes 40960, and the
        // check against the table folds it back as 65536 - 40960 = 24576.
        const int heading = int(std::lround(std::atan2(forward.y, forward.x) * 32768 / M_PI)) & 0xffff;
        // Pitch and roll are compared by size only. The margin of 40 units is about 0.22 degrees.
        EXPECT_NEAR(std::abs(craft.attitude_pitch), c.pitch_angle, 40) << c.name;
        EXPECT_NEAR(std::abs(craft.attitude_roll), c.roll_angle, 40) << c.name;
        EXPECT_NEAR(uint16_t(craft.attitude_heading), heading, 40) << c.name;
        EXPECT_NEAR(std::min(heading, 65536 - heading), c.heading, 40) << c.name;
    }
    // An external view keeps the last cockpit read-outs and the HUD centre.
    craft_record& craft = player();
    const int16_t heading = craft.attitude_heading;
    const int centre = hud_center_y;
    EXPECT_EQ(centre, 240 - 20);
    // The craft turns by an eighth of a turn after the read-out was saved, so a heading worked out
    // afresh in the external view would differ from the saved one.
    obj_transform_rotate_z(craft.transform, 0x20000000u);
    camera_set_external_view(0, 1, 2.0f);
    camera_place(nullptr);
    EXPECT_EQ(craft.attitude_heading, heading);
    EXPECT_EQ(hud_center_y, centre);

    // Station turns of a level fighter: forward pitched down a little with
    // the HUD centre raised, rear, left, right, up and down.
    const vec3d left = obj_transform_rotate(vec3d(1, 0, 0), [] {
        obj_transform t;
        obj_transform_rotate_z(t, 0x40000000u);
        return t;
    }());
    const double dip = std::sin(3.515625 * M_PI / 180);
    struct {
        int view;
        vec3d look;
        int centre;
    } stations[] = {
        {6, {std::cos(3.515625 * M_PI / 180), 0, 0}, 220},
        {7, {-1, 0, 0}, 240},
        {8, left, 240},
        {9, vec3d(-left.x, -left.y, -left.z), 240},
        {10, {0, 0, 0}, 240},
        {11, {0, 0, 0}, 240},
    };
    for (const auto& s : stations) {
        fly(1);
        // Ends the external view switched on above, which would otherwise still be active;
        // view_mode is then written directly to choose the station.
        camera_select_cockpit_view(1);
        view_mode = s.view;
        camera_place(nullptr);
        camera_finalise();
        EXPECT_EQ(hud_center_y, s.centre) << s.view;
        const vec3d look = look_direction();
        EXPECT_NEAR(look.x, s.look.x, 2e-3) << s.view;
        EXPECT_NEAR(look.y, s.look.y, 2e-3) << s.view;
        if (s.view == 6) {
            EXPECT_NEAR(std::abs(look.z), dip, 4e-3);
        }
        // Looking up or down leaves x and y near zero and z near 1 in size; the sign is not
        // checked.
        if (s.view == 10 || s.view == 11) {
            EXPECT_NEAR(std::abs(look.z), 1, 2e-3) << s.view;
        }
    }
    EXPECT_NE(std::abs(left.y), 0);
}

TEST_F(Camera, EyeOfTheCockpitAndTheBody) {
    // A craft: the eye at the cockpit point (none in the fixture: the origin),
    // the rear view pushed back by the model's size (no model: 0).
    fly(1);
    view_mode = 6;
    camera_place(nullptr);
    expect_near(camera_eye_offset, vec3d(0, 0, 0), tolerance, "cockpit");

    // On foot without a "~pov" node: the eye's height by posture.
    struct {
        // Postures 2 and 5 share the low eye, while posture 3 gets the same height as posture 0.
        int posture;
        double height;
    } postures[] = {{0, 1.6}, {1, 0.9}, {2, 0.5}, {5, 0.5}, {3, 1.6}};
    for (const auto& p : postures) {
        craft_record& body = fly(66);
        body.posture = uint8_t(p.posture);
        view_mode = 26;
        camera_place(nullptr);
        // The offset is the negative of the eye's height: -1.6 here corresponds to an eye 1.6
        // above the body's position, as the check after camera_finalise shows.
        expect_near(camera_eye_offset, vec3d(0, 0, -p.height), tolerance, "posture");
        camera_finalise();
        expect_near(to_camera(vec3d(100, 200, 300 + p.height)), vec3d(0, 0, 0), 1e-3, "the eye above the body");
    }

    // The single-player program's debug offset, turned by the body.
    craft_record& body = fly(66);
    obj_transform_rotate_z(body.transform, 0x40000000u);
    body.posture = 0;
    // The hooks hold pointers to these two values, so they have to stay alive for as long as the
    // hooks are set.
    static const vec3d offset(1, 0, 0);
    static const uint8_t on = 1;
    camera_debug_hooks.debug_view_offset = &offset;
    camera_debug_hooks.debug_view_offset_on = &on;
    multiplayer_program = false;
    camera_place(nullptr);
    // The body has made a quarter turn, so an offset added without turning it would lie along x
    // and fail here.
    expect_near(camera_eye_offset, vec3d_add(vec3d(0, 0, -1.6), obj_transform_rotate(offset, body.transform)),
                tolerance, "debug offset");
    multiplayer_program = true;
    camera_place(nullptr);
    expect_near(camera_eye_offset, vec3d(0, 0, -1.6), tolerance, "the multiplayer program has none");
    camera_debug_hooks = {};
}

TEST_F(Camera, HeldItemEyeOffsets) {
    struct {
        int code, item;
        bool found;
        vec3d offset;
    } cases[] = {
        {0x1007, 5, true, {-0.09, 0.02, -0.05}}, {0x1007, 10, false, {}},
        {0x100E, 6, true, {0.02, 0, -0.09}},     {0x100E, 10, false, {}},
        {0x100A, 10, true, {0, 0, -0.12}},       {0x100C, 22, true, {0.06, 0, 0.18}},
        {0x100C, 21, true, {-0.04, 0.01, -0.1}}, {0x100B, 23, true, {0, 0, 0}},
        {0x1015, 1, false, {}},                  {0, 1, false, {}},
    };
    for (const auto& c : cases) {
        // The starting value lies far from every expected offset, so a call that reports success
        // without writing is caught. The return value alone tells whether an entry exists, since
        // code 0x100B with item 23 is found with a zero offset.
        vec3d out(9, 9, 9);
        EXPECT_EQ(held_item_eye_offset(c.code, c.item, out), c.found) << std::hex << c.code << " " << c.item;
        if (c.found) expect_near(out, c.offset, 1e-6, "offset");
    }
}

TEST_F(Camera, PositionsAtTheRenderTime) {
    craft_record& c = player();
    c.velocity = vec3d(10, 0, -4);
    world_clock_ms = 1000;
    expect_near(c.extrapolated_position(1000), c.position, 0, "at the update time");
    // Half a second at (10, 0, -4) per second moves the craft by (5, 0, -2), from (100, 200, 300)
    // to (105, 200, 298).
    expect_near(c.position_at(1500), vec3d(105, 200, 298), tolerance, "half a second on");
    multiplayer_program = false;
    expect_near(c.position_at(1500), c.position, 0, "the single-player program never extrapolates");
    multiplayer_program = true;

    // A towed craft hangs behind its tug; an orbiting one stays put.
    craft_record& tug = craft_records[2];
    tug.flags |= object_is_dynamic;
    tug.transform.reset();
    tug.position = vec3d(0, 0, 0);
    tug.radius = 1;
    // The tow is linked from both ends, the tug's target and the towed craft's towed_by.
    tug.tow_target = head_handle(&c);
    c.towed_by = head_handle(&tug);
    const vec3d hook = c.render_position(1500);
    // The craft hangs at the sum of the two radii, 5 + 1 = 6, from the tug at the origin: about
    // 5.196 back along x and 3 down z. Its own position and velocity play no part.
    EXPECT_NEAR(hook.x, -0.866 * 6, 1e-3);
    EXPECT_NEAR(hook.z, -0.5 * 6, 1e-3);
    // The tow link is removed before the orbit is set, so that the next result comes from the
    // orbit alone.
    c.towed_by = {};
    c.orbit_centre = head_handle(&tug);
    expect_near(c.render_position(1500), c.position, 0, "orbiting");
    vec3d n;
    expect_near(vec3d_negate(n, vec3d(1, -2, 3)), vec3d(-1, 2, -3), 0, "negate");
}

}  // namespace
