// Time of day, weather, climates by latitude and the light update, and the
// craters of a planet, over the demo definition texts with the demo planet
// as the current one (no maps, no window).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "terrain/terrain.h"
#include "tests/support/test_support.h"

namespace {

// QV_SOURCE_DIR has to expand to a string literal, because it is joined to the folder literal at
// compile time; only the file name is appended at run time.
std::string light_demo_text(const char* name) {
    return qvtest::read_file(std::string(QV_SOURCE_DIR "/data/terrain/") + name);
}

// 819,200 units: 4 matches the planetSize set below, and at 800 units a cell the planet is 1,024
// cells wide, which puts its centre in cell 512.
constexpr int lightExtent = 4 * 204800;

// The demo definitions, OrrinPrime as the current planet of a 1,440-minute
// day, the camera at the planet's centre; everything reset afterwards.
class TerrainLight : public ::testing::Test {
protected:
    // The definitions, engine settings and camera are globals, so each test starts by freeing and
    // reading them again. A failed ASSERT in here makes gtest skip the test body, so no test runs
    // on a missing planet or type.
    void SetUp() override {
        ded2FreeAllDefinitions();
        ded2ParseObjects(light_demo_text("pteObjects.ini"));
        ded2ParseScenes(light_demo_text("pteScene.ini"));
        ded2ParseTypesAndDefs(light_demo_text("ptetypes.ini"), light_demo_text("ptedefs.ini"));
        // Checked before the pointer below is taken into the planet table.
        ASSERT_EQ(ded2PlanetCount, 2);
        ded2CurrentPlanet = &ded2Planets[0];
        ded2CurrentType = ded2CurrentPlanet->type;
        ASSERT_NE(ded2CurrentType, nullptr);
        ded2Engine.planetSize = 4;
        ded2Engine.worldExtent = lightExtent;
        ded2Engine.dayLength = 1440;
        ded2Engine.fogOn = 1;
        // The sky colour formula reads this global copy of the planet's tint, not the planet
        // record, so it has to be filled by hand here.
        for (int c = 0; c < 3; ++c) ded2Tint[c] = ded2CurrentPlanet->tintcolor[c];
        // Raised before the camera is set, so that the position is worked out afresh and nothing
        // is carried over from an earlier test.
        ded2Engine.rebuildAll = 1;
        ded2SetCamera(lightExtent / 2, 10, lightExtent / 2);
    }
    // Puts the shared globals back for whatever test runs next in the same process. The type
    // pointer is cleared because it pointed into the tables just freed, and rebuildAll and relight
    // are left at 1 so that the next user starts with a full rebuild.
    void TearDown() override {
        ded2FreeAllDefinitions();
        ded2CurrentType = nullptr;
        ded2Light = ded2LightState{};
        ded2Camera = ded2CameraRecord{};
        ded2SkyDome.skyColour = 0;
        ded2Engine.planetSize = ded2Engine.worldExtent = ded2Engine.dayLength = ded2Engine.timeOfDay = 0;
        ded2Engine.darkness = ded2Engine.fogOn = 0;
        ded2Engine.fogRed = ded2Engine.fogGreen = ded2Engine.fogBlue = 0;
        ded2Engine.rebuildAll = ded2Engine.relight = 1;
        ded2ActiveCraterCount = 0;
        for (int& c : ded2Tint) c = 0;
    }
    // The update runs now whatever its counter says.
    static void relightNow() {
        ded2Engine.relight = 1;
        ded2UpdateLighting();
        // Lowered again so that later calls in the same test depend on the frame counter alone.
        ded2Engine.relight = 0;
    }
    // A weather table of the test's own in place of the read one.
    void useWeather(std::vector<ded2WeatherLevel> levels) {
        // Only the first swap saves the read table. A second call in the same test would otherwise
        // save a pointer to the test's own vector, and the real table would be lost.
        if (!saved) {
            saved = ded2WeatherLevels;
            savedCount = ded2WeatherLevelCount;
        }
        // The global is a bare pointer, so the records are moved into a member that outlives the
        // call. The next swap replaces them, and the pointer and count are then set again
        // together.
        table = std::move(levels);
        ded2WeatherLevels = table.empty() ? nullptr : table.data();
        ded2WeatherLevelCount = int32_t(table.size());
        // Stored levels lie in 0..255, so -1 equals none of them and the next set counts as a
        // change, even to the level used just before.
        ded2Light.weatherLevel = -1;
    }
    // Does nothing when no table was swapped in. A test that calls useWeather runs this before it
    // ends, so that the read table is back in the global when TearDown frees the definitions.
    void restoreWeather() {
        if (!saved) return;
        ded2WeatherLevels = saved;
        ded2WeatherLevelCount = savedCount;
        saved = nullptr;
    }
    // Builds a record from few numbers: rain is half the snow, rounded down, and the one cloud
    // value also fills skyDim and the three light channels, so a single expected number can check
    // them all.
    static ded2WeatherLevel weather(uint8_t level, uint8_t snow, uint8_t cloud = 0) {
        ded2WeatherLevel w;
        w.level = level;
        w.snow = snow;
        w.rain = uint8_t(snow / 2);
        w.cloudLevel = cloud;
        w.skyDim = cloud;
        w.weatherLight[0] = w.weatherLight[1] = w.weatherLight[2] = cloud;
        return w;
    }

    std::vector<ded2WeatherLevel> table;
    // Also serves as the flag that a swap is in force: null means the global still holds the read
    // table.
    ded2WeatherLevel* saved = nullptr;
    int32_t savedCount = 0;
};

}  // namespace

TEST_F(TerrainLight, TheTimeOfDayComesBackIntoTheDayOnce) {
    const struct {
        int day, minutes, result;
    } rows[] = {{1440, 1500, 60}, {1440, -30, 1410}, {1440, 1440, 1440}, {1440, 0, 0}, {1310, 1400, 90}};
    for (const auto& row : rows) {
        ded2Engine.dayLength = row.day;
        // No row ends at 7, so every row is a real change and has to move the counter from 0 to
        // 60.
        ded2Engine.timeOfDay = 7;
        ded2Light.frameCounter = 0;
        ded2SetTimeOfDay(row.minutes);
        EXPECT_EQ(ded2GetTimeOfDay(), row.result) << row.minutes;
        EXPECT_EQ(ded2Light.frameCounter, 60) << "a change runs the next update";
    }
    // The last row left the time at 90, so setting 90 again must leave the counter where it
    // stands.
    ded2Light.frameCounter = 3;
    ded2SetTimeOfDay(90);
    EXPECT_EQ(ded2Light.frameCounter, 3) << "the same time changes nothing";

    const struct {
        int day, minutes1440, result;
    } scaled[] = {{1310, 0, 0}, {1310, 720, 655}, {1310, 1440, 1310}, {600, 1080, 450}};
    for (const auto& row : scaled) {
        ded2Engine.dayLength = row.day;
        ded2SetTimeOfDayScaled(row.minutes1440);
        EXPECT_EQ(ded2GetTimeOfDay(), row.result) << row.day << " " << row.minutes1440;
    }
}

TEST_F(TerrainLight, DarknessFollowsTheLocalTimeAndTheLatitudeTheCamerasZ) {
    const struct {
        double x, z;
        int minutes;
        // Local time shifts by 1,440 minutes over the planet's width, measured from the centre: a
        // quarter east turns 1200 into 1560, which wraps to 120. Latitude is 0 at the z edges and
        // 255 in the middle; halfway it is 127.5, which comes out as 127 on one side and 128 on
        // the other. The z of -100 wraps to 819,100, close to the far edge, hence 1.
        int localTime, darkness, latitude;
    } rows[] = {
        {lightExtent / 2, lightExtent / 2, 720, 720, 40, 255},
        {lightExtent / 2, 0, 90, 90, 227, 0},                   // 255 + (200 - 255) x 90 / 180
        {lightExtent / 2, lightExtent / 4, 0, 0, 255, 127},
        {lightExtent / 2, lightExtent * 0.75, 1439, 1439, 254, 128},
        {lightExtent * 0.75, lightExtent / 2, 1200, 120, 255 - 55 * 120 / 180 - 1, 255},  // a quarter east: +360
        {0, lightExtent / 2, 100, 820, 51, 255},  // the west edge: -720; 40 + (60 - 40) x 100 / 180
        {lightExtent / 2, -100, 720, 720, 40, 1},  // below 0: the wrapped position
    };
    for (const auto& row : rows) {
        // Each row jumps the camera far across the planet, so the rebuild is asked for again
        // before every move.
        ded2Engine.rebuildAll = 1;
        ded2SetCamera(row.x, 10, row.z);
        ded2SetTimeOfDay(row.minutes);
        // Local time, darkness and latitude are read after the update, since the time setter alone
        // only moves the counter on.
        relightNow();
        EXPECT_EQ(ded2Light.localTime, row.localTime) << row.x << " " << row.z << " " << row.minutes;
        EXPECT_EQ(ded2Engine.darkness, row.darkness) << row.x << " " << row.z << " " << row.minutes;
        EXPECT_EQ(ded2Light.latitude, row.latitude) << row.x << " " << row.z << " " << row.minutes;
    }
}

TEST_F(TerrainLight, WeatherValuesBlendBetweenTheRecordsAroundTheLevel) {
    // Neither end of 0..255 has a record here, so the rows can go outside the table on both sides.
    const std::vector<ded2WeatherLevel> two = {weather(100, 0, 40), weather(200, 50, 80)};
    // The pair at 100 acts as a step. Below it the first record holds, giving snow 10; above it
    // the blend starts from the second, so level 150 gives 90 + (50 - 90) / 2 = 70.
    const std::vector<ded2WeatherLevel> shared = {weather(100, 10), weather(100, 90), weather(200, 50)};
    const struct {
        const std::vector<ded2WeatherLevel>* levels;
        int level;
        int stored, snow, cloud;
    } rows[] = {
        {&two, 150, 150, 25, 60},
        {&two, 100, 100, 0, 40},
        {&two, 200, 200, 50, 80},
        {&two, 175, 175, 37, 70},
        {&two, 50, 50, 0, 40},    // before the first record: the first
        {&two, 250, 250, 50, 80}, // past the last: the last
        {&two, 999, 255, 50, 80}, // clamped into 0..255
        {&shared, 50, 50, 10, 0}, // two records of one level: the lower one
        {&shared, 150, 150, 70, 0},
    };
    for (const auto& row : rows) {
        useWeather(*row.levels);
        // Cleared in each row, so that the 1 expected below can only come from this row's weather
        // change.
        ded2Engine.relight = 0;
        ded2SetWeather(row.level);
        EXPECT_EQ(ded2Light.weatherLevel, row.stored) << row.level;
        EXPECT_EQ(ded2Light.snow, row.snow) << row.level;
        EXPECT_EQ(ded2Light.cloudLevel, row.cloud) << row.level;
        EXPECT_EQ(ded2Light.skyDim, row.cloud) << row.level;
        EXPECT_EQ(ded2Light.weatherLight[2], row.cloud) << row.level;
        EXPECT_EQ(ded2Engine.relight, 1) << row.level;
    }
    // The last row stored level 150. Both setters compare against that one stored level, so
    // neither may raise the flag.
    ded2Engine.relight = 0;
    ded2SetWeather(150);
    ded2SetSkyLight(150);
    EXPECT_EQ(ded2Engine.relight, 0) << "the same level changes nothing";

    useWeather({});
    // Values other than zero, so that the zeros expected below show a write and not a leftover.
    ded2Light.snow = ded2Light.cloudLevel = 9;
    ded2SetSkyLight(128);
    EXPECT_EQ(ded2Light.weatherLevel, 128);
    EXPECT_EQ(ded2Light.snow, 0) << "an empty table gives zero values";
    EXPECT_EQ(ded2Light.cloudLevel, 0);
    // The level stored is still 128, now with zero values. With the read table back, setting 128
    // again would be skipped as no change, which is why the level is moved to 0 first.
    restoreWeather();

    ded2Light.weatherLevel = 0;  // as the planet load does, so that 128 is a change
    ded2SetWeather(128);         // the demo's "fair" record
    EXPECT_EQ(ded2Light.cloudLevel, 96);
    EXPECT_EQ(ded2Light.weatherLight[0], 226);
    EXPECT_EQ(ded2Light.weatherLight[2], 224);

    // Seeded so that the zeros below prove that a gaseous type clears snow and rain, while the
    // level of 30 passed in is not stored.
    ded2Light.snow = ded2Light.rain = 5;
    ded2CurrentType = &ded2PlanetTypes[2];
    ASSERT_EQ(ded2CurrentType->gaseous, 1);
    ded2SetWeather(30);
    EXPECT_EQ(ded2Light.snow, 0);
    EXPECT_EQ(ded2Light.rain, 0);
    EXPECT_EQ(ded2Light.weatherLevel, 128) << "a gas giant keeps no level";
}

TEST_F(TerrainLight, TheDemoTypesClimateBandsAndTheirGaps) {
    // Fills one entry for each latitude 0..255 from the current type, so it has to run after the
    // type is set and before a climate is selected.
    ded2BuildClimateBands();
    const ded2LightState& l = ded2Light;
    const struct {
        int band;
        float scale;
        int weatherLow, weatherHigh, step3;
    } rows[] = {
        {0, 0.8f, 96, 255, 6},    {30, 0.8f, 96, 255, 6},   {60, 0.8f, 96, 255, 6},   // tundra 0..60
        {61, 0.82f, 86, 249, 8},  {65, 0.9f, 48, 227, 18},  {69, 0.98f, 9, 205, 27},  // gap to temperate
        {70, 1.0f, 0, 200, 30},   {180, 1.0f, 0, 200, 30},                            // temperate 70..180
        {185, 1.1f, 0, 180, 37},                                                      // gap to tropic
        {190, 1.2f, 0, 160, 45},  {255, 1.2f, 0, 160, 45},                            // tropic 190..255
    };
    for (const auto& row : rows) {
        // The scale is an interpolated float, so it is compared with a tolerance, unlike the
        // integers.
        EXPECT_NEAR(l.bandScale[row.band], row.scale, 1e-5) << row.band;
        EXPECT_EQ(l.bandWeather[row.band][0], row.weatherLow) << row.band;
        EXPECT_EQ(l.bandWeather[row.band][1], row.weatherHigh) << row.band;
        EXPECT_EQ(l.bandTexHeights[row.band][3], row.step3) << row.band;
        EXPECT_EQ(l.bandWater[row.band], 0.0f) << row.band;
    }
    EXPECT_EQ(l.bandTexHeightCount, 6);

    const struct {
        int latitude;
        const char* climate;
        const char* next;
        int percent;
        int fog[3];
    } select[] = {
        {30, "tundra", "", 100, {206, 214, 232}},
        {65, "tundra", "temperate", 50, {203, 213, 216}},
        {100, "temperate", "", 100, {200, 212, 200}},
        {185, "temperate", "tropic", 50, {209, 210, 193}},
        {255, "tropic", "", 100, {218, 208, 186}},
    };
    for (const auto& row : select) {
        ded2Light.latitude = row.latitude;
        ded2SelectClimate();
        EXPECT_STREQ(l.climate, row.climate) << row.latitude;
        EXPECT_STREQ(l.nextClimate, row.next) << row.latitude;
        EXPECT_EQ(l.climatePercent, row.percent) << row.latitude;
        EXPECT_EQ(std::vector<int>({ded2Engine.fogRed, ded2Engine.fogGreen, ded2Engine.fogBlue}),
                  std::vector<int>(row.fog, row.fog + 3))
            << row.latitude;
    }
    // Latitude 65 again, now for the values that selection copies from the bands: 18 and 48 are
    // the band numbers checked above. Tree sets are a pointer and cannot be blended, so one
    // climate's set is taken whole.
    ded2Light.latitude = 65;
    ded2SelectClimate();
    EXPECT_EQ(l.treeSets, ded2CurrentType->climates[0].treeSets) << "the vegetation of the climate before the gap";
    // Rules out that the two pointers are equal only because both are null.
    EXPECT_NE(l.treeSets, nullptr);
    EXPECT_EQ(l.texHeights[3], 18);
    EXPECT_EQ(l.weatherLow, 48);
}

// A latitude before the first climate or after the last takes that climate.
TEST_F(TerrainLight, LatitudesOutsideEveryClimateTakeTheNearestEnd) {
    // Two climates that leave 0..19, 61..99 and 201..255 uncovered, unlike the demo type, whose
    // climates reach both ends.
    ded2PlanetType type;
    type.climateCount = 2;
    std::strcpy(type.climates[0].name, "first");
    type.climates[0].rangeLow = 20;
    type.climates[0].rangeHigh = 60;
    type.climates[0].scale = 1.0f;
    type.climates[0].tint[0] = 100;
    std::strcpy(type.climates[1].name, "last");
    type.climates[1].rangeLow = 100;
    type.climates[1].rangeHigh = 200;
    type.climates[1].scale = 2.0f;
    type.climates[1].tint[0] = 200;
    ded2CurrentType = &type;
    ded2BuildClimateBands();
    const struct {
        int latitude;
        float scale;
        const char* climate;
        int percent, red;
    } rows[] = {{0, 1.0f, "first", 100, 100},  {19, 1.0f, "first", 100, 100}, {80, 1.5f, "first", 50, 150},
                {201, 2.0f, "last", 100, 200}, {255, 2.0f, "last", 100, 200}};
    for (const auto& row : rows) {
        EXPECT_FLOAT_EQ(ded2Light.bandScale[row.latitude], row.scale) << row.latitude;
        ded2Light.latitude = row.latitude;
        ded2SelectClimate();
        EXPECT_STREQ(ded2Light.climate, row.climate) << row.latitude;
        EXPECT_EQ(ded2Light.climatePercent, row.percent) << row.latitude;
        EXPECT_FLOAT_EQ(ded2Light.climateScale, row.scale) << row.latitude;
        EXPECT_EQ(ded2Engine.fogRed, row.red) << row.latitude;
    }
}

TEST_F(TerrainLight, TheSkyColourAndTheUpdatesCadence) {
    // With darkness 40 at noon the red is ((204 + 218) >> 1) + 226 - 40 - 200 = 197, or C5. In the
    // same way green is 209 + 226 - 240 = 195, or C3, and blue 202 + 224 - 240 = 186, or BA.
    ded2SetWeather(128);  // light 226, 226, 224
    ded2SetTimeOfDay(720);
    ded2Engine.rebuildAll = 1;  // selects the equator's climate: tropic (218, 208, 186)
    ded2UpdateLighting();
    // With both flags down only the frame counter can start the updates that follow.
    ded2Engine.rebuildAll = ded2Engine.relight = 0;
    // ((tint + fog) >> 1) + light - darkness - 200 with tint (204, 210, 218) and darkness 40.
    EXPECT_EQ(ded2Light.skyColour, 0xFFC5C3BAu);
    EXPECT_EQ(ded2SkyDome.skyColour, ded2Light.skyColour);

    // The setter would put the counter at 60 and make the very next call update, so the time is
    // written directly and darkness stays at the noon value until the count is reached.
    ded2Engine.timeOfDay = 0;  // midnight, without the setter's nudge
    for (int i = 0; i < 59; ++i) ded2UpdateLighting();
    EXPECT_EQ(ded2Engine.darkness, 40) << "59 calls change nothing";
    ded2UpdateLighting();
    EXPECT_EQ(ded2Engine.darkness, 255) << "the 60th updates";
    // At darkness 255 the red sum is 211 + 226 - 255 - 200 = -18. Each channel stops at 0 here and
    // must not borrow from its neighbour in the packed colour.
    EXPECT_EQ(ded2Light.skyColour, 0xFF000000u | 0u << 16 | 0u << 8 | 0u);

    // The flag is set on the planet and not on its type. What remains is the mean of tint and fog
    // (211, 209, 202), although it is still midnight. The next SetUp reads the planets again, so
    // the change does not last.
    ded2CurrentPlanet->gaseous = 1;  // a gas sky over a solid planet: no day, no weather
    relightNow();
    EXPECT_EQ(ded2Light.skyColour, 0xFF000000u | 211u << 16 | 209u << 8 | 202u);
}

TEST_F(TerrainLight, CratersJoinTheirPlanetsListAndTheActiveTableNearTheCamera) {
    // Lowered first, so that the 1 expected below comes from adding craters.
    ded2Engine.rebuildAll = 0;
    // Names match whatever their case. Each planet keeps its own list in the order of adding, with
    // indexes from 0, so the third crater here is number 0 on the second planet.
    ded2AddCrater("ORRINPRIME", 1000.0, 2000.0, 5);
    ded2AddCrater("nowhere", -1000.0, 1600.0, 7);  // an unknown name: the first planet
    ded2AddCrater("vashti", 0, 0, 3);
    EXPECT_EQ(ded2Engine.rebuildAll, 1) << "the next camera set rebuilds";
    const ded2Crater* c = ded2Planets[0].craters;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->index, 0);
    // Cells are 800 units wide: 1000 / 800 gives 1 and 2000 / 800 gives 2. For the next crater
    // -1000 / 800 is -1.25 and becomes -1, where rounding down would give -2.
    EXPECT_EQ(c->cellX, 1);
    EXPECT_EQ(c->cellZ, 2);
    // No strength was passed; 100 is what a new crater gets.
    EXPECT_EQ(c->strength, 100);
    EXPECT_EQ(c->radius, 5);
    ASSERT_NE(c->next, nullptr);
    EXPECT_EQ(c->next->index, 1);
    EXPECT_EQ(c->next->cellX, -1) << "integer division truncates";
    EXPECT_EQ(c->next->next, nullptr);
    ASSERT_NE(ded2Planets[1].craters, nullptr);
    EXPECT_EQ(ded2Planets[1].craters->index, 0);

    // The camera's global cell is (512, 512) at the planet's centre.
    ded2FreePlanets();
    ded2ParseTypesAndDefs(light_demo_text("ptetypes.ini"), light_demo_text("ptedefs.ini"));
    ded2CurrentPlanet = &ded2Planets[0];
    ASSERT_EQ(ded2Camera.globalCellX, 512);
    const struct {
        int east, north;
        bool active;
    } rows[] = {{130, 0, true}, {140, 0, false}, {-130, 0, true}, {-140, 0, false},
                {0, 137, true}, {0, 138, false}, {0, -137, true}, {0, -138, false}};
    // The extra 400 puts each crater in the middle of its cell, and one crater a row makes the
    // list index equal to the row number.
    for (const auto& row : rows)
        ded2Planets[0].addCrater((512 + row.east) * 800.0 + 400, (512 + row.north) * 800.0 + 400, 10);
    ded2CollectCraters();
    ASSERT_EQ(ded2ActiveCraterCount, 4);
    // k walks the active table while i walks the rows, so this also checks that the table keeps
    // the list's order.
    int k = 0;
    for (int i = 0; i < 8; ++i)
        if (rows[i].active) EXPECT_EQ(ded2ActiveCraters[k++]->index, i);
    // Bounds are cell offsets from the camera: 130 - 10 and 130 + 10 across, and 0 - 10 for the
    // near side.
    EXPECT_EQ(ded2ActiveCraters[0]->left, 120.0f);
    EXPECT_EQ(ded2ActiveCraters[0]->right, 140.0f);
    EXPECT_EQ(ded2ActiveCraters[0]->near, -10.0f);

    // All forty lie within 39 cells of the camera, so only the table's size can stop them. The
    // four active ones from before come first, and 28 of these, indexes 8 to 35, fill the rest.
    for (int i = 0; i < 40; ++i) ded2Planets[0].addCrater(512 * 800.0 + i * 800, 512 * 800.0, 2);
    ded2CollectCraters();
    ASSERT_EQ(ded2ActiveCraterCount, 32) << "the first 32 in list order";
    EXPECT_EQ(ded2ActiveCraters[3]->index, 6);
    EXPECT_EQ(ded2ActiveCraters[31]->index, 8 + 27);

    // Without a current planet the table has to be emptied, or it would keep pointers to the
    // craters collected before.
    ded2CurrentPlanet = nullptr;
    ded2CollectCraters();
    EXPECT_EQ(ded2ActiveCraterCount, 0);
}

TEST(TerrainCraterProfile, AFileFillsAtMostTheProfile) {
    const struct {
        size_t size;
        size_t copied;
    } rows[] = {{0, 0}, {100, 100}, {32768, 32768}, {40000, 32768}};
    for (const auto& row : rows) {
        // 0xEE marks bytes the copy never touched; at the four places checked below the file
        // pattern has other values.
        std::vector<uint8_t> profile(32768, 0xEE);
        std::vector<uint8_t> file(row.size);
        for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 7);
        EXPECT_EQ(ded2CopyCraterProfile(file, profile.data()), row.copied) << row.size;
        // The first and last bytes of the profile, and 99 and 100 on either side of the end of the
        // 100-byte file.
        for (size_t i : {size_t(0), size_t(99), size_t(100), size_t(32767)})
            EXPECT_EQ(profile[i], i < row.copied ? uint8_t(i * 7) : 0xEE) << row.size << " at " << i;
    }
}

TEST_F(TerrainLight, ThePlacementQueryCollectsTheOutpostAndShapesTheGroundUnderIt) {
    // 204,800 + 102,400, which is cell 128 of its tile at 800 units a cell.
    const double site = 307200;  // the outpost: tile (1, 1), 102,400 into it
    // The box leaves out its low edge and takes in its high one, so a point on the border of two
    // adjoining boxes belongs to just one.
    const ded2QueryBox box{site - 100, site + 100, site - 100, site + 100};
    EXPECT_FALSE(ded2PointInBox(box, site - 100, site)) << "xmin is outside";
    EXPECT_TRUE(ded2PointInBox(box, site + 100, site + 100)) << "xmax is inside";
    // 50,000 away is beyond the reach of 19,200. The answer is then -1, not 0, while the count is
    // set to 0.
    EXPECT_EQ(ded2CollectSiteObjects(0, site + 50000, site, 19200, ded2CollectMode), -1) << "nothing near";
    EXPECT_EQ(ded2PlacementsFound, 0);

    ASSERT_EQ(ded2CollectSiteObjects(0, site + 1000, site, 19200, ded2CollectMode), 2);
    // A copy, so the checks do not depend on what later queries do to the shared table.
    const ded2Placement cargo = ded2Placements[1];
    EXPECT_STREQ(ded2Placements[0].def->name, "OUTPOST");
    EXPECT_EQ(ded2Placements[0].key, 0);
    EXPECT_EQ(cargo.key, 1);
    EXPECT_EQ(cargo.x, site + 180);
    EXPECT_EQ(cargo.z, site - 120);
    EXPECT_EQ(cargo.rotation[0], 30.0f);
    EXPECT_EQ(cargo.region, ded2Planets[0].mzones->region);
    // The ground height is raised to at least 0, so an object over the sea stands at its surface.
    EXPECT_EQ(cargo.y, double(std::max(0.0f, ded2HeightAt(site + 180, site - 120))));
    EXPECT_EQ(ded2CollectSiteObjects(0, site, site, 0, ded2GroundMode), 2) << "ground mode answers the last count";

    // Ground mode: the outpost's cell (128, 128) of its tile.
    const struct {
        float own;  // height of the outpost's cell before
        float level;
    } rows[] = {{-3, 0}, {5, 5}};
    for (const auto& row : rows) {
        std::memset(ded2Cells, 0, sizeof ded2Cells);
        ded2Cells[128][128].height = row.own;
        // The cargo stands at z = site - 120, just across the cell border, so it falls in cell 127
        // while its x stays in 128.
        ded2Cells[128][127].height = 40;  // the cargo's cell: levelled by the outpost's block first
        ded2CollectSiteObjects(0, site, site + 1000, 0, ded2GroundMode);
        // The cells are packed, and the gtest macros take their arguments by reference, which a
        // misaligned field cannot give; the cast makes a temporary. One-byte fields such as
        // levelled need none.
        EXPECT_EQ(float(ded2Cells[128][128].height), row.level) << row.own;
        EXPECT_EQ(float(ded2Cells[127][127].height), row.level) << "the 4 x 4 block from (127, 127)";
        EXPECT_EQ(float(ded2Cells[130][130].height), row.level);
        // The block covers 127 to 130 on both axes. In the row with level 5, the 0 here shows that
        // it ends there.
        EXPECT_EQ(float(ded2Cells[131][128].height), 0.0f) << "outside the block";
        EXPECT_EQ(ded2Cells[128][128].levelled, 1);
        EXPECT_EQ(int(ded2Cells[129][128].layer), 128) << "the second texture entry, one cell east";
        EXPECT_EQ(int(ded2Cells[129][128].variant), 20);
        EXPECT_EQ(int(ded2Cells[128][127].layer), 128) << "the cargo's own ground layer";
    }
    // The window is shared with other tests, so the shaped cells are not left behind.
    std::memset(ded2Cells, 0, sizeof ded2Cells);
}

TEST_F(TerrainLight, ThePlacementTableStopsAt256) {
    ded2Scene* big = ded2AddScene("BIG");
    // A hundred items in one scene, which the planet below places three times within reach: 300
    // candidates for 256 places.
    for (int i = 0; i < 100; ++i) big->addItem("OUTPOST", float(i), 0, 0, 0, 0, 0, 0, 0);
    ded2ParseTypesAndDefs(light_demo_text("ptetypes.ini"),
                          "[planet]\nname Crowded\ntype TERRAN\nsize 4\n[mzone] z 0 0\n"
                          "[scene] BIG 1000 1000 a b\n[scene] BIG 2000 1000 a b\n[scene] BIG 3000 1000 a b\n"
                          "[endplanet]\n");
    ASSERT_EQ(ded2PlanetCount, 1);
    ded2CurrentPlanet = &ded2Planets[0];  // the read freed the tables the fixture pointed at
    ded2CurrentType = ded2CurrentPlanet->type;
    EXPECT_EQ(ded2CollectSiteObjects(0, 2000, 1000, 19200, ded2CollectMode), 256);
    // The key is the scene's number on the planet times 128 plus the item's number. The first two
    // scenes fill 200 places, so the last place holds item 55 of scene 2.
    EXPECT_EQ(ded2Placements[255].key, 2 * 128 + 55);
}
