// The weather of a planet surface: the condition at a level, the
// precipitation by condition, the counts by quality, the storm's reach by
// craft kind, thunder over a wrapping clock, and the weather frame over a
// terrain weather table: one system per mode, rebuilt only on a change,
// none below a tenth, the loops quiet for a player out of the storm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "effects/effects.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "tests/support/recording_gfx.h"
#include "world/world.h"

namespace {

TEST(Weather, ConditionAndPrecipitationFollowTheLevelAndTheAmounts) {
    struct {
        int level, condition;
    } levels[] = {{0, 0}, {79, 0}, {80, 1}, {128, 2}, {159, 3}, {160, 4}, {199, 4}, {200, 5}, {254, 5}, {255, 6}};
    for (const auto& c : levels) EXPECT_EQ(weather_condition_at(c.level), c.condition) << c.level;

    struct {
        const char* name;
        int condition, rain, snow, mode;
        float amount;
    } cases[] = {
        {"storm rains when rain is the larger", 6, 70, 20, 1, 0.7f},
        {"storm snows when snow is the larger", 6, 20, 70, 2, 0.7f},
        {"a tie outside rain and snow is snow", 2, 40, 40, 2, 0.4f},
        {"rain forces rain with its own amount", 4, 10, 90, 1, 0.1f},
        {"snow forces snow with its own amount", 5, 90, 0, 2, 0.0f},
        {"nothing falls: snow with none", 0, 0, 0, 2, 0.0f},
        {"a byte amount above 100 falls as the whole count", 6, 255, 30, 1, 1.0f},
        {"forced snow above 100 likewise", 5, 0, 200, 2, 1.0f},
    };
    for (const auto& c : cases) {
        const weather_precipitation p = weather_precipitation_for(c.condition, c.rain, c.snow);
        EXPECT_EQ(p.mode, c.mode) << c.name;
        EXPECT_FLOAT_EQ(p.amount, c.amount) << c.name;
    }
}

TEST(Weather, CountsByQualityAndReachByCraftKind) {
    struct {
        const char* quality;
        int rain, snow;
    } counts[] = {{"ULTRA", 6000, 8000}, {"HIGH", 4500, 4000}, {"MEDIUM", 3000, 2000}, {"LOW", 1500, 1000},
                  {"low", 6000, 4000},   {"", 6000, 4000},     {nullptr, 6000, 4000}};
    for (const auto& c : counts) {
        const weather_particle_counts n = weather_counts_for(c.quality);
        EXPECT_EQ(n.rain, c.rain) << (c.quality ? c.quality : "null");
        EXPECT_EQ(n.snow, c.snow) << (c.quality ? c.quality : "null");
    }
    for (int type : {14, 17, 18, 19, 20, 22, 27, 28, 33}) {
        EXPECT_TRUE(weather_exposure_for(type, false).exposed) << type;
        EXPECT_FLOAT_EQ(weather_exposure_for(type, false).sound, 0.9f);
    }
    for (int type : {-1, 0, 13, 15, 21, 24, 34}) EXPECT_FALSE(weather_exposure_for(type, false).exposed) << type;
    // On foot every kind is out in it, at the loops' whole level.
    EXPECT_TRUE(weather_exposure_for(24, true).exposed);
    EXPECT_FLOAT_EQ(weather_exposure_for(24, true).sound, 1.0f);
}

TEST(Weather, ThunderTimersSurviveTheClocksWrap) {
    struct {
        uint32_t due, now;
        bool fires;
    } cases[] = {
        {1000, 1001, true},
        {1000, 1000, false},
        {1000, 999, false},
        {0xFFFFFF00u, 0x00000010u, true},   // the clock wrapped past a due time near its end
        {0x00000010u, 0xFFFFFF00u, false},  // a due time just past the wrap is still ahead
        {0xFFFFFFF0u, 0xFFFFFFFFu, true},
    };
    for (const auto& c : cases) EXPECT_EQ(weather_due(c.due, c.now), c.fires) << std::hex << c.due << " " << c.now;
    weather_condition = 6;
    weather_step_condition(+1);
    EXPECT_EQ(weather_condition, 0);
    weather_step_condition(-1);
    EXPECT_EQ(weather_condition, 6);
    weather_condition = 0;
}

// The weather frame over a terrain with a weather table, on a recording
// renderer (the systems keep their counts; nothing is drawn).
class WeatherFrame : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gfx;
        gfx = &rec;
        weather_reset();
        sounds.clear();
        weather_sound_hooks.rain = [](float v) { sounds.push_back("rain " + std::to_string(int(v * 100 + 0.5f))); };
        weather_sound_hooks.wind = [](float v) { sounds.push_back("wind " + std::to_string(int(v * 100 + 0.5f))); };
        weather_clock_ms = [] { return clock; };
        savedLevels = ded2WeatherLevels;
        savedCount = ded2WeatherLevelCount;
        savedType = ded2CurrentType;
        savedPlanet = ded2CurrentPlanet;
        // Dry up to "normal", wet at the rain, snow higher, a wet storm at the top.
        table[0].level = 0;
        table[1].level = 128;
        table[2].level = 160, table[2].rain = 80;
        table[3].level = 200, table[3].snow = 60, table[3].rain = 5;
        table[4].level = 255, table[4].rain = 90, table[4].snow = 30;
        ded2WeatherLevels = table;
        ded2WeatherLevelCount = 5;
        ded2CurrentType = &type;
        ded2CurrentPlanet = &planet;
        ded2Light.weatherLevel = -1;
    }
    void TearDown() override {
        weather_reset();
        ded2WeatherLevels = savedLevels;
        ded2WeatherLevelCount = savedCount;
        ded2CurrentType = savedType;
        ded2CurrentPlanet = savedPlanet;
        ded2Light.weatherLevel = -1;
        gfx = saved;
    }
    static inline uint32_t clock = 0;
    static inline std::vector<std::string> sounds;
    RecordingGfx rec;
    Gfx* saved = nullptr;
    ded2WeatherLevel table[5];
    ded2WeatherLevel* savedLevels = nullptr;
    int32_t savedCount = 0;
    ded2PlanetType type;
    ded2Planet planet;
    ded2PlanetType* savedType = nullptr;
    ded2Planet* savedPlanet = nullptr;
};

TEST_F(WeatherFrame, OneSystemPerModeRebuiltOnlyWhenTheModeChanges) {
    // Drops and flakes at full amount for the configured quality.
    const weather_particle_counts full = weather_counts_for(option_weather_quality());
    weather_condition = 4;  // "rain"
    weather_draw();
    EXPECT_EQ(ded2Light.weatherLevel, 160);
    EXPECT_EQ(weather_mode, 1);
    auto* rain = dynamic_cast<zrFastWeatherFXRain*>(weather_particles);
    ASSERT_NE(rain, nullptr);
    EXPECT_NEAR(rain->capacity, full.rain * 0.8, 1.0);
    EXPECT_TRUE(rain->useStoredMatrix);
    weather_draw();
    EXPECT_EQ(weather_particles, rain) << "the same mode keeps its system";

    weather_condition = 5;  // "snow"
    weather_draw();
    auto* snow = dynamic_cast<zrFastWeatherFX*>(weather_particles);
    ASSERT_NE(snow, nullptr);
    EXPECT_NEAR(snow->capacity, full.snow * 0.6, 1.0);

    // The storm: rain (90) over snow (30), a new rain system.
    weather_condition = 6;
    weather_draw();
    EXPECT_NE(dynamic_cast<zrFastWeatherFXRain*>(weather_particles), nullptr);
    EXPECT_NEAR(weather_particles->capacity, full.rain * 0.9, 1.0);

    // Too little to fall at the change: no system; a later rise in the
    // same mode makes one.
    weather_condition = 2;  // "normal": dry, snow mode by the tie
    weather_draw();
    EXPECT_EQ(weather_mode, 2);
    EXPECT_EQ(weather_particles, nullptr);
    weather_draw();
    EXPECT_EQ(weather_particles, nullptr) << "still too little";
    weather_condition = 5;
    weather_draw();
    snow = dynamic_cast<zrFastWeatherFX*>(weather_particles);
    ASSERT_NE(snow, nullptr);
    EXPECT_NEAR(snow->capacity, full.snow * 0.6, 1.0);
    weather_draw();
    EXPECT_EQ(weather_particles, snow) << "and keeps it";
}

TEST_F(WeatherFrame, WithoutStormExposureTheLoopsAreQuietAndNoStormThunderIsTimed) {
    weather_condition = 6;
    clock = 0xFFFFFFF0u;
    weather_draw();
    weather_draw();
    EXPECT_EQ(sounds, (std::vector<std::string>{"rain 0", "wind 0", "rain 0", "wind 0"}));
    EXPECT_EQ(storm_thunder_due_ms, 0u) << "no player out in the storm";
    EXPECT_EQ(gas_thunder_due_ms, 0u);
}

TEST_F(WeatherFrame, AGasGiantThundersWhateverThePlayerFliesAcrossTheClocksWrap) {
    type.gaseous = 1;
    clock = 0xFFFFFFF0u;
    weather_draw();
    EXPECT_EQ(gas_thunder_due_ms, 0xFFFFFFF0u) << "armed at the first frame, not yet due";
    clock = 0x00000005u;  // wrapped: past due
    weather_draw();
    const uint32_t next = gas_thunder_due_ms - clock;
    EXPECT_GE(next, 10000u);
    EXPECT_LE(next, 30000u);
    clock += 5000;
    weather_draw();
    EXPECT_EQ(gas_thunder_due_ms - 0x00000005u, next) << "not due again before its time";
    // A gas-marked solid planet thunders only for a player out in it.
    type.gaseous = 0;
    planet.gaseous = 1;
    weather_reset();
    weather_clock_ms = [] { return clock; };
    weather_draw();
    EXPECT_EQ(gas_thunder_due_ms, 0u);
}


// Each thunder throws a bolt three times in four: a lightning effect of the
// effects manager a tenth of a second long, about 1,000 above the player's
// model and ahead of it, in that model's frame.
TEST_F(WeatherFrame, ThunderThrowsABoltAboveThePlayerThreeTimesInFour) {
    ASSERT_EQ(craft_records_static_build(), 0);
    dynamics_import.player_craft = [] { return static_cast<dynamic*>(&craft_records[0]); };
    type.gaseous = 1;
    crt::srand(9);
    const size_t before = sfx_manager.effects.size();
    clock = 1000;
    weather_draw();  // armed
    constexpr int thunders = 40;
    for (int i = 0; i < thunders; ++i) {
        clock += 31000;  // past the longest wait
        weather_draw();
    }
    std::vector<zrLightning*> bolts;
    for (zrParticleSystem* e : sfx_manager.effects)
        if (auto* bolt = dynamic_cast<zrLightning*>(e)) bolts.push_back(bolt);
    EXPECT_EQ(sfx_manager.effects.size(), before + bolts.size());
    EXPECT_GT(bolts.size(), size_t(thunders / 2));
    EXPECT_LT(bolts.size(), size_t(thunders));
    for (zrLightning* bolt : bolts) {
        EXPECT_EQ(bolt->params.groundLevel, 0.0f);
        EXPECT_EQ(bolt->params.thickness, 15.0f);
        EXPECT_FLOAT_EQ(bolt->params.lifetime, 0.1f);
        EXPECT_EQ(bolt->params.minSegmentLength, 100.0f);
        EXPECT_EQ(bolt->params.maxSegmentLength, 300.0f);
        EXPECT_EQ(bolt->params.maxBranchChance, 30.0f);
        const zrVector at = bolt->getLocalOffset();
        EXPECT_GE(at.x, -200.0f);
        EXPECT_LE(at.x, 200.0f);
        EXPECT_EQ(at.y, 1000.0f);
        EXPECT_GE(at.z, 500.0f);
        EXPECT_LE(at.z, 2000.0f);
        EXPECT_EQ(bolt->textureName, "lightning.tga");
        EXPECT_EQ(bolt->typeId, 19);
        EXPECT_EQ(bolt->blendMode, 0);
        sfx_manager.remove(bolt);
    }
    dynamics_import.player_craft = nullptr;
    craft_records_static_tear_down();
}

}  // namespace
