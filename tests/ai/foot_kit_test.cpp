// Kit, posture and movement on foot: the AI kit and the kit from gear
// masks, posture changes and jumps, the eye height, the AI gaits and
// stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/ai/foot_fixture.h"

namespace {

using foottest::FootFixture;

// Item ids of the gear.
enum : int {
    kev = 290, duc = 302, dupe = 306, t1clip = 309, lr12_ammo = 314, scat1 = 317, bmp9 = 324, lr12 = 330,
    frag = 335, smoke = 336,
};

class FootKit : public FootFixture {};

TEST_F(FootKit, AnAiKitKeepsOneWeaponKitWithItsGrenadesAndSideArmClips) {
    // Both rifle and launcher: whichever kit the draw picks, the other goes;
    // the grenades and the held pistol's clip stay, loose kit ammunition
    // of no chosen kit goes.
    bool kept_rifle = false, kept_launcher = false;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        crt::srand(seed);
        int16_t counts[zrItemMgr::inventory_size] = {};
        for (int item : {bmp9, dupe, lr12, lr12_ammo, scat1, t1clip, duc}) counts[item] = 2;
        counts[frag] = 5;
        const int kit = fp_keep_one_kit(counts);
        ASSERT_TRUE(kit == 0 || kit == 13) << seed;
        const bool rifle = kit == 0;
        kept_rifle |= rifle;
        kept_launcher |= !rifle;
        EXPECT_EQ(counts[bmp9] != 0, rifle);
        EXPECT_EQ(counts[dupe] != 0, rifle);
        EXPECT_EQ(counts[lr12] != 0, !rifle);
        EXPECT_EQ(counts[lr12_ammo] != 0, !rifle);
        EXPECT_EQ(+counts[frag], 5);
        EXPECT_EQ(+counts[t1clip], 2);
        EXPECT_EQ(+counts[scat1], 2);
        EXPECT_EQ(+counts[duc], 0);
    }
    EXPECT_TRUE(kept_rifle && kept_launcher);  // the draw is random

    // Without a kit weapon everything stays.
    int16_t counts[zrItemMgr::inventory_size] = {};
    counts[duc] = counts[t1clip] = 3;
    EXPECT_EQ(fp_keep_one_kit(counts), -1);
    EXPECT_EQ(+counts[duc], 3);
    EXPECT_EQ(+counts[t1clip], 3);
}

TEST_F(FootKit, ClassKitCountsAddUpAndStopAtTheLargestCount) {
    // The class's {item, count} list (variable 26) without a kit weapon, so
    // every count stays as added.
    dynamic* d = make(trooper);
    class_entry& entry = class_table[size_t(trooper)];
    entry.object_type = int16_t(trooper);
    auto number = [](uint16_t tag, int32_t v) {
        class_var n;
        n.tag = tag;
        n.value = v;
        return n;
    };
    struct row {
        int item;
        std::vector<int32_t> adds;
        int expected;
    } rows[] = {
        {duc, {5, 7}, 12},
        {kev, {32000, INT32_MAX}, 32767},  // the sum leaves the int range
        {frag, {32767, 1}, 32767},
        {smoke, {INT32_MAX}, 32767},
        {dupe, {-3, 0, 4}, 4},  // no count takes any away
    };
    class_var_node& node = entry.var_nodes.emplace_back();
    node.number = 26;
    node.var.tag = class_var_list;
    for (const row& r : rows)
        for (int32_t n : r.adds) {
            class_var s;
            s.tag = class_var_structure;
            s.elements.push_back(number(class_var_number, r.item));
            s.elements.push_back(number(class_var_integer, n));
            node.var.elements.push_back(std::move(s));
        }
    int16_t counts[zrItemMgr::inventory_size] = {};
    fp_build_npc_kit(*d, counts);
    for (const row& r : rows) EXPECT_EQ(counts[r.item], r.expected) << r.item;
}

TEST_F(FootKit, TheKitFlagFillsTheInventoryFromTheGearMasks) {
    dynamic* d = make(trooper);
    const uint32_t low = (1u << (kev - 290)) | (1u << (duc - 290));
    const uint32_t high = (1u << (frag - 322)) | (1u << (bmp9 - 322));
    fp_init_inventory(*d, true, low, high);
    const zrItemMgr& m = items(d);
    struct row {
        int item, count;
    } rows[] = {{kev, 1}, {duc, 99}, {frag, 99}, {bmp9, 1}, {smoke, 0}, {dupe, 0}};
    for (const row& r : rows) EXPECT_EQ(m.inventory[r.item], r.count) << r.item;
    EXPECT_FALSE(m.plays_sounds);
    // A second call refreshes: the counts stay.
    fp_init_inventory(*d, false, 0, 0);
    EXPECT_EQ(item_manager_of(*d), &m);
    EXPECT_EQ(m.inventory[duc], 99);
}

TEST_F(FootKit, PostureChanges) {
    struct row {
        const char* name;
        int hand, from, to;
        bool landed, derelict;
        int expected;
    } rows[] = {
        {"prone with a heavy weapon crouches", 19, 0, 2, true, false, 1},
        {"prone with a rifle", 5, 0, 2, true, false, 2},
        {"the dead stay dead", -1, 6, 0, true, false, 6},
        {"a jump in the air is refused", -1, 7, 3, false, false, 7},
        {"crouching in the air is refused", -1, 0, 1, false, false, 0},
        {"a derelict on the ground lies down", -1, 0, 1, true, true, 2},
        {"a jump from a crouch", -1, 1, 3, true, false, 3},
    };
    for (const row& r : rows) {
        dynamic* d = person(surface);
        d->landed = r.landed;
        d->derelict = r.derelict;
        if (r.hand >= 0) {
            carry(d, r.hand);
            draw(d, r.hand);
        }
        items(d).set_posture(r.from);
        fp_set_posture(*d, r.to);
        EXPECT_EQ(fp_posture(*d), r.expected) << r.name;
        EXPECT_EQ(+d->contact_countdown, r.expected == 2 && r.from != 2 ? 5000 : 0) << r.name;
    }
    // A derelict going prone with a heavy weapon only holsters it.
    dynamic* d = person(surface);
    d->derelict = 1;
    carry(d, 20);
    draw(d, 20);
    items(d).set_posture(0);
    fp_set_posture(*d, 2);
    EXPECT_EQ(items(d).pending_item == -1 || items(d).held_item() == -1 || items(d).weapon_motion == 1, true);
    EXPECT_EQ(fp_posture(*d), 0);
}

TEST_F(FootKit, JumpVectorsByGaitInThePersonsFrame) {
    enum { idle, walk, left, right, back, run, run_back };
    struct row {
        int movement;
        bool low;
        vec3d v;  // forward, right, up
    } rows[] = {
        {idle, false, {0, 0, 6}},  {walk, false, {4, 0, 6}},   {walk, true, {1, 0, 6}},
        {left, false, {0, -2, 6}}, {left, true, {0, -1, 6}},   {right, false, {0, 2, 6}},
        {back, false, {-4, 0, 6}}, {back, true, {-1, 0, 6}},   {run, true, {6, 0, 6}},
        {run_back, false, {-4, 0, 6}},
    };
    for (const row& r : rows) {
        dynamic* d = person(surface);
        // Facing +y: forward is world y, the side axis world -x.
        d->place_facing(vec3d{}, vec3d{0, 100, 0});
        items(d).set_posture(r.low ? 1 : 0);
        items(d).set_movement(r.movement);
        fp_set_posture(*d, 3);
        const vec3d want = vec3d_add(vec3d_add(vec3d_scale(d->transform.axis(0), float(r.v.x)),
                                               vec3d_scale(d->transform.axis(1), float(r.v.y))),
                                     vec3d_scale(d->transform.axis(2), float(r.v.z)));
        EXPECT_NEAR(vec3d_length(vec3d_sub(d->velocity, want)), 0, 1e-5) << r.movement << " " << r.low;
        EXPECT_EQ(+d->landed, 0);
        EXPECT_EQ(fp_posture(*d), 3);
    }
}

TEST_F(FootKit, EyeHeightByPostureAndGait) {
    struct row {
        int posture, movement;
        float eye;
    } rows[] = {{0, 0, 1.2f}, {1, 0, 0.6f}, {1, 5, 1.2f}, {2, 1, 0.3f}, {5, 0, 0.3f}, {7, 0, 1.2f}};
    for (const row& r : rows) {
        dynamic* d = person();
        items(d).set_posture(r.posture);
        items(d).set_movement(r.movement);
        EXPECT_FLOAT_EQ(fp_eye_height(*d), r.eye) << r.posture << " " << r.movement;
    }
}

TEST_F(FootKit, GaitsOfTheWalkingStep) {
    enum { idle, walk, left, right, back, run };
    struct row {
        const char* name;
        vec3d goal;           // the navigation goal, the person at the origin facing +x
        bool leader;          // a standing leader to follow
        int32_t station_wait;
        int movement;
        float speed;
    } rows[] = {
        {"far: run", {20, 0, 0}, false, 0, run, 9.0f},
        {"near without a leader: stand", {5, 0, 0}, false, 0, idle, 0},
        {"beside a standing leader: step sideways", {1, 5, 0}, true, 0, right, 1.0f},
        {"behind a standing leader: step back", {-5, 1, 0}, true, 0, back, 1.0f},
        {"close to a standing leader: stop", {1, 0, 0}, true, 0, idle, 0},
        {"to a pad: walk", {5, 0, 0}, false, 1, walk, 4.0f},
    };
    for (const row& r : rows) {
        dynamic* d = person(surface);
        d->place_facing(vec3d{}, vec3d{100, 0, 0});
        if (r.leader) d->leader = head_handle(person(surface, r.goal));
        d->station_wait = r.station_wait;
        if (r.station_wait) items(d).set_movement(walk);
        steer_block.goal = r.goal;
        d->goal_distance = float(vec3d_length(r.goal));
        fp_move(*d, 50);
        EXPECT_EQ(items(d).getMotion() == -1 ? 0 : items(d).getMotion(), r.movement) << r.name;
        EXPECT_FLOAT_EQ(foot_fields(*d).move_speed, r.speed) << r.name;
        EXPECT_NEAR(vec3d_length(d->velocity), r.speed, 1e-4) << r.name;
    }
    // The gait holds a second or two before it may change again.
    dynamic* d = person(surface);
    steer_block.goal = {20, 0, 0};
    d->goal_distance = 20;
    fp_move(*d, 50);
    const int32_t hold = foot_fields(*d).gait_hold;
    EXPECT_GE(hold, 1000);
    EXPECT_LT(hold, 2000);
    d->goal_distance = 0;
    fp_move(*d, 50);
    EXPECT_FLOAT_EQ(foot_fields(*d).move_speed, 9.0f);
    fp_move(*d, hold);
    EXPECT_FLOAT_EQ(foot_fields(*d).move_speed, 0.0f);
}

// A goal far off in a space region: a person floating free flies to it; one
// standing on a deck (a station's ring) runs there instead of taking off.
TEST_F(FootKit, AFarGoalInSpaceIsFlownOnlyOffTheDeck) {
    dynamic* deck = make(trooper, sol, vec3d{0, 0, -5});
    struct row {
        const char* name;
        uint8_t landed;
        bool standing_on;
        double distance;
        float speed;
        bool moves_ahead;
    } rows[] = {
        {"floating, far: fly", 0, false, 300, 128.0f, true},
        {"floating, near: run", 0, false, 20, 9.0f, true},
        {"landed on the ring, far: run", 1, false, 300, 9.0f, true},
        {"standing on a deck, far: run", 0, true, 300, 9.0f, true},
        {"landed, near: stand", 1, false, 5, 0.0f, false},
    };
    for (const row& r : rows) {
        dynamic* d = person(sol);
        d->place_facing(vec3d{}, vec3d{100, 0, 0});
        d->landed = r.landed;
        if (r.standing_on) d->standing_on = head_handle(deck);
        steer_block.goal = {r.distance, 0, 0};
        d->goal_distance = float(r.distance);
        fp_move(*d, 50);
        EXPECT_FLOAT_EQ(foot_fields(*d).move_speed, r.speed) << r.name;
        EXPECT_NEAR(vec3d_length(d->velocity), r.speed, 1e-3) << r.name;
        if (r.moves_ahead) {
            EXPECT_GT(vec3d_dot(d->velocity, d->transform.axis(0)), 0) << r.name;
        }
        d->standing_on = {};
    }
}

// The aim step turns a person towards its aim point, to either side and from
// behind, at most its class's turn rate a second, and leaves it facing there.
TEST_F(FootKit, TheAimStepTurnsTowardsTheAimPoint) {
    struct row {
        const char* name;
        vec3d goal;  // the person at the origin facing +x
    } rows[] = {
        {"to the left", {10, 10, 0}},
        {"to the right", {10, -10, 0}},
        {"behind, off to one side", {-10, 3, 0}},
    };
    for (const row& r : rows) {
        dynamic* d = person(surface);
        d->place_facing(vec3d{}, vec3d{100, 0, 0});
        steer_block.goal = r.goal;
        const vec3d want = vec3d_normalize(r.goal);
        const double before = vec3d_dot(d->transform.axis(0), want);
        fp_turn_to_aim(*d, 0.1f);
        const double after = vec3d_dot(d->transform.axis(0), want);
        EXPECT_GT(after, before) << r.name << ": the first step turns towards the aim";
        const objdef* def = d->definition();
        const double rate = def && def->yaw_rate > 0 ? def->yaw_rate : 75.0;
        EXPECT_LE(std::acos(std::clamp(double(vec3d_dot(d->transform.axis(0), vec3d{1, 0, 0})), -1.0, 1.0)),
                  rate * M_PI / 180.0 * 0.1 * 1.02)
            << r.name << ": no faster than the turn rate";
        for (int i = 0; i < 100; ++i) fp_turn_to_aim(*d, 0.1f);
        // Within the turn's angle steps of the aim.
        EXPECT_GT(vec3d_dot(d->transform.axis(0), want), std::cos(10 * M_PI / 180)) << r.name;
    }
}

// On the ground the held rifle tips towards an aim above its muzzle line by
// 50 x (1 - cos) degrees a step, no further than 2, and down to -1 for an
// aim below; an aim 60 degrees or more off the line leaves it. Off the
// ground the body itself pitches towards the aim and turns until the muzzle
// line, not its front, points at it.
TEST_F(FootKit, TheWeaponPitchesTowardsTheAimOnTheGroundAndTheBodyOffIt) {
    dynamic* d = person(surface);
    d->place_facing(vec3d{}, vec3d{100, 0, 0});
    carry(d, 5);
    draw(d, 5);
    zrModel*& rifle = items(d).body_models[5];
    delete rifle;
    rifle = new zrModel;
    zrTag gun;
    gun.kind = TAG_GUN;
    gun.pointCount = 2;
    gun.points[0] = {0, 0, 0.4f};  // model axes: ahead is +z
    gun.points[1] = {0, 0, 1.4f};
    rifle->addTag(&gun);
    const float& pitch = foot_fields(*d).weapon_pitch;
    vec3d muzzle, ahead;

    steer_block.goal = {10.4, 0, 1};  // 10 ahead of the muzzle, 1 up
    fp_turn_to_aim(*d, 0.1f);
    EXPECT_NEAR(pitch, 50 * (1 - 10 / std::sqrt(101.0)), 1e-4);
    ASSERT_TRUE(fp_held_item_muzzle(*d, muzzle, ahead));
    EXPECT_GT(ahead.z, muzzle.z) << "the barrel tips up";
    for (int i = 0; i < 100; ++i) fp_turn_to_aim(*d, 0.1f);
    EXPECT_FLOAT_EQ(pitch, 2.0f);
    steer_block.goal = {10.4, 0, -1};
    for (int i = 0; i < 100; ++i) fp_turn_to_aim(*d, 0.1f);
    EXPECT_FLOAT_EQ(pitch, -1.0f);
    ASSERT_TRUE(fp_held_item_muzzle(*d, muzzle, ahead));
    EXPECT_LT(ahead.z, muzzle.z);
    steer_block.goal = {1.4, 0, 2};  // 63 degrees up
    fp_turn_to_aim(*d, 0.1f);
    EXPECT_FLOAT_EQ(pitch, -1.0f);
    EXPECT_NEAR(double(d->transform.axis(0).z), 0, 1e-9) << "the body stays level";

    // Off the ground, a muzzle line 30 degrees to the side of the body's
    // front: the body turns it onto a level aim; then it pitches up to a
    // high aim.
    d->landed = 0;
    rifle->setRotation(zrVector(0, 0, 0));
    rifle->tags->points[0] = {0, 0, 0};
    rifle->tags->points[1] = {-0.5f, 0, 0.866025f};
    const auto muzzle_on_aim = [&] {
        fp_held_item_muzzle(*d, muzzle, ahead);
        const vec3d line = vec3d_normalize(obj_transform_rotate(vec3d_sub(ahead, muzzle), d->transform));
        const vec3d to_aim = vec3d_normalize(vec3d_sub(steer_block.goal, d->position));
        return vec3d_dot(line, to_aim);
    };
    steer_block.goal = {20, 0, 0};
    EXPECT_LT(muzzle_on_aim(), 0.9);
    for (int i = 0; i < 50; ++i) fp_turn_to_aim(*d, 0.1f);
    EXPECT_GT(muzzle_on_aim(), 0.999);
    EXPECT_NEAR(d->transform.axis(0).z, 0, 1e-6);
    rifle->tags->points[1] = {0, 0, 1};  // straight ahead again
    d->place_facing(vec3d{}, vec3d{100, 0, 0});
    steer_block.goal = {10, 0, 10};
    fp_turn_to_aim(*d, 0.1f);
    const double first = d->transform.axis(0).z;
    EXPECT_GT(first, 0.0);
    EXPECT_LT(first, 0.5) << "at its class rate, not at once";
    for (int i = 0; i < 50; ++i) fp_turn_to_aim(*d, 0.1f);
    EXPECT_NEAR(d->transform.axis(0).z, std::sqrt(0.5), 0.05);
    EXPECT_EQ(pitch, -1.0f) << "the weapon's own pitch is the ground's";
}

// The avoidance maneuvers: AVOID COLLISION TURN turns the person towards
// its avoidance direction and, once within 21 units of it, becomes AVOID
// COLLISION; AVOID FOLLOW turns it at each point of its detour in turn
// (reached within 0.5) instead of the aim point, and ends in FOLLOW after
// the last point, or at once without a detour.
TEST_F(FootKit, TheAvoidanceManeuversTurnAwayAndWalkTheDetour) {
    const auto facing = [](const dynamic* d) {
        const vec3d x = d->transform.axis(0);
        return std::atan2(double(x.y), double(x.x));
    };
    dynamic* d = person(surface);
    d->place_facing(vec3d{}, vec3d{100, 0, 0});
    steer_block.goal = {10, 0, 0};  // the aim straight ahead
    d->avoid_vector = {0, 10, 3};   // turn away to the left
    d->maneuver = 14;
    int steps = 0;
    while (d->maneuver == 14 && steps < 100) {
        fp_turn_to_aim(*d, 0.1f);
        ++steps;
    }
    EXPECT_EQ(+d->maneuver, 13);
    EXPECT_GT(steps, 5);  // turned at its rate, not at once
    EXPECT_NEAR(facing(d), M_PI / 2, 21.0 * 2 * M_PI / 4096.0 + 0.15);

    // A detour of two points round something ahead of the aim behind.
    d->place_facing(vec3d{}, vec3d{100, 0, 0});
    steer_block.goal = {-10, 0, 0};
    add_avoid_point(*d, {0, 5, 0}, -1);
    add_avoid_point(*d, {5, 5, 0}, -1);
    d->maneuver = 15;
    for (int i = 0; i < 100; ++i) fp_turn_to_aim(*d, 0.1f);
    EXPECT_NEAR(facing(d), M_PI / 2, 0.1) << "facing the first point";
    EXPECT_EQ(+d->avoid_point_cursor, 0);
    d->place_facing(vec3d{0, 4.7, 0}, vec3d{0, 100, 0});
    for (int i = 0; i < 100; ++i) fp_turn_to_aim(*d, 0.1f);
    EXPECT_EQ(+d->avoid_point_cursor, 1);
    EXPECT_NEAR(facing(d), std::atan2(0.3, 5.0), 0.1) << "facing the second point";
    EXPECT_EQ(+d->maneuver, 15);
    d->place_facing(vec3d{5.2, 5, 0}, vec3d{100, 5, 0});
    fp_turn_to_aim(*d, 0.1f);
    EXPECT_EQ(+d->maneuver, 2) << "the detour ended";
    for (int i = 0; i < 100; ++i) fp_turn_to_aim(*d, 0.1f);
    EXPECT_GT(vec3d_dot(d->transform.axis(0), vec3d_normalize(vec3d_sub(steer_block.goal, d->position))), 0.98f)
        << "back on its aim";
    clear_avoid_points(*d);
    d->maneuver = 15;
    fp_turn_to_aim(*d, 0.1f);
    EXPECT_EQ(+d->maneuver, 2) << "no detour to walk";
}

TEST_F(FootKit, StoppingKeepsTheFallOfAPersonInTheAir) {
    dynamic* d = person(surface);
    d->landed = 0;
    d->velocity = {3, 4, -5};
    foot_fields(*d).move_speed = 4;
    fp_stop(*d);
    EXPECT_NEAR(foottest::gap(d->velocity, (vec3d{0, 0, -5})), 0, 1e-6);
    EXPECT_GE(foot_fields(*d).gait_hold, 1000);
    dynamic* s = person(sol);
    s->landed = 0;
    s->velocity = {3, 4, -5};
    fp_stop(*s);
    EXPECT_NEAR(foottest::gap(s->velocity, (vec3d{})), 0, 1e-6);
    EXPECT_EQ(foot_fields(*s).move_speed, 0.0f);
}

}  // namespace
