// Weapons on foot: the best weapon, arming a grenade, the line of fire and
// the AI's fire step waiting when a wall is in the way.
#include <gtest/gtest.h>

#include "tests/ai/foot_fixture.h"
#include "tests/support/box_group.h"

namespace {

using foottest::FootFixture;

class FootWeapons : public FootFixture {};

TEST_F(FootWeapons, TheBestWeaponIsTheFirstUsableOfThePreferenceList) {
    struct row {
        const char* name;
        std::vector<int> carried;  // rows with one magazine
        std::vector<int> empty;    // rows carried without ammunition
        int where;
        int expected;
    } rows[] = {
        {"rifle before pistol", {1, 5}, {}, surface, 5},
        {"row 7 before row 8", {8, 7}, {}, surface, 7},
        {"an empty rifle is passed over", {2}, {5}, surface, 2},
        {"side arms last in their order", {4, 3}, {}, surface, 3},
        {"nothing usable: nothing drawn", {}, {6}, surface, -1},
        {"in space only the designator row", {5, 23}, {}, sol, 23},
    };
    for (const row& r : rows) {
        dynamic* d = person(r.where);
        if (r.where == sol) d->landed = 0;
        for (int c : r.carried) carry(d, c);
        for (int e : r.empty) carry(d, e, 0);
        EXPECT_EQ(fp_select_best_weapon(*d, 0), r.expected) << r.name;
    }
}

TEST_F(FootWeapons, GrenadesAreArmedNotDrawn) {
    dynamic* d = person(surface);
    carry(d, 24);
    carry(d, 25);
    EXPECT_EQ(fp_select_item(*d, 24, -1), -1);
    EXPECT_EQ(+d->item_selection, 24);
    EXPECT_EQ(items(d).held_item(), -1);
    // Another while one is held with fuse time left: none armed.
    d->fuse_time = 3000;
    fp_select_item(*d, 25, -1);
    EXPECT_EQ(+d->item_selection, -1);
    // Not carried: none.
    d->fuse_time = 0;
    fp_select_item(*d, 26, -1);
    EXPECT_EQ(+d->item_selection, -1);
    // Holding the throw without release keeps it.
    d->item_selection = 24;
    d->fuse_time = 3000;
    EXPECT_TRUE(fp_throw_item(*d, false));
    EXPECT_EQ(+d->item_selection, 24);
}

TEST_F(FootWeapons, ThrowsScaleTheLaunchByTheTimeHeld) {
    // The fixture's weapon class stands in for the grenades' classes.
    objdef_table[missile].surface_speed = 20;
    objdef_table[missile].lifetime_ms = 30000;
    class_table[missile].object_type = missile;
    struct row {
        int item;
        const char* model;
        int32_t fuse_left;
        float speed;     // of the launch speed 20
        int32_t lifetime;  // -1: the class's
    } rows[] = {
        {24, "GRENADE_FRAG.3D", 3000, 8.0f, 8000},   // held 2 s: 0.4 of the speed
        {25, "GRENADE_SMOKE.3D", 5000, 0.0f, 10000},  // thrown at once: dropped
        {26, "GRENADE_PROX.3D", 1000, 16.0f, -1},     // proximity: the class's lifetime
        {28, "APM.3D", 1000, 20.0f, -1},              // the mine is placed at launch speed
    };
    auto count = [] {
        size_t n = 0;
        for (dynamic* o = dynamic_resolve(regions[surface].objects); o; o = dynamic_resolve(o->next)) ++n;
        return n;
    };
    for (const row& r : rows) {
        object_class_list[missile].name = r.model;
        dynamic* d = person(surface);
        carry(d, r.item);
        d->item_selection = r.item;
        d->fuse_time = r.fuse_left;
        const size_t before = count();
        EXPECT_TRUE(fp_throw_item(*d, true)) << r.model;
        EXPECT_EQ(+d->fuse_time, 0);
        EXPECT_EQ(+d->item_selection, -1);
        ASSERT_EQ(count(), before + 1) << r.model;
        dynamic* g = nullptr;
        for (dynamic* o = dynamic_resolve(regions[surface].objects); o; o = dynamic_resolve(o->next))
            if (o->class_index == missile) g = o;
        ASSERT_NE(g, nullptr);
        EXPECT_NEAR(vec3d_length(g->velocity), r.speed, 1e-3) << r.model;
        if (r.lifetime >= 0) EXPECT_EQ(+g->lifetime, r.lifetime) << r.model;
        else EXPECT_NE(+g->lifetime, r.fuse_left + 5000) << r.model;
        g->life = 0;
        regions[surface].remove_dynamic(g, true);
        g->release(false);
        delete g;
    }
}

// A person stands on its feet (its position) with its body above them: the
// line of fire at eye height strikes a person of ordinary size ahead, but
// not one lying far below the line nor one standing off to the side.
TEST_F(FootWeapons, TheLineOfFireAtEyeHeightStrikesAStandingPerson) {
    dynamic* shooter = person(surface, {0, 0, 0});
    shooter->place_facing(vec3d{}, vec3d{100, 0, 0});
    dynamic* other = person(surface, {10, 0, 0});
    other->place_facing(vec3d{10, 0, 0}, vec3d{0, 0, 0});
    other->radius = 0.9f;  // a body 1.8 m tall
    EXPECT_EQ(fp_weapon_muzzle(*shooter), other);
    other->set_position({10, 0, -3});
    EXPECT_EQ(fp_weapon_muzzle(*shooter), nullptr);
    other->set_position({10, 1.5, 0});
    EXPECT_EQ(fp_weapon_muzzle(*shooter), nullptr);
}

// A structure blocks where its shape is struck, not where the line passes
// nearest its centre: the person stands beside the structure's centre, and
// its only solid part lies 30-40 m ahead. A target before that part is hit;
// one behind it is hidden by it.
TEST_F(FootWeapons, AStructureBlocksOnlyWhereItsShapeLiesBetween) {
    dynamic* shooter = person(sol, {-5, 0, 0});
    shooter->place_facing(vec3d{-5, 0, 0}, vec3d{100, 0, 0});
    dynamic* structure = make(station, sol, {0, 0, 0});
    structure->radius = 60;
    // Model axes: z ahead (world x), y up (world z).
    structure->group = qvtest::crash_box_group("BLOCK.3D", {-20, -20, 30}, {20, 20, 40})->handle;
    dynamic* target = person(sol, {15, 0, 0});
    target->radius = 0.9f;
    EXPECT_EQ(fp_weapon_muzzle(*shooter), target);
    EXPECT_NEAR(foottest::gap(shooter->aim_point, target->position), 0, 1e-6);
    target->set_position({50, 0, 0});
    EXPECT_EQ(fp_weapon_muzzle(*shooter), structure);
    // Turned away from the block, nothing of the structure is struck.
    shooter->place_facing(vec3d{-5, 0, 0}, vec3d{-100, 0, 0});
    target->set_position({-25, 0, 0});
    EXPECT_EQ(fp_weapon_muzzle(*shooter), target);
}

// The held weapon's muzzle tag is placed through the weapon's own placement
// and the bone it hangs on, in the person's frame (x ahead, y right, z up);
// the body root's own placement is not the person's frame and stays out. A
// tag without a direction is no muzzle.
TEST_F(FootWeapons, TheMuzzleOfTheHeldWeaponFollowsItsBone) {
    dynamic* d = person(surface);
    carry(d, 5);
    draw(d, 5);
    zrModel root, *bone = new zrModel;
    zrMatrix lift, grip, mount;
    lift.setTranslation({0, 0.9f, 0});
    root.setPivotMatrix(&lift);
    grip.setTranslation({-0.2f, 0.1f, 0.25f});
    bone->setPivotMatrix(&grip);
    root.addChild(bone);
    zrModel*& rifle = items(d).body_models[5];
    delete rifle;
    rifle = new zrModel;
    mount.setTranslation({0, 0, 0.25f});
    rifle->setPivotMatrix(&mount);
    zrTag gun;
    gun.kind = TAG_GUN;
    gun.pointCount = 2;
    gun.points[0] = {0, 0, 0.4f};
    gun.points[1] = {0, 0, 1.4f};
    rifle->addTag(&gun);
    bone->attachChild(rifle);
    vec3d muzzle, ahead;
    ASSERT_TRUE(fp_held_item_muzzle(*d, muzzle, ahead));
    EXPECT_NEAR(foottest::gap(muzzle, {0.9, 0.2, 0.1}), 0, 1e-5);
    EXPECT_NEAR(foottest::gap(ahead, {1.9, 0.2, 0.1}), 0, 1e-5);

    rifle->tags->points[1] = rifle->tags->points[0];
    EXPECT_FALSE(fp_held_item_muzzle(*d, muzzle, ahead));
    bone->detachChild(rifle);
}

TEST_F(FootWeapons, TheLineOfFireStopsAtTheFirstObjectAndAWallMakesTheShooterWait) {
    dynamic* shooter = person(sol, {0, 0, 0});
    shooter->place_facing(vec3d{}, vec3d{100, 0, 0});
    dynamic* wall = make(station, sol, {5, 0, 1.2});
    wall->radius = 2;
    dynamic* target = make(fighter, sol, {12, 0, 1.2});
    target->radius = 1;
    EXPECT_EQ(fp_weapon_muzzle(*shooter), wall);
    EXPECT_NEAR(foottest::gap(shooter->aim_point, wall->position), 0, 1e-6);
    // Out of the way, the target is hit; nothing ahead: the far end.
    wall->set_position({5, 50, 0});
    EXPECT_EQ(fp_weapon_muzzle(*shooter), target);
    target->set_position({12, 50, 0});
    EXPECT_EQ(fp_weapon_muzzle(*shooter), nullptr);
    EXPECT_NEAR(shooter->aim_point.x, 1 + 1000000.0, 1);

    // The fire step: an enemy target behind the wall, in range.
    wall->set_position({5, 0, 1.2});
    target->set_position({12, 0, 1.2});
    objdef_table[trooper].weapon_range = 1000;
    objdef_table[trooper].reload_ms = 700;
    shooter->race = 1;
    target->race = 2;
    shooter->add_relation(target, true);
    shooter->target = head_handle(target);
    carry(shooter, 5);
    draw(shooter, 5);
    shooter->foot_countdown_1620 = 0;
    fp_combat(*shooter);
    EXPECT_EQ(+shooter->foot_countdown_1620, 700 + 500);
    EXPECT_EQ(items(shooter).item_count(5, 0), 10);  // nothing fired
}

}  // namespace

namespace {

// A person killed on foot falls with a death animation of its posture and
// stays in the world as a body until the animation has played to its end;
// then its life byte reaches 0 and the purge may take it.
TEST_F(FootWeapons, AKilledPersonFallsWithItsDeathAnimationAndGoesWhenItEnds) {
    dynamic* d = person(sol);
    fp_set_posture(*d, 1);  // crouched: the crouching death
    d->destroy(nullptr, false, "test");
    ASSERT_EQ(d->life, life_destroyed);
    for (int i = 0; i < 5; ++i) d->dying_step(100);
    EXPECT_EQ(items(d).getPosture(), 6);  // dying
    EXPECT_EQ(items(d).death_animation, "Die3");
    EXPECT_EQ(d->life, life_destroyed) << "still falling";
    items(d).dead = true;  // the animation has played out
    d->dying_step(100);
    EXPECT_EQ(d->life, 0);
}

}  // namespace
