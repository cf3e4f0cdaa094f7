// The sky's arithmetic without a device: the star catalogue and the sky
// table readers (the catalogue read once an engine start), the table row and the colours of the time of day, the
// dome's mesh, the far grid's alignment and border, and the gas layers'
// heights, opacities, flicker and texture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "terrain/terrain.h"
#include "tests/terrain/demo_planet.h"

namespace {

// Checks the sky in three stages: plain functions fed with literal input, then globals filled by
// loading a demo planet, then whole passes run against a renderer that only keeps a log. The
// planet tests write the camera, light or layer globals first and then call the function that
// recomputes from them, so the order of those two steps matters. Several tests put changed globals
// back at their end, because that state outlives a single test. Tests that need planet data skip
// themselves when it is absent.
uint32_t rgb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// The rows fit a brightness of 256 - 32 × magnitude, cut at 255 and kept only above 128: magnitude
// 3.9 gives 131.2, stored as 131, while 4.0 gives exactly 128 and is dropped.
TEST(SkyStars, BrightnessPositionAndColourFollowTheCatalogue) {
    const struct {
        float ra, dec, mag;
        bool kept;
        uint32_t grey;
        // Right ascension is packed as hours, minutes and seconds in decimal digits, and an hour
        // is 15 degrees: 123000 is 12.5 hours, so 187.5. Declination packs degrees, minutes and
        // seconds the same way, so -453000 is -45.5.
        double raDegrees, decDegrees;
    } rows[] = {
        {0, 0, 4.0f, false, 0, 0, 0},                  // brightness 128: dropped
        {0, 0, 3.9f, true, 131, 0, 0},                 //
        {0, 0, -1.0f, true, 255, 0, 0},                // 288, kept as 255
        {123000, 0, 0, true, 255, 187.5, 0},           // 12 h 30 min
        {60000, -453000, 0, true, 255, 90, -45.5},     // the sign holds for every field
        {0, 900000, 0, true, 255, 0, 90},              // the pole
        {NAN, 0, 0, false, 0, 0, 0},                   // not a number: nothing kept
        {0, 0, -INFINITY, false, 0, 0, 0},
    };
    for (const auto& row : rows) {
        ded2SkyVertex s{};
        ASSERT_EQ(ded2StarPoint(row.ra, row.dec, row.mag, &s), row.kept) << row.ra << " " << row.dec << " " << row.mag;
        if (!row.kept) continue;
        // The multiplication copies the grey into all three channels: 131 is 0x83 and becomes
        // 0x838383, under a full alpha.
        EXPECT_EQ(s.colour, 0xFF000000u | row.grey * 0x010101u);
        const double d = row.decDegrees * M_PI / 180.0, a = row.raDegrees * M_PI / 180.0;
        // Stars lie on a sphere of radius 50 with z towards the celestial pole, so a declination
        // of 90 leaves x and y near 0 and z at 50.
        EXPECT_NEAR(s.x, 50 * std::cos(d) * std::cos(a), 1e-3) << row.ra;
        EXPECT_NEAR(s.y, 50 * std::cos(d) * std::sin(a), 1e-3) << row.ra;
        EXPECT_NEAR(s.z, 50 * std::sin(d), 1e-3) << row.dec;
    }
}

TEST(SkyStars, TheReaderSkipsBadLinesKeepsToItsRoomAndReadsAtMostTenThousandLines) {
    std::vector<ded2SkyVertex> stars(8);
    int32_t count = 0;
    // An empty string means success, even when some lines were skipped. The last line fails on
    // brightness, not on form: magnitude 5 gives 256 - 160 = 96.
    EXPECT_EQ(ded2ParseStars("10000 0 1\nnot a star\n\n20000 0\n30000 0 2\n40000 0 5\n", stars.data(), 8, &count), "");
    ASSERT_EQ(count, 2) << "the short line and the faint star are left out";
    // The second star kept comes from the fifth line, so this also shows that kept stars are
    // packed without gaps: 30000 is 3 hours, which is 45 degrees.
    EXPECT_NEAR(std::atan2(stars[1].y, stars[1].x) * 180 / M_PI, 45.0, 1e-3);

    EXPECT_EQ(ded2ParseStars("0 0 1\n0 0 1\n0 0 1\n", stars.data(), 2, &count), "");
    EXPECT_EQ(count, 2) << "no more than the room";
    // Text without a single star is an error, and the count is reset to 0 rather than left at the
    // 2 of the call before.
    EXPECT_NE(ded2ParseStars("a\nb\n", stars.data(), 8, &count), "");
    EXPECT_EQ(count, 0);

    std::string many;
    for (int i = 0; i < 10000; ++i) many += "x\n";
    many += "0 0 1\n";  // line 10,001
    // The result is not looked at here; the count alone shows that the valid star after the 10,000
    // bad lines was never reached.
    ded2ParseStars(many, stars.data(), 8, &count);
    EXPECT_EQ(count, 0);
    // A line longer than 1,024 characters is read as several.
    const std::string longLine = std::string(1024, ' ') + "0 0 1\n";
    // The first 1,024 spaces make a piece without a star, which is skipped, and the star in the
    // remainder still counts.
    EXPECT_EQ(ded2ParseStars(longLine, stars.data(), 8, &count), "");
    EXPECT_EQ(count, 1);
}

TEST(SkyTable, OnlyFourThousandNinetySixBytesAreTakenEachPixelOpaque) {
    uint32_t lut[1024];
    // A filler value that no opaque colour can equal, so a partial write by a refused read would
    // show.
    std::fill(std::begin(lut), std::end(lut), 7u);
    for (size_t size : {size_t(0), size_t(4095), size_t(4097)}) {
        const std::string bytes(size, '\x10');
        EXPECT_NE(ded2ReadSkyTable(bytes, lut), "") << size;
        EXPECT_EQ(lut[0], 7u) << "a refused table leaves the old colours";
    }
    std::string bytes(4096, '\0');
    // Pixels are stored red, green, blue and one spare byte. The two spare bytes differ, 0x00 and
    // 0x7F, to show that neither reaches the alpha of the result.
    const char first[8] = {'\x10', '\x20', '\x30', '\x00', '\xFF', '\x01', '\x02', '\x7F'};
    std::memcpy(bytes.data(), first, 8);
    EXPECT_EQ(ded2ReadSkyTable(bytes, lut), "");
    EXPECT_EQ(lut[0], rgb(0x10, 0x20, 0x30));
    EXPECT_EQ(lut[1], rgb(0xFF, 0x01, 0x02)) << "the fourth byte is not alpha";
    // 4,096 bytes are 1,024 pixels of four bytes, so index 1,023 is the last one; it comes from
    // zero bytes and must still be opaque.
    EXPECT_EQ(lut[1023], rgb(0, 0, 0));
}

// The expected rows follow 128 + 512 × minute / day, wrapped into 0 to 511: minute 1,080 of 1,440
// gives 128 + 384 = 512, which wraps to row 0.
TEST(SkyTable, TheRowFollowsTheLocalTimeOverThePlanetsDay) {
    const struct {
        int32_t minute, day;
        float row;
    } rows[] = {
        {0, 1440, 128}, {720, 1440, 384}, {360, 1440, 256}, {1080, 1440, 0},
        {655, 1310, 384},  // the demo planet's noon
        {720, 0, 384},     // a day of 0 counts as 1,440
        {-1440, 1440, 128},  // a day early wraps once: never out of the table
    };
    for (const auto& r : rows) {
        const float row = ded2SkyTableRow(r.minute, r.day);
        EXPECT_NEAR(row, r.row, 1e-3) << r.minute << "/" << r.day;
        EXPECT_GE(row, 0.0f);
        EXPECT_LT(row, 512.0f);
    }
    EXPECT_EQ(ded2UnderwaterColour(rgb(210, 160, 90)), rgb(60, 50, 30));
}

class SkyOnDemoPlanet : public qvtest::TerrainDemoTest {};

TEST_F(SkyOnDemoPlanet, TheDomeIsBuiltOnLoadAndTheColoursFollowTheDayWeatherAndWater) {
    if (!loadDemoPlanet()) GTEST_SKIP() << "no demo data";
    // A reference to the global, not a copy, so the check after the release further down sees the
    // new state.
    const ded2SkyDomeRecord& d = ded2SkyDome;
    ASSERT_EQ(d.built, 1);
    // The counts fit a closed shape of a top point, six rings of 12 and a closing point: 1 + 72 +
    // 1 = 74 vertices, and 12 + 5 × 24 + 12 = 144 triangles.
    EXPECT_EQ(d.vertexCount, 74);
    EXPECT_EQ(d.triangleCount, 144);
    for (int i = 0; i < 3 * d.triangleCount; ++i) ASSERT_LT(d.indices[i], d.vertexCount) << i;
    // Each dome vertex is used; the rim ring sits 1,013 below the eye.
    std::vector<int> uses(size_t(d.vertexCount));
    for (int i = 0; i < 3 * d.triangleCount; ++i) ++uses[d.indices[i]];
    for (int v = 0; v < d.vertexCount; ++v) EXPECT_GT(uses[size_t(v)], 0) << v;
    // Index 61 skips the top point and five rings of 12, which lands on the first vertex of the
    // sixth ring.
    EXPECT_NEAR(d.vertices[1 + 5 * 12].y, -1013.0f, 0.5f);
    EXPECT_GT(ded2StarCount, 100);
    EXPECT_LE(ded2StarCount, 1500);

    ded2SkyDomeRecord& dome = ded2SkyDome;
    ded2Light.skyDim = 0;
    ded2Camera.height = 100;
    // Takes a minute on a 1,440-minute clock and scales it to the planet's own day, so 720 is noon
    // whatever the length: with a day of 1,310 it becomes 655. The colours must be recomputed
    // after the time is set, before the horizon is read.
    auto at = [&](int minute) {
        ded2Light.localTime = minute * ded2Engine.dayLength / 1440;
        ded2SkyDomeColours();
        return dome.horizonColour;
    };
    // Noon is evaluated first on purpose of the next check: the dome is left holding the midnight
    // colours.
    const uint32_t noon = at(720), midnight = at(0);
    // The table has two colours a row. Midnight is row 128, so its fog colour is entry 256, the
    // first of the pair.
    EXPECT_EQ(dome.fogColour, dome.lut[2 * 128]);
    EXPECT_GT(noon & 255, midnight & 255) << "a bluer, brighter sky by day";
    ded2Light.skyDim = 40;
    const uint32_t dimmed = at(720);
    // The dimming is taken from red, green and blue separately and stops at 0, so a channel of 30
    // becomes 0 and does not borrow from its neighbour.
    for (int shift : {16, 8, 0})
        EXPECT_EQ(int(dimmed >> shift & 255), std::max(0, int(noon >> shift & 255) - 40)) << shift;
    ded2Camera.height = -1;
    at(720);
    // Under water the colour comes from the second entry of the noon row, 384. The expected value
    // leaves out the dimming of 40, which is still set at this point.
    EXPECT_EQ(dome.underwaterColour, ded2UnderwaterColour(dome.lut[2 * 384 + 1]));
    ded2Light.skyDim = 0;

    ded2SkyDome.release();
    EXPECT_EQ(d.built, 0) << "released, the dome is not drawn";
    EXPECT_FALSE(ded2DrawSkyDome());
}

TEST_F(SkyOnDemoPlanet, TheStarCatalogueIsReadOnceAnEngineStart) {
    if (!loadDemoPlanet()) GTEST_SKIP() << "no demo data";
    const int32_t count = ded2StarCount;
    ASSERT_GT(count, 0);
    const uint32_t read = ded2SkyDome.stars[0].colour;
    ded2SkyDome.stars[0].colour = 0x12345678u;  // a mark a new read would overwrite
    ded2LoadPlanet("OrrinPrime", 1);
    // The dome has been built again by the second load, so the mark surviving below means the
    // stars alone were kept.
    ASSERT_EQ(ded2SkyDome.built, 1);
    EXPECT_EQ(ded2SkyDome.stars[0].colour, 0x12345678u) << "a second planet load reads no stars";
    EXPECT_EQ(ded2StarCount, count);
    // Release followed by init is what ends the life of the star list; a planet load by itself
    // does not.
    ded2Release();
    ded2Init();
    ded2LoadPlanet("OrrinPrime", 1);
    EXPECT_EQ(ded2SkyDome.stars[0].colour, read) << "the next engine start reads them again";
    EXPECT_EQ(ded2StarCount, count);
}

TEST_F(SkyOnDemoPlanet, TheFarGridKeepsToEightCellBoundariesAndFadesAtItsBorder) {
    if (!loadDemoPlanet()) GTEST_SKIP() << "no demo data";
    // These components give 0x0A141E, the colour looked for in the vertices below.
    ded2SetSkyColour(10, 20, 30, 255);
    static ded2FarVertex v[ded2FarVertexCount];
    const struct {
        int32_t cellX, cellZ;
    } cameras[] = {{0, 0}, {13, 5}, {255, 250}};
    // The cameras cover a cell on an 8-cell boundary, one with remainders 5 and 5, and one near
    // the far edge with remainders 7 and 2, where the sampled cells wrap around.
    for (const auto& c : cameras) {
        ded2Camera.cellX = c.cellX, ded2Camera.cellZ = c.cellZ;
        // The window origin is moved together with the camera, since the heights are looked up in
        // the window.
        ded2WindowX = c.cellX, ded2WindowZ = c.cellZ;
        ded2FarTerrainVertices(v);
        const int ox = c.cellX % 8, oz = c.cellZ % 8;
        for (int i = 0; i < ded2FarSide; ++i)
            for (int j = 0; j < ded2FarSide; ++j) {
                const ded2FarVertex& p = v[i * ded2FarSide + j];
                // Each vertex samples the window cell under it: a whole number of 8 cells from the window's corner.
                EXPECT_FLOAT_EQ(p.u * 256.0f, float(-ox + 8 * i));
                // The second axis runs backwards: v falls as j rises, matching the minus sign in
                // the z cell below.
                EXPECT_FLOAT_EQ(p.v * 256.0f, float(-oz - 8 * j));
                // C++ remainders keep the sign of the dividend, so 256 is added before the second
                // one. For cell 13 and i = 0, 13 - 128 - 5 = -120 becomes 136, a multiple of 8.
                const int sx = ((c.cellX - 128 - ox + 8 * i) % 256 + 256) % 256;
                const int sz = ((c.cellZ - 128 - oz - 8 * j) % 256 + 256) % 256;
                const float height = ded2Cells[sx][sz].height;  // packed: read by value
                // Ground below sea level is raised to 0 first, then the whole grid is sunk by 500:
                // a height of -30 gives -500, a height of 700 gives 200.
                EXPECT_FLOAT_EQ(p.y, std::max(height, 0.0f) - 500.0f);
                EXPECT_EQ(sx % 8, 0);
                // The grid has 33 vertices a side, so 0 and 32 are its outer ones. They carry
                // alpha 0 and their inner neighbours alpha 255, which makes the outermost cells
                // fade out.
                const bool border = i == 0 || j == 0 || i == 32 || j == 32;
                EXPECT_EQ(p.colour, (border ? 0u : 0xFF000000u) | 0x0A141Eu) << i << "," << j;
                EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-4f);
                EXPECT_GT(p.ny, 0.0f);
            }
    }
}

TEST_F(SkyOnDemoPlanet, GasLayersClampTheEyeBlendByHeightAndFlickerWithinBounds) {
    if (!openDemoTerrainSet()) GTEST_SKIP() << "no demo data";
    ded2Init();
    ded2LoadPlanet("Vashti", 1);
    ASSERT_EQ(ded2SkyLayers.layerCount, 254);
    // The eye is held between 400 and 20,000, and drawing writes the held height back to the
    // camera.
    for (const auto& [eye, kept] : {std::pair{100.0f, 400.0f}, {30000.0f, 20000.0f}, {5000.0f, 5000.0f}}) {
        ded2Camera.height = eye;
        ded2DrawGasLayers();
        EXPECT_EQ(ded2Camera.height, kept);
    }
    // A copy, so the changed opacity and colour stay out of the planet's own layer table.
    ded2GasLayer layer = ded2SkyLayers.layers[10];
    layer.alphaBase = 200, layer.flicker = 0, layer.colour = 0x112233;
    ded2CurrentPlanet->gaseous = 0;
    for (int i = 0; i < 4; ++i) {
        // The third argument is the eye's offset within the 200 units between layers. At 0 the
        // four slots lie at -200, 0, 200 and 400.
        ded2GasLayerVertices(layer, i, 0.0f, 5000.0f);
        const uint32_t inside = ded2SkyLayers.vertices[2].colour >> 24;
        EXPECT_EQ(inside, (i == 0 || i == 2) ? 200u : 1u) << "slot " << i;
        for (int k : {0, 1, 6, 7}) EXPECT_EQ(ded2SkyLayers.vertices[k].colour, 0x112233u) << "the rim is clear";
        EXPECT_FLOAT_EQ(ded2SkyLayers.vertices[4].y, float(i - 1) * 200.0f);
    }
    // An offset of 50 is a quarter of the 200-unit spacing, so slot 0 loses a quarter of its
    // opacity: 200 × 150 / 200 = 150.
    ded2GasLayerVertices(layer, 0, 50.0f, 5000.0f);
    EXPECT_EQ(ded2SkyLayers.vertices[3].colour >> 24, 150u) << "three quarters of the way to the next layer";

    // Flicker: rises by its step, turns back past 100, stops below 0.
    ded2GasLayer f{};
    f.flicker = 99, f.flickerStep = 4;
    ded2SkyLayers.flickerChance = 1 << 30;  // the random test never fires
    // 99 + 4 = 103 passes 100, so the step turns negative or zero. Its new size is only bounded,
    // at most 4, hence the two range checks.
    ded2FlickerGasLayer(f);
    EXPECT_EQ(f.flicker, 103);
    EXPECT_LE(f.flickerStep, 0);
    EXPECT_GE(f.flickerStep, -4);
    f.flicker = 2, f.flickerStep = -4;
    // 2 - 4 would be -2; the value is held at 0 instead.
    ded2FlickerGasLayer(f);
    EXPECT_EQ(f.flicker, 0);
    for (int frame = 0; frame < 50; ++frame) ded2FlickerGasLayer(f);
    EXPECT_EQ(f.flicker, 0) << "a quiet layer stays quiet";
}

TEST_F(SkyOnDemoPlanet, TheGasTextureMixesTheTwoMapsWithTheTintAndTheMapCopyKeepsToItsRoom) {
    if (!openDemoTerrainSet()) GTEST_SKIP() << "no demo data";
    std::vector<uint8_t> map(ded2GasMapBytes + 100, 0);
    // The left 256 columns hold their column number and the right ones twice their row, so a
    // sample tells which half it came from and how far it was shifted.
    for (size_t r = 0; r < 256; ++r)
        for (size_t c = 0; c < 512; ++c) map[r * 512 + c] = uint8_t(c < 256 ? c : 2 * r);
    const int32_t layers = ded2SkyLayers.layerCount;
    EXPECT_EQ(ded2CopyGasMap(map), ded2GasMapBytes);
    // The layer count serves as a guard: a copy that ran on into the layer data could change it.
    EXPECT_EQ(ded2SkyLayers.layerCount, layers) << "a long map leaves the layers alone";
    const int32_t tint[3] = {ded2Tint[0], ded2Tint[1], ded2Tint[2]};
    // Three different tints, one of them 0, make swapped channels visible. The old values are put
    // back at the end.
    ded2Tint[0] = 100, ded2Tint[1] = 50, ded2Tint[2] = 0;
    const struct {
        float scrollU, scrollV;
        int q, r;
        int left, right;  // the two map samples
    } rows[] = {
        {0, 0, 10, 3, 10, 6},
        {300, 0, 250, 0, 38, 0},  // 300 - 256 + 250 wraps to 38; the right map moves by 150
        {0, 20, 0, 250, 0, 8},    // the right map by half the scroll: row 10 + 250 wraps to 4
    };
    for (const auto& row : rows) {
        ded2SkyLayers.scrollU = row.scrollU, ded2SkyLayers.scrollV = row.scrollV;
        ded2BuildGasTexture();
        // The two samples are averaged and then averaged with the tint. In the first row (10 + 6)
        // / 2 = 8, which gives 54, 29 and 4.
        const int g = (row.left + row.right) >> 1;
        EXPECT_EQ(ded2CellColours[row.r][row.q], rgb((g + 100) / 2, (g + 50) / 2, g / 2))
            << row.scrollU << "," << row.scrollV;
    }
    for (int c = 0; c < 3; ++c) ded2Tint[c] = tint[c];
    ded2SkyLayers.scrollU = ded2SkyLayers.scrollV = 0;
}

}  // namespace

namespace {

// A console renderer that records what the sky's passes send: each draw by
// kind and count, depth clears and view pushes; its buffers get handles.
class SkyLogGfx : public GfxCon {
public:
    // Handles count up from 1, so a created buffer never gets 0, and vertex and index buffers
    // share one sequence.
    int createVertexBuffer(int, int, int) override { return next++; }
    int createIndexBuffer(int) override { return next++; }
    void drawIndexedCurrent(int, int, int vertexCount, int, int, int primitives, int) override {
        log.push_back("indexed " + std::to_string(vertexCount) + " " + std::to_string(primitives));
    }
    int drawPrimitivesUP(const void*, int primitives, int, int, int type) override {
        log.push_back((type == GFX_POINT_LIST ? "points " : "fan ") + std::to_string(primitives));
        return 0;
    }
    void clear(unsigned flags) override {
        if (flags & GFX_CLEAR_DEPTH) log.push_back("clear depth");
    }
    void pushWVM() override { log.push_back("push view"); }
    void popWVM() override { log.push_back("pop view"); }
    // Every render state back at its one saved value.
    bool balanced() const {
        for (const GfxStateEntry& e : states)
            if (e.saved.size() != 1) return false;
        return true;
    }
    int next = 1;
    std::vector<std::string> log;
};

class SkyPassOrder : public qvtest::TerrainDemoTest {
protected:
    void SetUp() override {
        // The global renderer is swapped before the test body loads a planet, so the buffers made
        // during the load come from the recorder too.
        saved = gfx;
        gfx = &device;
    }
    // The passes of this engine in the surface pass's order; the ground,
    // water and cloud passes leave a mark of their own.
    void frame() {
        // The type pointer may be null when no planet is loaded, which counts as not a giant.
        const bool giant = ded2CurrentType && ded2CurrentType->gaseous == 1;
        const bool under = ded2Camera.height < 0;
        ded2DrawSkyDome();
        if (!giant && !under) ded2DrawSkyPlane();
        if (giant) {
            ded2DrawGasLayers();
            // A gas giant ends here, so its log has no cloud or water mark.
            return;
        }
        device.log.push_back(std::string("clouds ") + (ded2DrawClouds() ? "on" : "off"));
        device.log.push_back(std::string("water ") + (ded2DrawWater() ? "on" : "off"));
    }
    SkyLogGfx device;
};

TEST_F(SkyPassOrder, AboveWaterUnderWaterAndOnAGasGiantEachPassSendsItsOwnDraws) {
    if (!loadDemoPlanet()) GTEST_SKIP() << "no demo data";
    const std::vector<std::string> dome = {"indexed 74 144"};
    const std::string stars = "points " + std::to_string(ded2StarCount);
    // 33 × 33 vertices are 1,089 and 32 × 32 cells of two triangles are 2,048. The depth clear
    // comes last so that the distant grid cannot hide what later passes draw.
    const std::vector<std::string> far = {"push view", "indexed 1089 2048", "pop view", "clear depth"};
    ded2WeatherSystem.cloudPlaneOption = 1;
    const struct {
        const char* name;
        int minute;
        float height;
        std::vector<std::string> expected;
    } rows[] = {
        {"noon above water", 720, 300, {dome[0], far[0], far[1], far[2], far[3], "clouds on", "water on"}},
        {"midnight above water", 0, 300, {dome[0], stars, far[0], far[1], far[2], far[3], "clouds on", "water on"}},
        {"noon under water", 720, -5, {dome[0], "clouds on", "water on"}},
    };
    for (const auto& row : rows) {
        ded2Camera.height = row.height;
        ded2Light.localTime = row.minute * ded2Engine.dayLength / 1440;
        // Clearing just before the frame keeps earlier draws out of the comparison, which is exact
        // in content and order.
        device.log.clear();
        frame();
        EXPECT_EQ(device.log, row.expected) << row.name;
        EXPECT_TRUE(device.balanced()) << row.name;
    }
    ded2WeatherSystem.cloudPlaneOption = 0;
    device.log.clear();
    frame();
    // The water mark is the last entry, so the cloud mark is the one before it.
    EXPECT_EQ(device.log[device.log.size() - 2], "clouds off") << "without the cloud plane option";

    ded2LoadPlanet("Vashti", 1);
    ded2Camera.height = 5000;
    device.log.clear();
    frame();
    // A quad is sent as one fan of two triangles, so four layers of five give 20 entries after the
    // dome's one.
    ASSERT_EQ(device.log.size(), 1u + 4 * 5) << "the dome, then four layers of five quads";
    EXPECT_EQ(device.log[0], dome[0]);
    for (size_t i = 1; i < device.log.size(); ++i) EXPECT_EQ(device.log[i], "fan 2");
    EXPECT_TRUE(device.balanced());
    EXPECT_FALSE(ded2DrawClouds()) << "no clouds on a gas world";
}

}  // namespace
