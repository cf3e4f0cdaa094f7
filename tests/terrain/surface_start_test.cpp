// The start of a restart on a planet surface over the demo planet: the base
// entry that names zone, site and scene file, the zone's centre, a script's
// start point with its height, the site on the ground or afloat, and the
// start waypoints of the site's scene groups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "terrain/terrain.h"
#include "tests/terrain/demo_planet.h"
#include "world/world.h"

namespace {

constexpr double T = 204800, H = 409600;  // a tile; half the demo planet's side

class SurfaceStart : public qvtest::TerrainDemoTest {
protected:
    void SetUp() override {
        TerrainDemoTest::SetUp();
        ASSERT_TRUE(loadDemoPlanet());
        base_table.clear();
        crt::srand(1);
    }
    void TearDown() override {
        if (lagoon) {
            ded2MZone** link = &ded2CurrentPlanet->mzones;
            while (*link && *link != lagoon) link = &(*link)->next;
            if (*link) *link = lagoon->next;
            if (ded2CurrentPlanet->lastMZone == lagoon) ded2CurrentPlanet->lastMZone = nullptr;
            lagoon->sites = nullptr;  // its site is the test's
            delete lagoon;
        }
        while (group_flush_one()) {
        }
        for (zrModel* m : models) delete m;
        base_table.clear();
        object_class_list.clear();
        class_table.clear();
        objdef_table.clear();
        objdef_count = 0;
        TerrainDemoTest::TearDown();
    }

    static void base(const char* planet, const char* zone, const char* site, const char* scene) {
        base_entry b;
        b.name = planet;
        b.location = "BASE";
        b.text1 = zone;
        b.text2 = site;
        b.text3 = scene;
        if (!base_table.empty()) base_table.pop_back();
        base_table.push_back(b);
        base_table.emplace_back();
    }
    static planet_start_request request(const char* zone, const char* site, const char* planet = "") {
        planet_start_request r;
        r.planet = planet;
        r.zone = zone;
        r.site = site;
        return r;
    }
    static void expect_at(const vec3d& v, double x, double y, double z) {
        EXPECT_NEAR(v.x, x, 1e-6);
        EXPECT_NEAR(v.y, y, 1e-6);
        EXPECT_NEAR(v.z, z, 1e-3);
    }

    // The outpost's scene group with one member of a class whose model
    // carries the start waypoints (model y up), at `offset` in the group.
    void waypoint_group(const vec3d& offset) {
        objdef_table.assign(2, objdef{});
        objdef_count = 2;
        object_class_list = {{"UNUSED.3D", "", 0}, {"HANGAR.3D", "", 0}};
        const std::vector<class_desc> classes = {{"HANGAR", 101, 1}};
        ASSERT_EQ(class_read(*class_file_bytes(classes), "objclass.dat"), "");
        auto* model = new zrModel;
        auto* tag = new zrTag;
        tag->kind = 13;
        tag->points[0] = zrVector(0, 0, 30);
        tag->points[1] = zrVector(0, 0, 60);
        model->tags = tag;
        models.push_back(model);
        object_group* hangar = group_create("HANGAR.3D");
        hangar->model = model_handles().insert(model);
        group_link(hangar);
        object_group* outpost = group_create("OUTPOST.3dg");
        outpost->flags = group_from_model_list;
        auto* member = new object_core;
        member->group = hangar->handle;
        member->transform.origin = offset;
        group_add_static(*outpost, member);
        group_link(outpost);
    }

    ded2MZone* lagoon = nullptr;
    ded2Site lagoon_site;
    std::vector<zrModel*> models;
};

}  // namespace

TEST_F(SurfaceStart, TheZoneCentreTheSiteOrTheBasePoint) {
    struct row {
        const char* name;
        const char* zone;
        const char* site;
        const char* how;
        bool site_ground;  // the third coordinate is the ground at the site
        double x, y;
    } rows[] = {
        {"an unknown zone keeps the base point", "nowhere", "SCENE_OUTPOST", "base point", false, -512201, 1741305},
        {"a zone without that site: its centre", "OUTPOST", "SCENE_ELSEWHERE", "zone centre", false,
         -(1 * T - H) - T / 2, 1 * T - H + T / 2},
        {"the zone's site", "outpost", "scene_outpost", "site", true, -(307200 - H), 307200 - H},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        planet_start_request q = request(r.zone, r.site);
        const planet_start_plan plan = planet_start_find(q);
        // The engine stands at the site now: its ground there.
        const float ground = ded2HeightAt(307200, 307200);
        if (r.site_ground) EXPECT_GT(ground, 0.0f);
        EXPECT_STREQ(plan.how, r.how);
        EXPECT_FALSE(plan.found);  // no class has start waypoints here
        EXPECT_FALSE(plan.aboard);
        expect_at(plan.base, r.x, r.y, r.site_ground ? ground : std::string(r.how) == "base point" ? 485 : 0);
        expect_at(plan.start, 0, 0, 0);
        expect_at(plan.facing, 100, 0, 0);
    }
}

TEST_F(SurfaceStart, TheBaseEntryNamesZoneSiteAndSceneFile) {
    base("EARTHZ", "outpost", "SCENE_OUTPOST", "NOT_THIS.3dg");
    base("OrrinPrime", "LANDING FIELD", "", "FIRST.3dg");
    base("OrrinPrime", "outpost", "OTHER_SITE", "WRONG_SITE.3dg");
    base("OrrinPrime", "outpost", "SCENE_OUTPOST", "OUTPOST.3dg");
    struct row {
        const char* name;
        const char* planet;
        const char* zone;
        const char* site;
        const char* zone_after;
        const char* site_after;
        const char* scene_file;
    } rows[] = {
        {"planet, zone and site match", "ORRINPRIME", "outpost", "scene_outpost", "outpost", "SCENE_OUTPOST",
         "OUTPOST.3dg"},
        {"no site asked: the zone's first", "orrinprime", "OUTPOST", "", "outpost", "OTHER_SITE", "WRONG_SITE.3dg"},
        {"no zone match: the planet's first", "OrrinPrime", "nowhere", "", "LANDING FIELD", "", "FIRST.3dg"},
        {"no planet name: no entry", "", "outpost", "SCENE_OUTPOST", "outpost", "SCENE_OUTPOST", ""},
        {"an unknown planet: no entry", "Vashti", "outpost", "SCENE_OUTPOST", "outpost", "SCENE_OUTPOST", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        planet_start_request q = request(r.zone, r.site, r.planet);
        planet_start_find(q);
        EXPECT_EQ(q.zone, r.zone_after);
        EXPECT_EQ(q.site, r.site_after);
        EXPECT_EQ(q.scene_file, r.scene_file);
    }
}

TEST_F(SurfaceStart, AScriptsPointStandsOnTheGroundOrItsHeightAbove) {
    struct row {
        int32_t feet;
        uint16_t heading;
        double facing_x, facing_y;  // U - S
    } rows[] = {{0, 0, 1000, 0}, {100, 0x4000, 0, 1000}, {-50, 0x8000, -1000, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.feet);
        planet_start_request q = request("outpost", "SCENE_OUTPOST");
        q.script_x = 1000;
        q.script_y = 2000;
        q.script_height_feet = r.feet;
        q.script_heading = r.heading;
        const planet_start_plan plan = planet_start_find(q);
        EXPECT_STREQ(plan.how, "script point");
        EXPECT_TRUE(plan.found);
        EXPECT_EQ(plan.lifted, r.feet != 0);
        const float ground = ded2HeightAt(1 * T + 2000, 1 * T + 1000);
        expect_at(plan.base, -(1 * T - H), 1 * T - H, ground + r.feet * 0.3048);
        expect_at(plan.start, -1000, 2000, 0);
        EXPECT_NEAR(plan.facing.x - plan.start.x, r.facing_x, 1e-3);
        EXPECT_NEAR(plan.facing.y - plan.start.y, r.facing_y, 1e-3);
        // The engine's camera went to the start's ground.
        EXPECT_NEAR(ded2Camera.worldX, 1 * T + 2000, 1e-6);
        EXPECT_NEAR(ded2Camera.worldZ, 1 * T + 1000, 1e-6);
    }
}

TEST_F(SurfaceStart, ASiteOverWaterStartsAfloat) {
    // A zone added on a tile with sea, its site on a point below sea level
    // (the sea's ground is below 0).
    // Each tile's centre in turn, its window built, searched for sea.
    double wx = -1, wz = -1;
    for (int tile = 0; tile < 16 && wx < 0; ++tile) {
        const double cx = (tile % 4 + 0.5) * T, cz = (tile / 4 + 0.5) * T;
        ded2SetCamera(cx, 0, cz);
        ded2UpdateTerrain(0);
        for (double z = cz - 96000; z < cz + 96000 && wx < 0; z += 6400)
            for (double x = cx - 96000; x < cx + 96000 && wx < 0; x += 6400)
                if (ded2HeightAt(x, z) < -5) wx = x, wz = z;
    }
    ASSERT_GE(wx, 0) << "the demo planet has no sea";
    lagoon = new ded2MZone;
    std::strcpy(lagoon->name, "lagoon");
    lagoon->tileX = int32_t(wx / T);
    lagoon->tileZ = int32_t(wz / T);
    lagoon_site.x = wx;
    lagoon_site.z = wz;
    // A scene of its own: the outpost's would raise the ground to the sea.
    lagoon_site.scene = ded2AddScene("SCENE_RAFT");
    lagoon->sites = &lagoon_site;
    lagoon->next = ded2CurrentPlanet->mzones;
    ded2CurrentPlanet->mzones = lagoon;
    planet_start_request q = request("lagoon", "SCENE_RAFT");
    const planet_start_plan plan = planet_start_find(q);
    EXPECT_STREQ(plan.how, "site");
    EXPECT_TRUE(plan.aboard);
    expect_at(plan.base, -(wz - H), wx - H, 0);
}

TEST_F(SurfaceStart, TheSitesSceneGroupsGiveTheirStartWaypoints) {
    ASSERT_NO_FATAL_FAILURE(waypoint_group(vec3d(40, 0, 0)));
    planet_start_request q = request("outpost", "SCENE_OUTPOST");
    const planet_start_plan plan = planet_start_find(q);
    EXPECT_GT(ded2HeightAt(307200, 307200), 0.0f);
    EXPECT_STREQ(plan.how, "scene waypoint");
    EXPECT_TRUE(plan.found);
    EXPECT_TRUE(plan.stopped);
    expect_at(plan.base, -(307200 - H), 307200 - H, ded2HeightAt(307200, 307200));
    // The waypoint pair in the member's own axes, the member's placement
    // carried in P.
    EXPECT_NEAR(vec3d_length(vec3d_sub(plan.facing, plan.start)), 30, 1e-3);
    EXPECT_NEAR(plan.placement.origin.x, 40, 1e-9);
}
