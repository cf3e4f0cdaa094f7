// Gun mounts: the first query builds the twelve mounts from the model's
// "turret" nodes (by weapon set and tag, at most four a set), and steering
// moves a quarter of the way, keeps the pitch within its limits and turns
// the model nodes. Aiming turns a mount's first muzzle towards a target in
// the object's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/core.h"
#include "dynamics/gun_mounts.h"
#include "dynamics/handles.h"
#include "dynamics/launch_services.h"
#include "dynamics/object.h"
#include "render/render.h"
#include "tests/dynamics/tag_fixture.h"
#include "tests/support/box_node.h"

namespace {

// A copy of a value, so that the test macros never bind a reference to a
// packed record field.
#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

using qvtest::box_node;

class GunMounts : public testing::Test {
protected:
    // The fixture owns its models (`tank_`): an object freed in a test only
    // forgets its model's handle, whatever release an earlier test's object
    // set-up installed.
    void SetUp() override {
        saved_ = gfx;
        gfx = &console_;
        saved_release_ = model_release;
        model_release = nullptr;
    }
    void TearDown() override {
        model_handles().erase(handle_);
        gfx = saved_;
        model_release = saved_release_;
    }

    std::unique_ptr<zrModel> load(const model_desc& d) {
        auto bytes = model_file_bytes(d);
        EXPECT_TRUE(bytes.has_value());
        auto m = std::make_unique<zrModel>();
        byte_reader in(*bytes);
        m->load(in, "tank.3D", nullptr, false);
        return m;
    }
    // An object wearing the model.
    std::unique_ptr<dynamic> wearing(zrModel* model) {
        auto d = std::make_unique<dynamic>();
        model_handles().erase(handle_);
        handle_ = model_handles().insert(model);
        d->model = handle_;
        return d;
    }

    // Hull > turret_main (at `turret_at`, model axes) > gun_a, whose gun
    // tags are `muzzles` (point, point along the barrel; model axes, z ahead,
    // y up): mount 0 of set 0, alone in the model.
    std::unique_ptr<dynamic> armed(zrVector turret_at, const std::vector<std::pair<zrVector, zrVector>>& muzzles) {
        model_desc d;
        d.root = box_node("Hull", 2);
        model_node_desc turret = box_node("turret_main", 1, {turret_at.x, turret_at.y, turret_at.z});
        turret.children.push_back(box_node("gun_a", 0.2f));
        d.root.children.push_back(turret);
        tank_ = load(d);
        for (const auto& [a, b] : muzzles) add_tag(*tank_->getChild(0)->getChild(0), TAG_GUN, a, b);
        auto object = wearing(tank_.get());
        EXPECT_TRUE(object->gun_mount_present(0, 0));
        EXPECT_FALSE(object->gun_mount_present(0, 1));
        // Calibrated at rest, before a test poses the barrel: a level barrel
        // keeps its limits.
        vec3d p, q;
        gun_mount_tag_vectors(*object, 0, 0, p, q);
        return object;
    }
    // Sets the mount's angles and turns its nodes to match (the turret's and
    // barrel's places are in their pivots).
    static void pose(gun_mount& m, float yaw, float pitch) {
        m.yaw = yaw;
        m.pitch = pitch;
        for (auto [node, degrees, about_y] : {std::tuple{m.yaw_node, yaw, true}, {m.pitch_node, -pitch, false}}) {
            zrModel* n = zrModel::fromHandle(node);
            zrMatrix t;
            if (about_y) t.rotateY(degrees);
            else t.rotateX(degrees);
            n->setLocalMatrix(&t);
        }
    }
    // Where muzzle 0 points, in the object's axes.
    static vec3d barrel_direction(dynamic& object) {
        vec3d p, q;
        EXPECT_TRUE(gun_mount_tag_vectors(object, 0, 0, p, q));
        return vec3d_normalize(vec3d_sub(q, p));
    }

    GfxCon console_;
    platform::handle32 handle_;
    std::unique_ptr<zrModel> tank_;

private:
    Gfx* saved_ = nullptr;
    void (*saved_release_)(zrModel*) = nullptr;
};

// Hull > Body > turret_main > {gun_left (gun tag), gun_right (gun tag),
// aerial (no tag)}; Hull > turret_aa > gun_aa (turret tag); Hull >
// turret_rack > missile_pod (missile tag); five more turrets with a gun each.
TEST_F(GunMounts, TheFirstQueryBuildsEverySetAtMostFourEach) {
    model_desc d;
    d.root = box_node("Hull", 2);
    model_node_desc body = box_node("Body", 1);
    model_node_desc main_turret = box_node("turret_main", 1);
    main_turret.children.push_back(box_node("gun_left", 0.2f));
    main_turret.children.push_back(box_node("gun_right", 0.2f));
    main_turret.children.push_back(box_node("aerial", 0.1f));
    body.children.push_back(main_turret);
    d.root.children.push_back(body);
    model_node_desc aa = box_node("turret_aa", 1);
    aa.children.push_back(box_node("gun_aa", 0.2f));
    d.root.children.push_back(aa);
    model_node_desc rack = box_node("turret_rack", 1);
    rack.children.push_back(box_node("missile_pod", 0.2f));
    d.root.children.push_back(rack);
    for (int i = 0; i < 5; ++i) {
        model_node_desc t = box_node("turret_extra" + std::to_string(i), 1);
        t.children.push_back(box_node("gun_extra" + std::to_string(i), 0.2f));
        d.root.children.push_back(t);
    }
    auto tank = load(d);
    zrModel* main_node = tank->getChild(0)->getChild(0);
    add_tag(*main_node->getChild(0), TAG_GUN, {0, 0, 0}, {0, 0, 1});
    add_tag(*main_node->getChild(1), TAG_GUN, {0, 0, 0}, {0, 0, 1});
    add_tag(*tank->getChild(1)->getChild(0), TAG_TURRET, {0, 0, 0}, {0, 0, 1});
    add_tag(*tank->getChild(2)->getChild(0), TAG_MISSILE, {0, 0, 0}, {0, 0, 1});
    for (int i = 0; i < 5; ++i) add_tag(*tank->getChild(3 + i)->getChild(0), TAG_GUN, {0, 0, 0}, {0, 0, 1});

    auto tankd = wearing(tank.get());
    EXPECT_EQ(V(tankd->has_gun_mounts), 0);
    EXPECT_TRUE(tankd->gun_mount_present(0, 0));
    EXPECT_EQ(V(tankd->has_gun_mounts), 1);
    // Set 0 (gun tags): the two main barrels, then the first two extra turrets.
    for (int b = 0; b < 4; ++b) EXPECT_TRUE(tankd->gun_mount_present(0, b)) << b;
    const gun_mount& left = tankd->gun_mounts[0];
    EXPECT_EQ(V(left.yaw_node), main_node->handle());
    EXPECT_EQ(V(left.pitch_node), main_node->getChild(0)->handle());
    EXPECT_EQ(V(tankd->gun_mounts[1].pitch_node), main_node->getChild(1)->handle());
    EXPECT_EQ(V(tankd->gun_mounts[2].pitch_node), tank->getChild(3)->getChild(0)->handle());
    EXPECT_EQ(V(left.tag_key), 8);
    EXPECT_EQ(V(left.pitch_max), 45.0f);
    // Set 1 (turret tags on a "gun" node) and set 2 (missile tags).
    EXPECT_TRUE(tankd->gun_mount_present(1, 0));
    EXPECT_FALSE(tankd->gun_mount_present(1, 1));
    EXPECT_EQ(V(tankd->gun_mounts[4].tag_key), 6);
    EXPECT_TRUE(tankd->gun_mount_present(2, 0));
    EXPECT_FALSE(tankd->gun_mount_present(2, 1));
    EXPECT_EQ(V(tankd->gun_mounts[8].tag_key), 3);
    // Out of range.
    for (auto [s, b] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 4}}) EXPECT_FALSE(tankd->gun_mount_present(s, b));

    // A model without turrets, and an object without a model, have none.
    auto bare = std::make_unique<dynamic>();
    EXPECT_FALSE(bare->gun_mount_present(0, 0));
    EXPECT_EQ(V(bare->has_gun_mounts), 1);
}

TEST_F(GunMounts, SteeringMovesAQuarterAndKeepsThePitchWithinItsLimits) {
    model_desc d;
    d.root = box_node("turret", 1);
    model_node_desc barrel = box_node("gun", 0.2f);
    barrel.children.push_back(box_node("muzzle", 0.1f));
    d.root.children.push_back(barrel);
    auto turret = load(d);
    zrModel* gun = turret->getChild(0);
    zrModel* muzzle = gun->getChild(0);
    zrMatrix at;
    at.setTranslation({0, 0, 2});
    muzzle->setLocalMatrix(&at);
    zrMatrix turret_at;
    turret_at.setTranslation({1, 2, 3});
    turret->setLocalMatrix(&turret_at);

    gun_mount m;
    m.init(turret.get(), gun, 8);
    EXPECT_EQ(V(m.present), 1);
    EXPECT_EQ(V(m.point_count), 1);
    EXPECT_FLOAT_EQ(V(m.vectors[0].z), 2.0f);

    m.steer(0, 0);  // both 0: nothing at all
    EXPECT_EQ(V(m.yaw), 0.0f);

    m.steer(20, 40);
    EXPECT_FLOAT_EQ(V(m.yaw), 10.0f);
    EXPECT_FLOAT_EQ(V(m.pitch), 5.0f);
    zrMatrix t;
    turret->getLocalMatrix(&t);
    zrMatrix expected;
    expected.rotateY(10.0f);
    for (int i : {0, 2, 8, 10}) EXPECT_NEAR(t.m[i], expected.m[i], 1e-6) << i;
    EXPECT_FLOAT_EQ(t.m[12], 1.0f);  // turned in place
    EXPECT_FLOAT_EQ(t.m[14], 3.0f);
    zrMatrix g;
    gun->getLocalMatrix(&g);
    zrMatrix elevation;
    elevation.rotateX(-5.0f);
    for (int i : {5, 6, 9, 10}) EXPECT_NEAR(g.m[i], elevation.m[i], 1e-6) << i;
    zrMatrix p;
    muzzle->getLocalMatrix(&p);
    const zrVector moved = zrVector(0, 0, 2).transformed(expected);
    EXPECT_NEAR(p.m[12], moved.x, 1e-5);
    EXPECT_NEAR(p.m[14], moved.z, 1e-5);

    // Towards 90 the pitch stops at the highest, and set anew each call the
    // barrel's elevation does not wind up; below the lowest it stops at 0.
    for (int i = 0; i < 40; ++i) m.steer(90, 0.1f);
    EXPECT_FLOAT_EQ(V(m.pitch), 45.0f);
    gun->getLocalMatrix(&g);
    elevation = zrMatrix();
    elevation.rotateX(-45.0f);
    for (int i : {5, 6, 9, 10}) EXPECT_NEAR(g.m[i], elevation.m[i], 1e-5) << i;
    m.steer(-30, 0.1f);
    EXPECT_FLOAT_EQ(V(m.pitch), 45.0f - 18.75f);
    for (int i = 0; i < 40; ++i) m.steer(-30, 0.1f);
    EXPECT_FLOAT_EQ(V(m.pitch), 0.0f);
}

TEST_F(GunMounts, TheWeaponTagMustSitOnANodeNamedForIt) {
    model_desc d;
    d.root = box_node("barrel_assembly", 1);
    d.root.children.push_back(box_node("gun_tube", 0.2f));
    d.root.children.push_back(box_node("missile_cell", 0.2f));
    auto m = load(d);
    add_tag(*m, TAG_GUN, {0, 0, 0}, {0, 0, 1});  // on a node not named "gun"
    EXPECT_FALSE(node_has_weapon_tag(m.get(), 8));
    add_tag(*m->getChild(0), TAG_GUN, {0, 0, 0}, {0, 0, 1});
    EXPECT_TRUE(node_has_weapon_tag(m.get(), 8));  // a descendant has it
    EXPECT_FALSE(node_has_weapon_tag(m.get(), 3));
    add_tag(*m->getChild(0), TAG_MISSILE, {0, 0, 0}, {0, 0, 1});
    EXPECT_FALSE(node_has_weapon_tag(m.get(), 3));  // a missile tag on a "gun" node
    add_tag(*m->getChild(1), TAG_MISSILE, {0, 0, 0}, {0, 0, 1});
    EXPECT_TRUE(node_has_weapon_tag(m.get(), 3));
    EXPECT_FALSE(node_has_weapon_tag(nullptr, 8));
}

// The muzzles are the barrel node's tags of the mount's kind, counted from 0,
// in the object's axes (model z ahead is x, model y up is z). The first one
// found takes the barrel's modelled elevation off both pitch limits, once.
TEST_F(GunMounts, MuzzlesAreTheBarrelTagsOfTheMountsKind) {
    model_desc d;
    d.root = box_node("Hull", 2);
    model_node_desc turret = box_node("turret_main", 1, {0, 1, 0});
    turret.children.push_back(box_node("gun_a", 0.2f, {0.5f, 0, 0}));
    d.root.children.push_back(turret);
    auto tank = load(d);
    zrModel* gun = tank->getChild(0)->getChild(0);
    add_tag(*gun, TAG_TURRET, {9, 9, 9}, {9, 9, 10});  // another kind: not a muzzle
    const float s30 = std::sin(30 * float(M_PI) / 180), c30 = std::cos(30 * float(M_PI) / 180);
    add_tag(*gun, TAG_GUN, {0, 0, 1}, {0, s30, 1 + c30});  // modelled 30 degrees up
    add_tag(*gun, TAG_GUN, {0, 0, 2}, {0, 0, 3});
    auto object = wearing(tank.get());
    ASSERT_TRUE(object->gun_mount_present(0, 0));

    vec3d p, q;
    ASSERT_TRUE(gun_mount_tag_vectors(*object, 0, 0, p, q));
    EXPECT_NEAR(p.x, 1, 1e-5);  // model (0.5, 1, 1) from the origin
    EXPECT_NEAR(p.y, -0.5, 1e-5);
    EXPECT_NEAR(p.z, 1, 1e-5);
    EXPECT_NEAR(q.x, 1 + c30, 1e-5);
    EXPECT_NEAR(q.z, 1 + s30, 1e-5);
    const gun_mount& m = object->gun_mounts[0];
    EXPECT_NEAR(V(m.pitch_min), -30.0f, 1e-3);
    EXPECT_NEAR(V(m.pitch_max), 15.0f, 1e-3);
    ASSERT_TRUE(gun_mount_tag_vectors(*object, 0, 0, p, q));  // once only
    EXPECT_NEAR(V(m.pitch_max), 15.0f, 1e-3);
    ASSERT_TRUE(gun_mount_tag_vectors(*object, 0, 1, p, q));
    EXPECT_NEAR(p.x, 2, 1e-5);
    EXPECT_NEAR(q.x, 3, 1e-5);
    // No third muzzle; no such mount; a mount without a barrel.
    EXPECT_FALSE(gun_mount_tag_vectors(*object, 0, 2, p, q));
    for (int mount : {-1, 1, 12}) EXPECT_FALSE(gun_mount_tag_vectors(*object, mount, 0, p, q)) << mount;
}

// Without a target a mount steers towards pitch 0, yaw 0.1 four times a call.
TEST_F(GunMounts, WithoutATargetAMountReturnsTowardsRest) {
    const float left = 0.75f * 0.75f * 0.75f * 0.75f;  // what each step leaves of the way
    for (auto [yaw, pitch] : {std::pair{40.0f, 20.0f}, {-120.0f, 0.0f}, {0.1f, 44.0f}}) {
        auto object = armed({0, 1, 0}, {{{0, 0, 0}, {0, 0, 1}}});
        gun_mount& m = object->gun_mounts[0];
        pose(m, yaw, pitch);
        aim_gun_mounts(*object, nullptr, 0, 0);
        EXPECT_NEAR(V(m.yaw), 0.1f + (yaw - 0.1f) * left, 1e-4) << yaw;
        EXPECT_NEAR(V(m.pitch), pitch * left, 1e-4) << yaw;
        EXPECT_EQ(V(m.pitch_max), 45.0f);
    }
}

// One call with a target: the yaw turns towards a target to the side, the
// pitch towards one above or below, reversed for a mount facing rearwards;
// a yaw passing 180 goes on from -180.
TEST_F(GunMounts, ATargetTurnsTheMountTowardsIt) {
    struct row {
        const char* name;
        float yaw, pitch;  // before
        vec3d target;      // from the muzzle, object axes
        std::function<bool(float yaw, float pitch)> after;
    };
    const double r200 = 200 * M_PI / 180;
    static constexpr auto rearwards = [](float y) { return std::fabs(std::fabs(y) - 180.0f) < 1e-3f; };
    const std::vector<row> rows = {
        {"left", 0, 0, {100, 100, 0}, [](float y, float p) { return y < -5 && p == 0; }},
        {"right", 0, 0, {100, -100, 0}, [](float y, float p) { return y > 5 && p == 0; }},
        {"ahead", 10, 0, {100, 0, 0}, [](float y, float p) { return y < 10 && p == 0; }},
        {"above", 0, 10, {100, 0, 100}, [](float y, float p) { return y == 0 && p > 15; }},
        {"below", 0, 10, {100, 0, -100}, [](float y, float p) { return y == 0 && p < 5; }},
        {"behind, above", 180, 10, {-100, 0, 100}, [](float y, float p) { return rearwards(y) && p > 15; }},
        {"behind, below", 180, 10, {-100, 0, -100}, [](float y, float p) { return rearwards(y) && p < 5; }},
        {"past 180", 179, 0, {100 * std::cos(r200), -100 * std::sin(r200), 0},
         [](float y, float) { return y > -180 && y < -165; }},
        {"past -180", -179, 0, {100 * std::cos(r200), 100 * std::sin(r200), 0},
         [](float y, float) { return y < 180 && y > 165; }},
    };
    for (const row& r : rows) {
        auto object = armed({0, 1, 0}, {{{0, 0, 0}, {0, 0, 1}}});
        gun_mount& m = object->gun_mounts[0];
        pose(m, r.yaw, r.pitch);
        dynamic target;
        target.position = vec3d_add(r.target, {0, 0, 1});  // the muzzle is 1 above the origin
        aim_gun_mounts(*object, &target, 0, 0);
        EXPECT_TRUE(r.after(V(m.yaw), V(m.pitch))) << r.name << ": yaw " << V(m.yaw) << ", pitch " << V(m.pitch);
        EXPECT_EQ(V(m.pitch_min), 0.0f) << r.name;  // a mount on top keeps its limits
        EXPECT_EQ(V(m.pitch_max), 45.0f) << r.name;
    }
}

// Aimed again and again, the barrel of a turned and moved object comes to
// point at the target: the target is taken into the object's frame from the
// muzzle.
TEST_F(GunMounts, RepeatedAimingPointsTheBarrelAtTheTarget) {
    auto object = armed({0, 1, 0}, {{{0, 0, 0}, {0, 0, 1}}});
    object->position = {1000, 2000, 50};
    object->transform.set_axis(0, 0, 1, 0);  // ahead is world y
    object->transform.set_axis(1, -1, 0, 0);
    object->transform.set_axis(2, 0, 0, 1);
    const double az = 30 * M_PI / 180, el = 20 * M_PI / 180;
    const vec3d aim{std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};  // object axes
    dynamic target;
    target.position = vec3d_add(object->position,
                                 obj_transform_rotate(vec3d_add({0, 0, 1}, vec3d_scale(aim, 500)), object->transform));
    for (int i = 0; i < 60; ++i) aim_gun_mounts(*object, &target, 0, 0);
    const gun_mount& m = object->gun_mounts[0];
    EXPECT_NEAR(V(m.yaw), -30.0f, 0.5f);  // turned to the left (object y)
    EXPECT_NEAR(V(m.pitch), 20.0f, 0.5f);
    EXPECT_GT(vec3d_dot(barrel_direction(*object), aim), std::cos(1 * M_PI / 180));
}

// A muzzle below the object's origin hangs the mount under the hull: with a
// target its range becomes -45..0 (once), then it can aim down. A mount with
// two muzzles aims by the first only, and any muzzle below hangs it.
TEST_F(GunMounts, AMountUnderTheHullSwingsBelowIt) {
    auto object = armed({0, -1, 0}, {{{0, 0, 0}, {0, 0, 1}}});
    gun_mount& m = object->gun_mounts[0];
    aim_gun_mounts(*object, nullptr, 0, 0);  // no target: left as it is
    EXPECT_EQ(V(m.pitch_max), 45.0f);
    dynamic target;
    target.position = {100, 0, -101};
    aim_gun_mounts(*object, &target, 0, 0);
    EXPECT_EQ(V(m.pitch_min), -45.0f);
    EXPECT_EQ(V(m.pitch_max), 0.0f);
    EXPECT_LT(V(m.pitch), -5.0f);
    for (int i = 0; i < 60; ++i) aim_gun_mounts(*object, &target, 0, 0);
    EXPECT_NEAR(V(m.pitch), -45.0f, 0.5f);  // held at the lowest
    EXPECT_EQ(V(m.pitch_min), -45.0f);

    // First muzzle on top pointing ahead at the target, the second below
    // pointing sideways.
    object = armed({0, 1, 0}, {{{0, 0, 0}, {0, 0, 1}}, {{0, -3, 0}, {1, -3, 0}}});
    gun_mount& two = object->gun_mounts[0];
    target.position = {100, 0, 1};
    aim_gun_mounts(*object, &target, 0, 0);
    EXPECT_EQ(V(two.yaw), 0.0f);
    EXPECT_EQ(V(two.pitch), 0.0f);
    EXPECT_EQ(V(two.pitch_min), -45.0f);
    EXPECT_EQ(V(two.pitch_max), 0.0f);
}

// A mount the object does not have is not touched, with or without a target.
TEST_F(GunMounts, AMountNotPresentIsNotAimed) {
    auto object = armed({0, 1, 0}, {{{0, 0, 0}, {0, 0, 1}}});
    for (int i = 1; i < 12; ++i) object->gun_mounts[i].yaw = 7.0f;  // steering would move them
    dynamic target;
    target.position = {0, 100, 0};
    for (dynamic* t : {&target, static_cast<dynamic*>(nullptr)})
        for (auto [set, mount] : {std::pair{0, 1}, {1, 0}, {2, 3}, {3, 0}, {0, -1}, {-1, 4}}) {
            aim_gun_mounts(*object, t, set, mount);
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ(V(object->gun_mounts[i].yaw), i == 0 ? 0.0f : 7.0f) << set << " " << mount << ": " << i;
        }
    auto bare = std::make_unique<dynamic>();
    aim_gun_mounts(*bare, &target, 0, 0);
    aim_gun_mounts(*bare, nullptr, 0, 0);
    EXPECT_EQ(V(bare->gun_mounts[0].yaw), 0.0f);
}

}  // namespace
