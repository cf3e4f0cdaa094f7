// Planet types and planets of any shape: both texts of the terrain
// definitions from one input (ptetypes.ini, a NUL byte, ptedefs.ini),
// with a small scene list for the sites. Every table stays within its
// limits, every name within its field, every link inside the tables, and
// everything is freed again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "terrain/terrain.h"

namespace {

// strnlen looks no further than the field and returns its size when no NUL is found. In a 16-byte
// field, 15 characters pass and 16 without a terminator abort.
void check_name(const char* field, size_t size) {
    if (strnlen(field, size) >= size) std::abort();
}

void check_tables() {
    // A count equal to its limit is allowed. No planet may still be current once parsing has
    // ended.
    if (ded2PlanetCount > ded2MaxPlanets || ded2DecalCount > ded2MaxDecals ||
        ded2CraterSystemCount > ded2MaxCraterSystems || ded2CurrentPlanet)
        std::abort();
    for (int i = 0; i < ded2PlanetTypeCount; ++i) {
        const ded2PlanetType& t = ded2PlanetTypes[i];
        // The counts are checked before the loops below use them as bounds, so a bad count aborts
        // here instead of running past the arrays.
        if (t.textureCount > ded2MaxTypeTextures || t.climateCount > ded2MaxClimates) std::abort();
        check_name(t.name, sizeof t.name);
        for (int k = 0; k < t.textureCount; ++k) check_name(t.textureNames[k], 16);
        for (int c = 0; c < t.climateCount; ++c) {
            const ded2Climate& cl = t.climates[c];
            if (cl.texhgtCount > ded2MaxTexHeights) std::abort();
            for (const ded2TreeSet* s = cl.treeSets; s; s = s->next)
                for (int k = 0; k < s->treeCount; ++k)
                    if (s->trees[k]) check_name(s->trees[k]->name, 32);
            for (const ded2FlockSet* s = cl.flockSets; s; s = s->next)
                for (int k = 0; k < s->flockCount; ++k)
                    if (s->flocks[k]) check_name(s->flocks[k]->model, 32);
        }
    }
    for (int i = 0; i < ded2PlanetCount; ++i) {
        const ded2Planet& p = ded2Planets[i];
        // Each planet's index is its place in the table. A size is 0 or at least 4, so 1 to 3
        // abort, and the day length must be positive.
        if (p.index != i || (p.size != 0 && p.size < 4) || p.planetday <= 0) std::abort();
        // A planet may have no type; otherwise the pointer must lie in the type table, whose end
        // is one past the last entry.
        if (p.type && (p.type < ded2PlanetTypes || p.type >= ded2PlanetTypes + ded2PlanetTypeCount)) std::abort();
        check_name(p.name, sizeof p.name);
        check_name(p.heightmap, sizeof p.heightmap);
        int zones = 0;
        for (const ded2MZone* z = p.mzones; z; z = z->next, ++zones) {
            // Indices must count up from 0 along the list, which also catches a cycle: if two
            // zones link back to the first, the third step finds index 0 where 2 is due.
            if (z->index != zones || zones >= ded2MaxZones) std::abort();
            check_name(z->name, sizeof z->name);
            int sites = 0;
            for (const ded2Site* s = z->sites; s; s = s->next, ++sites) {
                // Site numbers start again at 0 in each zone, and a site without a scene must not
                // be kept in the list.
                if (s->index != sites || sites >= ded2MaxSites || !s->scene) std::abort();
                check_name(s->race, sizeof s->race);
            }
        }
        for (const ded2Region* r = p.regions; r; r = r->next) check_name(r->third, sizeof r->third);
    }
    for (int i = 0; i < ded2WeatherLevelCount; ++i) check_name(ded2WeatherLevels[i].name, 32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // Only the first NUL divides the input: "ab", NUL, "cd" gives types "ab" and defs "cd", and
    // later NULs stay in defs. Without one, substr takes everything as types and defs is empty.
    size_t split = input.find('\0');
    std::string_view types = input.substr(0, split);
    std::string_view defs = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    // Scenes are read before the definitions so that sites have something to link to, one scene
    // with an object and one without. Each run needs them again, as the final free drops them too.
    ded2ParseScenes("[scene]\r\nname SCENE_OUTPOST\r\nobject A 0 0 0 0 0 0\r\n[endscene]\r\n[scene]\r\nname S\r\n[endscene]\r\n");
    ded2ParseTypesAndDefs(types, defs);
    check_tables();
    ded2ParseTypesAndDefs(types, defs);  // a second read replaces the first
    check_tables();
    ded2FreeAllDefinitions();
    // Null heads show that the tables were let go and leave no stale pointer for the next input.
    if (ded2Planets || ded2PlanetTypes || ded2TreeList || ded2FlockList || ded2WeatherLevels) std::abort();
    return 0;
}
