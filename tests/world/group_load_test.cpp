// The group cache over model files: names with a trailing "C", the scene
// loader's "NULL.3DC" (no group), sub-groups made from a model's sub-objects, and
// freeing a group whose sub-groups hold nodes of its model.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "render/render.h"
#include "tests/support/box_node.h"
#include "tests/support/test_support.h"
#include "world/group.h"
#include "world/group_file.h"

namespace {


class GroupCache : public testing::Test {
protected:
    void SetUp() override {
        // Hull (half 3) > Turret (half 1, at x 10) > Barrel; Mast (half 2).
        model_desc d;
        d.root = qvtest::box_node("Hull", 3);
        model_node_desc turret = qvtest::box_node("Turret", 1, {10, 0, 0});
        turret.children.push_back(qvtest::box_node("Barrel", 0.5f, {0, 0, 2}));
        d.root.children = {turret, qvtest::box_node("Mast", 2, {0, 4, 0})};
        auto bytes = model_file_bytes(d);
        ASSERT_TRUE(bytes.has_value());
        dir.write("models/SHIP.3D", std::string(bytes->begin(), bytes->end()));
        auto scene = group_file_bytes({.name = "null scene"});
        ASSERT_TRUE(scene);
        dir.write("models/NULL.3DC", std::string(scene->begin(), scene->end()));
        // A scene of two placed models; ROCK.3D names no model file.
        dir.write("models/SCENE.3DG", "2 { ship.3d:dock 0 90 0 5 6 7 } { ROCK.3D 0 0 0 1 1 1 }");
        resfs_parse_setup_text("[resource]\narchive=reslib4\ndirectory=models\\\ninclude=*.*\n", dir.str());
        console = std::make_unique<GfxCon>();  // opens RESLIB4
        saved = gfx;
        gfx = console.get();
    }
    void TearDown() override {
        while (group_flush_one()) {
        }
        gfx = saved;
        console.reset();
        resfs_static_tear_down();
        object_handles_reset();
        model_release = nullptr;
    }

    qvtest::TempDir dir;
    std::unique_ptr<GfxCon> console;
    Gfx* saved = nullptr;
};

TEST_F(GroupCache, AModelGroupIsLoadedOnceWithItsSubObjects) {
    const size_t nodes = zrModel::liveNodes();
    object_group* g = group_find_or_load("SHIP.3DC");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name, "SHIP.3D");
    EXPECT_EQ(g->flags & group_linked, group_linked);
    EXPECT_EQ(group_list_newest, g);
    zrModel* model = group_model(g);
    ASSERT_NE(model, nullptr);
    // The box reaches x 11 (turret) and y 6 (mast): the farther corner counts.
    EXPECT_NEAR(g->radius, vec3d_length({11, 6, 3}), 1e-3);
    ASSERT_EQ(g->sub_group_count(), 2);
    object_group* turret = g->sub_groups[0];
    EXPECT_EQ(group_model(turret), model->getChild(0));
    EXPECT_EQ(turret->name, "");
    EXPECT_EQ(turret->flags & group_linked, 0);
    ASSERT_EQ(turret->sub_group_count(), 1);
    EXPECT_EQ(group_model(turret->sub_groups[0]), model->getChild(0)->getChild(0));
    EXPECT_EQ(group_model(g->sub_groups[1]), model->getChild(1));
    EXPECT_GT(g->sub_groups[1]->radius, 0.f);

    // Found again by either name, without case: one model tree.
    EXPECT_EQ(group_find_or_load("SHIP.3D"), g);
    EXPECT_EQ(group_find_or_load("ship.3d"), g);
    EXPECT_EQ(zrModel::liveNodes(), nodes + 4);
    while (group_flush_one()) {
    }
    EXPECT_EQ(zrModel::liveNodes(), nodes);  // the tree went once, with its sub-groups
}

TEST_F(GroupCache, BoundsOfAGroupAndOfAMemberComeOnce) {
    object_group* g = group_find_or_load("SHIP.3D");
    ASSERT_NE(g, nullptr);
    vec3d min, max;
    ASSERT_TRUE(group_compute_bounds(*g, zrMatrix(), min, max));
    EXPECT_EQ(g->flags & (group_bounds_computed | group_bounds_valid), group_bounds_computed | group_bounds_valid);
    // The hull, the turret out at x 11 and the mast up to y 6, from their vertices.
    EXPECT_NEAR(min.x, -3, 1e-5);
    EXPECT_NEAR(max.x, 11, 1e-5);
    EXPECT_NEAR(max.y, 6, 1e-5);
    EXPECT_NEAR(max.z, 3, 1e-5);
    zrMatrix moved;
    moved.setTranslation({100, 0, 0});
    ASSERT_TRUE(group_compute_bounds(*g, moved, min, max));
    EXPECT_NEAR(max.x, 11, 1e-5);  // kept from the first call

    object_core member;
    member.group = g->handle;
    ASSERT_TRUE(group_member_bounds(member, min, max));
    EXPECT_EQ(member.box_state, 2);
    EXPECT_NEAR(min.x, -3, 1e-5);  // model z
    EXPECT_NEAR(min.y, -11, 1e-5);  // minus model x
    EXPECT_NEAR(max.y, 3, 1e-5);
    EXPECT_NEAR(max.z, 6, 1e-5);  // model y
    member.box_state = 1;  // being computed: no answer
    EXPECT_FALSE(group_member_bounds(member, min, max));
    object_core lone;
    EXPECT_FALSE(group_member_bounds(lone, min, max));
}

TEST_F(GroupCache, SceneNamesAndMissingModelsGiveNoGroup) {
    EXPECT_EQ(group_find_or_load("NULL.3DC"), nullptr);
    EXPECT_EQ(group_find_or_load("MISSING.3D"), nullptr);
    EXPECT_EQ(group_load_model_group("MISSING.3DC"), nullptr);
    EXPECT_EQ(group_list_newest, nullptr);
}

}  // namespace

namespace {

TEST_F(GroupCache, SceneModelsBecomeGroupsOfTheirClassInstances) {
    EXPECT_EQ(group_from_model("SCENE.3D"), nullptr);  // no instances
    object_class_list = {{"SHIP.3D", "", 0}};
    const size_t nodes = zrModel::liveNodes();
    object_group* g = group_from_model("SCENE.3DG");
    object_class_list.clear();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->flags, group_from_model_list | group_linked);
    EXPECT_EQ(g->radius, 1073676288.0f);
    EXPECT_EQ(g->object_count, 1);  // ROCK.3D names no class
    auto* member = static_cast<object_core*>(head_resolve(g->statics));
    ASSERT_NE(member, nullptr);
    EXPECT_NE(uint32_t{member->flags} & object_placed, 0u);
    EXPECT_EQ(group_from_handle(platform::handle32{member->group}), group_find_or_load("SHIP.3D"));
    EXPECT_EQ(double{member->position.y}, 6.0);
    EXPECT_EQ(double{member->transform.origin.z}, 7.0);
    // Turned 90 degrees about y: the model's z axis lies along x (the
    // member keeps the axes as columns).
    EXPECT_NEAR(double{member->transform.r[2]}, 1.0, 1e-6);
    EXPECT_NEAR(double{member->transform.r[8]}, 0.0, 1e-6);
    EXPECT_EQ(group_from_model("scene.3dg"), g);  // found by its name from now on
    // The instance models were freed; the ship's own group keeps its model.
    EXPECT_EQ(zrModel::liveNodes(), nodes + 4);
}

TEST(ObjectHelpers, SoundVelocityAndExtrapolatedPositions) {
    static int32_t clock = 1000;
    dynamics_import.world_clock = [] { return clock; };
    struct row {
        uint32_t flags;
        bool moves;
    };
    for (const row& c : {row{object_placed, false}, row{object_is_shot, true}, row{object_is_dynamic, true}}) {
        // A full record must be a whole `dynamic`: its position is read through it.
        auto record = std::make_unique<dynamic>();
        object_core& o = *record;
        o.flags = c.flags;
        o.position = vec3d(1, 2, 3);
        o.velocity = vec3d(10, 20, 30);
        zrVector v;
        EXPECT_EQ(o.sound_velocity(v), 1);
        EXPECT_EQ(v.x, c.moves ? 30.f : 0.f);
        EXPECT_EQ(v.y, c.moves ? -10.f : 0.f);
        EXPECT_EQ(v.z, c.moves ? 20.f : 0.f);
        const vec3d p = o.position_at(3000);  // two seconds on
        EXPECT_DOUBLE_EQ(p.x, c.moves ? 21.0 : 1.0);
        EXPECT_DOUBLE_EQ(p.z, c.moves ? 63.0 : 3.0);
    }
    dynamics_import = {};
}

// The frame's velocity is the newest motion record's, which only a mastered
// copy keeps apart from its own velocity (the smoothing turns the copy's
// velocity between messages; the record holds what its master sent).
TEST(ObjectHelpers, TheFrameVelocityOfAMasteredCopyIsWhatItsMasterLastSent) {
    struct row {
        bool multiplayer;
        uint32_t flags;
        bool in_transit;
        double expected_x;
    };
    const bool saved = multiplayer_program;
    for (const row& c : {row{false, object_is_dynamic | object_remote, false, 10}, row{true, object_is_dynamic, false, 10},
                         row{true, object_is_dynamic | object_remote, false, 7},
                         row{true, object_is_dynamic | object_remote, true, 10}}) {
        multiplayer_program = c.multiplayer;
        auto d = std::make_unique<dynamic>();
        d->flags = c.flags;
        d->velocity = vec3d(10, 20, 30);
        motion_blend newest = d->blends[0];
        newest.velocity = vec3d(7, 8, 9);
        d->blends[0] = newest;
        if (c.in_transit) d->transit = platform::handle32{1};
        EXPECT_EQ(d->frame_velocity(5000).x, c.expected_x) << c.multiplayer << " " << c.flags << " " << c.in_transit;
        d->transit = {};
    }
    multiplayer_program = saved;
}

}  // namespace
