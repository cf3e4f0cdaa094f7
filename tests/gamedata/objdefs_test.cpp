// The object definitions: objdefs.dat written and read back, the remembered
// class indexes, and bad files.
#include "gamedata/objdefs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "gamedata/objdefs_writer.h"
#include "tests/support/test_support.h"

namespace {

// A record whose every byte differs from its neighbours', run-time fields
// included, so a field copied to the wrong place or not cleared shows.
objdef patterned(uint8_t seed) {
    objdef def;
    auto* bytes = reinterpret_cast<uint8_t*>(&def);
    for (size_t i = 0; i < sizeof def; ++i) bytes[i] = static_cast<uint8_t>(seed + i);
    return def;
}

std::vector<objdefs_file_entry> sample() {
    std::vector<objdefs_file_entry> entries;
    const char* names[] = {"CARRIER.3D", "djp.3d", "MFB.3D", "SUPPLY_PLATFORM.3D", ""};
    for (uint8_t i = 0; i < 5; ++i)
        entries.push_back({patterned(static_cast<uint8_t>(i * 40)), names[i], i % 2 ? "" : "second", -7 - i});
    return entries;
}

std::vector<uint8_t> bytes_of(const std::vector<objdefs_file_entry>& entries, uint16_t fallback) {
    std::optional<std::vector<uint8_t>> bytes = objdefs_file_bytes(entries, fallback);
    EXPECT_TRUE(bytes);
    return bytes.value_or(std::vector<uint8_t>{});
}

class Objdefs : public testing::Test {
protected:
    void TearDown() override { objdefs_free(); }
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
};

TEST_F(Objdefs, WrittenFileReadsBackWithItsRunTimeFieldsCleared) {
    std::vector<objdefs_file_entry> entries = sample();
    ASSERT_EQ(objdefs_read(bytes_of(entries, 3), "objdefs.dat"), "");
    ASSERT_EQ(objdef_count, 5);
    ASSERT_EQ(objdef_table.size(), 5u);
    ASSERT_EQ(object_class_list.size(), 5u);
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        objdef want = entries[i].record;
        want.bottom_distance = -1.0f;
        want.turret_mounts = want.mount_data = want.tube_data = want.bay_data = want.pod_data = want.effect_texture = {};
        EXPECT_EQ(std::memcmp(&objdef_table[i], &want, sizeof want), 0);
        // The hardpoint counts stay as the file has them: object set-up counts
        // them when they are negative.
        EXPECT_EQ(int{objdef_table[i].turret_count}, int{entries[i].record.turret_count});
        EXPECT_EQ(object_class_list[i].name, entries[i].name);
        EXPECT_EQ(object_class_list[i].second, entries[i].second);
        EXPECT_EQ(object_class_list[i].flags, entries[i].flags);
    }
    EXPECT_EQ(djp_class, 1);              // without regard to case
    EXPECT_EQ(supply_platform_class, 3);  // the later of MFB.3D and SUPPLY_PLATFORM.3D
    EXPECT_EQ(fallback_class, 3);
}

TEST_F(Objdefs, SupplyPlatformIsTheLastMatchInEitherOrder) {
    struct {
        std::vector<std::string> names;
        int djp, supply;
    } cases[] = {
        {{"SUPPLY_PLATFORM.3D", "MFB.3D"}, -1, 1},
        {{"mfb.3d", "Supply_Platform.3D", "X.3D"}, -1, 1},
        {{"DJP.3D", "A.3D", "DJP.3D"}, 2, -1},
        {{"A.3D"}, -1, -1},
    };
    for (const auto& c : cases) {
        std::vector<objdefs_file_entry> entries;
        for (const std::string& name : c.names) entries.push_back({objdef{}, name, "", 0});
        ASSERT_EQ(objdefs_read(bytes_of(entries, 0), "objdefs.dat"), "");
        EXPECT_EQ(djp_class, c.djp) << c.names[0];
        EXPECT_EQ(supply_platform_class, c.supply) << c.names[0];
    }
}

TEST_F(Objdefs, BadFilesAreRefusedWithTheirFault) {
    std::vector<uint8_t> good = bytes_of(sample(), 0);
    const size_t list_start = 4 + 5 * sizeof(objdef);
    struct bad_case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* fault;
    };
    auto spoil = [&](size_t at, std::initializer_list<uint8_t> with) {
        std::vector<uint8_t> b = good;
        std::copy(with.begin(), with.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    std::vector<bad_case> cases = {
        {"count past the end", spoil(0, {6, 0}), "6 definitions do not fit"},
        {"huge count", spoil(0, {0xff, 0xff}), "65535 definitions do not fit"},
        {"negative string length", spoil(list_start, {0xfe, 0xff}), "negative length"},
        {"string past the end", spoil(list_start, {0xff, 0x7f}), "runs past the end"},
        {"string without NUL", spoil(list_start + 2 + 10, {'x'}), "closing NUL"},
        {"fallback past the table", spoil(good.size() - 2, {5, 0}), "fallback class 5 is not one of the 5"},
    };
    ASSERT_EQ(objdefs_read(good, "objdefs.dat"), "");
    for (const bad_case& c : cases) {
        std::string error = objdefs_read(c.bytes, "objdefs.dat");
        EXPECT_EQ(error.rfind("Error Loading objdefs.dat: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
    }
    for (size_t size = 0; size < good.size(); ++size) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(size));  // exact size: ASan sees overreads
        EXPECT_NE(objdefs_read(cut, "objdefs.dat"), "") << size;
    }
    EXPECT_EQ(objdef_count, 5);  // a refused file leaves the tables as they were
    EXPECT_EQ(object_class_list[0].name, "CARRIER.3D");
}

TEST_F(Objdefs, ABadFileEndsTheProgramWithItsName) {
    std::vector<uint8_t> cut = bytes_of(sample(), 0);
    cut.pop_back();
    EXPECT_EXIT(objdefs_load_buffer(cut, "objdefs.dat"), testing::ExitedWithCode(1),
                "Error Loading objdefs.dat: the file ends before the fallback class");
    EXPECT_NE(qvtest::read_file(dir.path() / "qvFatalError.log").find("objdefs.dat"), std::string::npos);
}

TEST_F(Objdefs, FreeingEmptiesTheTables) {
    ASSERT_EQ(objdefs_read(bytes_of(sample(), 0), "objdefs.dat"), "");
    objdefs_free();
    EXPECT_EQ(objdef_count, 0);
    EXPECT_TRUE(objdef_table.empty());
    EXPECT_TRUE(object_class_list.empty());
    EXPECT_EQ(djp_class, -1);
}

TEST_F(Objdefs, StartUpReadsTheFileFromTheDataSet) {
    std::vector<uint8_t> bytes = bytes_of(sample(), 1);
    dir.write("data/OBJDEFS.DAT", std::string(bytes.begin(), bytes.end()));
    resfs_parse_setup_text("[resource]\narchive=reslib1a\ndirectory=data\\\ninclude=*.*\n", dir.str());
    int set = resfs_open("reslib1a");
    ASSERT_NE(set, 0);
    program_log = std::fopen((dir.path() / "qvdebug.log").c_str(), "w");
    objdefs_load(set, "objdefs.dat");
    EXPECT_EQ(objdef_count, 5);
    EXPECT_EXIT(objdefs_load(set, "missing.dat"), testing::ExitedWithCode(1), "Error Loading MISSING.DAT");
    std::fclose(program_log);
    program_log = nullptr;
    resfs_static_tear_down();
    // The text table is empty here: its lookup gives the key itself.
    EXPECT_EQ(qvtest::read_file(dir.path() / "qvdebug.log"),
              "Loading objdefs.dat\nLoading missing.dat\nERROR_LOADING missing.dat\n");
}

// The effect texture name: the last kind-10 tag's name of the class model,
// lower-cased with ".tga"; asked of the model layer once per class (the
// absence kept too), never kept while no model layer answers, and gone with
// the table it was made for.
TEST_F(Objdefs, EffectTextureNameIsAskedOnceAndKept) {
    static std::vector<int> asked;
    asked.clear();
    ASSERT_EQ(objdefs_read(bytes_of(sample(), 0), "objdefs.dat"), "");
    EXPECT_EQ(objdef_table[0].effect_texture_name(), nullptr);  // nothing answers yet
    objdef_models.effect_tag_name = [](int index) -> const char* {
        asked.push_back(index);
        const char* names[] = {"Laser_RED", nullptr, "", "Bolt.7", "x"};
        return names[index];
    };
    objdef_models.effect_tag_count = [](int index) { return index + 5; };
    struct {
        int index;
        const char* name;
    } cases[] = {
        {0, "laser_red.tga"},
        {1, nullptr},  // no model or no such tag
        {2, nullptr},  // a tag without a name
        {3, "bolt.7.tga"},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            const char* name = objdef_table[size_t(c.index)].effect_texture_name();
            if (c.name)
                EXPECT_STREQ(name, c.name) << c.index;
            else
                EXPECT_EQ(name, nullptr) << c.index;
        }
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3}));  // the second round asked nothing
    EXPECT_EQ(int32_t{objdef_table[3].effect_model_value}, 8);  // the model's tag count, taken with the name
    const objdef loose = objdef_table[4];  // a copy outside the table has no class
    EXPECT_EQ(loose.effect_texture_name(), nullptr);
    EXPECT_EQ(asked.size(), 4u);

    // A new table asks afresh; the old handles lead nowhere.
    const platform::handle32 old = objdef_table[0].effect_texture;
    ASSERT_EQ(objdefs_read(bytes_of(sample(), 0), "objdefs.dat"), "");
    objdef_table[1].effect_texture = old;
    EXPECT_STREQ(objdef_table[0].effect_texture_name(), "laser_red.tga");
    EXPECT_EQ(objdef_table[1].effect_texture_name(), nullptr);
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 0, 1}));
    objdef_models = {};
}

TEST(ObjdefsWriter, RefusesWhatTheFormatCannotHold) {
    std::vector<objdefs_file_entry> long_name(1);
    long_name[0].name.assign(32768, 'A');
    EXPECT_FALSE(objdefs_file_bytes(long_name, 0));
    EXPECT_FALSE(objdefs_file_bytes(std::vector<objdefs_file_entry>(65536), 0));
}

}  // namespace
