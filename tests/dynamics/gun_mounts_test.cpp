// Gun mounts: the first query builds the twelve mounts from the model's
// "turret" nodes (by weapon set and tag, at most four a set), and steering
// moves a quarter of the way, keeps the pitch within its limits and turns
// the model nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

#include "core/core.h"
#include "dynamics/gun_mounts.h"
#include "dynamics/handles.h"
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
    void SetUp() override {
        saved_ = gfx;
        gfx = &console_;
    }
    void TearDown() override {
        model_handles().erase(handle_);
        gfx = saved_;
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
        handle_ = model_handles().insert(model);
        d->model = handle_;
        return d;
    }

    GfxCon console_;
    platform::handle32 handle_;

private:
    Gfx* saved_ = nullptr;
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

}  // namespace
