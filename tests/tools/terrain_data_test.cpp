// The demo planet's surface: the terrain generator's maps and pictures for
// any seed and size, and what the data builder makes of them (every terrain
// file in its set at its size, every coupling of the definitions checked).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/demo_working.h"
#include "tests/support/test_support.h"
#include "tools/terraingen/planet.h"

namespace fs = std::filesystem;
namespace tg = terraingen;

namespace {

// QV_BINARY_DIR and QV_SOURCE_DIR must be string literals, since the compiler joins them to the
// text beside them.
const std::string terrain_builder = QV_BINARY_DIR "/tools/databuild/qvdatabuild";
const fs::path terrain_demo_data = QV_SOURCE_DIR "/data";

// Runs the builder through the shell and gives its exit code, or -1 when the status is not a
// normal exit. Output and errors go together into builder.txt beside the working folder, not in
// it: the parent must exist already, and a test can still check that the working folder itself was
// not made.
int run_terrain_builder(const fs::path& data, const fs::path& working, std::string* messages = nullptr) {
    fs::path out = working.parent_path() / "builder.txt";
    std::string command = "'" + terrain_builder + "' '" + data.string() + "' '" + working.string() + "' > '" +
                          out.string() + "' 2>&1";
    int rc = std::system(command.c_str());
    if (messages) *messages = qvtest::read_file(out);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The terrain set of the demo folder the build made (read only).
fs::path demo_terrain_set() {
    const fs::path set = qvtest::built_demo_working() / "reslib3";
    // An EXPECT, because a gtest ASSERT returns without a value and so cannot stand in a function
    // that returns one. A missing folder is recorded as a failure here and the path still goes
    // back to the caller.
    EXPECT_TRUE(fs::is_directory(set)) << set;
    return set;
}

std::vector<uint8_t> bytes_of_file(const fs::path& file) {
    std::string s = qvtest::read_file(file);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The largest step between neighbouring samples of a map, inside it and
// across its edges.
struct steps {
    int inside = 0, across = 0;
};
// Reads the map row by row, one byte a sample. A map that wraps has no worse step at its seam than
// somewhere inside, so callers check across <= inside. For the single row 10, 12, 15, 11 the
// inside steps are 2, 3 and 4, giving 4, and the seam step is |10 - 11| = 1.
steps map_steps(const std::vector<uint8_t>& map, int width, int height) {
    steps s;
    auto at = [&](int x, int y) { return int(map[size_t(y) * size_t(width) + size_t(x)]); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x + 1 < width; ++x) s.inside = std::max(s.inside, std::abs(at(x + 1, y) - at(x, y)));
    for (int x = 0; x < width; ++x)
        for (int y = 0; y + 1 < height; ++y) s.inside = std::max(s.inside, std::abs(at(x, y + 1) - at(x, y)));
    // The seam is the last column against the first, then the last row against the first.
    for (int y = 0; y < height; ++y) s.across = std::max(s.across, std::abs(at(0, y) - at(width - 1, y)));
    for (int x = 0; x < width; ++x) s.across = std::max(s.across, std::abs(at(x, 0) - at(x, height - 1)));
    return s;
}

// The margins are added to red and green so that greys fail: 0x909090 would need a blue of 144 +
// 40 = 184 and has 144.
bool sea_coloured(uint32_t c) { return tg::blue(c) >= tg::red(c) + 40 && tg::blue(c) >= tg::green(c) + 10; }

}  // namespace

TEST(TerrainGenerator, OneSeedGivesTheSameBytesAndAnotherSeedOthers) {
    auto tile = [](uint64_t seed) {
        tg::tile_map_params p;
        p.seed = seed;
        p.side = 256;
        return tg::tile_map(p);
    };
    auto global = [](uint64_t seed) {
        tg::global_map_params p;
        p.seed = seed;
        return tg::global_map(p);
    };
    // Only the pixels are compared, not the other members of the returned texture.
    auto layer = [](uint64_t seed) { return tg::layer_texture(seed, {}).argb; };
    auto stars = [](uint64_t seed) { return tg::star_catalogue(seed, 200); };
    // Each seed is set against its direct successor, so a generator that mixed neighbouring seeds
    // into one result would fail.
    for (uint64_t seed : {1ull, 1310ull}) {
        EXPECT_EQ(tile(seed), tile(seed));
        EXPECT_NE(tile(seed), tile(seed + 1));
        EXPECT_EQ(global(seed), global(seed));
        EXPECT_NE(global(seed), global(seed + 1));
        EXPECT_EQ(tg::gas_map(seed), tg::gas_map(seed));
        EXPECT_NE(tg::gas_map(seed), tg::gas_map(seed + 1));
        EXPECT_EQ(layer(seed), layer(seed));
        EXPECT_NE(layer(seed), layer(seed + 1));
        EXPECT_EQ(stars(seed), stars(seed));
        EXPECT_NE(stars(seed), stars(seed + 1));
    }
}

TEST(TerrainGenerator, TheTileMapWrapsHasItsSeaShareAndIsFlatAtItsSite) {
    struct row {
        int side, sea_percent, water;
    };
    // The side of 100 is there beside the powers of two, so wrapping done by masking bits instead
    // of by remainder would show up.
    for (row r : {row{1024, 33, 96}, row{256, 50, 128}, row{100, 20, 60}}) {
        SCOPED_TRACE(r.side);
        tg::tile_map_params p;
        p.seed = 7;
        p.side = r.side;
        p.sea_percent = r.sea_percent;
        p.water_level = r.water;
        // For a side of 1024 the centre is (1022, 3), so the flat disc runs over the right edge
        // and the top one. Its level is 8 above the water, which keeps the site on land.
        const tg::flat_spot site{r.side - 2, 3, 5, 12, r.water + 8};  // across two edges
        p.spots = {site};
        std::vector<uint8_t> map = tg::tile_map(p);
        ASSERT_EQ(map.size(), size_t(r.side) * size_t(r.side));

        steps s = map_steps(map, r.side, r.side);
        EXPECT_LE(s.across, s.inside) << "the edges continue each other";

        // Strictly below: a sample equal to the water level counts as land, as it does in the
        // planet picture test.
        auto below = std::count_if(map.begin(), map.end(), [&](uint8_t b) { return b < r.water; });
        // The tolerance is two points of a hundred either way: 33 percent passes from 0.31 to
        // 0.35.
        EXPECT_NEAR(double(below) / double(map.size()), r.sea_percent / 100.0, 0.02);

        // Walks the square around the centre and keeps the cells in the circle: with a radius of
        // 5, (3, 4) is in with 25 and (4, 4) is out with 32.
        for (int dz = -site.inner; dz <= site.inner; ++dz)
            for (int dx = -site.inner; dx <= site.inner; ++dx)
                if (dx * dx + dz * dz <= site.inner * site.inner) {
                    // The coordinates are wrapped before indexing, since the disc reaches negative
                    // rows and columns past the side.
                    EXPECT_EQ(map[size_t(tg::wrap(site.z + dz, r.side)) * size_t(r.side) + size_t(tg::wrap(site.x + dx, r.side))],
                              site.level);
                }
    }
}

TEST(TerrainGenerator, ThePlanetWideMapWrapsAroundItsBaseAndTheGasMapsRepeat) {
    tg::global_map_params p;
    p.seed = 3;
    // The site sits on cell (0, 0), the corner where both seams meet. Its last number is 0, yet
    // the byte expected there is the base, unlike the tile map, where the site's level is the byte
    // itself.
    p.spots = {{0, 0, 3, 8, 0}};
    std::vector<uint8_t> map = tg::global_map(p);
    ASSERT_EQ(map.size(), 512u * 256u);
    steps s = map_steps(map, 512, 256);
    EXPECT_LE(s.across, s.inside);
    auto [lo, hi] = std::minmax_element(map.begin(), map.end());
    EXPECT_GE(*lo, p.base - p.amplitude);
    EXPECT_LE(*hi, p.base + p.amplitude);
    EXPECT_EQ(map[0], p.base) << "levelled to the base at the site";

    std::vector<uint8_t> gas = tg::gas_map(5);
    ASSERT_EQ(gas.size(), 256u * 512u);
    // The 512 wide rows hold two 256 by 256 maps side by side, and each has to repeat by itself.
    // Each half is cut out row by row: row 2 of the second half is bytes 1280 to 1535.
    for (int half = 0; half < 2; ++half) {
        std::vector<uint8_t> one;
        for (int y = 0; y < 256; ++y)
            one.insert(one.end(), gas.begin() + y * 512 + half * 256, gas.begin() + y * 512 + half * 256 + 256);
        steps g = map_steps(one, 256, 256);
        EXPECT_LE(g.across, g.inside) << "gas map " << half;
    }
}

TEST(TerrainGenerator, ThePlanetPictureIsSeaColouredWhereTheMapLiesUnderWater) {
    tg::tile_map_params p;
    p.seed = 11;
    p.side = 128;
    std::vector<uint8_t> map = tg::tile_map(p);
    tg::planet_picture_params pp;
    pp.tile_map = &map;
    // With picture, planet and tile all 128 wide, pixel (x, y) shows cell (x, y), so the loop
    // below can compare them directly without any scaling.
    pp.tile_side = pp.planet_cells = pp.width = pp.height = 128;  // one pixel a cell
    pp.water_level = p.water_level;
    // One climate spans rows 0 to 255, so latitude brings no second climate into the picture.
    pp.bands = tg::climate_bands({{0, 255, 100, 0, 0xFFFFFF, {255, 0, 10, 30, 60, 90}}});
    // In each of these colours blue is no greater than red, so a layer colour by itself cannot
    // pass sea_coloured.
    pp.layer_colours = {0x202020, 0xC0B080, 0x60A040, 0x807040, 0x909090, 0xF0F0F0};
    tg::image img = tg::planet_picture(pp);
    ASSERT_EQ(img.width, 128);
    int land = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            bool sea = map[size_t(y) * 128 + size_t(x)] < p.water_level;
            EXPECT_EQ(sea_coloured(img.at(x, y)), sea) << x << ", " << y;
            land += !sea;
        }
    // More than 8192 of the 16384 cells must be land; a map nearly all water would leave the land
    // half of the comparison almost untested.
    EXPECT_GT(land, 128 * 128 / 2);
}

TEST(TerrainGenerator, ClimateBandsTakeTheirClimateBlendTheGapsAndHoldBeyondTheEnds) {
    // The first two numbers are the span and the third the scale: 10 to 60 at 100, 70 to 180 at
    // 200. Rows 0 to 9, 61 to 69 and 181 to 255 belong to neither.
    std::vector<tg::climate> climates = {{10, 60, 100, 0, 0x000000, {}}, {70, 180, 200, 0, 0xFFFFFF, {}}};
    std::vector<tg::band> bands = tg::climate_bands(climates);
    ASSERT_EQ(bands.size(), 256u);
    EXPECT_EQ(bands[0].scale, 100) << "before the first climate";
    EXPECT_EQ(bands[60].scale, 100);
    EXPECT_EQ(bands[70].scale, 200);
    EXPECT_EQ(bands[255].scale, 200) << "after the last climate";
    // Inside the gap the test asks for a value strictly between the two scales that rises from row
    // 62 to row 68, and leaves the exact curve open.
    EXPECT_GT(bands[65].scale, 100);
    EXPECT_LT(bands[65].scale, 200);
    EXPECT_LT(bands[62].scale, bands[68].scale);
}

TEST(TerrainGenerator, TheMaskCheckRefusesAMaskTurnedOrWornAway) {
    const std::vector<uint8_t> atlas = tg::mask_atlas();
    // Numbers the 3 by 3 cells around a tile from 0 to 8, row by row: (0, -1) is bit 1, (1, 0) is
    // bit 5, (0, 1) is bit 7, and bit 4 is the tile itself.
    auto bit = [](int dx, int dz) { return uint16_t(1u << (3 * (dz + 1) + (dx + 1))); };
    // The top edge's mask, as it is and turned a quarter towards +x; both edges.
    const tg::transition_row rows[] = {{bit(0, 1), 1, 0}, {bit(1, 0), 1, 1}, {uint16_t(bit(0, 1) | bit(0, -1)), 13, 0}};
    EXPECT_TRUE(tg::mask_atlas_faults(atlas, rows).empty());

    // Two quarter turns put the mask's weight on the opposite side. That is wrong twice, once for
    // the side left without weight and once for the side that gained it, hence two faults from one
    // row.
    const tg::transition_row turned[] = {{bit(0, 1), 1, 2}};
    std::vector<tg::mask_fault> faults = tg::mask_atlas_faults(atlas, turned);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].text, "weighs 0 towards the neighbour (0, 1) it holds");
    EXPECT_NE(faults[1].text.find("across from the neighbour (0, 1)"), std::string::npos) << faults[1].text;

    std::vector<uint8_t> worn = atlas;
    // The atlas is 128 wide with masks of 32 by 32, so mask 1 is columns 32 to 63 of the first 32
    // rows. Rows 0 and 1 of the table use it and must fail; row 2 uses mask 13 and must stay
    // clear.
    for (int y = 0; y < 32; ++y) std::fill_n(worn.begin() + y * 128 + 32, 32, uint8_t(0));  // mask 1
    faults = tg::mask_atlas_faults(worn, rows);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].row, 0u);
    EXPECT_EQ(faults[1].row, 1u);
}

TEST(TerrainGenerator, TheSkyTableFollowsTheDay) {
    // The pairs stand for midnight, dawn, noon and dusk in that order. The checks below read the
    // first colour of each, the fog.
    tg::sky_keys k{{0x000010, 0x000020}, {0x800000, 0x400000}, {0xFFFFFF, 0x80C0FF}, {0x804000, 0x402000}};
    std::vector<uint8_t> table = tg::sky_table(k);
    ASSERT_EQ(table.size(), 4096u);
    // A row is 8 bytes, the fog's red, green and blue first. The 512 rows cover a day that begins
    // at 18:00, 128 rows to six hours: noon is 18 hours on, so 18 / 24 x 512 = row 384.
    auto fog = [&](int row) { return uint32_t(table[size_t(row) * 8]) << 16 | table[size_t(row) * 8 + 1] << 8 | table[size_t(row) * 8 + 2]; };
    EXPECT_EQ(fog(128), 0x000010u) << "midnight";
    EXPECT_EQ(fog(384), 0xFFFFFFu) << "noon";
    EXPECT_EQ(fog(256), 0x800000u) << "dawn at 06:00";
    EXPECT_EQ(fog(0), 0x804000u) << "dusk at 18:00";
    for (int row = 0; row < 512; ++row) EXPECT_EQ(table[size_t(row) * 8 + 3], 0) << row;
}

TEST(TerrainGenerator, StarLinesHoldThreeNumbersInTheirPackedForms) {
    std::string text = tg::star_catalogue(9, 500);
    int lines = 0, bright = 0;
    for (size_t start = 0; start < text.size();) {
        // Every line, the last included, must end in CR LF. The ASSERT also keeps the loop from
        // going on with npos as a position.
        size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        std::string line = text.substr(start, end - start);
        start = end + 2;
        double ra, dec, mag;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &ra, &dec, &mag), 3) << line;
        // Right ascension is packed as hours, minutes and seconds in one number: 123456.7 gives h
        // = 12, m = 34 and 56.7 seconds. Declination is bounded by 900000, 90 degrees in the same
        // packing.
        int h = int(ra / 10000), m = int((ra - h * 10000) / 100);
        EXPECT_LT(h, 24);
        EXPECT_LT(m, 60);
        EXPECT_LT(ra - h * 10000 - m * 100, 60.0);
        EXPECT_LE(std::abs(dec), 900000.0);
        EXPECT_GE(mag, -1.5);
        EXPECT_LE(mag, 6.5);
        // Magnitudes run backwards: the smaller the number, the brighter the star.
        bright += mag < 4.0;
        ++lines;
    }
    EXPECT_EQ(lines, 500);
    EXPECT_GT(bright, 100) << "enough stars are bright enough to be drawn";
}

TEST(TerrainData, EveryTerrainFileIsInItsSetAtItsSize) {
    const fs::path& set = demo_terrain_set();
    // What a file holds beside its pixels: a TGA has an 18 byte header and a 26 byte footer, a DDS
    // its 4 byte magic and 124 byte header.
    const int tga = 18 + 26, dds = 128;
    // A size of 0 means that the file must exist but its length is left open.
    const std::map<std::string, uintmax_t> sizes = {
        {"orrin_prime.pte", 1024 * 1024}, {"orrin_prime.ghm", 512 * 256},   {"coastheight.ref", 65536},
        {"gasmap.ref", 256 * 512},        {"crater1.pcr", 128 * 256},        {"trans.raw", 128 * 128},
        {"transcoast.raw", 128 * 128},    {"terran_sky.raw", 4096},          {"mask1.tga", tga + 128 * 128 * 4},
        {"tmap.tga", tga + 256 * 256 * 4}, {"OrrinPrime.tga", tga + 1024 * 512 * 4},
        {"ptetypes.ini", 0},              {"ptedefs.ini", 0},                {"pteObjects.ini", 0},
        {"pteScene.ini", 0},              {"detail.tga", 0},                 {"mapDet.tga", 0},
        {"coastwater.tga", 0},            {"shallows.tga", 0},               {"water1r.tga", 0},
        {"waterbump3.tga", 0},            {"waterrefract.tga", 0},           {"Skyplane.tga", 0},
        {"cloudsP.tga", 0},               {"cloudsN.tga", 0},                {"clouds_fb.tga", 0},
        {"clouds.png", 0},                {"grass01.tga", 0},                {"treeall01.tga", 0},
        {"yale65.txt", 0},
    };
    uintmax_t maps = 0, textures = 0;
    for (const auto& [name, size] : sizes) {
        ASSERT_TRUE(fs::is_regular_file(set / name)) << name;
        if (size) {
            EXPECT_EQ(fs::file_size(set / name), size) << name;
        }
    }
    for (const char* layer : {"seabed", "shingle", "meadow", "heath", "scree", "snow", "rock2", "rock1", "mud1",
                              "site_pad"}) {
        SCOPED_TRACE(layer);
        // The exact size, 128 + 262144 = 262272, leaves no room for smaller mip levels after the
        // 256 by 256 picture.
        EXPECT_EQ(fs::file_size(set / (std::string(layer) + ".dds")), uintmax_t(dds + 256 * 256 * 4));
        EXPECT_TRUE(fs::is_regular_file(set / (std::string(layer) + "_bump_DOT3.tga")));
        // 32 by 32 samples of one byte.
        EXPECT_EQ(fs::file_size(set / (std::string(layer) + "_ht.raw")), 1024u);
        EXPECT_EQ(fs::file_size(set / (std::string(layer) + "_fm.raw")), 1024u);
    }
    // Sums whatever is in the folder, listed above or not, so a stray file counts against the
    // limits too.
    for (const auto& e : fs::directory_iterator(set)) {
        std::string ext = e.path().extension().string();
        (ext == ".tga" || ext == ".dds" || ext == ".png" ? textures : maps) += e.file_size();
    }
    // Small enough for the demo: the maps and tables about 1.5 MB; the
    // textures are the ten ground layers, the planet's picture and the rest.
    EXPECT_LT(maps, 1700000u);
    // The ten ground layers take 2,622,720 bytes and the planet's picture 2,097,196, which leaves
    // about 1.78 million for the bump maps and the rest.
    EXPECT_LT(textures, 6500000u);
}

TEST(TerrainData, TheTexturesDecodeAndTheDetailTablesFallToTheirEdges) {
    const fs::path& set = demo_terrain_set();
    std::string error;
    for (const char* name : {"meadow.dds", "site_pad.dds"}) {
        std::vector<uint8_t> file = bytes_of_file(set / name);
        gpu::dds_image image;
        ASSERT_TRUE(gpu::dds_read(file.data(), file.size(), image, &error)) << name << ": " << error;
        EXPECT_EQ(image.width, 256);
        EXPECT_EQ(image.height, 256);
    }
    for (const char* name : {"OrrinPrime.tga", "mask1.tga", "grass01.tga", "treeall01.tga", "cloudsP.tga", "clouds.png"}) {
        std::vector<uint8_t> file = bytes_of_file(set / name);
        gpu::decoded_image image;
        ASSERT_TRUE(gpu::decode_image(file.data(), file.size(), image, &error)) << name << ": " << error;
        // The planet's picture has to decode, but its alpha is left unchecked.
        if (std::string(name) != "OrrinPrime.tga") {
            // Pictures drawn over the ground: clear somewhere, solid somewhere.
            auto clear = std::count_if(image.argb.begin(), image.argb.end(), [](uint32_t c) { return (c >> 24) == 0; });
            EXPECT_GT(clear, 0) << name;
            EXPECT_LT(size_t(clear), image.argb.size()) << name;
        }
    }
    std::vector<uint8_t> heights = bytes_of_file(set / "scree_ht.raw");
    int edge = 0, middle = 0;
    // Takes the highest sample of the first row and the first column; the middle is the 8 by 8
    // square from 12 to 19.
    for (int i = 0; i < 32; ++i) edge = std::max({edge, int(heights[size_t(i)]), int(heights[size_t(i) * 32])});
    for (int y = 12; y < 20; ++y)
        for (int x = 12; x < 20; ++x) middle = std::max(middle, int(heights[size_t(y) * 32 + size_t(x)]));
    EXPECT_LE(edge, 2);
    EXPECT_GT(middle, 10);
}

TEST(TerrainData, TheDemoPlanetMapHasItsSeaAndItsFlatOutpost) {
    std::vector<uint8_t> map = bytes_of_file(demo_terrain_set() / "orrin_prime.pte");
    ASSERT_EQ(map.size(), 1024u * 1024u);
    // 96 is the water level of the demo's definitions, and the site's 104 below lies 8 above it.
    auto below = std::count_if(map.begin(), map.end(), [](uint8_t b) { return b < 96; });
    EXPECT_NEAR(double(below) / double(map.size()), 1 / 3.0, 0.02);
    // The outpost's site at the middle of tile (1, 1): cell 384 of both axes.
    for (int z = 380; z <= 388; ++z)
        for (int x = 380; x <= 388; ++x) EXPECT_EQ(map[size_t(z) * 1024 + size_t(x)], 104) << x << ", " << z;
    steps s = map_steps(map, 1024, 1024);
    EXPECT_LE(s.across, s.inside);
}

TEST(TerrainData, EveryBrokenCouplingIsRefusedWithItsFileAndLine) {
    qvtest::TempDir dir;
    fs::path data = dir.path() / "data";
    fs::copy(terrain_demo_data, data, fs::copy_options::recursive);
    // Replaces the first match and fails when the text is gone, so a change to the demo data
    // cannot quietly turn a break into no break. The ASSERT leaves just this lambda; the test
    // itself runs on.
    auto edit = [&](const std::string& file, const std::string& from, const std::string& to) {
        fs::path path = data / file;
        std::string text = qvtest::read_file(path);
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << ": " << from;
        text.replace(at, from.size(), to);
        std::ofstream(path, std::ios::binary) << text;
    };
    edit("terrain/ptedefs.ini", "planetday 1310", "planetday 1440");
    edit("terrain/ptedefs.ini", "waterlevel 96", "waterlevel 90");
    edit("terrain/ptedefs.ini", "Vessari Merchant", "Vessari Haggler");
    // Adds a line, so what stands below it moves down by one; the line numbers expected further on
    // are those of the edited files.
    edit("terrain/ptedefs.ini", "[scene] SCENE_OUTPOST", "[scene] SCENE_OUTPOST\r\n[scene] SCENE_NOWHERE 0 0");
    edit("terrain/ptetypes.ini", "gulls GULL", "gulls HERON");
    // One new layer without files gives two messages on the same line, one for its texture and one
    // for its height table.
    edit("terrain/ptetypes.ini", "meadow 2 0 grass", "meadow 2 0 grass\r\nmoss 3 0 grass");
    // Breaks two couplings at once: CRATE has no model, and the scene still asks for CARGO1.
    edit("terrain/pteObjects.ini", "name CARGO1", "name CRATE");
    // The broken region goes where the surface region stands, so it takes
    // that line.
    const std::string regions = qvtest::read_file(data / "regions.txt");
    const size_t surface_at = regions.find("[region \"OrrinPrime\"]");
    ASSERT_NE(surface_at, std::string::npos);
    // Counts the line breaks before the region and adds 1, as lines are numbered from 1. It is
    // taken from the text before the edit and holds after it, because the new region begins at the
    // same offset.
    const auto surface_line = std::count(regions.begin(), regions.begin() + std::ptrdiff_t(surface_at), '\n') + 1;
    edit("regions.txt", "[region \"OrrinPrime\"]", "[region \"Orrin Minor\"]\nsurface planet\nparent \"Orrin\"\n\n[region \"OrrinPrime\"]");
    std::string messages;
    EXPECT_NE(run_terrain_builder(data, dir.path() / "work", &messages), 0);
    // A refused build must leave no working folder behind, not even a partial one.
    EXPECT_FALSE(fs::exists(dir.path() / "work"));
    // All the faults are looked for in the output of a single run, so the builder has to go on
    // after the first one and report the rest.
    for (const std::string& expected : std::vector<std::string>{
             "data/terrain/ptedefs.ini:19: planet OrrinPrime has a day of 1440 minutes",
             "data/terrain/ptedefs.ini:16: waterlevel 90 of OrrinPrime differs from the water_level 96",
             "data/terrain/ptedefs.ini:24: Haggler is no caste of data/text/LANGUAGE.txt",
             "data/terrain/ptedefs.ini:23: pteScene.ini has no scene SCENE_NOWHERE",
             "data/terrain/ptetypes.ini:35: flock gulls flies the model HERON.3D",
             "data/terrain/ptetypes.ini:49: names moss.dds, which is not in RESLIB3",
             "data/terrain/ptetypes.ini:49: names moss_ht.raw, which is not in RESLIB3",
             "data/terrain/pteObjects.ini:14: CRATE is neither a class model CRATE.3D",
             "data/terrain/pteScene.ini:13: pteObjects.ini has no object CARGO1",
             "data/regions.txt:" + std::to_string(surface_line) + ": a planet surface's name is one word",
         })
        EXPECT_NE(messages.find(expected), std::string::npos) << expected << "\n" << messages;
}
