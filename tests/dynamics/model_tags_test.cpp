// Model tags seen by the object code: counting and collecting tag pairs in
// world axes through nested node placements, the turret/gun shift, the
// zero-length pair, one node's tag, and the wheels found on "tire" nodes.
#include <gtest/gtest.h>

#include <type_traits>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/model_tags.h"
#include "dynamics/object.h"
#include "render/render.h"
#include "tests/dynamics/tag_fixture.h"
#include "tests/support/box_node.h"

namespace {

// A copy of a value, so that the test macros never bind a reference to a
// packed record field.
#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

zrMatrix translation(float x, float y, float z) {
    zrMatrix m;
    m.setTranslation({x, y, z});
    return m;
}

void expect_point(const vec3d& got, double x, double y, double z) {
    EXPECT_NEAR(V(got.x), x, 1e-4);
    EXPECT_NEAR(V(got.y), y, 1e-4);
    EXPECT_NEAR(V(got.z), z, 1e-4);
}

// Root (one missile tag) > Child (placed by its file at (0, 5, 0) turned a
// quarter about z, and moved by its own local matrix by (1, 0, 0) first) >
// Grandchild (placed at (0, 0, 2), one missile tag, one gun tag).
struct tree {
    std::unique_ptr<zrModel> root = std::make_unique<zrModel>();
    zrModel* child = new zrModel();
    zrModel* grandchild = new zrModel();

    tree() {
        add_tag(*root, TAG_MISSILE, {0, 0, 0}, {0, 0, 1});
        zrMatrix pivot = translation(0, 5, 0);
        pivot.setXAxis({0, 1, 0});
        pivot.setYAxis({-1, 0, 0});
        child->setPivotMatrix(&pivot);
        child->setPosition({1, 0, 0});
        zrMatrix g = translation(0, 0, 2);
        grandchild->setPivotMatrix(&g);
        add_tag(*grandchild, TAG_MISSILE, {1, 0, 0}, {1, 0, 1});
        add_tag(*grandchild, TAG_GUN, {1, 0, 0}, {1, 0, 1});
        child->addChild(grandchild);
        root->addChild(child);
    }
};

TEST(ModelTags, CountAndCollectThroughNestedPlacements) {
    tree t;
    int16_t count = 3;  // the counter is added to
    model_count_tags(TAG_MISSILE, count, t.root.get());
    EXPECT_EQ(count, 5);

    vec3d pairs[4 * 2];
    vec3d* cursor = pairs;
    model_collect_tag_vectors(TAG_MISSILE, cursor, t.root.get(), translation(100, 0, 0), nullptr);
    ASSERT_EQ(cursor, pairs + 4);
    // The root's tag: only the given matrix, then (z, -x, y).
    expect_point(pairs[0], 0, -100, 0);
    expect_point(pairs[1], 1, -100, 0);
    // The grandchild's: its placement, the child's local move before the
    // child's turn and lift, then the given matrix.
    expect_point(pairs[2], 2, -100, 7);
    expect_point(pairs[3], 3, -100, 7);
}

TEST(ModelTags, TurretAndGunTagsStartTwoMillimetresTowardTheirSecondPoint) {
    struct row {
        int kind;
        double shift;
    };
    for (const row r : {row{TAG_GUN, 0.002}, row{TAG_TURRET, 0.002}, row{TAG_MISSILE, 0}, row{TAG_POD, 0}}) {
        SCOPED_TRACE(r.kind);
        zrModel node;
        add_tag(node, r.kind, {0, 0, 0}, {0, 0, 4});  // along model z = world x
        add_tag(node, TAG_COCKPIT, {0, 0, 0}, {0, 0, 4});
        vec3d pair[2];
        vec3d* cursor = pair;
        model_collect_tag_vectors(r.kind, cursor, &node, zrMatrix(), nullptr);
        EXPECT_EQ(cursor, pair + 2);
        expect_point(pair[0], r.shift, 0, 0);
        expect_point(pair[1], 4, 0, 0);
    }
}

TEST(ModelTags, AZeroLengthPairIsKeptAndLogged) {
    std::FILE* saved = program_log;
    program_log = std::tmpfile();
    zrModel node;
    add_tag(node, TAG_GUN, {1, 2, 3}, {1, 2, 3});
    add_tag(node, TAG_GUN, {0, 0, 0}, {0, 0, 1});
    vec3d pairs[4];
    vec3d* cursor = pairs;
    model_collect_tag_vectors(TAG_GUN, cursor, &node, zrMatrix(), nullptr);
    EXPECT_EQ(cursor, pairs + 4);
    expect_point(pairs[0], 3, -1, 2);  // no direction to shift along
    expect_point(pairs[1], 3, -1, 2);
    expect_point(pairs[3], 1, 0, 0);
    std::rewind(program_log);
    char text[128] = {};
    EXPECT_GT(std::fread(text, 1, sizeof text - 1, program_log), 0u);
    EXPECT_STREQ(text, "Zero Length Tag Vector in <unkown object>");
    std::fclose(program_log);
    program_log = saved;
}

TEST(ModelTags, OneNodesTagIgnoresItsChildren) {
    tree t;
    vec3d a, b;
    EXPECT_FALSE(model_tag_vectors(t.child, a, b, TAG_MISSILE, zrMatrix()));  // only its grandchild has one
    EXPECT_FALSE(model_tag_vectors(nullptr, a, b, TAG_MISSILE, zrMatrix()));
    ASSERT_TRUE(model_tag_vectors(t.grandchild, a, b, TAG_GUN, translation(0, 0, 10)));
    expect_point(a, 10, -1, 0);  // not shifted: that is the collection's
    expect_point(b, 11, -1, 0);
}

// --- wheels --------------------------------------------------------------------------

using qvtest::box_node;

class Wheels : public testing::Test {
protected:
    void SetUp() override {
        saved_ = gfx;
        gfx = &console_;
    }
    void TearDown() override { gfx = saved_; }

    std::unique_ptr<zrModel> load(const model_desc& d) {
        auto bytes = model_file_bytes(d);
        EXPECT_TRUE(bytes.has_value());
        auto m = std::make_unique<zrModel>();
        byte_reader in(*bytes);
        m->load(in, "rover.3D", nullptr, false);
        return m;
    }

    GfxCon console_;

private:
    Gfx* saved_ = nullptr;
};

TEST_F(Wheels, NineTiresFillEightRecordsAndATireRootFillsNone) {
    model_desc d;
    d.root = box_node("Chassis", 2);
    model_node_desc axle = box_node("Axle", 1);
    axle.children.push_back(box_node("tire_front", 0.6f));  // found below a node that is not a tire
    d.root.children.push_back(axle);
    for (int i = 1; i <= 8; ++i) d.root.children.push_back(box_node("tire" + std::to_string(i), 0.5f));
    auto rover = load(d);
    ASSERT_EQ(rover->getChildCount(), 9);

    auto object = std::make_unique<dynamic>();
    int counter = 0;
    EXPECT_FALSE(object->collect_tires(rover.get(), counter));
    EXPECT_EQ(counter, 8);
    const zrModel* front = rover->getChild(0)->getChild(0);
    EXPECT_EQ(V(object->wheels[0].tire_node), front->handle());
    EXPECT_NEAR(V(object->wheels[0].radius_factor), 180.0 / (std::numbers::pi * std::numbers::pi * 1.2), 1e-4);
    for (int i = 1; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(V(object->wheels[i].tire_node), rover->getChild(i)->handle());
        EXPECT_EQ(V(object->wheels[i].built), 1);
        EXPECT_EQ(V(object->wheels[i].rolling_angle), 0.f);
        EXPECT_NEAR(V(object->wheels[i].radius_factor), 180.0 / (std::numbers::pi * std::numbers::pi * 1.0), 1e-4);
    }
    EXPECT_FALSE(object->collect_tires(rover.get(), counter));  // full: nothing more
    EXPECT_EQ(counter, 8);

    model_desc lone;
    lone.root = box_node("spare_tire", 0.5f);
    lone.root.children.push_back(box_node("tire9", 0.5f));
    auto spare = load(lone);
    auto other = std::make_unique<dynamic>();
    int none = 0;
    EXPECT_TRUE(other->collect_tires(spare.get(), none));
    EXPECT_EQ(none, 0);
    EXPECT_EQ(V(other->wheels[0].built), 0);
}

}  // namespace
