// Scene objects of a planet as objects of its surface region: single
// objects and groups made once and found again through their TI tags, gone
// and hidden tags, the owners a site or a zone's region gives, portals,
// the placement angles, the lookups under a position with the HUD texts
// and their hold-off, the references that keep tags alive, and the end of
// a placement that names no model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "terrain/terrain.h"
#include "tests/support/regions_fixture.h"
#include "world/world.h"

namespace {

// A planet of 4 x 4 tiles: zone "camp" on tile (1, 1) inside the Terran
// colonists' region, with two sites; zone "wild" on tile (2, 2) outside
// every region. Planet "Testb" has a zone on the same tile, with a site
// where the farm is whose name only holds "SITE_".
const char* const planet_defs =
    "[planet]\nname Testa\nsize 4\n"
    "[region] 0 0 1 1 INFO_R_TER INFO_U_COL farmland\n"
    "[mzone] camp 1 1\n"
    "[scene] SCENE_FARM 1000 2000 INFO_R_TER INFO_U_MIL\n"
    "[scene] SITE_DEPOT 50000 50000 INFO_R_VES\n"
    "[mzone] wild 2 2\n"
    "[scene] SCENE_FARM 3000 3000\n"
    "[endplanet]\n"
    "[planet]\nname Testb\nsize 4\n"
    "[mzone] other 1 1\n"
    "[scene] OUTPOST_SITE_A 1000 2000\n"
    "[endplanet]\n";
const char* const scenes = "[scene]\nname SCENE_FARM\nextents -400 -400 400 400\n[endscene]\n"
                           "[scene]\nname SITE_DEPOT\nextents -100 -100 100 100\n[endscene]\n"
                           "[scene]\nname OUTPOST_SITE_A\nextents -100 -100 100 100\n[endscene]\n";

class SurfaceObjects : public ::testing::Test {
protected:
    enum : int { unused, hut, tower, crate, portal, portal_next, class_total };

    void SetUp() override {
        std::vector<connect_region_desc> list(2);
        list[0].names = {"Testa", "", "", "", ""};
        list[0].surface_kind = 7;
        list[1].names = {"NulSpace", "", "", "", ""};
        ASSERT_NO_FATAL_FAILURE(qvtest::load_regions_and_craft(list));
        static const char* names[class_total] = {"UNUSED", "HUT", "TOWER", "CRATE", "DJP", "DJP_B"};
        objdef_table.assign(class_total, objdef{});
        object_class_list.clear();
        std::vector<class_desc> classes;
        for (int i = 0; i < class_total; ++i) {
            object_class_list.push_back({std::string(names[i]) + ".3D", "", 0});
            objdef_table[size_t(i)].turret_count = objdef_table[size_t(i)].tube_count = 0;
            objdef_table[size_t(i)].bay_count = objdef_table[size_t(i)].mount_count = 0;
            if (i > 0) classes.push_back({names[i], int16_t(100 + i), int16_t(i)});
        }
        objdef_table[tower].class_flags = 0x20 | 0x100000;
        objdef_count = class_total;
        djp_class = portal;
        ASSERT_EQ(class_read(*class_file_bytes(classes), "objclass.dat"), "");
        race_names_init();
        caste_names_init();
        dedicated_server = 0;
        dynamics_import = {};

        ded2FreeAllDefinitions();
        ded2ParseScenes(scenes);
        ded2ParseTypesAndDefs("", planet_defs);
        ded2CurrentPlanet = ded2FindPlanet("Testa");
        ASSERT_NE(ded2CurrentPlanet, nullptr);
        planet_surface_texts_reset();
        for (const char* model : {"HUT.3D", "TOWER.3D", "CRATE.3D", "DJP.3D"}) model_group(model);
        std::strcpy(hut_def.name, "HUT");
        std::strcpy(camp_def.name, "CAMP");
        std::strcpy(gate_def.name, "GATES");
        std::strcpy(unknown_def.name, "NOPE");
        ded2PlacementCount = 0;
    }
    void TearDown() override {
        region& r = regions[0];
        while (dynamic* d = dynamic_resolve(r.objects)) {
            r.remove_dynamic(d, true);
            d->release(false);
            delete d;
        }
        while (ti_tag* tag = ti_tag_from_handle(r.ti_tags)) r.remove_ti_tag(tag);
        while (group_flush_one()) {
        }
        ded2FreeAllDefinitions();
        ded2PlacementCount = 0;
        planet_placement = {};
        craft_records_static_tear_down();
        connect_free();
        objdef_table.clear();
        object_class_list.clear();
        class_table.clear();
        objdef_count = 0;
        djp_class = -1;
        log_level = 0;
    }

    static region* surface() { return &regions[0]; }
    static object_group* model_group(const char* name) {
        object_group* g = group_create(name);
        g->radius = 10;
        group_link(g);
        return g;
    }
    // A scene group with a member of each model at the offsets given.
    static void scene_group(const char* name, const std::vector<std::pair<const char*, vec3d>>& members) {
        object_group* g = group_create(name);
        g->flags = group_from_model_list;
        // Statics go in front: add the last first, so the list reads in order.
        for (auto m = members.rbegin(); m != members.rend(); ++m) {
            auto* member = new object_core;
            for (object_group* c = group_list_newest; c; c = c->older)
                if (c->name == m->first) member->group = c->handle;
            member->transform.origin = m->second;
            group_add_static(*g, member);
        }
        group_link(g);
    }

    // One placement of `def` at engine (x, z), height y, in the camp zone.
    ded2Placement at(ded2ObjectDef* def, int32_t key, double x = 205800, double z = 206800, double y = 50) {
        ded2Placement p;
        p.def = def;
        p.x = x;
        p.y = y;
        p.z = z;
        p.key = key;
        p.region = ded2CurrentPlanet->regions;
        return p;
    }
    // Places the table as the surface update would after a window move.
    static void place(const std::vector<ded2Placement>& table) {
        ded2PlacementCount = int32_t(table.size());
        for (size_t i = 0; i < table.size(); ++i) ded2Placements[i] = table[i];
        planet_link.place_from_engine_table = true;
        planet_place_objects(surface(), 0, 0);
    }
    static std::vector<dynamic*> objects() {
        std::vector<dynamic*> out;
        for (dynamic* d = dynamic_resolve(surface()->objects); d; d = dynamic_resolve(d->next)) out.push_back(d);
        return out;
    }
    static ti_tag* tag(int32_t key1, int32_t key2) { return surface()->find_ti_tag(key1, key2); }

    ded2ObjectDef hut_def, camp_def, gate_def, unknown_def;
};

// A packed field's value (gtest binds references).
template <typename T>
T V(T v) {
    return v;
}

// Game position of engine (x, z) on the 4-tile planet (half 409,600).
vec3d game(double ex, double ez, double h = 0) { return vec3d(409600 - ez, ex - 409600, h); }

}  // namespace

TEST(SurfacePlacementAngles, DegreesBecomeBinaryAnglesThrough64Bits) {
    struct row {
        float degrees;
        uint32_t angle;
    } rows[] = {
        {0, 0},
        {90, 1073741850u},                           // 26 above a quarter turn
        {180, 2147483700u},                          // past int32: wraps instead of overflowing
        {270, 3221225550u},
        {360, 4294967400u - 4294967296u},            // a whole turn wraps to 104
        {-90, uint32_t(-int64_t(1073741850))},
        {1e30f, 0},                                  // no finite turn count: reduced, never undefined
        {std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const row& r : rows) {
        if (r.degrees == 1e30f) {
            // Any value will do as long as it is computed without overflow.
            (void)planet_binary_angle(r.degrees);
            continue;
        }
        EXPECT_EQ(planet_binary_angle(r.degrees), r.angle) << r.degrees;
    }
}

TEST_F(SurfaceObjects, ASingleObjectIsMadeOnceAndFoundAgainWhereItStands) {
    place({at(&hut_def, 77)});
    ASSERT_EQ(objects().size(), 1u);
    dynamic* d = objects()[0];
    ti_tag* t = tag(77, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(dynamic_resolve(t->object), d);
    EXPECT_EQ(ti_tag_from_handle(d->keyed_record), t);
    EXPECT_EQ(V(d->class_index), hut);
    EXPECT_EQ(V(t->flags), planet_tag_created | planet_tag_not_airborne | planet_tag_positioned);
    const vec3d expected = game(205800, 206800, 50);
    EXPECT_EQ(V(d->position.x), expected.x);
    EXPECT_EQ(V(d->position.y), expected.y);
    EXPECT_EQ(V(d->position.z), 50);
    EXPECT_EQ(V(d->ground_bits & 1), 1);
    EXPECT_EQ(V(d->flags & 0x10004000u), 0x10004000u);
    // Owned by the zone's region: Terran colonists.
    EXPECT_EQ(V(d->race), 1);
    EXPECT_EQ(V(d->caste), 2);

    // Moved meanwhile and its keep-alive run down: the next placement finds
    // it, restarts the countdown and leaves it where it is.
    d->set_position(vec3d(1, 2, 3));
    t->keep_alive_ms = 5;
    place({at(&hut_def, 77, 900000, 900000)});
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(objects()[0], d);
    EXPECT_EQ(V(t->keep_alive_ms), 15000);
    EXPECT_EQ(V(d->position.x), 1);
}

TEST_F(SurfaceObjects, AGoneTagNeverGivesAnObjectAgainAndAHiddenOneShowsHidden) {
    place({at(&hut_def, 5), at(&hut_def, 6)});
    ASSERT_EQ(objects().size(), 2u);
    // Destroyed: the purge marks its tag gone. The camera leaves and comes
    // back, the table taken again, then queried: nothing is made.
    dynamic* hit = dynamic_resolve(tag(5, 0)->object);
    hit->lifetime = -1;
    surface()->purge_dead(false);
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_TRUE(tag(5, 0)->flags & planet_tag_gone);
    for (int pass = 0; pass < 3; ++pass) place({at(&hut_def, 5), at(&hut_def, 6)});
    EXPECT_EQ(objects().size(), 1u);
    EXPECT_EQ(planet_create_surface_object(surface(), 5, 0, {}, {}, at(&hut_def, 5)), nullptr);

    // A hidden tag: the object shows vanished (126), or deactivated (127)
    // when its class has flag 0x100000.
    struct row {
        int class_index;
        uint8_t life;
    } rows[] = {{hut, life_vanished}, {tower, life_deactivated}};
    int32_t key = 40;
    for (const row& r : rows) {
        ti_tag* hidden = new ti_tag(key, 0, nullptr, planet_tag_hidden);
        surface()->add_ti_tag(hidden);
        object_core tmpl;
        tmpl.class_index = int16_t(r.class_index);
        ASSERT_EQ(planet_create_surface_object(surface(), key, 0, tmpl, tmpl, at(&hut_def, key)), hidden);
        EXPECT_EQ(V(dynamic_resolve(hidden->object)->life), r.life) << r.class_index;
        ++key;
    }
}

// Destroyed, the object still explodes in the list for a while: its tag is
// gone at once unless its class leaves a wreck to rebuild, so a placement
// meanwhile (or after a save taken meanwhile is loaded) makes no copy. A
// wreck's tag goes on naming it, marked hidden, through the explosion and
// the purge that keeps it, and a placement finds it as it is.
TEST_F(SurfaceObjects, ADestroyedObjectsTagIsGoneAtOnceUnlessAWreckIsRebuilt) {
    struct row {
        int32_t key;
        int16_t wreck_minutes;
        bool gone;
    } rows[] = {{5, 0, true}, {6, 5, false}};
    // The single-player program's purge: the multiplayer one keeps no wreck
    // of a surface object (it counts as mastered elsewhere).
    struct program_back {
        bool was = multiplayer_program;
        ~program_back() { multiplayer_program = was; }
    } program_back;
    multiplayer_program = false;
    for (const row& r : rows) {
        SCOPED_TRACE(r.wreck_minutes);
        objdef_table[hut].wreck_minutes = r.wreck_minutes;
        place({at(&hut_def, r.key)});
        ti_tag* t = tag(r.key, 0);
        ASSERT_NE(t, nullptr);
        dynamic* d = dynamic_resolve(t->object);
        ASSERT_NE(d, nullptr);
        const size_t listed = objects().size();
        d->destroy(nullptr, false, "test");
        const uint8_t exploding = d->life;
        EXPECT_EQ(dynamic_resolve(t->object), r.gone ? nullptr : d);
        EXPECT_EQ((t->flags & planet_tag_gone) != 0, r.gone);
        EXPECT_NE(t->flags & planet_tag_hidden, 0);
        place({at(&hut_def, r.key)});
        EXPECT_EQ(objects().size(), listed);  // only the exploding one
        if (r.gone) continue;
        EXPECT_EQ(d->life, exploding);
        // The explosion over, the purge keeps the wreck for its rebuild.
        d->lifetime = -1;
        surface()->purge_dead(true);
        const std::vector<dynamic*> kept = objects();
        EXPECT_NE(std::find(kept.begin(), kept.end(), d), kept.end());
        EXPECT_EQ(V(d->rebuild_countdown), r.wreck_minutes * 60000);
        place({at(&hut_def, r.key)});
        EXPECT_EQ(objects(), kept);
        EXPECT_EQ(dynamic_resolve(t->object), d);
        EXPECT_EQ(t->flags & planet_tag_gone, 0);
    }
}

TEST_F(SurfaceObjects, AGroupsMembersAreKeyedInOrderAndTakeTheSitesOwner) {
    scene_group("CAMP.3DG", {{"TOWER.3D", vec3d(10, 0, 0)}, {"CRATE.3D", vec3d(0, 20, 0)}, {"HUT.3D", vec3d(0, 0, 5)}});
    struct row {
        const char* name;
        double x, z;  // engine point of the placement
        int race, caste;
    } rows[] = {
        // On SCENE_FARM (site at 205,800 / 206,800): Terran military.
        {"a site with race and caste", 205800, 206800, 1, 0},
        // On SITE_DEPOT (a race alone): the zone region's Terran colonists.
        {"a site with a race only", 254800, 254800, 1, 2},
        // Off every site, the placement's region decides.
        {"no site", 300000, 300000, 1, 2},
    };
    int32_t key = 1000;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        place({at(&camp_def, key, r.x, r.z)});
        for (int32_t n = 1; n <= 3; ++n) {
            ti_tag* t = tag(key, n);
            ASSERT_NE(t, nullptr) << n;
            const dynamic* d = dynamic_resolve(t->object);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(V(d->race), r.race);
            EXPECT_EQ(V(d->caste), r.caste);
        }
        EXPECT_EQ(tag(key, 4), nullptr);
        EXPECT_EQ(V(dynamic_resolve(tag(key, 1)->object)->class_index), tower);
        EXPECT_EQ(V(dynamic_resolve(tag(key, 3)->object)->class_index), hut);
        EXPECT_FALSE(planet_placement.owner_override);
        key += 1000;
    }
    // The members stand at the group's point plus their offsets, turned
    // with the group (a quarter turn about z takes member x to -y).
    ded2Placement turned = at(&camp_def, 9000, 300000, 300000, 0);
    turned.rotation[1] = 90;
    place({turned});
    const vec3d centre = game(300000, 300000);
    const dynamic* first = dynamic_resolve(tag(9000, 1)->object);
    EXPECT_NEAR(V(first->position.x) - centre.x, 0, 1e-3);
    EXPECT_NEAR(V(first->position.y) - centre.y, -10, 1e-3);
}

TEST_F(SurfaceObjects, CastesFromTwentyOnAreStoredAsZeroAndAZoneWithoutRegionGivesZero) {
    struct row {
        const char* caste;
        int stored;
    } rows[] = {{"INFO_U_TOU", 18}, {"INFO_U_HAZ", 19}, {"INFO_U_HARMLESS", 0}, {"INFO_U_AGGRESSIVE", 0},
                {"INFO_U_ANYCASTE", 0}};
    int32_t key = 1;
    for (const row& r : rows) {
        ded2Region owner;
        std::strcpy(owner.race, "INFO_R_GAL");
        std::strcpy(owner.caste, r.caste);
        ded2Placement p = at(&hut_def, key++);
        p.region = &owner;
        place({p});
        const dynamic* d = dynamic_resolve(tag(p.key, 0)->object);
        EXPECT_EQ(V(d->race), 13) << r.caste;
        EXPECT_EQ(V(d->caste), r.stored) << r.caste;
    }
    ded2Placement wild = at(&hut_def, 500);
    wild.region = nullptr;
    place({wild});
    const dynamic* d = dynamic_resolve(tag(500, 0)->object);
    EXPECT_EQ(V(d->race), 0);
    EXPECT_EQ(V(d->caste), 0);
}

TEST_F(SurfaceObjects, PortalsTakeSuccessiveClassEntriesWithinTheTableAndListUpToTheCapacity) {
    scene_group("GATES.3DG", {{"DJP.3D", vec3d(1, 0, 0)},
                              {"DJP.3D", vec3d(2, 0, 0)},
                              {"DJP.3D", vec3d(3, 0, 0)},
                              {"CRATE.3D", vec3d(4, 0, 0)}});
    place({at(&gate_def, 3)});
    const class_entry* base = class_table.data();
    // DJP is entry 3 of the table, DJP_B entry 4, the last.
    EXPECT_EQ(class_tree_from_handle(dynamic_resolve(tag(3, 1)->object)->class_entry), base + 3);
    EXPECT_EQ(class_tree_from_handle(dynamic_resolve(tag(3, 2)->object)->class_entry), base + 4);
    EXPECT_EQ(class_tree_from_handle(dynamic_resolve(tag(3, 3)->object)->class_entry), base + 3);
    EXPECT_EQ(planet_placement.portal_counter, 3);

    // The site's portal list: the group is the scene's first item.
    ded2Scene* scene = ded2FindScene("SITE_DEPOT");
    ASSERT_EQ(scene->addItem("GATES", 0, 0, 0, 0, 0, 0, 0, 0), 0);
    ded2ObjectDef gates;
    std::strcpy(gates.name, "GATES");
    scene->items->def = &gates;
    const ded2Site* depot = planet_site_at(game(254800, 254800), ded2CurrentPlanet);
    ASSERT_NE(depot, nullptr);
    struct row {
        int capacity, start, count;
    } rows[] = {{8, 0, 3}, {2, 0, 2}, {8, 7, 8}, {8, 8, 8}, {0, 0, 0}};
    for (const row& r : rows) {
        std::vector<vec3d> out(size_t(std::max(r.capacity, 1)));
        int count = r.start;
        ded2_site_portal_positions(depot, count, out.data(), r.capacity);
        EXPECT_EQ(count, r.count) << r.capacity << " from " << r.start;
    }
    std::vector<vec3d> out(planet_portal_capacity);
    int count = 0;
    ded2_site_portal_positions(depot, count, out.data(), planet_portal_capacity);
    ASSERT_EQ(count, 3);
    const vec3d site = game(254800, 254800);
    EXPECT_EQ(V(out[0].x), site.x + 1);
    EXPECT_EQ(V(out[2].y), site.y);
    count = 0;
    ded2_local_portal_positions(game(254800, 254850), count, out.data(), planet_portal_capacity);
    EXPECT_EQ(count, 3);
    count = 0;
    ded2_local_portal_positions(game(254800, 255800), count, out.data(), planet_portal_capacity);
    EXPECT_EQ(count, 0);
    // The menus' lists stop at their eight.
    count = 6;
    planet_site_portals(game(254800, 254800), count, out.data());
    EXPECT_EQ(count, planet_portal_capacity);
    count = 7;
    ded2_site_portals(depot, count, out.data());
    EXPECT_EQ(count, planet_portal_capacity);
}

// A listed portal stands where its pad is made: on the ground under the
// scene item, at sea level over water (unless the scene may stand below it),
// raised by the item's height and the member's own offset.
TEST_F(SurfaceObjects, PortalsAreListedAtTheirGroupsGroundHeight) {
    scene_group("GATES.3DG", {{"DJP.3D", vec3d(1, 0, 2)}});
    ded2Scene* scene = ded2FindScene("SITE_DEPOT");
    ASSERT_EQ(scene->addItem("GATES", 0, 0, 0, 0, 0, 0, 0, 0), 0);
    ded2ObjectDef gates;
    std::strcpy(gates.name, "GATES");
    scene->items->def = &gates;
    const ded2Site* depot = planet_site_at(game(254800, 254800), ded2CurrentPlanet);
    ASSERT_NE(depot, nullptr);
    struct row {
        float ground, item_y;
        int scene_flags;
        double height;
    } rows[] = {{120, 0, 0, 122}, {120, 5, 0, 127}, {-30, 0, 0, 2}, {-30, 0, 1, -28}};
    const int kept_flags = scene->flags;
    for (const row& r : rows) {
        for (auto& column : ded2Cells)
            for (ded2Cell& cell : column) cell.height = r.ground;
        scene->items->y = r.item_y;
        scene->flags = r.scene_flags;
        vec3d out[planet_portal_capacity];
        int count = 0;
        ded2_site_portals(depot, count, out);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(V(out[0].z), r.height) << "ground " << r.ground << " item " << r.item_y << " flags " << r.scene_flags;
        EXPECT_EQ(V(out[0].x), game(254800, 254800).x + 1);
    }
    scene->flags = kept_flags;
    for (auto& column : ded2Cells)
        for (ded2Cell& cell : column) cell.height = 0;
}

TEST_F(SurfaceObjects, ReferencedObjectsKeepTheirTagsAlive) {
    place({at(&hut_def, 1), at(&hut_def, 2), at(&hut_def, 3)});
    dynamic* goal = dynamic_resolve(tag(1, 0)->object);
    dynamic* towed = dynamic_resolve(tag(2, 0)->object);
    dynamic* idle = dynamic_resolve(tag(3, 0)->object);
    dynamic watcher;
    watcher.goal = head_handle(goal);
    watcher.tow_target = head_handle(towed);
    for (int k = 1; k <= 3; ++k) tag(k, 0)->keep_alive_ms = 7;
    planet_keep_referenced_ti_tags(&watcher);
    planet_keep_referenced_ti_tags(nullptr);
    EXPECT_EQ(V(tag(1, 0)->keep_alive_ms), 15000);
    EXPECT_EQ(V(tag(2, 0)->keep_alive_ms), 15000);
    EXPECT_EQ(V(tag(3, 0)->keep_alive_ms), 7);
    (void)idle;
}

TEST_F(SurfaceObjects, LookupsUnderAPositionFindZoneSiteAndRegion) {
    struct row {
        const char* name;
        vec3d at;
        const char* zone;   // null: none
        const char* scene;  // null: none
        bool owned;
    } rows[] = {
        {"on the farm site", game(205800, 206800), "camp", "SCENE_FARM", true},
        {"the farm's extent edge", game(206200, 207200), "camp", "SCENE_FARM", true},
        {"just past it", game(206201, 206800), "camp", nullptr, true},
        {"on the depot site", game(254800, 254800), "camp", "SITE_DEPOT", true},
        {"the wild zone's site", game(412600, 412600), "wild", "SCENE_FARM", false},
        {"off every zone", game(700000, 100000), nullptr, nullptr, false},
        {"just west of the map", game(-1000, 100000), nullptr, nullptr, false},
        {"just north of the map", game(100000, -1000), nullptr, nullptr, false},
        {"far off the map", vec3d(1e300, -1e300, 0), nullptr, nullptr, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const ded2MZone* z = planet_mzone_at(r.at, ded2CurrentPlanet);
        EXPECT_EQ(z ? std::string(z->name) : "", r.zone ? r.zone : "");
        const ded2Site* s = planet_site_at(r.at, ded2CurrentPlanet);
        EXPECT_EQ(s ? std::string(s->scene->name) : "", r.scene ? r.scene : "");
        EXPECT_EQ(planet_region_at(r.at, ded2CurrentPlanet) != nullptr, r.owned);
        EXPECT_EQ(planet_mzone_contains(z, r.at, ded2CurrentPlanet), z != nullptr);
        EXPECT_EQ(planet_site_contains(s, r.at, ded2CurrentPlanet), s != nullptr);
        // The AI's site numbers name the same site.
        EXPECT_EQ(planet_site_by_number(planet_site_number(s, ded2CurrentPlanet), ded2CurrentPlanet), s);
        EXPECT_EQ(planet_site_number_at(r.at, ded2CurrentPlanet), planet_site_number(s, ded2CurrentPlanet));
    }
    EXPECT_EQ(planet_mzone_at(game(205800, 206800), nullptr), nullptr);
    EXPECT_FALSE(planet_site_contains(nullptr, game(205800, 206800), ded2CurrentPlanet));
}

TEST_F(SurfaceObjects, TheHudTextsNameZoneSiteAndOwnersAndHoldOffAfterAMiss) {
    const vec3d farm = game(205800, 206800);
    EXPECT_EQ(std::string(planet_region_owner_text(farm, '-', ded2CurrentPlanet)), "TER-COL");
    EXPECT_EQ(std::string(planet_mzone_text(farm, ded2CurrentPlanet)), "CAMP");
    EXPECT_EQ(std::string(planet_site_text(farm, ded2CurrentPlanet)), "FARM[TER/MIL]");
    EXPECT_EQ(std::string(planet_site_text(game(254800, 254800), ded2CurrentPlanet)), "DEPOT[VES]");
    EXPECT_EQ(std::string(planet_site_text(game(412600, 412600), ded2CurrentPlanet)), "FARM");

    // Off every zone: a search, then ten answers without one, then the
    // eleventh searches again (and finds the zone the position now lies in).
    planet_surface_texts_reset();
    const vec3d nowhere = game(700000, 100000);
    EXPECT_EQ(std::string(planet_mzone_text(nowhere, ded2CurrentPlanet)), "NONE");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(std::string(planet_mzone_text(farm, ded2CurrentPlanet)), "NONE") << "call " << i + 2;
    EXPECT_EQ(std::string(planet_mzone_text(farm, ded2CurrentPlanet)), "CAMP");
    // Without a planet nothing is found.
    planet_surface_texts_reset();
    EXPECT_EQ(std::string(planet_region_owner_text(farm, '-', nullptr)), "NONE");
}

TEST_F(SurfaceObjects, TheHudTextsOfAnotherPlanetAnswerForThatPlanet) {
    const vec3d farm = game(205800, 206800);
    const ded2Planet* other = ded2FindPlanet("Testb");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(std::string(planet_mzone_text(farm, ded2CurrentPlanet)), "CAMP");
    EXPECT_EQ(std::string(planet_site_text(farm, ded2CurrentPlanet)), "FARM[TER/MIL]");
    EXPECT_EQ(std::string(planet_region_owner_text(farm, '-', ded2CurrentPlanet)), "TER-COL");
    // The same spot of the other planet: its own zone and site, no owner;
    // a name that only holds "SITE_" is shown whole.
    EXPECT_EQ(std::string(planet_mzone_text(farm, other)), "OTHER");
    EXPECT_EQ(std::string(planet_site_text(farm, other)), "OUTPOST_SITE_A");
    EXPECT_EQ(std::string(planet_region_owner_text(farm, '-', other)), "NONE");
    // A miss there holds nothing back on the first planet.
    EXPECT_EQ(std::string(planet_region_owner_text(farm, '-', ded2CurrentPlanet)), "TER-COL");
}

using SurfaceObjectsDeathTest = SurfaceObjects;

TEST_F(SurfaceObjectsDeathTest, APlacementOfNoModelEndsTheProgramWithAnError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(place({at(&unknown_def, 1)}), ::testing::ExitedWithCode(1), "");
}
