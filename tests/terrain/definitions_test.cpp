// The terrain definition files (ptetypes.ini, ptedefs.ini) and the object
// and scene files (pteObjects.ini, pteScene.ini): the tokenizer, every key,
// the lookups, the release, the demo texts and the end of a missing file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "terrain/terrain.h"
#include "tests/support/test_support.h"

namespace {

// QV_SOURCE_DIR has to be a string literal, because it is joined to the folder by literal
// concatenation at compile time. The folder ends with a slash, so name is a bare file name.
std::string read_source(const char* name) { return qvtest::read_file(std::string(QV_SOURCE_DIR "/data/terrain/") + name); }

// Every table empty before and after each test.
class TerrainDefinitions : public ::testing::Test {
protected:
    // The parsers fill global tables, so whatever one test leaves would be seen by the next. The
    // release therefore has to work on tables that are already empty, and TearDown also runs when
    // an ASSERT has left a test early.
    void SetUp() override { ded2FreeAllDefinitions(); }
    void TearDown() override { ded2FreeAllDefinitions(); }

    // Reads a scene text, then types and planets.
    static void read(const std::string& types, const std::string& defs, const std::string& scenes = {}) {
        ded2ParseScenes(scenes);
        ded2ParseTypesAndDefs(types, defs);
    }
};

// Copies the current line's words out of the global token table, so that they can be compared as
// one list.
std::vector<std::string> words() {
    std::vector<std::string> w;
    for (int i = 0; i < ded2TokenCount; ++i) w.push_back(ded2Tokens[i]);
    return w;
}

}  // namespace

TEST(TerrainTokenizer, SplitsLinesIntoWords) {
    struct row {
        const char* text;
        // 0 stands for a line without words, blank or all comment, and -1 for the end of the text.
        // A reading loop must tell these apart, or the first blank line would end it.
        int count;  // of the first line
        std::vector<std::string> words;
    };
    // 70 characters are more than the 63 a word slot keeps, and the 70 words built below are more
    // than the 68 a line keeps.
    const std::string long_word(70, 'w');
    std::string many;
    for (int i = 0; i < 70; ++i) many += "x ";
    const row rows[] = {
        {"size 30\r\n", 2, {"size", "30"}},
        {"size 30\n", 2, {"size", "30"}},                          // LF alone reads alike
        {"size 30", 2, {"size", "30"}},                            // a last line without newline keeps its last character
        {"size 30\r", 2, {"size", "30"}},
        {"a,b=c:d\te  f\r\n", 6, {"a", "b", "c", "d", "e", "f"}},
        {"; a comment line\r\n", 0, {}},
        {"size 30 ;a comment\r\n", 2, {"size", "30"}},
        {"size 30 ; a comment\r\n", 2, {"size", "30"}},
        {"\r\n", 0, {}},
        {"  \t \r\n", 0, {}},
        {"mid\rword\n", 1, {"mid\rword"}},                         // only a carriage return at the end is cut
        {"", -1, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        ded2TextStream in(r.text);
        EXPECT_EQ(ded2ReadLine(in), r.count);
        // For 0 and -1 there are no words to compare, so the count alone is checked.
        if (r.count > 0) {
            EXPECT_EQ(words(), r.words);
        }
    }
    // A word longer than its slot is cut; words past the 68th are dropped.
    const std::string cut_text = long_word + " next\n";  // the stream reads the text in place
    ded2TextStream cut(cut_text);
    // Two words, not three: the 7 characters beyond the 63 kept are thrown away and do not start a
    // word of their own.
    EXPECT_EQ(ded2ReadLine(cut), 2);
    EXPECT_EQ(std::string(ded2Tokens[0]), long_word.substr(0, 63));
    ded2TextStream lots(many);
    // The count returned is capped along with the table, so a loop up to it stays inside the 68
    // slots.
    EXPECT_EQ(ded2ReadLine(lots), 68);
    // A line longer than 511 characters is cut there.
    const std::string long_text = std::string(600, 'a') + "\nnext\n";
    ded2TextStream longline(long_text);
    EXPECT_EQ(ded2ReadLine(longline), 1);
    // The first read keeps 511 of the 600 characters and skips the other 89. If those stayed in
    // the stream, this read would return them as a line instead of reaching "next".
    EXPECT_EQ(ded2ReadLine(longline), 1);
    EXPECT_STREQ(ded2Tokens[0], "next");
}

TEST(TerrainTokenizer, AWordTheLineLacksReadsEmptyAndTheEndReadsMinusOne) {
    ded2TextStream in("one two three four five six seven\r\nalpha beta\r\n");
    EXPECT_EQ(ded2ReadLine(in), 7);
    EXPECT_EQ(ded2ReadLine(in), 2);
    // The seven-word line before had filled positions 2 to 6, so this shows that a shorter line
    // does not expose the words of a longer one. Parsers rely on it to read optional words without
    // checking the count first.
    for (int i = 2; i < 8; ++i) EXPECT_STREQ(ded2Token(i), "") << i;
    EXPECT_EQ(ded2ReadLine(in), -1);
}

TEST(TerrainTokenizer, SectionsAreFoundByAWordHoldingTheirText) {
    // The brackets are part of the text searched for, so a header and its end line can be told
    // apart even though both carry the section's name.
    ded2TextStream in("x [planettype]\r\nkey,[weathersystem]\r\n[endweathersystem]\r\nx[weathersystem]s\r\nlast\r\n");
    EXPECT_EQ(ded2SeekSection("[planettype]", in), 1);
    EXPECT_EQ(ded2ReadLine(in), 2) << "the stream stands after the header; the comma splits a line's words";
    // The read above has consumed the line with the comma, and a seek only goes forward, so the
    // stream must go back to find it.
    in.rewind();
    // The comma does not split here: the word "key,[weathersystem]" holds the text.
    EXPECT_EQ(ded2SeekSection("[weathersystem]", in), 1);
    EXPECT_STREQ(ded2LineBuffer, "key,[weathersystem]");
    EXPECT_EQ(ded2SeekSection("[weathersystem]", in), 1) << "the end line does not hold it";
    EXPECT_STREQ(ded2LineBuffer, "x[weathersystem]s");
    // Only "last" is left after the second match, so the search runs off the end. Looking for
    // another section in the same stream would need a rewind first.
    EXPECT_EQ(ded2SeekSection("[weathersystem]", in), -1);
}

TEST(TerrainTokenizer, NumbersReadAsTheGameReadsThem) {
    struct row {
        const char* word;
        int32_t whole;
        float real;
    };
    // The two readers part ways on the same word. The whole-number reader stops at the first
    // character that does not fit, so 2e3 gives 2, and it clamps values too large for 32 bits. The
    // real reader takes the exponent and gives 2000, but returns 0 for 1e99, which a float cannot
    // hold, and for inf and nan, which the C library would accept.
    for (row r : {row{"42", 42, 42}, row{"-7", -7, -7}, row{"+3", 3, 3}, row{"12abc", 12, 12}, row{"abc", 0, 0},
                  row{"1.5", 1, 1.5f}, row{"-0.25", 0, -0.25f}, row{"2e3", 2, 2000}, row{"", 0, 0},
                  row{"99999999999", INT32_MAX, 1e11f}, row{"-99999999999", INT32_MIN, -1e11f}, row{"1e99", 1, 0},
                  row{"inf", 0, 0}, row{"nan", 0, 0}, row{"--1", 0, 0}}) {
        SCOPED_TRACE(r.word);
        EXPECT_EQ(ded2WordInt(r.word), r.whole);
        EXPECT_FLOAT_EQ(ded2WordFloat(r.word), r.real);
    }
}

TEST_F(TerrainDefinitions, TheDemoTextsReadAsTheySay) {
    // Objects come before the scenes that read() parses, because each object line of a scene is
    // tied to a definition by name as it is read.
    ded2ParseObjects(read_source("pteObjects.ini"));
    read(read_source("ptetypes.ini"), read_source("ptedefs.ini"), read_source("pteScene.ini"));

    ASSERT_EQ(ded2PlanetCount, 2);
    ded2Planet* p = ded2FindPlanet("orrinprime");
    ASSERT_EQ(p, &ded2Planets[0]);
    // Parsing and looking up a planet do not make it the current one.
    EXPECT_EQ(ded2CurrentPlanet, nullptr);
    EXPECT_EQ(p->size, 4);
    EXPECT_EQ(p->waterlevel, 96);
    EXPECT_EQ(p->planetday, 1310);
    // Red goes in the high byte, then green, then blue: 176, 192 and 214 are B0, C0 and D6 in
    // hexadecimal, so the value is 0xB0C0D6.
    EXPECT_EQ(p->fogcolor, 176 << 16 | 192 << 8 | 214);
    EXPECT_STREQ(p->heightmap, "orrin_prime");
    EXPECT_EQ(p->hasGheightmap, 1);
    EXPECT_STREQ(p->gasmap, "Skyplane");
    EXPECT_EQ(p->gaseous, 0);

    ASSERT_NE(p->type, nullptr);
    const ded2PlanetType& t = *p->type;
    EXPECT_STREQ(t.name, "TERRAN");
    EXPECT_EQ(t.hasFogtable, 1);
    EXPECT_EQ(t.hasWatermap, 1);
    EXPECT_STREQ(t.watermap2, "shallows");
    EXPECT_EQ(t.hasCloudmap, 1);
    EXPECT_EQ(t.cloudmapN, 2);
    EXPECT_FLOAT_EQ(t.cloudmapB, 0.25f);
    EXPECT_EQ(t.textureCount, 6);
    EXPECT_STREQ(t.textureNames[5], "snow");
    EXPECT_STREQ(t.textureWords[4], "rock");
    ASSERT_EQ(t.climateCount, 3);
    // The ranges leave gaps, 61 to 69 and 181 to 189, and are kept as written: reading does not
    // stretch a climate to meet its neighbour.
    const int ranges[3][2] = {{0, 60}, {70, 180}, {190, 255}};
    for (int i = 0; i < 3; ++i) {
        const ded2Climate& c = t.climates[i];
        EXPECT_EQ(c.rangeLow, ranges[i][0]);
        EXPECT_EQ(c.rangeHigh, ranges[i][1]);
        EXPECT_EQ(c.texhgtCount, 6);
        EXPECT_EQ(c.texhgt[0], 255);
        ASSERT_NE(c.treeSets, nullptr);
        EXPECT_EQ(c.treeSets->textureCount, 2);
        EXPECT_GE(c.treeSets->treeCount, 2);
        ASSERT_NE(c.flockSets, nullptr);
        ASSERT_EQ(c.flockSets->flockCount, 1);
        EXPECT_STREQ(c.flockSets->flocks[0]->model, "GULL");
        EXPECT_EQ(c.flockSets->flocks[0]->kind, 1);
    }
    EXPECT_FLOAT_EQ(t.climates[2].scale, 1.2f);
    EXPECT_STREQ(t.climates[1].treeSets->trees[2]->name, "oak");

    // The type is asked for in lower case. Since an unknown name would give record 0, getting
    // record 1 proves a real match.
    EXPECT_EQ(ded2FindPlanetType("destroyed"), &ded2PlanetTypes[1]);
    EXPECT_EQ(ded2FindPlanet("Vashti")->type->gaseous, 1);

    ASSERT_NE(p->regions, nullptr);
    EXPECT_STREQ(p->regions->race, "Terran");
    EXPECT_STREQ(p->regions->next->caste, "Merchant");
    EXPECT_EQ(p->regions->next->x1, 2);
    ded2MZone* zone = ded2FindMZone(p->mzones, 0);
    ASSERT_NE(zone, nullptr);
    EXPECT_STREQ(zone->name, "outpost");
    // A zone belongs to the region line that stands above it in the file, here the planet's first.
    EXPECT_EQ(zone->region, p->regions);
    EXPECT_EQ(ded2MZoneSiteCount(zone), 1);
    ded2Site* site = ded2MZoneSite(zone, 0);
    ASSERT_NE(site, nullptr);
    EXPECT_DOUBLE_EQ(site->x, 307200);
    EXPECT_STREQ(site->caste, "Military");
    ASSERT_EQ(site->scene, ded2FindScene("SCENE_OUTPOST"));
    // Each site that places a scene adds one to its count, and this scene is placed once.
    EXPECT_EQ(site->scene->useCount, 1);
    // The leading space is kept: the display name is the raw rest of the line after its key, which
    // is how it can hold several words.
    EXPECT_STREQ(site->scene->displayName, " Orrin Landing");
    EXPECT_EQ(ded2SceneObjectCount(site->scene), 2);
    EXPECT_STREQ(ded2SceneObject(site->scene, 0)->def->name, "OUTPOST");
    EXPECT_EQ(ded2SceneObject(site->scene, 1)->groundLayer, 128);
    EXPECT_DOUBLE_EQ(site->scene->x2, 400);

    ASSERT_EQ(ded2WeatherLevelCount, 3);
    EXPECT_EQ(ded2WeatherLevels[2].level, 255);
    EXPECT_EQ(ded2WeatherLevels[2].cloudLevel, 250);
    EXPECT_EQ(ded2WeatherLevels[2].rain, 220);
    ASSERT_EQ(ded2CraterSystemCount, 1);
    EXPECT_STREQ(ded2CraterSystems[0].name, "crater1");
    EXPECT_EQ(ded2Engine.siteLayerCount, 1);
    // The same number, 128, is the ground layer of the outpost's second object, so the object
    // refers to this entry by its index.
    EXPECT_STREQ(ded2Engine.layers[128].name, "site_pad");
}

TEST_F(TerrainDefinitions, PlanetKeysAndTheirEdgeCases) {
    // The order of these types decides the results below. A planet's type line takes the first
    // type whose name occurs in its word, in any case, and falls back on the first type when none
    // does, so ROCK ahead of ROCKY catches both.
    const std::string types =
        "[planettype]\r\ntype ROCK\r\n[endplanettype]\r\n[planettype]\r\ntype ROCKY\r\n[endplanettype]\r\n"
        "[planettype]\r\ntype destroyed\r\n[endplanettype]\r\n";
    struct row {
        const char* lines;  // of one planet block
        std::function<void(const ded2Planet&)> check;
    };
    // A size goes down to a multiple of four but not below four: 30 gives 28, 32 stays, 2 and -9
    // give 4. A day length of zero or less becomes the default 1440. Clouds is a switch, so 7 is
    // stored as 1, while fog keeps its number. A colour part keeps its low byte, so 300 becomes
    // 44, and a name keeps 15 characters.
    const row rows[] = {
        {"size 30", [](const ded2Planet& p) { EXPECT_EQ(p.size, 28); }},
        {"size 32", [](const ded2Planet& p) { EXPECT_EQ(p.size, 32); }},
        {"size 2", [](const ded2Planet& p) { EXPECT_EQ(p.size, 4); }},  // it divides later
        {"size -9", [](const ded2Planet& p) { EXPECT_EQ(p.size, 4); }},
        {"size 30 ; a comment", [](const ded2Planet& p) { EXPECT_EQ(p.size, 28); }},
        {"planetday 0", [](const ded2Planet& p) { EXPECT_EQ(p.planetday, 1440); }},
        {"planetday -5", [](const ded2Planet& p) { EXPECT_EQ(p.planetday, 1440); }},
        {"fogcolor 255 128 0", [](const ded2Planet& p) { EXPECT_EQ(p.fogcolor, 0xFF8000); }},
        {"heightmap -cliffs", [](const ded2Planet& p) {
             // The leading minus is a flag, not part of the file name: it is cut off and
             // remembered as the inversion.
             EXPECT_STREQ(p.heightmap, "cliffs");
             EXPECT_EQ(p.heightmapInvert, 1);
         }},
        {"heightmap -cliffs\r\nheightmap hills", [](const ded2Planet& p) {
             EXPECT_STREQ(p.heightmap, "hills");
             // The later line has to clear the flag as well as replace the name, or hills would be
             // inverted because of the line before it.
             EXPECT_EQ(p.heightmapInvert, 0);
         }},
        {"gheightmap -world", [](const ded2Planet& p) {
             EXPECT_EQ(p.hasGheightmap, 1);
             EXPECT_EQ(p.gheightmapInvert, 1);
         }},
        {"type rock GASEOUS", [](const ded2Planet& p) {
             // The second word marks this planet alone as gaseous, although its type stays ROCK.
             EXPECT_EQ(p.gaseous, 1);
             EXPECT_STREQ(p.type->name, "ROCK");
         }},
        {"type rocky", [](const ded2Planet& p) { EXPECT_STREQ(p.type->name, "ROCK"); }},  // ROCK occurs in ROCKY
        {"type Destroyed", [](const ded2Planet& p) { EXPECT_EQ(p.destroyed, 1); }},
        {"type lava", [](const ded2Planet& p) { EXPECT_STREQ(p.type->name, "ROCK"); }},
        {"clouds 7", [](const ded2Planet& p) { EXPECT_EQ(p.clouds, 1); }},
        {"fog 3", [](const ded2Planet& p) { EXPECT_EQ(p.fog, 3); }},
        {"waterlevel 90", [](const ded2Planet& p) { EXPECT_EQ(p.waterlevel, 90); }},
        {"gasmap swirl", [](const ded2Planet& p) { EXPECT_STREQ(p.gasmap, "swirl"); }},
        {"planetbitmap globe", [](const ded2Planet& p) { EXPECT_STREQ(p.planetbitmap, "globe"); }},
        {"clouds 0", [](const ded2Planet& p) { EXPECT_EQ(p.clouds, 0); }},
        {"tintcolor 1 2 300", [](const ded2Planet& p) { EXPECT_EQ(p.tintcolor[2], 300 & 0xFF); }},
        {"name a_name_far_too_long_for_it", [](const ded2Planet& p) { EXPECT_STREQ(p.name, "a_name_far_too_"); }},
        {"", [](const ded2Planet& p) {  // the defaults
             EXPECT_STREQ(p.gasmap, "Skyplane");
             EXPECT_EQ(p.clouds, 1);
             EXPECT_EQ(p.planetday, 1440);
             EXPECT_EQ(p.fog, 0);
             // A planet without a type line has no type at all, unlike one with an unknown type,
             // which gets the first. Code that follows this pointer must allow for null.
             EXPECT_EQ(p.type, nullptr);
             // The minimum of four is applied when a size line is read, so a planet without one
             // stays at 0.
             EXPECT_EQ(p.size, 0);
             EXPECT_EQ(p.mzones, nullptr);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.lines);
        // The row's lines sit inside one named block, so the empty row yields a planet with
        // nothing but its name, which shows the defaults.
        read(types, std::string("[planet]\r\nname world\r\n") + r.lines + "\r\n[endplanet]\r\n");
        ASSERT_EQ(ded2PlanetCount, 1);
        r.check(ded2Planets[0]);
        // Each row must start from empty tables for its block to be planet 0 and the count to be
        // 1.
        ded2FreeAllDefinitions();
    }
}

// The scripts' map-zone lookup: planet and zone by name in any case, the
// zone's tile and the planet's half extent; an unknown name finds nothing.
TEST_F(TerrainDefinitions, MapZonesAreFoundByPlanetAndZoneName) {
    read("", "[planet]\r\nname Kesh\r\nsize 8\r\n[mzone] early 0 0\r\n[mzone] Fields 3 7\r\n[endplanet]\r\n"
             "[planet]\r\nname other\r\n[mzone] elsewhere 1 1\r\n[endplanet]\r\n");
    struct row {
        const char *planet, *zone;
        bool found;
        int gx, gy;
    };
    for (const row& r : {row{"KESH", "fields", true, 3, 7}, row{"kesh", "EARLY", true, 0, 0},
                         row{"kesh", "elsewhere", false, 0, 0}, row{"nowhere", "early", false, 0, 0},
                         row{"kesh", "", false, 0, 0}, row{nullptr, nullptr, false, 0, 0}}) {
        SCOPED_TRACE(std::string(r.planet ? r.planet : "(null)") + "/" + (r.zone ? r.zone : "(null)"));
        // The starting values are impossible results. The zone "early" lies on tile 0, 0, so
        // starting from zero would hide a lookup that found it but wrote nothing.
        int gx = -1, gy = -1;
        double half = -1;
        ASSERT_EQ(planet_find_mzone(r.planet, r.zone, &gx, &gy, &half), r.found);
        if (!r.found) continue;
        EXPECT_EQ(gx, r.gx);
        EXPECT_EQ(gy, r.gy);
        // A tile is 204800 units wide, so eight tiles span 1638400 and half of that is 819200.
        EXPECT_EQ(half, 8 * 102400.0);
    }
}

TEST_F(TerrainDefinitions, ZonesSitesAndRegionsOfAPlanet) {
    const std::string scenes = "[scene]\r\nname FARM\r\n[endscene]\r\n";
    // Position in the block carries meaning: a zone takes the latest region above it, and a site
    // goes to the latest zone above it. "early" therefore has no region, and the region line at
    // the end changes nothing for "fields".
    const std::string defs =
        "[planet]\r\nname world\r\n"
        "[mzone] early 0 0\r\n"
        "[region] 0 1 2 3 Terran Colonist settled\r\n"
        "[mzone] fields 3 7\r\n"
        "[scene] FARM 1000 -500 Terran\r\n"
        "[scene] NOWHERE 1 1 Terran Colonist\r\n"
        "[scene] FARM 0 0\r\n"
        "[region] 4 4 5 5\r\n"
        "[endplanet]\r\n"
        "[planet]\r\nname other\r\n[scene] FARM 0 0 a b\r\n[endplanet]\r\n";
    read("", defs, scenes);
    ASSERT_EQ(ded2PlanetCount, 2);
    ded2Planet& p = ded2Planets[0];
    ded2MZone* early = ded2FindMZone(p.mzones, 0);
    ded2MZone* fields = ded2FindMZone(p.mzones, 1);
    ASSERT_TRUE(early && fields);
    EXPECT_EQ(ded2FindMZone(p.mzones, 2), nullptr);
    EXPECT_EQ(ded2FindMZone(nullptr, 0), nullptr);
    EXPECT_EQ(early->region, nullptr) << "a zone above every region line has none";
    EXPECT_EQ(fields->region, p.regions);
    EXPECT_EQ(fields->tileX, 3);

    ASSERT_EQ(ded2MZoneSiteCount(fields), 2) << "an unknown scene drops its line";
    ded2Site* farm = ded2MZoneSite(fields, 0);
    // A site's place is its zone's tile times 204800 plus the offset on its line: 3 * 204800 +
    // 1000 = 615400, and for z 7 * 204800 - 500 = 1433100.
    EXPECT_DOUBLE_EQ(farm->x, 615400);
    EXPECT_DOUBLE_EQ(farm->z, 1433100);
    EXPECT_STREQ(farm->race, "Terran");
    EXPECT_STREQ(farm->caste, "") << "a word the line lacks reads empty";
    EXPECT_STREQ(ded2MZoneSite(fields, 1)->race, "");
    // Both an index past the last site and a missing zone give null, and a missing zone counts as
    // having no sites, so callers can chain these lookups.
    EXPECT_EQ(ded2MZoneSite(fields, 2), nullptr);
    EXPECT_EQ(ded2MZoneSite(nullptr, 0), nullptr);
    EXPECT_EQ(ded2MZoneSiteCount(nullptr), 0);
    EXPECT_EQ(ded2FindScene("FARM")->useCount, 2) << "the other planet's site comes before any zone: dropped";
    EXPECT_EQ(ded2Planets[1].mzones, nullptr);

    ded2Region* second = p.regions->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->index, 1);
    EXPECT_STREQ(second->race, "");
    EXPECT_STREQ(second->caste, "") << "not the word of the line before";
    EXPECT_STREQ(second->third, "");
    // The planet keeps the tail of its region list next to the head, and the two must agree: the
    // last region is the one reached through next.
    EXPECT_EQ(p.lastRegion, second);
}

TEST_F(TerrainDefinitions, PlacementKeysStayInRange) {
    // Each list goes past its limit: 130 zones, sites and scene objects against 128, and 1032
    // planets against 1024. The site after the zones follows z129, which was dropped, and must not
    // end up on z127, the last zone kept.
    std::string defs = "[planet]\r\nname crowded\r\n";
    for (int i = 0; i < 130; ++i) defs += "[mzone] z" + std::to_string(i) + " 0 0\r\n";
    defs += "[scene] S 0 0\r\n[endplanet]\r\n[planet]\r\nname busy\r\n[mzone] one 0 0\r\n";
    for (int i = 0; i < 130; ++i) defs += "[scene] S 0 0\r\n";
    defs += "[endplanet]\r\n";
    for (int i = 0; i < 1030; ++i) defs += "[planet]\r\nname p" + std::to_string(i) + "\r\n[endplanet]\r\n";
    std::string scene = "[scene]\r\nname S\r\n";
    // No object definitions are loaded here, so A names nothing, yet the lines still count towards
    // the scene's limit.
    for (int i = 0; i < 130; ++i) scene += "object A 0 0 0 0 0 0\r\n";
    read("", defs, scene + "[endscene]\r\n");
    EXPECT_EQ(ded2PlanetCount, 1024);
    int zones = 0;
    for (ded2MZone* z = ded2Planets[0].mzones; z; z = z->next) ++zones;
    EXPECT_EQ(zones, 128);
    EXPECT_EQ(ded2MZoneSiteCount(ded2FindMZone(ded2Planets[0].mzones, 127)), 0) << "sites of a dropped zone go with it";
    EXPECT_EQ(ded2MZoneSiteCount(ded2Planets[1].mzones), 128);
    EXPECT_EQ(ded2SceneObjectCount(ded2FindScene("S")), 128);
}

TEST_F(TerrainDefinitions, PlanetLookupsMatchWholeNamesWithoutRegardToCase) {
    // The shorter name comes first on purpose: matched by part of a name, as planet types are,
    // MoonBase would find moon.
    read("", "[planet]\r\nname moon\r\n[endplanet]\r\n[planet]\r\nname moonbase\r\n[endplanet]\r\n");
    EXPECT_EQ(ded2FindPlanet("MOON"), &ded2Planets[0]);
    EXPECT_EQ(ded2FindPlanet("MoonBase"), &ded2Planets[1]);
    EXPECT_EQ(ded2FindPlanet("moo"), nullptr);
    EXPECT_EQ(ded2FindPlanet("moonbases"), nullptr) << "a planet is not another's by a part of its name";
    ded2FreeAllDefinitions();
    // With the tables empty, the lookups that otherwise fall back on a first entry, such as those
    // for types, trees and object definitions, have nothing to fall back on and must give null.
    EXPECT_EQ(ded2FindPlanet("moon"), nullptr);
    EXPECT_EQ(ded2FindPlanetType("TERRAN"), nullptr);
    EXPECT_EQ(ded2FindTree("oak"), nullptr);
    EXPECT_EQ(ded2FindFlock("gulls"), nullptr);
    EXPECT_EQ(ded2FindScene("S"), nullptr);
    EXPECT_EQ(ded2FindObjectDef("A"), nullptr);
}

TEST_F(TerrainDefinitions, TypeListsClimatesAndTheirLimits) {
    std::string types =
        "[weathersystem]\r\n";
    // The numbers after the level run from 1 to 10, so a value found in a field also tells its
    // column: skyDim is the second, the last part of the light the fifth, rain the sixth and snow
    // the seventh.
    for (int i = 0; i < 20; ++i) types += "w" + std::to_string(i) + " " + std::to_string(i * 10) + " 1 2 3 4 5 6 7 8 9 10\r\n";
    types += "[endweathersystem]\r\n"
             "[treelist]\r\nbirch b 1 10.5 2\r\nbirchling bl 2 5 1\r\n[endtreelist]\r\n"
             "[flocklist]\r\ncrows CROW 0 1 2 3.5 10 11 12 13 14\r\n[endflocklist]\r\n"
             "[treelist]\r\nelm e 3 12 1\r\n[endtreelist]\r\n"
             "[cratersystem]\r\nbowl\r\n[endcratersystem]\r\n"
             "[decalsystem]\r\nscorch\r\n[enddecalsystem]\r\n"
             "[planettype]\r\ntype green\r\nfogtable sky\r\nwatermap a b\r\ncloudmap c 3 0.5 0.75\r\n"
             "transitionmask m\r\n[textures]\r\n";
    // 18 textures, and below 17 climates with 18 heights each, go past limits of 16. The last
    // entry kept is checked each time, to show that the surplus is dropped and does not overwrite
    // it.
    for (int i = 0; i < 18; ++i) types += "t" + std::to_string(i) + " " + std::to_string(i) + " 7 w\r\n";
    types += "[endtextures]\r\n";
    for (int i = 0; i < 17; ++i)
        types += "[climate]\r\nname c" + std::to_string(i) +
                 "\r\nrange 1 2\r\nscale 1.5\r\ncloud 3\r\nbase 4\r\nwater 5\r\ntint 6 7 8\r\nweather 9 10\r\n"
                 "texhgt 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18\r\n"
                 "[treeset]\r\ntexture 1 2 3\r\ndensity 40\r\ntrees birch elm nosuch\r\n[endtreeset]\r\n"
                 "[treeset]\r\n[endtreeset]\r\n"
                 "[flockset]\r\nflocks crows\r\n[endflockset]\r\n[endclimate]\r\n";
    types += "[endplanettype]\r\n[planettype]\r\ntype GASEOUS\r\n";  // no end line: runs to the end
    read(types, "");

    EXPECT_EQ(ded2WeatherLevelCount, 20) << "the table grows with its lines";
    EXPECT_EQ(ded2WeatherLevels[19].level, 190);
    EXPECT_EQ(ded2WeatherLevels[19].skyDim, 2);
    EXPECT_EQ(ded2WeatherLevels[19].weatherLight[2], 5);
    EXPECT_EQ(ded2WeatherLevels[19].rain, 6);
    EXPECT_EQ(ded2WeatherLevels[19].snow, 7);

    ASSERT_NE(ded2FindTree("elm"), nullptr);
    EXPECT_EQ(ded2FindTree("elm")->index, 2) << "a list section read twice appends in file order";
    // Trees match the other way round from planet types: the text asked for may be any part of the
    // tree's name, so "ling" finds birchling. Asking for birch gives the first tree, as it stands
    // ahead of birchling.
    EXPECT_EQ(ded2FindTree("ling")->index, 1);
    EXPECT_EQ(ded2FindTree("oak"), ded2TreeList) << "no match gives the first";
    EXPECT_FLOAT_EQ(ded2TreeList->size, 10.5f);
    const ded2Flock* crows = ded2FindFlock("crows");
    EXPECT_STREQ(crows->model, "CROW");
    EXPECT_FLOAT_EQ(crows->f3, 3.5f);
    EXPECT_EQ(crows->i5, 14);
    EXPECT_EQ(ded2CraterSystemCount, 1);
    EXPECT_EQ(ded2DecalCount, 1);

    ASSERT_EQ(ded2PlanetTypeCount, 2);
    const ded2PlanetType& t = ded2PlanetTypes[0];
    // Type names are stored in upper case, whatever the file uses.
    EXPECT_STREQ(t.name, "GREEN");
    EXPECT_EQ(t.gaseous, 0);
    EXPECT_EQ(t.textureCount, 16);
    EXPECT_EQ(t.textureA[15], 15);
    EXPECT_EQ(t.textureB[3], 7);
    EXPECT_STREQ(t.textureNames2[2], "t2");
    EXPECT_FLOAT_EQ(t.cloudmapA, 0.5f);
    EXPECT_EQ(t.climateCount, 16);
    const ded2Climate& c = t.climates[15];
    EXPECT_EQ(c.texhgtCount, 16);
    EXPECT_EQ(c.texhgt[15], 16);
    EXPECT_FLOAT_EQ(c.scale, 1.5f);
    EXPECT_EQ(c.water, 5);
    EXPECT_EQ(c.weather[1], 10);
    ASSERT_NE(c.treeSets, nullptr);
    EXPECT_EQ(c.treeSets->treeCount, 3);
    EXPECT_EQ(c.treeSets->trees[2], ded2TreeList) << "an unknown tree gives the first";
    EXPECT_EQ(c.treeSets->density, 40);
    ASSERT_NE(c.treeSets->next, nullptr);
    // An empty set is kept as a link of the chain, so code walking the sets must expect one
    // without trees. The chain follows the file: the filled set comes first.
    EXPECT_EQ(c.treeSets->next->treeCount, 0);
    // The set points at the entry of the shared flock list and holds no copy, so the flocks must
    // be read before the climates and released with them.
    EXPECT_EQ(c.flockSets->flocks[0], crows);
    // Naming a type GASEOUS is enough to set its flag. It also shows that a block cut off by the
    // end of the text keeps what it has read.
    EXPECT_EQ(ded2PlanetTypes[1].gaseous, 1);
}

TEST_F(TerrainDefinitions, CrLfAndLfTextsReadAlike) {
    // Takes the text by value, so the caller's string stays as it was. The last word of a line is
    // where a difference would show, as a stray carriage return or a lost letter.
    auto lf = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    };
    ded2ParseObjects(lf(read_source("pteObjects.ini")));
    read(lf(read_source("ptetypes.ini")), lf(read_source("ptedefs.ini")), lf(read_source("pteScene.ini")));
    const ded2Planet* p = ded2FindPlanet("OrrinPrime");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->gheightmap, "orrin_prime");
    EXPECT_STREQ(p->type->name, "TERRAN");
    EXPECT_STREQ(p->type->textureWords[0], "sea");
    EXPECT_STREQ(p->type->climates[0].treeSets->trees[1]->name, "fir");
    EXPECT_EQ(p->planetday, 1310);
    EXPECT_STREQ(ded2MZoneSite(p->mzones, 0)->caste, "Military");
    EXPECT_EQ(ded2SceneObject(ded2FindScene("SCENE_OUTPOST"), 1)->groundLayer, 128);
}

TEST_F(TerrainDefinitions, SurplusEntriesAreDroppedAndUnendedBlocksRunToTheEnd) {
    // Of these three numbers only 129 is a usable layer index. The lists after it go past their
    // limits: 40 decals and craters against 32, 20 tree textures and trees against 16, and 40
    // flocks and 40 scene textures against 32.
    std::string types = "[sitetextures]\r\n300 far\r\n-1 neg\r\n129 pad\r\n[endsitetextures]\r\n[decalsystem]\r\n";
    for (int i = 0; i < 40; ++i) types += "d" + std::to_string(i) + "\r\n";
    types += "[enddecalsystem]\r\n[cratersystem]\r\n";
    for (int i = 0; i < 40; ++i) types += "c" + std::to_string(i) + "\r\n";
    types += "[endcratersystem]\r\n[treelist]\r\nt 1 0 1 1\r\n[endtreelist]\r\n[flocklist]\r\nf M 0\r\n[endflocklist]\r\n"
             "[planettype]\r\ntype FIRST\r\n[climate]\r\n[treeset]\r\ntexture";
    for (int i = 0; i < 20; ++i) types += " " + std::to_string(i);
    types += "\r\ntrees";
    for (int i = 0; i < 20; ++i) types += " t";
    types += "\r\n[endtreeset]\r\n[flockset]\r\nflocks";
    for (int i = 0; i < 40; ++i) types += " f";
    types += "\r\n[endflockset]\r\n[endclimate]\r\n"
             // no end line: the next header's lines are read into this block
             "[planettype]\r\ntype SECOND\r\n";
    std::string scene = "[scene]\r\nname S\r\n";
    for (int i = 0; i < 40; ++i) scene += "texture 0 0 1 1\r\n";
    // Records are counted by their headers, but a block ends only at its end line. The first
    // planet thus reads on through the second header: its name becomes a, then b, and the text is
    // used up. The second record is counted and left at its defaults.
    read(types, "[planet]\r\nname a\r\n[planet]\r\nname b\r\n", scene + "[endscene]\r\n");
    ASSERT_EQ(ded2PlanetCount, 2);
    EXPECT_STREQ(ded2Planets[0].name, "b");
    EXPECT_STREQ(ded2Planets[1].name, "");
    EXPECT_EQ(ded2Planets[1].index, 1) << "an unfilled record keeps its index and defaults";
    EXPECT_EQ(ded2Planets[1].planetday, 1440);
    EXPECT_STREQ(ded2Planets[1].gasmap, "Skyplane");
    EXPECT_EQ(ded2Engine.siteLayerCount, 1) << "numbers outside the layer table are dropped";
    EXPECT_STREQ(ded2Engine.layers[129].name, "pad");
    EXPECT_EQ(ded2DecalCount, 32);
    EXPECT_EQ(ded2CraterSystemCount, 32);
    EXPECT_STREQ(ded2CraterSystems[31].name, "c31");
    ASSERT_EQ(ded2PlanetTypeCount, 2);
    EXPECT_STREQ(ded2PlanetTypes[0].name, "SECOND") << "the unended block read the next one's type line";
    EXPECT_STREQ(ded2PlanetTypes[1].name, "") << "counted but unfilled: its defaults";
    EXPECT_EQ(ded2PlanetTypes[1].climateCount, 0);
    const ded2TreeSet* trees = ded2PlanetTypes[0].climates[0].treeSets;
    ASSERT_NE(trees, nullptr);
    EXPECT_EQ(trees->textureCount, 16);
    EXPECT_EQ(trees->treeCount, 16);
    EXPECT_EQ(ded2PlanetTypes[0].climates[0].flockSets->flockCount, 32);
    EXPECT_EQ(ded2FindScene("S")->textureCount, 32);
    // The empty name of record 1 occurs in any text, so the matching rule alone would let it
    // answer for all unknown types. It has to be passed over, and X gets the first type by the
    // fallback.
    EXPECT_EQ(ded2FindPlanetType("X"), &ded2PlanetTypes[0]) << "an unnamed type names nothing";
}

TEST_F(TerrainDefinitions, ObjectAndSceneKeysAndTheirEdgeCases) {
    ded2ParseObjects(
        "id 99\r\n"  // before the first name: ignored
        "[object]\r\nname HUT\r\nid 4\r\nclass 300\r\ntype 2\r\nsize 30\r\nextents -1 -2 3 4.5\r\n[endobject]\r\n"
        "[object]\r\nname TOWER\r\n[endobject]\r\n");
    ASSERT_NE(ded2FindObjectDef("TOWER"), nullptr);
    const ded2ObjectDef* tower = ded2FindObjectDef("TOWER");
    // Without an id line an object takes its position, counted from zero, so the second block gets
    // 1.
    EXPECT_EQ(tower->id, 1);
    EXPECT_FLOAT_EQ(tower->extents[0], -40);
    EXPECT_FLOAT_EQ(tower->extents[3], 40);
    const ded2ObjectDef* hut = ded2FindObjectDef("HUT");
    EXPECT_EQ(hut, ded2ObjectDefs);
    // The class is kept in one byte, so 300 is stored as 44.
    EXPECT_EQ(hut->objectClass, 300 & 0xFF);
    EXPECT_FLOAT_EQ(hut->extents[3], 4.5f);
    EXPECT_EQ(ded2FindObjectDef("hut"), hut) << "no exact match gives the first";

    ded2ParseScenes(
        "[scene]\r\nname A\r\nid 7\r\n[endscene]\r\n"
        "[scene]\r\nname B\r\nflags 1\r\ndname Old Mine\r\nstart 1 2 3 4 5 6\r\nextents -10 -20 30 40\r\n"
        "object HUT 1 2 3 4 5 6\r\nobject HUT 1 2 3 4 5 6 1 130\r\nobject NOPE 0 0 0 0 0 0\r\n"
        "texture -1 2 130 1\r\ntexture 3 4 5 2\r\n[endscene]\r\n"
        "[scene]\r\nname C\r\n[endscene]\r\n");
    const ded2Scene* a = ded2FindScene("A");
    const ded2Scene* b = ded2FindScene("B");
    const ded2Scene* c = ded2FindScene("C");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->id, 7);
    EXPECT_EQ(c->id, 2) << "the third block without an id";
    // The next id is one above the largest in use, not the number of scenes: 7 is the largest
    // here, so 8 follows although there are three.
    EXPECT_EQ(ded2NextSceneId(), 8);
    EXPECT_DOUBLE_EQ(c->x1, -400);
    EXPECT_DOUBLE_EQ(c->z2, 400);
    EXPECT_EQ(b->flags, 1);
    EXPECT_STREQ(b->displayName, " Old Mine");
    EXPECT_FLOAT_EQ(b->start[5], 6);
    EXPECT_DOUBLE_EQ(b->x1, -10);
    EXPECT_DOUBLE_EQ(b->z1, -20);
    EXPECT_DOUBLE_EQ(b->x2, 30);
    EXPECT_DOUBLE_EQ(b->z2, 40);
    ASSERT_EQ(ded2SceneObjectCount(b), 3);
    // The last two words of an object line are optional and read as 0 when absent. The second line
    // gives them as 1 and 130.
    EXPECT_EQ(ded2SceneObject(b, 0)->raiseToSea, 0);
    EXPECT_EQ(ded2SceneObject(b, 0)->groundLayer, 0);
    EXPECT_EQ(ded2SceneObject(b, 1)->raiseToSea, 1);
    EXPECT_EQ(ded2SceneObject(b, 1)->groundLayer, 130);
    EXPECT_FLOAT_EQ(ded2SceneObject(b, 1)->rotation[2], 6);
    EXPECT_EQ(ded2SceneObject(b, 2)->def, hut) << "an unknown name gets the first definition";
    EXPECT_EQ(ded2SceneObject(b, 3), nullptr);
    EXPECT_EQ(ded2SceneObject(b, -1), nullptr);
    EXPECT_EQ(ded2SceneObject(c, 0), nullptr);
    ASSERT_EQ(b->textureCount, 2);
    EXPECT_EQ(b->textures[0].dx, -1);
    EXPECT_EQ(b->textures[0].dz, 2);
    EXPECT_EQ(b->textures[0].layer, 130);
    EXPECT_EQ(b->textures[0].level, 1);
    // The level on this line is 2 and is stored as 0, while the 1 on the line before is kept.
    EXPECT_EQ(b->textures[1].level, 0);

    ded2Scene* added = ded2AddScene("D");
    EXPECT_EQ(added->id, 8);
    // A scene added by code starts with smaller bounds than one read from a file, which gets -400
    // to 400 when its block has no extents.
    EXPECT_DOUBLE_EQ(added->x1, -100);
    EXPECT_EQ(added->addItem("HUT", 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(ded2LastScene, added);

    // The largest id there is: the scenes after it hold there.
    ded2ParseScenes("[scene]\r\nname A\r\nid 2147483647\r\n[endscene]\r\n[scene]\r\nname B\r\n[endscene]\r\n");
    // One above the largest id would overflow a signed 32-bit number here, so the value stays at
    // the maximum. Ids are then no longer unique, as the scene added next shows.
    EXPECT_EQ(ded2NextSceneId(), INT32_MAX);
    EXPECT_EQ(ded2AddScene("C")->id, INT32_MAX);
}

TEST_F(TerrainDefinitions, ReadingFreeingAndReadingAgainLeavesNothingBehind) {
    // The second round is the real check: a count or list tail left over from the first would give
    // more than two planets, or a first tree whose index is not 0.
    for (int round = 0; round < 2; ++round) {
        ded2ParseObjects(read_source("pteObjects.ini"));
        read(read_source("ptetypes.ini"), read_source("ptedefs.ini"), read_source("pteScene.ini"));
        EXPECT_EQ(ded2PlanetCount, 2);
        EXPECT_EQ(ded2TreeList->index, 0);
        ded2FreeAllDefinitions();
        // The heads must be null and not just freed, because the fixture releases the tables once
        // more after the test and the lookups read them.
        EXPECT_EQ(ded2Planets, nullptr);
        EXPECT_EQ(ded2PlanetTypes, nullptr);
        EXPECT_EQ(ded2WeatherLevels, nullptr);
        EXPECT_EQ(ded2TreeList, nullptr);
        EXPECT_EQ(ded2FlockList, nullptr);
        EXPECT_EQ(ded2Scenes, nullptr);
        EXPECT_EQ(ded2ObjectDefs, nullptr);
    }
}

namespace {

// Writes to stderr because that is the stream a death test compares with its expected text. The
// line shows that the hook ran before the process ended.
void terrain_shutdown_for_test() { std::fputs("orderly shutdown\n", stderr); }

}  // namespace

TEST_F(TerrainDefinitions, AMissingFileShowsItsBoxThenEndsThroughTheShutdownWithCodeOne) {
    qvtest::TempDir dir;
    // Only two of the four definition files are put in place, so each failing load below has
    // exactly one file to miss.
    dir.write("terrain/ptetypes.ini", read_source("ptetypes.ini"));
    dir.write("terrain/pteObjects.ini", read_source("pteObjects.ini"));
    resfs_parse_setup_text("[resource]\narchive=reslib3\ndirectory=terrain\\\ninclude=*.*\n", dir.str());
    ded2ResourceSet = resfs_open("reslib3");
    ASSERT_NE(ded2ResourceSet, 0);
    // The load functions hand back the error as text, empty on success, and leave the decision to
    // the caller. The read functions further down end the program on the same error.
    EXPECT_EQ(ded2LoadTypesAndDefs(ded2ResourceSet), "Cannot find file ptedefs.ini");
    // ptetypes.ini is present, yet no type was taken from it: both files must be found before
    // either is parsed, so a failure leaves no half-filled tables.
    EXPECT_EQ(ded2PlanetTypeCount, 0) << "nothing is read";
    EXPECT_EQ(ded2LoadScenes(ded2ResourceSet), "Cannot find file pteScene.ini");
    EXPECT_EQ(ded2LoadObjects(ded2ResourceSet), "");
    // The hook must be set before the death tests, since each runs in a child process that has to
    // see it. The child's exit does not touch this process, so one setting serves both.
    game_shutdown_hook = terrain_shutdown_for_test;
    // The pattern fixes the order as well as the texts: first the message, then the line from the
    // shutdown hook.
    EXPECT_EXIT(ded2ReadTypesAndDefs(), testing::ExitedWithCode(1), "DED2 Error Cannot find file ptedefs.ini\norderly shutdown");
    EXPECT_EXIT(ded2ReadScenes(), testing::ExitedWithCode(1), "DED2 Error Cannot find file pteScene.ini\norderly shutdown");
    // The fixture releases only the definitions, so the hook, the resource set and the file system
    // have to be put back here or they would carry over into later tests. This happens while the
    // temporary folder still exists, as dir is destroyed at the end of the test.
    game_shutdown_hook = nullptr;
    ded2ResourceSet = 0;
    resfs_static_tear_down();
}
