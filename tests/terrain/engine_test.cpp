// The terrain engine's start, planet load, destroyed form and release on
// the demo terrain set, against a renderer that records its texture calls;
// the map readers, the settings and the shader probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/support/demo_working.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

// A renderer that hands out texture handles from 1 and logs "load NAME" and
// "release HANDLE" in call order; it may claim a device with shaders.
class TerrainLogGfx : public GfxCon {
public:
    // Handles count up from `next` and are not reused, so each load gets its own key in `handles`.
    // `formats` and `flagsOf` are keyed by file name instead: a second load of a file overwrites
    // what the first one asked for.
    int loadTexture(const char* file, int format, unsigned flags, int, int) override {
        log.push_back(std::string("load ") + file);
        formats[file] = format;
        flagsOf[file] = flags;
        handles[next] = file;
        return next++;
    }
    // Logs the handle without erasing it from `handles`, so a test can still look up which file a
    // released handle stood for.
    void releaseTexture(int handle) override { log.push_back("release " + std::to_string(handle)); }
    // False until a test sets `d3d`. The start gate and the shader probe are tested through this
    // answer.
    bool isD3D() override { return d3d; }
    float getPixelShaderVersion() override { return 2.0f; }
    float getVertexShaderVersion() override { return 2.0f; }

    bool d3d = false;
    // Starting at 1 keeps 0 out of the handles given out, so the tests can take `> 0` to mean that
    // a texture was loaded.
    int next = 1;
    std::vector<std::string> log;
    std::map<std::string, int> formats;
    std::map<std::string, unsigned> flagsOf;
    std::map<int, std::string> handles;
};

// Installed as `game_shutdown_hook` by the refused-maps test. It writes to stderr because a gtest
// death test matches its pattern against the child's stderr, so the line proves there that the
// hook ran.
void terrain_engine_shutdown_for_test() { std::fputs("orderly shutdown\n", stderr); }

// The demo terrain set (or a test's own folder) as the terrain set, and the
// recording renderer as `gfx`.
class TerrainEngine : public ::testing::Test {
protected:
    // The tests drive the engine through the global `gfx`, so it is swapped here and put back in
    // TearDown. Format 21 is set because the load test expects mask1.tga to be asked for in the
    // renderer's default format.
    void SetUp() override {
        saved = gfx;
        gfx = &device;
        device.defaultTextureFormat = 21;
    }
    // The engine is released while `gfx` still points at `device`, the renderer that handed out
    // its texture handles. Only then is the old renderer put back, before `device` is destroyed
    // with the fixture. The set handles are zeroed so that the next test does not start with ones
    // from a file system that has been torn down.
    void TearDown() override {
        ded2Release();
        gfx = saved;
        ded2ResourceSet = ded2ResourceSet2 = 0;
        resfs_static_tear_down();
    }
    // The demo set; false when the demo data did not build.
    static bool openDemo() {
        if (!qvtest::parse_demo_setup()) return false;
        return resfs_open("RESLIB3.RES") != 0;
    }
    // A copy of the demo terrain set in `dir`, changed by `edit`, as the set.
    static bool openCopy(qvtest::TempDir& dir, const std::function<void(const qvtest::TempDir&)>& edit) {
        // The error_code overload reports a failed copy through `ec` instead of throwing, so the
        // caller's ASSERT_TRUE sees false. Without the recursive option only the files directly in
        // reslib3 are copied, not those in subfolders.
        std::error_code ec;
        std::filesystem::copy(qvtest::built_demo_working() / "reslib3", dir.path() / "terrain", ec);
        if (ec) return false;
        // The edit runs before the folder is declared and opened as a set, so the engine meets the
        // changed files from its first read.
        edit(dir);
        resfs_parse_setup_text("[resource]\narchive=reslib3\ndirectory=terrain\\\ninclude=*.*\n", dir.str());
        return resfs_open("reslib3") != 0;
    }
    static std::string demoFile(const char* name) {
        return qvtest::read_file(qvtest::built_demo_working() / "reslib3" / name);
    }
    // The order matters: `ded2ResourceSet` is zero until ded2Init chooses the set, so copying it
    // to the renderer any earlier would hand over no set.
    void start() {
        ded2Init();
        device.textureSetB = ded2ResourceSet;
    }

    // gtest builds a new fixture object for each test, so every test begins with an empty log and
    // with handles counting from 1 again.
    TerrainLogGfx device;
    Gfx* saved = nullptr;
};

}  // namespace

TEST_F(TerrainEngine, StartChoosesTheTerrainSetReadsTheDefinitionsAndLoadsNoPlanet) {
    ASSERT_TRUE(openDemo());
    start();
    EXPECT_NE(ded2ResourceSet, 0);
    EXPECT_TRUE(ded2Running());
    EXPECT_EQ(ded2CurrentPlanet, nullptr);
    EXPECT_EQ(ded2Engine.planetLoaded, 0);
    EXPECT_EQ(ded2PlanetCount, 2);
    ASSERT_NE(ded2Engine.patchPool, nullptr);
    EXPECT_EQ(ded2Engine.patchPool->cellCapacity, 3844);
    EXPECT_EQ(ded2Engine.patchPool->vertexCapacity, 4096);
    // Index 3843 is the last of the 3,844 cells, so this shows that the pool is filled to its end
    // and not just sized.
    EXPECT_NE(ded2Engine.patchPool->cells[3843], nullptr);
    EXPECT_EQ(ded2Engine.nearCellsOn, 1);
    const std::string coast = demoFile("coastheight.ref");
    // The size is asserted first, since memcmp over a shorter file would read past the end of the
    // string. The crater profile below and the two maps in the load test are guarded in the same
    // way.
    ASSERT_EQ(coast.size(), sizeof ded2CoastHeights);
    EXPECT_EQ(std::memcmp(coast.data(), ded2CoastHeights, coast.size()), 0);
    const std::string crater = demoFile("crater1.pcr");
    ASSERT_EQ(crater.size(), sizeof ded2CraterSystems[0].profile);
    EXPECT_EQ(std::memcmp(crater.data(), ded2CraterSystems[0].profile, crater.size()), 0);
    EXPECT_TRUE(device.log.empty()) << "the start loads no texture";
}

// The name is passed in capitals while the record spells it "OrrinPrime". The engine must find it
// regardless of case and then keep the record's spelling in `planetName`.
TEST_F(TerrainEngine, ALoadFillsThePlanetsFieldsMapsAndLayers) {
    ASSERT_TRUE(openDemo());
    start();
    ded2LoadPlanet("ORRINPRIME", 1);
    ASSERT_NE(ded2CurrentPlanet, nullptr);
    const ded2EngineState& e = ded2Engine;
    EXPECT_STREQ(e.planetName, "OrrinPrime");
    EXPECT_EQ(ded2CurrentPlanetIndex, 0);
    EXPECT_STREQ(ded2CurrentType->name, "TERRAN");
    EXPECT_EQ(e.planetSize, 4);
    EXPECT_EQ(e.worldExtent, 819200);
    EXPECT_EQ(e.waterLevel, 96);
    EXPECT_EQ(e.dayLength, 1310);
    EXPECT_EQ(std::vector<int>(ded2Tint, ded2Tint + 3), (std::vector<int>{204, 210, 218}));
    EXPECT_EQ(e.fogOn, 1);
    EXPECT_EQ(std::vector<int>({e.fogRed, e.fogGreen, e.fogBlue}), (std::vector<int>{218, 208, 186}))
        << "the tint of the climate at the camera's latitude: the centre is the equator";
    EXPECT_STREQ(ded2Light.climate, "tropic");
    EXPECT_EQ(e.planetLoaded, 1);
    EXPECT_EQ(ded2WaterState.hasWaterMap, 1);
    EXPECT_EQ(ded2Light.weatherLevel, 128);
    // The load puts the camera at the middle of the world: 819200 / 2 = 409600 on both axes.
    EXPECT_DOUBLE_EQ(ded2Camera.worldX, 409600);
    EXPECT_DOUBLE_EQ(ded2Camera.worldZ, 409600);
    // An exact float comparison holds here because both sides come from the same ground lookup at
    // the same camera offsets.
    EXPECT_EQ(ded2Camera.groundHeight, ded2GroundHeight(ded2Camera.offsetX, ded2Camera.offsetZ));
    EXPECT_NE(ded2Camera.groundHeight, 0.0f) << "the window was built from the maps";
    // With ground at 4 the camera stays at 10, since 4.5 is lower; with ground at 30 it is lifted
    // to 30.5.
    EXPECT_EQ(ded2Camera.height, std::max(10.0f, ded2Camera.groundHeight + 0.5f)) << "10, or above the ground";

    const std::string pte = demoFile("orrin_prime.pte"), ghm = demoFile("orrin_prime.ghm");
    ASSERT_EQ(pte.size(), sizeof e.heightMap);
    ASSERT_EQ(ghm.size(), sizeof e.globalHeightMap);
    EXPECT_EQ(std::memcmp(pte.data(), e.heightMap, pte.size()), 0);
    EXPECT_EQ(std::memcmp(ghm.data(), e.globalHeightMap, ghm.size()), 0);

    const char* names[] = {"seabed", "shingle", "meadow", "heath", "scree", "snow", "rock2", "rock1", "mud1"};
    EXPECT_EQ(e.climateLayerCount, 6);
    // Layers 0 to 5 are the climate layers and 6 to 8 are the ones `ded2CraterLayers` names below.
    // All nine need a texture and a bump map, but `textureA` and the two tables are checked for
    // the first six alone.
    for (int i = 0; i < 9; ++i) {
        const ded2TextureLayer& layer = e.layers[i];
        EXPECT_STREQ(layer.name, names[i]);
        EXPECT_GT(layer.texture, 0) << names[i];
        EXPECT_EQ(layer.current, layer.texture);
        // Indexing the map with a handle that was not given out adds an empty name, so a wrong
        // handle shows up as a failed comparison and not as a crash.
        EXPECT_EQ(device.handles[layer.texture], std::string(names[i]) + ".dds");
        EXPECT_EQ(device.handles[layer.bump], std::string(names[i]) + "_bump_DOT3.tga");
        if (i < 6) {
            EXPECT_EQ(layer.textureA, i) << names[i];
            const std::string ht = demoFile((std::string(names[i]) + "_ht.raw").c_str());
            const std::string fm = demoFile((std::string(names[i]) + "_fm.raw").c_str());
            EXPECT_EQ(std::memcmp(ht.data(), layer.htMap, 1024), 0) << names[i];
            EXPECT_EQ(std::memcmp(fm.data(), layer.fmMap, 1024), 0) << names[i];
        }
    }
    EXPECT_EQ(std::vector<int>(ded2CraterLayers, ded2CraterLayers + 4), (std::vector<int>{255, 6, 7, 8}));
    EXPECT_EQ(device.handles[e.layers[128].texture], "site_pad.dds");
    EXPECT_EQ(e.layers[128].blockColours[0], 0xFF000000u);
    EXPECT_EQ(device.handles[e.layers[64].texture], "coastwater.tga");
    // Unlike the ground layers above, whose `current` equals their texture, this layer has a
    // texture loaded but holds -1 as its current one.
    EXPECT_EQ(e.layers[64].current, -1);
    EXPECT_EQ(device.handles[e.waterTexture2], "shallows.tga");
    EXPECT_EQ(device.handles[e.layers[254].texture], "mask1.tga");
    EXPECT_EQ(device.handles[e.layers[255].texture], "detail.tga");
    EXPECT_EQ(device.handles[e.transitionTexture], "mask1.tga");
    EXPECT_EQ(device.handles[ded2TileMapTexture], "tmap.tga");

    // Every file comes from the terrain set; the formats and mip flags as each texture asks.
    for (const auto& [file, flags] : device.flagsOf) EXPECT_TRUE(flags & 0x20) << file;
    // These are exact values, so the set's bit has to be included: 257 | 32 is 289 for the tile
    // map and 256 | 32 is 288 for a bump map.
    EXPECT_EQ(device.flagsOf["tmap.tga"], 257u | 0x20);
    EXPECT_EQ(device.flagsOf["seabed_bump_DOT3.tga"], 256u | 0x20);
    EXPECT_EQ(device.formats["mask1.tga"], 21) << "A8R8G8B8 while that is the renderer's format";
    EXPECT_EQ(device.formats["seabed.dds"], 0);
}

// A name that matches no record falls back to planet 0. The "Vasht" row proves it: planet 1 is
// loaded just before, so index 0 cannot be left over from the previous load, and a mere prefix
// does not count as a match.
TEST_F(TerrainEngine, NamesCompareWithoutCaseButWhole) {
    ASSERT_TRUE(openDemo());
    start();
    const struct {
        const char* name;
        int index;
    } rows[] = {{"VASHTI", 1}, {"vashti", 1}, {"Vasht", 0}, {"OrrinPrime", 0}, {"nowhere", 0}, {"", 0}};
    for (const auto& row : rows) {
        ded2LoadPlanet(row.name, 1);
        EXPECT_EQ(ded2CurrentPlanetIndex, row.index) << row.name;
        EXPECT_EQ(ded2CurrentPlanet, &ded2Planets[row.index]) << row.name;
    }
}

TEST_F(TerrainEngine, AGasGiantReadsNoMapsAndFillsItsSkyWithLayers) {
    ASSERT_TRUE(openDemo());
    start();
    // Two marker patterns tell the maps' fates apart: the height map must be cleared to zero by
    // the load, while the planet-wide map must keep its 0x55.
    std::memset(ded2Engine.heightMap, 0xAA, sizeof ded2Engine.heightMap);
    std::memset(ded2Engine.globalHeightMap, 0x55, sizeof ded2Engine.globalHeightMap);
    ded2LoadPlanet("Vashti", 1);
    ASSERT_EQ(ded2CurrentType->gaseous, 1);
    const auto& map = ded2Engine.heightMap;
    // The end pointer adds `sizeof map`, a byte count, to an element pointer. That is right only
    // while the map's elements are one byte wide.
    EXPECT_TRUE(std::all_of(&map[0][0], &map[0][0] + sizeof map, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(ded2Engine.globalHeightMap[17][33], 0x55) << "no planet-wide map is read";
    // `layers[254]` is filled as well, so `layerCount` holds the index of the last layer here and
    // not the number of layers. A loop that stops below it would miss one.
    EXPECT_EQ(ded2SkyLayers.layerCount, 254);
    EXPECT_EQ(ded2SkyLayers.flickerChance, 300);
    EXPECT_STREQ(ded2SkyLayers.layers[254].name, "Skyplane");
    EXPECT_EQ(ded2SkyLayers.layers[0].alphaBase, 189);
    // Integer arithmetic: 190 * 171 = 32490, and 32490 / 256 gives 126. The same formula with
    // nothing taken from 255 gives 48450 / 256 = 189, the value expected of layer 0.
    EXPECT_EQ(ded2SkyLayers.layers[254].alphaBase, (190 * (255 - 84)) / 256);
    EXPECT_FLOAT_EQ(ded2SkyLayers.layers[0].speedU, 256 * 0.00002f);
    // The loop runs over the whole array, so an entry the load left at zero would fail the lower
    // bound. A fifth in integer division turns 5 to 9 into 1 and 10 to 14 into 2.
    for (const auto& layer : ded2SkyLayers.layers) {
        EXPECT_GE(layer.repeat, 1);  // 5 .. 14 given, a fifth kept
        EXPECT_LE(layer.repeat, 2);
    }
    EXPECT_EQ(std::vector<int>({ded2Engine.fogRed, ded2Engine.fogGreen, ded2Engine.fogBlue}),
              (std::vector<int>{0, 0, 0}));
    EXPECT_DOUBLE_EQ(ded2Camera.worldX, 409600) << "the final placement is the planet's centre";
    // Asserted, not just expected, because the lines below read `log[0]` and start an iterator one
    // past the beginning.
    ASSERT_EQ(device.log.size(), 1u + ded2GasLayerCount);
    EXPECT_EQ(device.log[0], "load tmap.tga") << "no ground textures";
    EXPECT_TRUE(std::all_of(device.log.begin() + 1, device.log.end(),
                            [](const std::string& s) { return s == "load Skyplane.tga"; }))
        << "each gas layer takes its texture";
}

// The recorded log is cut at the first "load" entry: what stands before it must be exactly the
// first planet's releases, and nothing after it may be a release.
TEST_F(TerrainEngine, ASecondLoadReleasesTheFirstPlanetsTexturesBeforeLoadingAnything) {
    ASSERT_TRUE(openDemo());
    start();
    ded2LoadPlanet("OrrinPrime", 1);
    // Collected before the second load, because `handles` keeps growing and would then hold the
    // new planet's textures too.
    std::vector<std::string> firstTextures;  // every texture of the planet but the bump maps
    for (const auto& [handle, file] : device.handles)
        if (file.find("_bump_") == std::string::npos) firstTextures.push_back("release " + std::to_string(handle));
    device.log.clear();
    ded2LoadPlanet("OrrinPrime", 1);
    // `rfind("load ", 0) == 0` asks whether the entry starts with "load ", as the search may match
    // at position 0 only.
    const auto firstLoad = std::find_if(device.log.begin(), device.log.end(),
                                        [](const std::string& s) { return s.rfind("load ", 0) == 0; });
    std::vector<std::string> released(device.log.begin(), firstLoad);
    // Both lists are sorted because the order of the releases is not part of the rule. As text,
    // "release 10" sorts before "release 2", which does no harm since both sides sort alike.
    std::sort(released.begin(), released.end());
    std::sort(firstTextures.begin(), firstTextures.end());
    EXPECT_EQ(released, firstTextures);
    // Entries begin with either "load" or "release", so the first letter is enough to tell them
    // apart.
    EXPECT_EQ(std::count_if(firstLoad, device.log.end(), [](const std::string& s) { return s[0] == 'r'; }), 0);
    EXPECT_EQ(ded2SkyDome.built, 1);

    device.log.clear();
    ded2Release();
    // The second load brought in the same files under new handles, so the number of textures to
    // free is the same as for the first planet.
    EXPECT_EQ(device.log.size(), firstTextures.size()) << "the release frees each texture once";
    EXPECT_EQ(ded2SkyDome.built, 0) << "released buffers are never drawn";
}

// The camera is first moved well away from the centre, where a plain load would put it (409600),
// so the final position shows that the reload kept the camera. Layer 1 changing from "shingle" to
// "mud1" shows that the layers really were read again for the new type.
TEST_F(TerrainEngine, TheDestroyedFormReloadsTheLoadedPlanetAtTheCamera) {
    ASSERT_TRUE(openDemo());
    start();
    ded2LoadPlanet("OrrinPrime", 1);
    ded2SetCamera(1000, 50, 2000);
    ded2SetPlanetDestroyed("orrinprime");
    const ded2Planet& p = ded2Planets[0];
    EXPECT_EQ(p.destroyed, 1);
    EXPECT_STREQ(p.planetbitmap, "ptype18");
    EXPECT_STREQ(ded2CurrentType->name, "DESTROYED");
    EXPECT_STREQ(ded2Engine.layers[1].name, "mud1");
    EXPECT_EQ(ded2Engine.planetLoaded, 1);
    EXPECT_DOUBLE_EQ(ded2Camera.worldX, 1000);
    // The requested height survives the reload unless the ground is in the way: ground at 20
    // leaves 50, ground at 60 gives 60.5.
    EXPECT_EQ(ded2Camera.height, std::max(50.0f, ded2Camera.groundHeight + 0.5f));
    EXPECT_DOUBLE_EQ(ded2Camera.worldZ, 2000);
}

TEST_F(TerrainEngine, TheDestroyedFormOfAnotherPlanetChangesOnlyItsRecord) {
    ASSERT_TRUE(openDemo());
    start();
    ded2LoadPlanet("Vashti", 1);
    // Drops the entries of Vashti's own load, so that any entry found afterwards must come from
    // the call under test.
    device.log.clear();
    ded2SetPlanetDestroyed("ORRINPRIME");
    EXPECT_EQ(ded2Planets[0].destroyed, 1);
    EXPECT_STREQ(ded2Planets[0].type->name, "DESTROYED");
    EXPECT_STREQ(ded2CurrentType->name, "GASEOUS");
    EXPECT_TRUE(device.log.empty()) << "nothing is reloaded";

    // An unknown name does not fall back to planet 0 as it does in ded2LoadPlanet. Planet 1 is the
    // record to look at, since planet 0 was already destroyed above.
    ded2SetPlanetDestroyed("nowhere");
    EXPECT_EQ(ded2Planets[1].destroyed, 0) << "an unknown name changes nothing";
    EXPECT_STREQ(ded2Planets[1].type->name, "GASEOUS");

    ded2LoadPlanet("OrrinPrime", 1);
    EXPECT_STREQ(ded2CurrentType->name, "DESTROYED") << "the next load uses the destroyed type";
    // The destroyed type brings five climate layers where the same planet had six before, so the
    // count must follow the type and not the planet.
    EXPECT_EQ(ded2Engine.climateLayerCount, 5);
}

TEST_F(TerrainEngine, StartLoadReleaseAndRestartTwice) {
    ASSERT_TRUE(openDemo());
    // Three rounds are one start and two restarts. Each round loads a planet with ground and then
    // a gas giant, so both kinds of load are followed by a release and a new start.
    for (int round = 0; round < 3; ++round) {
        start();
        ded2LoadPlanet("OrrinPrime", 1);
        ded2LoadPlanet("Vashti", 1);
        ded2Release();
        EXPECT_EQ(ded2Engine.patchPool, nullptr);
        EXPECT_EQ(ded2CurrentPlanet, nullptr);
        EXPECT_EQ(ded2Planets, nullptr);
        EXPECT_FALSE(ded2Running());
        ded2Release();  // harmless a second time
    }
}

// `device` first claims no shaders, and the start must then leave the engine off without an error.
// Once `d3d` is set the same call starts it. The last stop checks that stopping an engine that is
// not running is allowed.
TEST_F(TerrainEngine, TheStartRunsOnlyOnARendererThatDraws) {
    ASSERT_TRUE(openDemo());
    planet_terrain_start();
    EXPECT_FALSE(planet_terrain_running()) << "the console renderer starts no engine";
    device.d3d = true;
    planet_terrain_start();
    EXPECT_TRUE(planet_terrain_running());
    planet_terrain_stop();
    EXPECT_FALSE(planet_terrain_running());
    EXPECT_EQ(ded2Planets, nullptr);
    planet_terrain_stop();
}

TEST_F(TerrainEngine, RefusedMapsEndTheProgramThroughTheBox) {
    // The hook's line follows the box text on stderr, which the rows that remove a file match as
    // "\norderly shutdown".
    game_shutdown_hook = terrain_engine_shutdown_for_test;
    // `box` is a regular expression, hence the escaped brackets. The wrong sizes include one byte
    // too many (131073) and one byte too few (65535), so the check must be for the exact size and
    // not for a minimum.
    const struct {
        const char* file;
        size_t size;  // written in place of the demo's; 0 removes the file
        const char* box;
    } rows[] = {
        {"orrin_prime.pte", 0, "DED2 Error Cannot find file orrin_prime.pte\norderly shutdown"},
        {"orrin_prime.pte", 1000, "DED2 Error Cannot find file orrin_prime.pte \\(1000 bytes, not 1048576\\)"},
        {"orrin_prime.ghm", 131073, "DED2 Error Cannot find file orrin_prime.ghm \\(131073 bytes, not 131072\\)"},
        {"coastheight.ref", 0, "DED2 Error Cannot find file coastheight.ref\norderly shutdown"},
        {"coastheight.ref", 65535, "Cannot find file coastheight.ref \\(65535 bytes, not 65536\\)"},
        {"crater1.pcr", 0, "DED2 Error Cannot find file crater1.pcr\norderly shutdown"},
    };
    for (const auto& row : rows) {
        qvtest::TempDir dir;
        ASSERT_TRUE(openCopy(dir, [&](const qvtest::TempDir& d) {
            // The demo's file is removed in every row, and a replacement is written only for a
            // non-zero size.
            std::filesystem::remove(d.path() / "terrain" / row.file);
            if (row.size) d.write(std::string("terrain/") + row.file, std::string(row.size, 'x'));
        }));
        // The statement runs in a child process, so the engine it starts does not exist in this
        // one. It needs both calls: ded2Init reads the coast and crater files, while the planet's
        // own maps wait for ded2LoadPlanet.
        EXPECT_EXIT(
            {
                ded2Init();
                ded2LoadPlanet("OrrinPrime", 1);
            },
            testing::ExitedWithCode(1), row.box)
            << row.file;
        // The set was opened in this process, so it is closed here, before `dir` deletes its
        // folder at the end of the pass and the next row opens another copy.
        resfs_static_tear_down();
        ded2ResourceSet = 0;
    }
    game_shutdown_hook = nullptr;
}

TEST_F(TerrainEngine, AMissingLayerTableIsReportedAndTheLoadGoesOn) {
    qvtest::TempDir dir;
    ASSERT_TRUE(openCopy(dir, [](const qvtest::TempDir& d) {
        std::filesystem::remove(d.path() / "terrain/meadow_ht.raw");
        d.write("terrain/heath_fm.raw", std::string(2000, '\x07'));
        d.write("terrain/snow_ht.raw", std::string(10, '\x09'));
    }));
    start();
    // The markers go in after the start and before the load, so any byte that still holds one was
    // not written by the load.
    std::memset(ded2Engine.layers[2].htMap, 0x33, 1024);
    std::memset(ded2Engine.layers[5].htMap, 0x44, 1024);
    qvtest::start_log();
    ded2LoadPlanet("OrrinPrime", 1);
    const std::string log = qvtest::stop_log();
    EXPECT_NE(log.find("2 Cannot find file meadow_ht.raw"), std::string::npos) << log;
    EXPECT_EQ(ded2Engine.planetLoaded, 1);
    EXPECT_EQ(ded2Engine.layers[2].htMap[31][31], 0x33) << "the table keeps its contents";
    // [31][31] is byte 1023, the last of the table's 1,024; the other 976 bytes of the 2,000-byte
    // file are dropped.
    EXPECT_EQ(ded2Engine.layers[3].fmMap[31][31], 7) << "a longer table copies its first 1,024 bytes";
    // The ten bytes of the file land in [0][0] to [0][9], which makes [0][10] the first byte to
    // keep its marker.
    EXPECT_EQ(ded2Engine.layers[5].htMap[0][9], 9) << "a shorter one fills its start";
    EXPECT_EQ(ded2Engine.layers[5].htMap[0][10], 0x44) << "and leaves the rest";
}

// ded2CopyMap returns an empty string on success and the text of the fault otherwise. Unlike the
// layer tables, a map that is too long is refused and not cut to fit.
TEST(TerrainMaps, AMapOfAnotherSizeIsRefusedAndLeftAlone) {
    std::vector<uint8_t> dest(8, 0xEE);
    const struct {
        size_t size;
        std::string fault;
    } rows[] = {
        {8, ""},
        {0, "Cannot find file m.pte (0 bytes, not 8)"},
        {7, "Cannot find file m.pte (7 bytes, not 8)"},
        {9, "Cannot find file m.pte (9 bytes, not 8)"},
    };
    for (const auto& row : rows) {
        std::vector<uint8_t> bytes(row.size, 0x11);
        // Refilled for each row, since the accepted first row leaves 0x11 behind and would hide an
        // untouched buffer.
        std::fill(dest.begin(), dest.end(), 0xEE);
        EXPECT_EQ(ded2CopyMap("m.pte", bytes, dest.data(), dest.size()), row.fault) << row.size;
        EXPECT_EQ(dest[7], row.fault.empty() ? 0x11 : 0xEE) << row.size;
    }
}

TEST(TerrainSettings, TheOptionTextsMapExactly) {
    // Text that is not an exact, upper-case match, null included, is not ignored: it selects the
    // defaults, 2 for clouds and 0 for water. Water also counts from 1 where clouds count from 0,
    // so "LOW" gives 0 and 1.
    const struct {
        const char* text;
        int cloud, water;
    } rows[] = {{"LOW", 0, 1}, {"MEDIUM", 1, 2}, {"HIGH", 2, 3}, {"low", 2, 0}, {"OFF", 2, 0}, {"", 2, 0}, {nullptr, 2, 0}};
    for (const auto& row : rows) {
        ded2ApplyQualityOptions(row.text, row.text);
        EXPECT_EQ(ded2Settings::instance()->cloudQuality, row.cloud) << (row.text ? row.text : "null");
        EXPECT_EQ(ded2Settings::instance()->waterReflection, row.water) << (row.text ? row.text : "null");
    }
    // Here an unmatched text keeps the current value instead of choosing a default. In the
    // matching rows `before` differs from `after`, so a call that did nothing would fail.
    const struct {
        const char* text;
        int before, after;
    } visibility[] = {{"MAX", 12, 25}, {"HIGH", 12, 24}, {"MEDIUM", 12, 20}, {"LOW", 25, 16},
                      {"MIN", 25, 12}, {"max", 20, 20}, {"FAR", 16, 16},   {nullptr, 16, 16}};
    for (const auto& row : visibility) {
        ded2Engine.viewCells = row.before;
        ded2SetTerrainVisibility(row.text);
        EXPECT_EQ(ded2Engine.viewCells, row.after) << (row.text ? row.text : "null");
    }
    // `ded2Engine` is global and outlives this test, so it is not left at the last row's 16.
    ded2Engine.viewCells = 12;
}

TEST(TerrainSettings, TheBumpPassNeedsTheBumpProgram) {
    ded2Settings& s = *ded2Settings::instance();
    EXPECT_EQ(&s, ded2Settings::instance());
    // The request is refused while `fadeBumpShader` is null, so this step relies on no program
    // being set when the test begins.
    s.setPassFlag(true);
    EXPECT_EQ(s.bumpPass, 0);
    s.fadeBumpShader = reinterpret_cast<GfxShader*>(&s);  // any program will do
    s.setPassFlag(true);
    EXPECT_EQ(s.bumpPass, 1);
    s.setPassFlag(false);
    EXPECT_EQ(s.bumpPass, 0);
    s.fadeBumpShader = nullptr;
    ded2SetCloudShade(2.0f);
    // The value is stored as given: 2.0 is not clamped to 1.
    EXPECT_EQ(s.cloudShade, 2.0f);
}

TEST(TerrainShaderProbe, ForcedVersionsReplaceTheDevicesAndOldPixelShadersDropTheWaterAndCloudPrograms) {
    // `device` is local to the test, so `gfx` has to be restored before the function ends or it
    // would point at a dead object.
    TerrainLogGfx device;
    Gfx* saved = gfx;
    gfx = &device;
    // A forced version of 0 means that the device's own 2.0 is used. Pixel version 0.5 drops both
    // programs while 1.1 keeps them, and a forced vertex version of 1.1 drops nothing.
    const struct {
        bool d3d;
        float forcePixel, forceVertex;
        float pixel, vertex;
        bool dropped;
    } rows[] = {
        {true, 0.0f, 0.0f, 2.0f, 2.0f, false},  {true, 1.1f, 0.0f, 1.1f, 2.0f, false},
        {true, 1.4f, 1.1f, 1.4f, 1.1f, false},  {true, 0.5f, 0.0f, 0.5f, 2.0f, true},
        {false, 1.4f, 1.1f, 9.0f, 9.0f, false},  // no shaders: nothing changes
    };
    for (const auto& row : rows) {
        device.d3d = row.d3d;
        // 9.0 is a value no row forces and the device does not report, so finding it afterwards
        // proves that the probe left the versions alone.
        ded2PixelShaderVersion = ded2VertexShaderVersion = 9.0f;
        // Cleared for each row; otherwise the flags set by the 0.5 row would still stand in the
        // last row, where nothing may change.
        ded2NoCloudShader = ded2NoOceanShader = 0;
        ded2ProbeShaderVersions(row.forcePixel, row.forceVertex);
        EXPECT_FLOAT_EQ(ded2PixelShaderVersion, row.pixel) << row.forcePixel;
        EXPECT_FLOAT_EQ(ded2VertexShaderVersion, row.vertex) << row.forceVertex;
        EXPECT_EQ(ded2NoCloudShader, row.dropped) << row.forcePixel;
        EXPECT_EQ(ded2NoOceanShader, row.dropped) << row.forcePixel;
    }
    ded2NoCloudShader = ded2NoOceanShader = 0;
    gfx = saved;
}
