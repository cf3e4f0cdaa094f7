#pragma once
// The terrain definition files: ptetypes.ini (planet types with their
// texture sets, climates, vegetation, flocks, weather light levels, decals
// and crater profiles) and ptedefs.ini (the planets with their map zones,
// scene sites and ownership regions), their records, tables and lookups.
//
// Limits: names hold 15 or 31 characters, a type 16 textures and 16
// climates, a climate 16 height steps, a tree set 16 ground types and 16
// trees, a flock set 32 flocks, 32 decals and 32 crater systems; longer
// input is cut and surplus entries are dropped, each with a log line. Zones
// of a planet, sites of a zone and planets past their placement-key range
// (128, 128 and 1,024) are dropped as they are read.
#include <cstdint>
#include <string>
#include <string_view>

struct ded2Scene;
struct ded2Crater;
struct ded2Flock;
struct ded2Tree;
class zrModel;

inline constexpr int ded2MaxPlanets = 1024;     // planet index: 10 bits of a placement key
inline constexpr int ded2MaxZones = 128;        // zone and site index: 7 bits each
inline constexpr int ded2MaxSites = 128;
inline constexpr int ded2MaxTypeTextures = 16;
inline constexpr int ded2MaxClimates = 16;
inline constexpr int ded2MaxTexHeights = 16;
inline constexpr int ded2MaxDecals = 32;
inline constexpr int ded2MaxCraterSystems = 32;
inline constexpr int ded2CraterProfileBytes = 32768;

// An ownership area of a planet (a [region] line): the inclusive tile
// rectangle x1..x2, z1..z2 and who owns it.
struct ded2Region {
    char race[32] = {};
    char caste[32] = {};
    char third[32] = {};
    int32_t x1 = 0, z1 = 0, x2 = 0, z2 = 0;
    int32_t index = 0;  // order of the planet's [region] lines, from 0
    ded2Region* next = nullptr;
};

// A site of a map zone (a [scene] line): a scene placed at (x, z) of the
// planet, its owner's race and caste.
struct ded2Site {
    int32_t index = 0;  // order in its zone, from 0
    double x = 0, z = 0;
    char race[32] = {};
    char caste[32] = {};
    ded2Scene* scene = nullptr;  // belongs to the scene list
    ded2Site* next = nullptr;
};

// A map zone (an [mzone] line): a named tile of the planet with its sites.
struct ded2MZone {
    int32_t index = 0;  // order on its planet, from 0
    char name[32] = {};
    ded2Region* region = nullptr;  // the last [region] line above it in its block, or null
    int32_t tileX = 0, tileZ = 0;
    ded2Site* lastSite = nullptr;
    ded2Site* sites = nullptr;
    ded2MZone* next = nullptr;

    ded2MZone() = default;
    ded2MZone(const ded2MZone&) = delete;
    ded2MZone& operator=(const ded2MZone&) = delete;
    ~ded2MZone();  // deletes its sites
};

struct ded2PlanetType;

// One [planet] block of ptedefs.ini.
struct ded2Planet {
    char name[16] = {};
    char gasmap[16] = {};
    int32_t index = 0;  // the block's position in the file, from 0
    uint8_t gaseous = 0;
    uint8_t destroyed = 0;
    ded2PlanetType* type = nullptr;
    int32_t size = 0;  // side in tiles of 204,800 units, a multiple of 4
    uint8_t tintcolor[3] = {};
    int32_t waterlevel = 0;
    uint8_t clouds = 0;
    char heightmap[16] = {};  // stem of the "%s.pte" tile map
    int32_t heightmapInvert = 0;
    uint8_t hasGheightmap = 0;
    char gheightmap[16] = {};  // stem of the "%s.ghm" height map
    int32_t gheightmapInvert = 0;
    ded2MZone* mzones = nullptr;
    ded2MZone* lastMZone = nullptr;
    ded2Region* regions = nullptr;
    ded2Region* lastRegion = nullptr;
    ded2Crater* craters = nullptr;  // added at run time
    int32_t planetday = 0;          // minutes in one day
    int32_t fog = 0;
    int32_t fogcolor = 0;  // red in bits 16-23, green 8-15, blue 0-7
    char planetbitmap[16] = {};

    // Appends a crater at world (x, z) of `radius` cells and sets the
    // engine's rebuildAll (craters.h).
    ded2Crater* addCrater(double x, double z, int32_t radius);
};

struct ded2TreeSet {
    uint8_t texture[16] = {};  // the ground types it grows on
    uint8_t textureCount = 0;
    ded2Tree* trees[16] = {};
    uint8_t treeCount = 0;
    int32_t density = 0;
    ded2TreeSet* next = nullptr;
};

struct ded2FlockSet {
    ded2Flock* flocks[32] = {};
    uint8_t flockCount = 0;
    ded2FlockSet* next = nullptr;
};

struct ded2Climate {
    char name[16] = {};
    uint8_t rangeLow = 0, rangeHigh = 0;  // latitude range
    uint8_t texhgt[16] = {};              // the ground layers' height steps
    int32_t texhgtCount = 0;
    float scale = 0;
    int32_t cloud = 0;
    uint8_t base = 0;
    uint8_t water = 0;
    uint8_t tint[3] = {};
    uint8_t weather[2] = {};
    ded2TreeSet* treeSets = nullptr;
    ded2FlockSet* flockSets = nullptr;
};

// One [planettype] block of ptetypes.ini.
struct ded2PlanetType {
    int32_t gaseous = 0;
    char name[16] = {};  // upper case
    uint8_t hasFogtable = 0;
    char fogtable[16] = {};
    char cloudmap[16] = {};
    uint8_t hasCloudmap = 0;
    char watermap[16] = {};
    char watermap2[16] = {};
    uint8_t hasWatermap = 0;
    float cloudmapA = 0, cloudmapB = 0;
    int32_t cloudmapN = 0;
    char transitionmask[16] = {};
    int32_t textureCount = 0;
    char textureNames[16][16] = {};
    char textureNames2[16][16] = {};
    char textureWords[16][16] = {};
    int32_t textureA[16] = {};
    int32_t textureB[16] = {};
    int32_t climateCount = 0;
    ded2Climate climates[16] = {};
};

// A billboard tree of the [treelist].
struct ded2Tree {
    char name[32] = {};
    int32_t index = 0;
    char name2[32] = {};
    int32_t cell = 0;  // its picture in the tree texture's atlas
    float size = 0;    // billboard height
    float value = 0;
    ded2Tree* next = nullptr;
};

// A flock of the [flocklist]: members of one model that wander near the camera.
struct ded2Flock {
    char name[32] = {};
    int32_t index = 0;
    char model[32] = {};      // the "%s.3d" model stem
    zrModel* loaded = nullptr;  // set when the flocks are drawn first
    int32_t kind = 0;         // 0 ground, 1 flying, 2 under water
    float f1 = 0, f2 = 0, f3 = 0;
    int32_t i1 = 0, i2 = 0, i3 = 0, i4 = 0, i5 = 0;
    ded2Flock* next = nullptr;
};

// A light level of the [weathersystem].
struct ded2WeatherLevel {
    char name[32] = {};
    uint8_t level = 0;
    uint8_t cloudLevel = 0;
    uint8_t skyDim = 0;
    uint8_t snow = 0;
    uint8_t rain = 0;
    uint8_t weatherLight[3] = {};
};

struct ded2Decal {
    char name[32] = {};
    int32_t texture = 0;
};

struct ded2CraterSystem {
    char name[32] = {};
    uint8_t profile[ded2CraterProfileBytes] = {};  // 128 rows of 256 bytes ("%s.pcr")
};

extern ded2Planet* ded2Planets;
extern int32_t ded2PlanetCount;
// The planet whose terrain is loaded; null after every read of the definitions.
extern ded2Planet* ded2CurrentPlanet;
extern ded2PlanetType* ded2PlanetTypes;
extern int32_t ded2PlanetTypeCount;
extern ded2WeatherLevel* ded2WeatherLevels;  // grows with the section's lines
extern int32_t ded2WeatherLevelCount;
extern ded2Decal ded2Decals[ded2MaxDecals];
extern int32_t ded2DecalCount;
extern ded2CraterSystem ded2CraterSystems[ded2MaxCraterSystems];
extern int32_t ded2CraterSystemCount;
extern ded2Tree* ded2TreeList;
extern ded2Flock* ded2FlockList;

// Reads both files from the terrain resource set; a file that is missing
// shows "Cannot find file NAME" ("DED2 Error") and ends the program through
// the orderly shutdown with exit code 1.
void ded2ReadTypesAndDefs();
// The same from resource set `set`: the box's text when a file is missing
// (nothing read then), empty when both were read. Never ends the program.
std::string ded2LoadTypesAndDefs(int set);
// Reads the two texts (the files' contents) into the tables.
void ded2ParseTypesAndDefs(std::string_view types, std::string_view defs);

// The first type whose name occurs in the upper-cased name, else the first
// type; null for an empty table.
ded2PlanetType* ded2FindPlanetType(const char* name);
// The first planet whose whole name equals `name` without regard to case, or null.
ded2Planet* ded2FindPlanet(const char* name);
// From `first` along the list, the zone of that index, or null.
ded2MZone* ded2FindMZone(ded2MZone* first, int32_t index);
int32_t ded2MZoneSiteCount(const ded2MZone* zone);
ded2Site* ded2MZoneSite(ded2MZone* zone, int32_t index);

void ded2AddTree(const char* name, const char* name2, int32_t cell, float size, float value);
// The first tree whose name contains the word, else the first tree; null for an empty list.
ded2Tree* ded2FindTree(const char* word);
ded2TreeSet* ded2AddTreeSet(ded2Climate* climate);
void ded2AddFlock(const char* name, const char* model, int32_t kind, float f1, float f2, float f3, int32_t i1,
                  int32_t i2, int32_t i3, int32_t i4, int32_t i5);
ded2Flock* ded2FindFlock(const char* word);
ded2FlockSet* ded2AddFlockSet(ded2Climate* climate);

// Frees the planet table with its zones, sites, regions and craters;
// ded2CurrentPlanet becomes null.
void ded2FreePlanets();
// Frees the type table with its climates' tree and flock sets.
void ded2FreePlanetTypes();
// Free the weather table, the tree list and the flock list (the engine's
// release; a flock's loaded model must be gone first).
void ded2FreeWeatherLevels();
void ded2FreeTrees();
void ded2FreeFlocks();
// Everything the definition and scene readers made, sites before their
// scenes (tools, tests and fuzzers between reads; the engine's release
// frees the same in its own order).
void ded2FreeAllDefinitions();
