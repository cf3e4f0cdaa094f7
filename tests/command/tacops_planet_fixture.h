#pragma once
// A fixture planet for the tactical map's planet layers, on the recording
// device: 8 tiles (half side h = 819,200), three climates, two owner
// regions and three map zones whose sites are a mining outpost, a base and
// ruins; the surface region "Fixture" below "Above", whose planet location
// gives a day of 1,440 minutes. The planet and picture loads are the
// test's own: the planet is always the fixture, the picture a flat one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "tests/command/tacops_fixture.h"

namespace tacops_test {

inline constexpr double fixture_half = 819200;

inline uint32_t palette_argb(int index) {
    const palette_colour& c = base_palette[size_t(index)];
    return 0xFF000000u | uint32_t(c.r * 4) << 16 | uint32_t(c.g * 4) << 8 | uint32_t(c.b * 4);
}

// A line on the map plane z = 0 in map coordinates, rounded.
struct map_line {
    long x1, y1, x2, y2;
    bool operator==(const map_line&) const = default;
};

inline int loads = 0;
inline std::string loaded_name;
inline int pictures = 0;
inline ded2Planet* fixture_planet = nullptr;
inline bitmap* fixture_picture = nullptr;

class TacopsPlanet : public TacopsMap {
protected:
    void SetUp() override {
        TacopsMap::SetUp();
        std::vector<connect_region_desc> list(3);
        list[2].names = {"NulSpace", "", "", "", ""};
        list[0].names = {"Fixture", "", "", "", ""};
        list[0].surface_kind = 7;
        list[0].surface_flag = 1;
        list[0].parent = 1;
        list[1].names = {"Above", "", "", "", ""};
        connect_location_desc place;
        place.kind = 1;
        place.name = "Fixture";
        place.body_radius = 1;
        place.planet_value = 1440;
        place.links = {0};
        list[1].locations = {place};
        auto bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        shown = &regions[0];
        ASSERT_NE(location_from_handle(shown->planet_location), nullptr);

        std::strcpy(planet.name, "FIXTURE");
        type.climateCount = 3;
        set_climate(0, "POLAR", 0, 60);
        set_climate(1, "TEMPERATE", 70, 180);
        set_climate(2, "TROPIC", 190, 255);
        planet.type = &type;
        set_region(owners[0], "Terran", "Colonist", 1, 1, 2, 2);
        set_region(owners[1], "Nobody", "Nothing", 4, 5, 6, 7);
        owners[0].next = &owners[1];
        planet.regions = &owners[0];
        zone_c.index = 2;
        zone_c.tileX = 6, zone_c.tileZ = 1;
        zone_b.next = &zone_c;
        set_scene(outpost, "OUTPOST_MBASE");
        set_scene(base, "SBASE_ONE");
        set_scene(ruins, "RUINS");
        // Zone A: the outpost, then the base; B: an outpost; C: ruins.
        set_site(sites[0], 0, &outpost, 1.5, 2.5);
        set_site(sites[1], 5, &base, 1.25, 2.25);  // no site 1: absent
        set_site(sites[2], 2, &ruins, 1.75, 2.75);
        sites[0].next = &sites[1];
        sites[1].next = &sites[2];
        zone_a.sites = &sites[0];
        set_site(sites[3], 0, &outpost, 4.5, 4.5);
        zone_b.sites = &sites[3];
        set_site(sites[4], 0, &ruins, 6.5, 1.5);
        zone_c.sites = &sites[4];

        msgtree_read_buffer("INFO_R_TER \"Terran\"\nINFO_U_COL \"Colonist\"\n");
        race_names_init();
        caste_names_init();
        loads = pictures = 0;
        loaded_name.clear();
        fixture_planet = &planet;
        tacops_planet_load.planet = [](const char* name) {
            ++loads;
            loaded_name = name;
            ded2CurrentPlanet = fixture_planet;
        };
        picture = bitmap_new(512, 256, "tacops fixture planet", BITMAP_8888, false);
        fixture_picture = picture;
        tacops_planet_load.picture = [](const region* r) {
            ++pictures;
            planet_texture_cache[0] = {r, fixture_picture, false};
            return true;
        };
        ded2CurrentPlanet = &planet;
        ded2Engine.planetLoaded = 1;
        ded2Engine.rebuildAll = 0;
        tacops_region = shown;
        tacops_display_flags = 0x5;
        in_game = 0;
        blink = 1;
        scene_host_hooks.hud_blink = [] { return blink; };
    }
    void TearDown() override {
        zone_a.sites = zone_b.sites = zone_c.sites = nullptr;
        for (ded2Site& s : sites) s.next = nullptr;
        zone_b.next = nullptr;
        planet.regions = nullptr;
        tacops_planet_load = {};
        planet_texture_cache[0] = {};
        g2d_texture_cache_clear();
        bitmap_free(picture);
        fixture_picture = nullptr;
        ded2TileMapTexture = 0;
        ded2Engine.timeOfDay = 0;
        ded2Engine.rebuildAll = 1;
        fixture_planet = nullptr;
        connect_free();
        TacopsMap::TearDown();
    }

    void set_climate(int i, const char* name, int low, int high) {
        std::strcpy(type.climates[i].name, name);
        type.climates[i].rangeLow = uint8_t(low);
        type.climates[i].rangeHigh = uint8_t(high);
    }
    static void set_region(ded2Region& g, const char* race, const char* caste, int x1, int z1, int x2, int z2) {
        std::strcpy(g.race, race);
        std::strcpy(g.caste, caste);
        g.x1 = x1, g.z1 = z1, g.x2 = x2, g.z2 = z2;
    }
    // Extents in their line's order: x1 z1 x2 z2.
    static void set_scene(ded2Scene& s, const char* name) {
        std::strcpy(s.name, name);
        s.x1 = -1000, s.z1 = -2000, s.x2 = 3000, s.z2 = 4000;
    }
    // A site at tile coordinates (x, z) of the planet.
    static void set_site(ded2Site& s, int index, ded2Scene* scene, double x, double z) {
        s.index = index;
        s.scene = scene;
        s.x = x * 204800;
        s.z = z * 204800;
    }

    // One planet step at animation time `ms` over a straight-down view.
    void frame(int ms, const vec3d& focus, double range) {
        look_down(focus, range);
        tacops_camera = focus;
        rec.lines3d.clear();
        rec.texts.clear();
        rec.draws.clear();
        tacops_label_count = 0;
        tacops_anim_ms = ms;
        tacops_draw_planet_layers();
        gfx->flushText();
    }
    void overview(int ms) {
        tacops_zoom = 2e6f;
        frame(ms, vec3d(0, 0, 0), 2e6);
    }
    // The lines of a colour back on the map plane at height z.
    std::vector<map_line> lines(uint32_t argb, double z = 0) const {
        std::vector<map_line> out;
        const double depth = camera_frame.origin.z - (z - render_origin.z);
        const auto back = [&](float cx, float cy, float cz) {
            const double s = depth / cz;
            return std::array<long, 2>{std::lround(cy * s + render_origin.x), std::lround(-cx * s + render_origin.y)};
        };
        for (const RecordingGfx::Line3D& l : rec.lines3d)
            if (uint32_t(l.colour) == argb) {
                const auto a = back(l.x1, l.y1, l.z1), b = back(l.x2, l.y2, l.z2);
                out.push_back({a[0], a[1], b[0], b[1]});
            }
        return out;
    }
    // The box drawn by four consecutive lines: {min x, min y, max x, max y}.
    static std::vector<std::array<long, 4>> boxes(const std::vector<map_line>& ls) {
        std::vector<std::array<long, 4>> out;
        for (size_t i = 0; i + 3 < ls.size(); i += 4) {
            std::array<long, 4> b{ls[i].x1, ls[i].y1, ls[i].x1, ls[i].y1};
            for (size_t j = i; j < i + 4; ++j)
                for (const auto& p : {std::array<long, 2>{ls[j].x1, ls[j].y1}, std::array<long, 2>{ls[j].x2, ls[j].y2}}) {
                    b[0] = std::min(b[0], p[0]), b[1] = std::min(b[1], p[1]);
                    b[2] = std::max(b[2], p[0]), b[3] = std::max(b[3], p[1]);
                }
            out.push_back(b);
        }
        return out;
    }
    struct shown_text {
        std::string text;
        int x, y;
        uint32_t colour;
    };
    std::vector<shown_text> texts() const {
        std::vector<shown_text> out;
        for (const RecordingGfx::Text& t : rec.texts)
            if (uint32_t(t.colour) != 0xFF000000u) out.push_back({t.text, t.x, t.y, uint32_t(t.colour)});
        return out;
    }
    // The pixel a map point projects to (the test's own camera).
    static std::array<int, 2> pixel(double x, double y) {
        int sx = 0, sy = 0;
        EXPECT_TRUE(tacops_project(vec3d(x, y, 0), sx, sy)) << x << " " << y;
        return {sx, sy};
    }

    static inline int blink = 1;
    region* shown = nullptr;
    bitmap* picture = nullptr;
    ded2PlanetType type;
    ded2Region owners[2];
    ded2MZone zone_c;
    ded2Scene outpost, base, ruins;
    ded2Site sites[5];
};

}  // namespace tacops_test
