/*
 * Turns the texts of ptetypes.ini and ptedefs.ini into the global tables, and holds their lookups
 * and release functions. A reader seeks a section header, then hands each line with words to a
 * handler that takes them through ded2Token; nested sections are read by a further call on the
 * same stream. Records link by plain pointers, so the targets are read first: trees and flocks
 * before climates, types before planets. Release runs the other way, users before what they point
 * at.
 */
#include "terrain/ded2/definitions.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/core.h"
#include "terrain/ded2/craters.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/files.h"
#include "terrain/ded2/scenes.h"
#include "terrain/ded2/tokens.h"

ded2Planet* ded2Planets = nullptr;
int32_t ded2PlanetCount = 0;
ded2Planet* ded2CurrentPlanet = nullptr;
ded2PlanetType* ded2PlanetTypes = nullptr;
int32_t ded2PlanetTypeCount = 0;
ded2WeatherLevel* ded2WeatherLevels = nullptr;
int32_t ded2WeatherLevelCount = 0;
// Decals and crater systems sit in fixed arrays, so their counts alone say which entries are
// valid, and setting a count to 0 empties the table.
ded2Decal ded2Decals[ded2MaxDecals];
int32_t ded2DecalCount = 0;
ded2CraterSystem ded2CraterSystems[ded2MaxCraterSystems];
int32_t ded2CraterSystemCount = 0;
ded2Tree* ded2TreeList = nullptr;
ded2Flock* ded2FlockList = nullptr;

namespace {

// Allocated length of ded2WeatherLevels, while ded2WeatherLevelCount is the used part; both must
// return to 0 whenever the array is freed.
int32_t ded2WeatherCapacity = 0;

bool ded2Is(int i, const char* word) { return std::strcmp(ded2Token(i), word) == 0; }

// Keeps the low 8 bits of the number, so 300 is stored as 44 and -1 as 255.
uint8_t ded2TokenByte(int i) { return uint8_t(ded2WordInt(ded2Token(i))); }

std::string ded2Upper(const char* text) {
    std::string s(text);
    // toupper is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Every line of a block up to its end line (or the end of the text), lines
// without words skipped.
template <class Line>
void ded2ReadBlock(ded2TextStream& in, const char* end, Line line) {
    // The handler may read a nested block from the same stream. That call consumes the lines
    // through the inner end line, so this loop goes on with the line after it.
    for (int32_t n; (n = ded2ReadLine(in)) != -1;) {
        if (n == 0) continue;
        if (ded2Is(0, end)) return;
        line(n);
    }
}

// Every occurrence of a section, in file order.
template <class Line>
void ded2ReadSection(ded2TextStream& in, const char* header, const char* end, Line line) {
    // Starting from the top each time makes the order of different sections in the file
    // irrelevant, and entries of a repeated section add to those before.
    in.rewind();
    while (ded2SeekSection(header, in) == 1) ded2ReadBlock(in, end, line);
}

// Counts headers only and leaves the stream behind the last one, so a caller must rewind before it
// reads the blocks.
int32_t ded2CountSections(ded2TextStream& in, const char* header) {
    in.rewind();
    int32_t n = 0;
    while (ded2SeekSection(header, in) == 1) ++n;
    return n;
}

void ded2AddWeatherLevel() {
    if (ded2WeatherLevelCount == ded2WeatherCapacity) {
        // Capacity runs 12, 24, 48 and so on; the max is what gets it started, as doubling 0 would
        // stay 0.
        int32_t capacity = std::max(ded2WeatherCapacity * 2, 12);
        auto* grown = new ded2WeatherLevel[size_t(capacity)];
        std::copy(ded2WeatherLevels, ded2WeatherLevels + ded2WeatherLevelCount, grown);
        delete[] ded2WeatherLevels;
        ded2WeatherLevels = grown;
        ded2WeatherCapacity = capacity;
    }
    // This reference is taken after any growth, because growing moves the levels to a new array
    // and deletes the old one. Pointers to levels held elsewhere do not survive an add.
    ded2WeatherLevel& w = ded2WeatherLevels[ded2WeatherLevelCount++];
    w = ded2WeatherLevel{};
    ded2CopyName(w.name, sizeof w.name, ded2Token(0), "weather name");
    w.level = ded2TokenByte(1);
    w.cloudLevel = ded2TokenByte(2);
    w.skyDim = ded2TokenByte(3);
    for (int c = 0; c < 3; ++c) w.weatherLight[c] = ded2TokenByte(4 + c);
    // Rain is word 7 and snow word 8, the reverse of their order in the struct.
    w.rain = ded2TokenByte(7);
    w.snow = ded2TokenByte(8);
}

// ded2Climate has no destructor, so its sets must be freed here before the climate goes away. Only
// the sets are deleted; the trees and flocks they point at belong to ded2TreeList and
// ded2FlockList.
void ded2FreeTreeSets(ded2Climate& c) {
    // std::exchange takes t->next before the delete happens, so the loop never reads a freed node.
    for (ded2TreeSet* t = c.treeSets; t;) delete std::exchange(t, t->next);
    for (ded2FlockSet* f = c.flockSets; f;) delete std::exchange(f, f->next);
    c.treeSets = nullptr;
    c.flockSets = nullptr;
}

void ded2ReadTreeSet(ded2TextStream& in, ded2TreeSet& set) {
    ded2ReadBlock(in, "[endtreeset]", [&](int32_t n) {
        if (ded2Is(0, "texture")) {
            if (n - 1 > 16) log_printf("DED2: a tree set holds 16 ground types; the rest are dropped\n");
            // Word 0 is the keyword, so n - 1 values follow it: a line of 18 words has 17 values
            // and 16 are kept. A later line of the same kind replaces the count and overwrites
            // from the start.
            set.textureCount = uint8_t(std::min(n - 1, 16));
            for (int i = 0; i < set.textureCount; ++i) set.texture[i] = ded2TokenByte(1 + i);
        } else if (ded2Is(0, "density")) {
            set.density = ded2WordInt(ded2Token(1));
        } else if (ded2Is(0, "trees")) {
            if (n - 1 > 16) log_printf("DED2: a tree set holds 16 trees; the rest are dropped\n");
            set.treeCount = uint8_t(std::min(n - 1, 16));
            // A word that matches no tree still yields the first tree of the list, and null when
            // the list is empty, so an entry below treeCount can be null.
            for (int i = 0; i < set.treeCount; ++i) set.trees[i] = ded2FindTree(ded2Token(1 + i));
        }
    });
}

// Lines other than "flocks" are ignored. As with trees, an unknown word takes the first flock, or
// null when there are no flocks.
void ded2ReadFlockSet(ded2TextStream& in, ded2FlockSet& set) {
    ded2ReadBlock(in, "[endflockset]", [&](int32_t n) {
        if (!ded2Is(0, "flocks")) return;
        if (n - 1 > 32) log_printf("DED2: a flock set holds 32 flocks; the rest are dropped\n");
        set.flockCount = uint8_t(std::min(n - 1, 32));
        for (int i = 0; i < set.flockCount; ++i) set.flocks[i] = ded2FindFlock(ded2Token(1 + i));
    });
}

void ded2ReadClimate(ded2TextStream& in, ded2Climate& c) {
    ded2ReadBlock(in, "[endclimate]", [&](int32_t n) {
        if (ded2Is(0, "name")) {
            ded2CopyName(c.name, sizeof c.name, ded2Token(1), "climate name");
        } else if (ded2Is(0, "range")) {
            c.rangeLow = ded2TokenByte(1);
            c.rangeHigh = ded2TokenByte(2);
        } else if (ded2Is(0, "scale")) {
            c.scale = ded2WordFloat(ded2Token(1));
        } else if (ded2Is(0, "cloud")) {
            c.cloud = ded2WordInt(ded2Token(1));
        } else if (ded2Is(0, "base")) {
            c.base = ded2TokenByte(1);
        } else if (ded2Is(0, "water")) {
            c.water = ded2TokenByte(1);
        } else if (ded2Is(0, "tint")) {
            for (int i = 0; i < 3; ++i) c.tint[i] = ded2TokenByte(1 + i);
        } else if (ded2Is(0, "texhgt")) {
            if (n - 1 > ded2MaxTexHeights) log_printf("DED2: a climate holds 16 height steps; the rest are dropped\n");
            c.texhgtCount = std::min(n - 1, ded2MaxTexHeights);
            for (int i = 0; i < c.texhgtCount; ++i) c.texhgt[i] = ded2TokenByte(1 + i);
        } else if (ded2Is(0, "weather")) {
            c.weather[0] = ded2TokenByte(1);
            c.weather[1] = ded2TokenByte(2);
        } else if (ded2Is(0, "[treeset]")) {
            // The new set is linked to the climate before it is filled, so it is owned by the
            // climate even if its block ends early.
            ded2ReadTreeSet(in, *ded2AddTreeSet(&c));
        } else if (ded2Is(0, "[flockset]")) {
            ded2ReadFlockSet(in, *ded2AddFlockSet(&c));
        }
    });
}

void ded2ReadPlanetType(ded2TextStream& in, ded2PlanetType& t) {
    t.hasCloudmap = 0;
    t.hasWatermap = 0;
    t.textureCount = 0;
    t.climateCount = 0;
    // The handler sees only the type's own lines, since [textures] and [climate] read their blocks
    // through to their end lines before returning here.
    ded2ReadBlock(in, "[endplanettype]", [&](int32_t) {
        if (ded2Is(0, "type")) {
            // The name is stored in upper case because ded2FindPlanetType looks for it inside an
            // upper-cased text with a case-sensitive search. The GASEOUS test uses the whole word,
            // before the copy cuts it to the field.
            std::string name = ded2Upper(ded2Token(1));
            ded2CopyName(t.name, sizeof t.name, name.c_str(), "planet type");
            t.gaseous = name == "GASEOUS";
        } else if (ded2Is(0, "fogtable")) {
            ded2CopyName(t.fogtable, sizeof t.fogtable, ded2Token(1), "fog table");
            t.hasFogtable = 1;
        } else if (ded2Is(0, "watermap")) {
            ded2CopyName(t.watermap, sizeof t.watermap, ded2Token(1), "water map");
            ded2CopyName(t.watermap2, sizeof t.watermap2, ded2Token(2), "water map");
            t.hasWatermap = 1;
        } else if (ded2Is(0, "cloudmap")) {
            ded2CopyName(t.cloudmap, sizeof t.cloudmap, ded2Token(1), "cloud map");
            t.cloudmapN = ded2WordInt(ded2Token(2));
            t.cloudmapA = ded2WordFloat(ded2Token(3));
            t.cloudmapB = ded2WordFloat(ded2Token(4));
            t.hasCloudmap = 1;
        } else if (ded2Is(0, "transitionmask")) {
            ded2CopyName(t.transitionmask, sizeof t.transitionmask, ded2Token(1), "transition mask");
        } else if (ded2Is(0, "[textures]")) {
            // A second [textures] block in the same type starts again from slot 0 and so replaces
            // the first one.
            t.textureCount = 0;
            ded2ReadBlock(in, "[endtextures]", [&](int32_t) {
                if (t.textureCount == ded2MaxTypeTextures) {
                    log_printf("DED2: a planet type holds 16 textures; %s is dropped\n", ded2Token(0));
                    return;
                }
                int i = t.textureCount++;
                ded2CopyName(t.textureNames[i], 16, ded2Token(0), "texture name");
                // Both name tables start out equal; the whole 16-byte field is copied, terminator
                // included.
                std::memcpy(t.textureNames2[i], t.textureNames[i], 16);
                t.textureA[i] = ded2WordInt(ded2Token(1));
                t.textureB[i] = ded2WordInt(ded2Token(2));
                ded2CopyName(t.textureWords[i], 16, ded2Token(3), "texture word");
            });
        } else if (ded2Is(0, "[climate]")) {
            if (t.climateCount < ded2MaxClimates) {
                ded2ReadClimate(in, t.climates[t.climateCount++]);
            } else {
                log_printf("DED2: a planet type holds 16 climates; the rest are dropped\n");
                // A surplus climate is still parsed, into a temporary, so that its lines are not
                // taken for lines of the planet type. Lines such as "cloud" and "[treeset]" belong
                // to the climate's own handler. Its tree and flock sets are then freed by hand,
                // because they would outlive the temporary.
                ded2Climate dropped;
                ded2ReadClimate(in, dropped);
                ded2FreeTreeSets(dropped);
            }
        }
    });
}

void ded2ReadTypes(ded2TextStream& in) {
    ded2Engine.siteLayerCount = 0;
    // An empty name marks a site layer as unused. The count below relies on that, so names left
    // from an earlier read have to be cleared first.
    for (int slot = ded2FirstSiteLayer; slot < ded2MaskLayer; ++slot) ded2Engine.layers[slot].name[0] = 0;
    ded2ReadSection(in, "[sitetextures]", "[endsitetextures]", [](int32_t) {
        int32_t slot = ded2WordInt(ded2Token(0));
        // Site layers live between the climate layers and the mask and detail layers.
        if (slot < ded2FirstSiteLayer || slot >= ded2MaskLayer) {
            log_printf("DED2: site texture %s has no layer %d; it is dropped\n", ded2Token(1), slot);
            return;
        }
        ded2TextureLayer& layer = ded2Engine.layers[slot];
        // A slot named twice is still one layer.
        if (!layer.name[0]) ++ded2Engine.siteLayerCount;
        ded2CopyName(layer.name, sizeof layer.name, ded2Token(1), "site texture");
    });

    // Levels are appended, so the old table must be emptied first or a second read would add to
    // it.
    ded2FreeWeatherLevels();
    ded2ReadSection(in, "[weathersystem]", "[endweathersystem]", [](int32_t) { ded2AddWeatherLevel(); });

    ded2DecalCount = 0;
    ded2ReadSection(in, "[decalsystem]", "[enddecalsystem]", [](int32_t) {
        if (ded2DecalCount == ded2MaxDecals) {
            log_printf("DED2: 32 decals are held; %s is dropped\n", ded2Token(0));
            return;
        }
        ded2Decal& d = ded2Decals[ded2DecalCount++];
        ded2CopyName(d.name, sizeof d.name, ded2Token(0), "decal");
        // The array entry may have been used by an earlier read, so its texture is reset along
        // with the name.
        d.texture = 0;
    });

    ded2CraterSystemCount = 0;
    ded2ReadSection(in, "[cratersystem]", "[endcratersystem]", [](int32_t) {
        if (ded2CraterSystemCount == ded2MaxCraterSystems) {
            log_printf("DED2: 32 crater systems are held; %s is dropped\n", ded2Token(0));
            return;
        }
        ded2CraterSystem& c = ded2CraterSystems[ded2CraterSystemCount++];
        // Only the name is set here; the profile keeps its earlier bytes until
        // ded2LoadCraterProfiles copies the file into it.
        ded2CopyName(c.name, sizeof c.name, ded2Token(0), "crater system");
    });

    // Trees and flocks have to be listed before the planet types are read, because the climates'
    // sets look them up by name at once and keep the pointers.
    ded2ReadSection(in, "[treelist]", "[endtreelist]", [](int32_t) {
        ded2AddTree(ded2Token(0), ded2Token(1), ded2WordInt(ded2Token(2)), ded2WordFloat(ded2Token(3)),
                    ded2WordFloat(ded2Token(4)));
    });
    ded2ReadSection(in, "[flocklist]", "[endflocklist]", [](int32_t) {
        ded2AddFlock(ded2Token(0), ded2Token(1), ded2WordInt(ded2Token(2)), ded2WordFloat(ded2Token(3)),
                     ded2WordFloat(ded2Token(4)), ded2WordFloat(ded2Token(5)), ded2WordInt(ded2Token(6)),
                     ded2WordInt(ded2Token(7)), ded2WordInt(ded2Token(8)), ded2WordInt(ded2Token(9)),
                     ded2WordInt(ded2Token(10)));
    });

    // The table is sized by a first pass over the headers, so it never has to grow and pointers to
    // its types stay valid until the table is freed.
    int32_t count = ded2CountSections(in, "[planettype]");
    ded2FreePlanetTypes();
    ded2PlanetTypes = count > 0 ? new ded2PlanetType[size_t(count)] : nullptr;
    ded2PlanetTypeCount = count;
    in.rewind();
    // The seek can fail before count is reached: a block without its end line reads on to the end
    // of the text and swallows the headers after it. The types left over keep their defaults, with
    // an empty name.
    for (int32_t i = 0; i < count && ded2SeekSection("[planettype]", in) == 1; ++i)
        ded2ReadPlanetType(in, ded2PlanetTypes[i]);
}

// A map name with an optional leading '-', which asks for the map inverted.
void ded2ReadMapName(char (&field)[16], int32_t& invert) {
    const char* word = ded2Token(1);
    // The flag doubles as the offset that skips the sign: "-hills" gives invert 1 and the name
    // "hills", while "hills" gives 0 and the same name.
    invert = word[0] == '-';
    ded2CopyName(field, sizeof field, word + invert, "map name");
}

void ded2ReadPlanet(ded2TextStream& in, ded2Planet& p) {
    // Number of zones kept so far, which is also the index of the next one.
    int32_t zones = 0;
    bool zoneDropped = false;  // the sites after a dropped zone go with it
    ded2ReadBlock(in, "[endplanet]", [&](int32_t) {
        if (ded2Is(0, "name")) {
            ded2CopyName(p.name, sizeof p.name, ded2Token(1), "planet name");
        } else if (ded2Is(0, "type")) {
            std::string name = ded2Upper(ded2Token(1));
            // The pointer goes into ded2PlanetTypes and is null only when that table is empty,
            // since an unknown name falls back to the first type.
            p.type = ded2FindPlanetType(name.c_str());
            p.destroyed = name == "DESTROYED";
            // The planet's own flag comes from the word after the type, apart from the gaseous
            // flag held by the type.
            if (ded2Is(2, "GASEOUS")) p.gaseous = 1;
        } else if (ded2Is(0, "size")) {
            // Rounds down to a multiple of 4: 10 becomes 8, and 3 becomes 0, which the check below
            // raises to 4. The left shift is done unsigned so that a negative size does not shift
            // a negative number.
            int32_t size = int32_t(uint32_t(ded2WordInt(ded2Token(1)) >> 2) << 2);
            if (size < 4) {
                // The planet's extent divides its coordinates later on.
                log_printf("DED2: planet %s has size %d; it reads as 4\n", p.name, size);
                size = 4;
            }
            p.size = size;
        } else if (ded2Is(0, "fog")) {
            p.fog = ded2WordInt(ded2Token(1));
        } else if (ded2Is(0, "fogcolor")) {
            // Packs red, green and blue into one number: 255 128 0 becomes 0xFF8000.
            p.fogcolor = ded2TokenByte(1) << 16 | ded2TokenByte(2) << 8 | ded2TokenByte(3);
        } else if (ded2Is(0, "clouds")) {
            p.clouds = ded2WordInt(ded2Token(1)) != 0;
        } else if (ded2Is(0, "tintcolor")) {
            for (int i = 0; i < 3; ++i) p.tintcolor[i] = ded2TokenByte(1 + i);
        } else if (ded2Is(0, "planetbitmap")) {
            ded2CopyName(p.planetbitmap, sizeof p.planetbitmap, ded2Token(1), "planet bitmap");
        } else if (ded2Is(0, "waterlevel")) {
            p.waterlevel = ded2WordInt(ded2Token(1));
        } else if (ded2Is(0, "heightmap")) {
            ded2ReadMapName(p.heightmap, p.heightmapInvert);
        } else if (ded2Is(0, "gheightmap")) {
            ded2ReadMapName(p.gheightmap, p.gheightmapInvert);
            p.hasGheightmap = 1;
        } else if (ded2Is(0, "planetday")) {
            int32_t day = ded2WordInt(ded2Token(1));
            if (day <= 0) {
                // The local time divides by the day's length.
                log_printf("DED2: planet %s has a day of %d minutes; it reads as 1440\n", p.name, day);
                day = 1440;
            }
            p.planetday = day;
        } else if (ded2Is(0, "gasmap")) {
            ded2CopyName(p.gasmap, sizeof p.gasmap, ded2Token(1), "gas map");
        } else if (ded2Is(0, "[region]")) {
            auto* r = new ded2Region;
            r->x1 = ded2WordInt(ded2Token(1));
            r->z1 = ded2WordInt(ded2Token(2));
            r->x2 = ded2WordInt(ded2Token(3));
            r->z2 = ded2WordInt(ded2Token(4));
            ded2CopyName(r->race, sizeof r->race, ded2Token(5), "race");
            ded2CopyName(r->caste, sizeof r->caste, ded2Token(6), "caste");
            ded2CopyName(r->third, sizeof r->third, ded2Token(7), "region word");
            // The tail pointer gives both the next index and the place to link, so no walk over
            // the list is needed. It must be moved on with every append.
            r->index = p.lastRegion ? p.lastRegion->index + 1 : 0;
            (p.lastRegion ? p.lastRegion->next : p.regions) = r;
            p.lastRegion = r;
        } else if (ded2Is(0, "[mzone]")) {
            // Index 127 is the last that fits, so the 129th zone is refused. The flag is set anew
            // at every [mzone] line.
            zoneDropped = zones == ded2MaxZones;
            if (zoneDropped) {
                log_printf("DED2: planet %s holds 128 map zones; %s is dropped\n", p.name, ded2Token(1));
                return;
            }
            auto* z = new ded2MZone;
            z->index = zones++;
            ded2CopyName(z->name, sizeof z->name, ded2Token(1), "map zone");
            // A zone belongs to the region line most recently read, so the order of lines in the
            // block matters; a zone before any region gets null.
            z->region = p.lastRegion;
            z->tileX = ded2WordInt(ded2Token(2));
            z->tileZ = ded2WordInt(ded2Token(3));
            (p.lastMZone ? p.lastMZone->next : p.mzones) = z;
            p.lastMZone = z;
        } else if (ded2Is(0, "[scene]")) {
            ded2Scene* scene = ded2FindScene(ded2Token(1));
            // A line whose scene is not found is skipped without a log line, before its zone is
            // looked at.
            if (!scene) return;
            ded2MZone* z = p.lastMZone;
            // Without this check the sites of a dropped zone would be added to the last zone that
            // was kept, as lastMZone still points at it.
            if (zoneDropped) return;
            if (!z) {
                log_printf("DED2: site %s of planet %s comes before any map zone; it is dropped\n", ded2Token(1), p.name);
                return;
            }
            // Sites are numbered within their zone, so numbering restarts at 0 for each zone.
            // Dropped sites use up no index.
            int32_t index = z->lastSite ? z->lastSite->index + 1 : 0;
            if (index == ded2MaxSites) {
                log_printf("DED2: map zone %s holds 128 sites; %s is dropped\n", z->name, ded2Token(1));
                return;
            }
            auto* s = new ded2Site;
            s->index = index;
            // The file gives a position within the tile, and the tile's origin is added: 1000 in
            // tile 3 becomes 615400. Multiplying as double matters, as the product would pass the
            // int32_t range from tile 10486 on.
            s->x = ded2WordInt(ded2Token(2)) + double(z->tileX) * 204800.0;
            s->z = ded2WordInt(ded2Token(3)) + double(z->tileZ) * 204800.0;
            ded2CopyName(s->race, sizeof s->race, ded2Token(4), "race");
            ded2CopyName(s->caste, sizeof s->caste, ded2Token(5), "caste");
            s->scene = scene;
            (z->lastSite ? z->lastSite->next : z->sites) = s;
            z->lastSite = s;
            // Counted only for sites that were really placed, after all the checks that drop one.
            ++scene->useCount;
        }
    });
}

void ded2ReadDefs(ded2TextStream& in) {
    int32_t count = ded2CountSections(in, "[planet]");
    if (count > ded2MaxPlanets) {
        log_printf("DED2: %d planets are held; the %d after them are dropped\n", ded2MaxPlanets, count - ded2MaxPlanets);
        count = ded2MaxPlanets;
    }
    // Must run before ded2PlanetCount is changed, because it uses the old count to walk the old
    // table.
    ded2FreePlanets();
    ded2Planets = count > 0 ? new ded2Planet[size_t(count)] : nullptr;
    ded2PlanetCount = count;
    // Every counted record has its defaults and its index, also one that a
    // block without its end line leaves unfilled.
    for (int32_t i = 0; i < count; ++i) {
        ded2Planet& p = ded2Planets[i];
        p.index = i;
        // These defaults have to be in place before the blocks are read, so that a "gasmap",
        // "clouds" or "planetday" line can override them.
        std::strcpy(p.gasmap, "Skyplane");
        p.clouds = 1;
        p.planetday = 1440;
    }
    in.rewind();
    for (int32_t i = 0; i < count && ded2SeekSection("[planet]", in) == 1; ++i) ded2ReadPlanet(in, ded2Planets[i]);
    ded2CurrentPlanet = nullptr;
}

}  // namespace

ded2MZone::~ded2MZone() {
    // The scenes the sites point at belong to the scene list and are left alone.
    for (ded2Site* s = sites; s;) delete std::exchange(s, s->next);
}

// The types go first because each planet's "type" line stores a pointer into the type table.
// Reading the types alone would leave existing planets pointing into the freed table, so the two
// readers belong together.
void ded2ParseTypesAndDefs(std::string_view types, std::string_view defs) {
    ded2TextStream t(types);
    ded2ReadTypes(t);
    ded2TextStream d(defs);
    ded2ReadDefs(d);
}

std::string ded2LoadTypesAndDefs(int set) {
    std::string types, defs;
    // Both files are fetched before either is parsed, so a missing one leaves the tables as they
    // were.
    if (!ded2FetchFile(set, "ptetypes.ini", types)) return ded2MissingFileText("ptetypes.ini");
    if (!ded2FetchFile(set, "ptedefs.ini", defs)) return ded2MissingFileText("ptedefs.ini");
    ded2ParseTypesAndDefs(types, defs);
    return {};
}

void ded2ReadTypesAndDefs() {
    std::string fault = ded2LoadTypesAndDefs(ded2ResourceSet);
    if (!fault.empty()) ded2EndForMissingFile(fault);
}

ded2PlanetType* ded2FindPlanetType(const char* name) {
    if (ded2PlanetTypeCount == 0) return nullptr;
    // The stored type name is searched for inside the given name: "iceworld" matches a type named
    // "ICE". The first match in file order wins, so a short name placed early hides a longer one
    // after it.
    std::string upper = ded2Upper(name);
    // A type without a name (a block without its "type" line) names nothing.
    for (int32_t i = 0; i < ded2PlanetTypeCount; ++i)
        if (ded2PlanetTypes[i].name[0] && upper.find(ded2PlanetTypes[i].name) != std::string::npos)
            return &ded2PlanetTypes[i];
    return &ded2PlanetTypes[0];
}

ded2Planet* ded2FindPlanet(const char* name) {
    // Unlike the type lookup this needs the whole name. Stored names hold at most 15 characters,
    // so a longer argument matches nothing.
    for (int32_t i = 0; i < ded2PlanetCount; ++i)
        if (ded2Upper(ded2Planets[i].name) == ded2Upper(name)) return &ded2Planets[i];
    return nullptr;
}

ded2MZone* ded2FindMZone(ded2MZone* first, int32_t index) {
    for (ded2MZone* z = first; z; z = z->next)
        if (z->index == index) return z;
    return nullptr;
}

int32_t ded2MZoneSiteCount(const ded2MZone* zone) {
    int32_t n = 0;
    // A null zone counts as having no sites. The count is made by walking the list.
    for (const ded2Site* s = zone ? zone->sites : nullptr; s; s = s->next) ++n;
    return n;
}

ded2Site* ded2MZoneSite(ded2MZone* zone, int32_t index) {
    for (ded2Site* s = zone ? zone->sites : nullptr; s; s = s->next)
        if (s->index == index) return s;
    return nullptr;
}

// The tree and flock lists and their sets share one shape: appended at
// the tail, the list numbered from 0, an entry found by a part of its name.
template <typename Entry>
void ded2DefsAppendIndexed(Entry*& head, Entry* entry) {
    // tail points at the link to fill, first the head and then each next field, so an empty list
    // needs no special case. The index ends up one above the last entry's, or stays at its default
    // 0 for the first.
    Entry** tail = &head;
    while (*tail) {
        entry->index = (*tail)->index + 1;
        tail = &(*tail)->next;
    }
    *tail = entry;
}

// The first entry whose name holds `word`; the first of the list when none
// does (null for an empty list).
template <typename Entry>
Entry* ded2DefsFindByPart(Entry* head, const char* word) {
    // Here the entry's name must contain the word, the reverse of ded2FindPlanetType: "pine" finds
    // "bigpine01". The comparison is case-sensitive and the earliest entry wins.
    for (Entry* e = head; e; e = e->next)
        if (std::strstr(e->name, word)) return e;
    return head;
}

template <typename Set>
Set* ded2DefsAppendSet(Set*& head) {
    Set** tail = &head;
    while (*tail) tail = &(*tail)->next;
    // Links the new set and returns it in one step; the list owns it, and the caller only fills it
    // in.
    return *tail = new Set;
}

void ded2AddTree(const char* name, const char* name2, int32_t cell, float size, float value) {
    auto* t = new ded2Tree;
    ded2CopyName(t->name, sizeof t->name, name, "tree name");
    ded2CopyName(t->name2, sizeof t->name2, name2, "tree name");
    t->cell = cell;
    t->size = size;
    t->value = value;
    ded2DefsAppendIndexed(ded2TreeList, t);
}

ded2Tree* ded2FindTree(const char* word) {
    return ded2DefsFindByPart(ded2TreeList, word);
}

ded2TreeSet* ded2AddTreeSet(ded2Climate* climate) {
    return ded2DefsAppendSet(climate->treeSets);
}

void ded2AddFlock(const char* name, const char* model, int32_t kind, float f1, float f2, float f3, int32_t i1,
                  int32_t i2, int32_t i3, int32_t i4, int32_t i5) {
    auto* f = new ded2Flock;
    ded2CopyName(f->name, sizeof f->name, name, "flock name");
    ded2CopyName(f->model, sizeof f->model, model, "flock model");
    f->kind = kind;
    f->f1 = f1, f->f2 = f2, f->f3 = f3;
    f->i1 = i1, f->i2 = i2, f->i3 = i3, f->i4 = i4, f->i5 = i5;
    ded2DefsAppendIndexed(ded2FlockList, f);
}

ded2Flock* ded2FindFlock(const char* word) {
    return ded2DefsFindByPart(ded2FlockList, word);
}

ded2FlockSet* ded2AddFlockSet(ded2Climate* climate) {
    return ded2DefsAppendSet(climate->flockSets);
}

void ded2FreePlanets() {
    for (int32_t i = 0; i < ded2PlanetCount; ++i) {
        ded2Planet& p = ded2Planets[i];
        // Deleting a zone also deletes its sites through its destructor, so they need no loop of
        // their own here.
        for (ded2MZone* z = p.mzones; z;) delete std::exchange(z, z->next);
        for (ded2Region* r = p.regions; r;) delete std::exchange(r, r->next);
        for (ded2Crater* c = p.craters; c;) delete std::exchange(c, c->next);
    }
    delete[] ded2Planets;
    ded2Planets = nullptr;
    ded2PlanetCount = 0;
    ded2CurrentPlanet = nullptr;
    // The active list points into the craters just freed.
    ded2ActiveCraterCount = 0;
}

void ded2FreePlanetTypes() {
    // Only climates below climateCount were filled. Their sets must go before the array does,
    // since delete[] would not free them.
    for (int32_t i = 0; i < ded2PlanetTypeCount; ++i)
        for (int32_t c = 0; c < ded2PlanetTypes[i].climateCount; ++c) ded2FreeTreeSets(ded2PlanetTypes[i].climates[c]);
    delete[] ded2PlanetTypes;
    ded2PlanetTypes = nullptr;
    ded2PlanetTypeCount = 0;
}

void ded2FreeWeatherLevels() {
    delete[] ded2WeatherLevels;
    ded2WeatherLevels = nullptr;
    ded2WeatherLevelCount = 0;
    // The capacity must be cleared with the pointer. Otherwise the next ded2AddWeatherLevel would
    // see free room and write through null.
    ded2WeatherCapacity = 0;
}

void ded2FreeTrees() {
    // Tree sets keep pointers to these entries, so the planet types should be freed or read anew
    // before a set is used again.
    for (ded2Tree* t = ded2TreeList; t;) delete std::exchange(t, t->next);
    ded2TreeList = nullptr;
}

void ded2FreeFlocks() {
    for (ded2Flock* f = ded2FlockList; f;) delete std::exchange(f, f->next);
    ded2FlockList = nullptr;
}

void ded2FreeAllDefinitions() {
    // Users go before what they point at: planets before the types and scenes they refer to, and
    // types before the trees and flocks named by their climates.
    ded2FreePlanets();
    ded2FreePlanetTypes();
    ded2FreeWeatherLevels();
    ded2FreeObjectDefs();
    ded2FreeTrees();
    ded2FreeFlocks();
    ded2FreeScenes();
    ded2DecalCount = 0;
    ded2CraterSystemCount = 0;
}
