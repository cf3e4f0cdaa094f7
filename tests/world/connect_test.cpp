// The region list: connect.dat written and read back, the links between
// regions and locations, the string pool, the nulspace region, bad files,
// asteroid counts cut to their limit.
#include "world/connect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "world/connect_writer.h"
#include "world/planet_surface.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

using platform::handle32;

// The 24 bytes count up from the seed, so position(30) holds 30 to 53. The sample gives each of
// Sol's locations another seed, so positions swapped between entries or shifted by a byte fail the
// memcmp in the read-back test.
std::array<uint8_t, 24> position(uint8_t seed) {
    std::array<uint8_t, 24> p{};
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(seed + i);
    return p;
}

// Six regions: Sol with a planet above Earth's surface (read later), a jump
// point, a field site and a station; Luna's surface (read before the moon
// above it); Vega; Earth orbit with the moon; Earth's surface; "NULSPACE" in
// capitals. Locations are written out of id order.
std::vector<connect_region_desc> sample() {
    // Links and parents are indexes into this vector, so inserting or reordering regions means
    // renumbering them here and the fixed indexes in the tests below.
    std::vector<connect_region_desc> r(6);
    r[0].names = {"Sol", "Sol system", "", "Home", "sol"};
    // Ids run from the base without gaps: base 10 with four entries allows 10 to 13. The entry
    // order 12, 10, 13, 11 differs from id order, so tests that spoil this list use the entry
    // position while tests on the loaded region use id minus base.
    r[0].location_base = 10;
    r[0].locations = {
        {.id = 12, .kind = 10, .value = 3, .position = position(30), .links = {}, .name = "Belt", .second_name = "",
         .body_radius = 0.5f, .field_inner = 0, .field_outer = 100, .field_value = 2},
        {.id = 10, .kind = 1, .value = -1, .position = position(10), .links = {4}, .name = "Earth", .second_name = "Terra",
         .body_radius = 6.4f, .planet_value = 1440, .planet_byte = 3, .field_inner = 110, .field_outer = 300,
         .field_value = 7, .planet_string = "earth.pte"},
        {.id = 13, .kind = 11, .value = 0, .position = position(40), .links = {2, 3}, .name = "Station", .second_name = "Sol"},
        {.id = 11, .kind = 4, .value = 5, .position = position(20), .links = {2}, .name = "Gate", .second_name = "Vega"},
    };
    r[1].names = {"Luna surface", "", "", "", ""};
    // This 1 does not survive loading: the moon that links here replaces it. The read-back test
    // therefore never compares surface_kind with the written value.
    r[1].surface_kind = 1;
    r[1].surface_flag = 4;
    r[1].parent = 3;
    r[1].surface_strings = {"luna.pte", "grey", ""};
    r[2].names = {"Vega", "Sol", "", "", ""};
    r[2].surface_flag = 1;
    // A negative base shows that ids are signed and that the table slot is the difference: -2
    // minus -2 is slot 0.
    r[2].location_base = -2;
    r[2].locations = {{.id = -2, .kind = 4, .links = {0}, .name = "Gate", .second_name = "Sol"}};
    r[3].names = {"Earth orbit", "", "", "", ""};
    r[3].locations = {{.id = 0, .kind = 2, .links = {1}, .name = "Luna", .body_radius = 1.7f, .planet_value = 9,
                       .planet_string = "luna"}};
    r[4].names = {"Earth surface", "", "", "", ""};
    r[4].surface_kind = 9;
    r[4].parent = 0;
    r[5].names = {"NULSPACE", "", "", "", ""};
    return r;
}

// Turns a description into file bytes for the reader. It returns a value, so a gtest ASSERT cannot
// be used here; when writing fails, the test is marked failed and goes on with an empty buffer.
std::vector<uint8_t> bytes_of(const std::vector<connect_region_desc>& regions) {
    std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(regions);
    EXPECT_TRUE(bytes);
    return bytes.value_or(std::vector<uint8_t>{});
}

class Connect : public testing::Test {
protected:
    // The region list is global state, so it is emptied after each test, including tests that
    // returned early on an ASSERT.
    void TearDown() override { connect_free(); }
    qvtest::TempDir dir;
    // Must be declared after dir: members are built in declaration order and this one needs dir's
    // path. Destruction runs in reverse, so cwd goes before the directory it was given.
    qvtest::ScopedCwd cwd{dir.path()};
};

// Keeps a missing string apart from an empty one: a null result becomes "(null)", while the empty
// text stays "". Building a std::string from the null pointer would be undefined behaviour.
std::string text(handle32 h) {
    const char* t = connect_string(h);
    return t ? t : "(null)";
}

// Turns link handles back into region indexes so they can be compared with the written numbers,
// order included. A handle that resolves to nothing becomes -99, which matches no index in the
// sample.
std::vector<int> linked_indexes(const region_location& location) {
    std::vector<int> out;
    for (handle32 h : location_links(location)) {
        region* r = region_from_handle(h);
        out.push_back(r ? r->index : -99);
    }
    return out;
}

TEST_F(Connect, WrittenFileReadsBackAsWritten) {
    std::vector<connect_region_desc> want = sample();
    ASSERT_EQ(connect_read(bytes_of(want), "connect.dat"), "");
    ASSERT_EQ(region_count, 6);
    EXPECT_EQ(nulspace_region_index, 5);  // "NULSPACE" in capitals counts

    for (int i = 0; i < region_count; ++i) {
        SCOPED_TRACE("region " + std::to_string(i));
        const region& r = regions[i];
        const connect_region_desc& w = want[static_cast<size_t>(i)];
        EXPECT_EQ(r.index, i);
        EXPECT_STREQ(r.name(), w.names[0].c_str());
        for (size_t k = 0; k < 5; ++k) EXPECT_EQ(text(r.names[k]), w.names[k]);
        EXPECT_EQ(r.surface_flag, w.surface_flag);
        // A non-zero kind in the written data decides whether the file carries a parent index and
        // three surface strings. Vega has a surface flag of 1 but kind 0, so it takes the other
        // branch.
        if (w.surface_kind) {
            EXPECT_EQ(region_from_handle(r.parent), &regions[w.parent]);
            for (size_t k = 0; k < 3; ++k) EXPECT_EQ(text(r.surface_strings[k]), w.surface_strings[k]);
        } else {
            // No parent index and no surface strings were read.
            EXPECT_FALSE(r.parent);
            EXPECT_FALSE(r.surface_strings[0]);
        }
        EXPECT_EQ(int{r.location_base}, int{w.location_base});
        ASSERT_EQ(region_locations(r).size(), w.locations.size());
        for (const connect_location_desc& wl : w.locations) {
            // The loaded table is ordered by id, not by the order of entries in the file. "Belt"
            // is written first with id 12, and 12 - 10 puts it in slot 2.
            const region_location& l = region_locations(r)[static_cast<size_t>(wl.id - w.location_base)];
            SCOPED_TRACE("location " + std::to_string(wl.id));
            // The braces pass the macro a converted copy, and they would stop the build if a
            // field's type became too wide for int.
            EXPECT_EQ(int{l.id}, int{wl.id});
            EXPECT_EQ(int{l.kind}, int{wl.kind});
            EXPECT_EQ(int{l.value}, int{wl.value});
            EXPECT_EQ(std::memcmp(l.position, wl.position.data(), 24), 0);
            EXPECT_EQ(int{l.linked_count}, static_cast<int>(wl.links.size()));
            EXPECT_EQ(linked_indexes(l), std::vector<int>(wl.links.begin(), wl.links.end()));
            EXPECT_EQ(text(l.name), wl.name);
            EXPECT_EQ(text(l.second_name), wl.second_name);
            EXPECT_EQ(float{l.body_radius}, wl.body_radius);
            EXPECT_EQ(int{l.planet_value}, wl.planet_value);
            EXPECT_EQ(int{l.planet_byte}, wl.planet_byte);
            EXPECT_EQ(int{l.field_inner}, wl.field_inner);
            EXPECT_EQ(int{l.field_outer}, wl.field_outer);
            EXPECT_EQ(int{l.field_value}, wl.field_value);
            // Kinds 1 to 3 carry a planet string. For other kinds the handle stays null, so "Belt"
            // with kind 10 is expected to give "(null)", not "".
            EXPECT_EQ(text(l.planet_string), wl.kind >= 1 && wl.kind <= 3 ? wl.planet_string : "(null)");
            EXPECT_FALSE(l.static_object);
        }
    }
}

TEST_F(Connect, AsteroidCountsAboveTheLimitAreCutWithALogLine) {
    struct row {
        int16_t asked;
        int16_t kept;
        bool logged;
    };
    // The rows sit on both sides of the limit: exactly the limit passes without a message, one
    // more is cut and logged, and 32767 is the largest int16_t. Brace initialisation allows the
    // limit plus one here only as a constant that fits int16_t.
    for (const row c : {row{2, 2, false}, row{max_rocks_per_cell, max_rocks_per_cell, false},
                        row{max_rocks_per_cell + 1, max_rocks_per_cell, true}, row{32767, max_rocks_per_cell, true}}) {
        SCOPED_TRACE(c.asked);
        std::vector<connect_region_desc> list = sample();
        list[0].locations[0].field_value = c.asked;  // the field site "Belt"
        list[0].locations[1].field_value = c.asked;  // the planet "Earth": its band holds asteroids too
        // Capture starts after the sample is changed and stops right after the read, so the
        // searches below see the messages of this row alone.
        qvtest::start_log();
        ASSERT_EQ(connect_read(bytes_of(list), "connect.dat"), "");
        const std::string log = qvtest::stop_log();
        // Slots follow the ids: 0 is "Earth" (10 - 10) and 2 is "Belt" (12 - 10), although the
        // descriptions above have them at 1 and 0.
        EXPECT_EQ(int{region_locations(regions[0])[0].field_value}, c.kept);
        EXPECT_EQ(int{region_locations(regions[0])[2].field_value}, c.kept);
        const std::string line = "connect.dat: location \"Belt\" asks for " + std::to_string(c.asked) +
                                 " asteroids a cell; it gets " + std::to_string(max_rocks_per_cell) + "\n";
        EXPECT_EQ(log.find(line) != std::string::npos, c.logged) << log;
        // The quotes are part of the search, so the region names "Earth orbit" and "Earth surface"
        // could not match by accident.
        EXPECT_EQ(log.find("\"Earth\"") != std::string::npos, c.logged) << log;
    }
}

TEST_F(Connect, PlanetaryLocationsLeadDownToTheirSurfaceRegions) {
    ASSERT_EQ(connect_read(bytes_of(sample()), "connect.dat"), "");
    // Earth's surface comes after Sol: its own surface byte from the file wins.
    EXPECT_EQ(regions[4].surface_kind, 9);
    // The way back up comes from the location's link: "Earth" links to region 4, so region 4 gets
    // a handle to Sol's slot 0. Luna's surface gets its handle the same way from region 3.
    EXPECT_EQ(location_from_handle(regions[4].planet_location), &region_locations(regions[0])[0]);
    // Luna's surface comes before Earth orbit: the moon gives it surface code 5.
    EXPECT_EQ(regions[1].surface_kind, 5);
    EXPECT_EQ(location_from_handle(regions[1].planet_location), &region_locations(regions[3])[0]);
    EXPECT_FALSE(regions[2].planet_location);  // a jump point leads to no surface
}

// One rule tells a planet surface everywhere: the surface kind. The second
// byte only says whether an object there counts as in space, so a region
// with the second byte alone (Vega in the sample) is still space.
TEST_F(Connect, TheSurfaceKindMakesASurfaceAndTheSecondByteOnlyLeavesSpace) {
    ASSERT_EQ(connect_read(bytes_of(sample()), "connect.dat"), "");
    EXPECT_FALSE(region_is_surface(&regions[2]));
    EXPECT_TRUE(region_is_surface(&regions[1]));
    // A null region is accepted and counts as no surface, so callers may pass the result of a
    // failed handle lookup.
    EXPECT_FALSE(region_is_surface(nullptr));
    struct row {
        uint8_t kind, flag;
        // The two results are independent: surface is true when kind is not 0, in_space when flag
        // is 0. Kind 7 with flag 0 is therefore both a surface and in space, and flag 4 leaves
        // space just as flag 1 does.
        bool surface, in_space;
    } rows[] = {{0, 0, false, true}, {0, 1, false, false}, {7, 0, true, true},
                {7, 1, true, false}, {5, 1, true, false},  {6, 4, true, false}};
    for (const row& c : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " flag " << int(c.flag));
        // The loaded region is changed in place, so one read serves the whole table. The object
        // reaches the same region through its handle and sees the new bytes.
        regions[2].surface_kind = c.kind;
        regions[2].surface_flag = c.flag;
        dynamic object;
        object.region = region_handle(2);
        EXPECT_EQ(region_is_surface(&regions[2]), c.surface);
        EXPECT_EQ(object.in_space(), c.in_space);
    }
}

TEST_F(Connect, EqualTextsShareOneCopy) {
    ASSERT_EQ(connect_read(bytes_of(sample()), "connect.dat"), "");
    // Handles are compared here, not texts: equal handles prove that one pooled copy is shared,
    // which comparing characters could not show.
    handle32 sol = regions[0].names[0];
    EXPECT_EQ(regions[2].names[1], sol);                               // a second name
    EXPECT_EQ(region_locations(regions[2])[0].second_name, sol);       // a location's
    EXPECT_NE(regions[0].names[4], sol);                               // "sol": case counts
    EXPECT_EQ(region_locations(regions[0])[1].name, region_locations(regions[2])[0].name);  // "Gate"
    EXPECT_EQ(regions[0].names[2], regions[1].names[1]);               // the empty text
    // The empty text has a handle of its own that resolves to "", unlike a null handle, which has
    // no string.
    EXPECT_STREQ(connect_string(regions[0].names[2]), "");
}

TEST_F(Connect, AListWithoutNulspaceIsRefused) {
    std::vector<connect_region_desc> list = sample();
    // The whole name has to match; beginning with the right letters is not enough.
    list[5].names[0] = "NULSPACE2";
    EXPECT_EQ(connect_read(bytes_of(list), "connect.dat"), "NULLSPACE region not found");
    // A file with zero regions is well formed up to its end, and is refused just for lacking this
    // region.
    EXPECT_EQ(connect_read(bytes_of({}), "connect.dat"), "NULLSPACE region not found");
    // Lower case is accepted here and capitals in the sample, so this name is matched without
    // regard to case, unlike the texts in the string pool.
    list[5].names[0] = "nulspace";
    EXPECT_EQ(connect_read(bytes_of(list), "connect.dat"), "");
    EXPECT_EQ(nulspace_region_index, 5);
}

TEST_F(Connect, WithoutNulspaceTheProgramLogsAndEnds) {
    std::vector<connect_region_desc> list = sample();
    list.pop_back();
    std::vector<uint8_t> bytes = bytes_of(list);
    // The child process writes through the same log file.
    program_log = std::fopen((dir.path() / "qvdebug.log").c_str(), "w");
    ASSERT_NE(program_log, nullptr);
    // EXPECT_EXIT runs the load in a child process and matches its exit code and its stderr. The
    // parent carries on with its own memory unchanged, so the results are checked through the
    // files.
    EXPECT_EXIT(connect_load_buffer(bytes, "connect.dat"), testing::ExitedWithCode(1), "NULLSPACE region not found");
    // Closed before the log is read back, and the global pointer is cleared so that later logging
    // cannot use a closed file.
    std::fclose(program_log);
    program_log = nullptr;
    EXPECT_EQ(qvtest::read_file(dir.path() / "qvdebug.log"), "NULLSPACE region not found\n");
    EXPECT_EQ(qvtest::read_file(dir.path() / "qvFatalError.log"),
              "Game terminated due to FATAL error:\nNULLSPACE region not found\n");
}

TEST_F(Connect, BadFilesAreRefusedWithTheirFault) {
    struct bad_case {
        const char* what;
        // The lambdas capture nothing, so they convert to this plain function pointer. Each spoils
        // one thing in a fresh sample, and the writer still has to accept it, since bytes_of
        // expects success; the refusal must come from the reader.
        void (*spoil)(std::vector<connect_region_desc>&);
        const char* fault;
    };
    const bad_case cases[] = {
        {"link past the table", [](auto& r) { r[0].locations[2].links[1] = 6; }, "region index 6 is not below the region count 6"},
        {"negative link", [](auto& r) { r[2].locations[0].links[0] = -1; }, "region 2, location entry 0: region index -1"},
        {"parent past the table", [](auto& r) { r[4].parent = 300; }, "region 4: region index 300"},
        {"location id below the base", [](auto& r) { r[0].locations[0].id = 9; }, "location id 9 is outside 10..13"},
        {"location id past the end", [](auto& r) { r[3].locations[0].id = 1; }, "location id 1 is outside 0..0"},
        {"location id twice", [](auto& r) { r[0].locations[3].id = 12; }, "location id 12 comes twice"},
        {"over-long string", [](auto& r) { r[2].names[3].assign(260, 'x'); }, "longer than 259 characters"},
    };
    for (const bad_case& c : cases) {
        std::vector<connect_region_desc> list = sample();
        c.spoil(list);
        std::string error = connect_read(bytes_of(list), "connect.dat");
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(error.rfind("Error Loading connect.dat: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
    }
    std::vector<connect_region_desc> longest = sample();
    // The longest name that is accepted, one character below the refused case above.
    longest[2].names[3].assign(259, 'x');
    EXPECT_EQ(connect_read(bytes_of(longest), "connect.dat"), "");
}

TEST_F(Connect, BadCountsAndTruncationsNeverReadPastTheEnd) {
    std::vector<uint8_t> good = bytes_of(sample());
    // Overwrites bytes in a copy of the good file and keeps its size. Numbers are little-endian
    // 16-bit: {0xff, 0x7f} is 32767, {0x00, 0x70} is 28672 and {0xfd, 0xff} is -3.
    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    // Region 0 begins at 2: "Sol" (2+4), "Sol system" (2+11), "" (3), "Home" (2+5), "sol" (2+4), the
    // surface bytes and the location base; then its location count.
    const size_t count_at = 2 + 6 + 13 + 3 + 7 + 6 + 2 + 2;
    // Skips the count, then id, kind and value at two bytes each and the 24 position bytes: 41 +
    // 32 = 73. It relies on "Belt" being the first entry written.
    const size_t first_link_count = count_at + 2 + 2 + 2 + 2 + 24;  // the field site's link count
    struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* fault;
    } cases[] = {
        {"negative region count", with(0, {0xff, 0xff}), "negative region count"},
        {"region count past the end", with(0, {0xff, 0x7f}), "32767 regions do not fit"},
        {"negative location count", with(count_at, {0xff, 0xff}), "negative location count"},
        {"location count past the end", with(count_at, {0x00, 0x70}), "locations do not fit"},
        {"negative link count", with(first_link_count, {0xff, 0xff}), "negative link count"},
        {"link count past the end", with(first_link_count, {0x00, 0x70}), "ends early"},
        {"negative string length", with(2, {0xfd, 0xff}), "negative length"},
        {"string past the end", with(2, {0xff, 0x7f}), "runs past the end"},
        {"string without NUL", with(2 + 2 + 3, {'!'}), "closing NUL"},
    };
    for (const auto& c : cases) {
        std::string error = connect_read(c.bytes, "connect.dat");
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
    }
    // Tries each shorter length from the empty buffer up to one byte missing, so a cut inside any
    // field has to be noticed.
    for (size_t size = 0; size < good.size(); ++size) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(size));  // exact size: ASan sees overreads
        EXPECT_NE(connect_read(cut, "connect.dat"), "") << size;
    }
}

TEST_F(Connect, ARefusedFileLeavesTheLoadedListAlone) {
    ASSERT_EQ(connect_read(bytes_of(sample()), "connect.dat"), "");
    // Taken before the refused read. That it still resolves to the same entry afterwards shows
    // that the reader replaces the list only once a file has proved good.
    handle32 vega = region_handle(2);
    std::vector<uint8_t> cut = bytes_of(sample());
    cut.resize(cut.size() - 1);
    EXPECT_NE(connect_read(cut, "connect.dat"), "");
    EXPECT_EQ(region_count, 6);
    EXPECT_EQ(region_from_handle(vega), &regions[2]);
    EXPECT_EXIT(connect_load_buffer(cut, "connect.dat"), testing::ExitedWithCode(1), "Error Loading connect.dat: ");
}

TEST_F(Connect, StartUpReadsTheFileFromTheDataSet) {
    std::vector<uint8_t> bytes = bytes_of(sample());
    // Stored with a capital C but loaded as "connect.dat", so the lookup has to ignore case.
    dir.write("data/Connect.dat", std::string(bytes.begin(), bytes.end()));
    resfs_parse_setup_text("[resource]\narchive=reslib1a\ndirectory=data\\\ninclude=*.*\n", dir.str());
    int set = resfs_open("reslib1a");
    ASSERT_NE(set, 0);
    program_log = std::tmpfile();
    connect_load(set, "connect.dat");
    EXPECT_EQ(region_count, 6);
    EXPECT_EXIT(connect_load(set, "regions.dat"), testing::ExitedWithCode(1), "Error Loading regions.dat");
    // Moves back to the start, and C also requires a positioning call or a flush when a stream
    // turns from writing to reading.
    std::rewind(program_log);
    // Zeroed and read one byte short of its size, so the text stays NUL-terminated. The two
    // expected lines take 40 of the 63 usable bytes.
    char text[64] = {};
    EXPECT_GT(std::fread(text, 1, sizeof text - 1, program_log), 0u);
    EXPECT_STREQ(text, "Loading connect.dat\nLoading regions.dat\n");  // the second from the ended child
    std::fclose(program_log);
    program_log = nullptr;
    resfs_static_tear_down();
}

TEST_F(Connect, FreeingEmptiesTheListAndItsHandles) {
    ASSERT_EQ(connect_read(bytes_of(sample()), "connect.dat"), "");
    // The handles are copied out first because regions is null after the free. Their values stay
    // as they were, but looking them up must give null instead of freed memory.
    handle32 sol = region_handle(0);
    handle32 name = regions[0].names[0];
    handle32 earth = region_locations(regions[0])[0].name;
    // TearDown calls this a second time, so freeing an already empty list has to work too.
    connect_free();
    EXPECT_EQ(regions, nullptr);
    EXPECT_EQ(region_count, 0);
    EXPECT_EQ(nulspace_region_index, -1);
    EXPECT_EQ(region_from_handle(sol), nullptr);
    EXPECT_EQ(connect_string(name), nullptr);
    EXPECT_EQ(connect_string(earth), nullptr);
    EXPECT_FALSE(region_handle(0));
}

}  // namespace
