// Group files and region loading: a region's scene with model and inline
// sub-groups binds its locations' statics; damaged files give their fatal
// text without reading past their end; the fatal loader ends with exit code 1.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "render/render.h"
#include "tests/support/box_node.h"
#include "tests/support/test_support.h"
#include "world/connect.h"
#include "world/connect_writer.h"
#include "world/group.h"
#include "world/group_file.h"
#include "world/objects.h"
#include "world/region_load.h"

namespace {

obj_transform placed_at(double x, double y, double z) {
    obj_transform t;
    t.origin.set(x, y, z);
    return t;
}

std::array<uint8_t, 24> position(double x, double y, double z) {
    std::array<uint8_t, 24> p{};
    const double v[3] = {x, y, z};
    std::memcpy(p.data(), v, sizeof v);
    return p;
}

// Sol (a planet of radius 2.5 million and a gate), its surface, an empty
// region and nulspace; models PLANET.3D (half size 1) and GATE.3D (half 4)
// in the fourth resource set.
class GroupFiles : public testing::Test {
protected:
    enum : int { sol, sol_surface, empty, nulspace };

    void SetUp() override {
        std::vector<connect_region_desc> list(4);
        list[sol].names = {"Sol", "", "", "", ""};
        list[sol].location_base = 100;
        connect_location_desc planet;
        planet.id = 100;
        planet.kind = 1;
        planet.name = "Terra";
        planet.body_radius = 2.5f;
        planet.position = position(1, 2, 3);
        connect_location_desc gate;
        gate.id = 101;
        gate.kind = 4;
        gate.name = "Gate";
        list[sol].locations = {planet, gate};
        list[sol_surface].names = {"Terra surface", "", "", "", ""};
        list[sol_surface].surface_kind = 7;
        list[empty].names = {"Empty", "", "", "", ""};
        list[nulspace].names = {"nulspace", "", "", "", ""};
        auto bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");

        write_model("models/PLANET.3D", 1);
        write_model("models/GATE.3D", 4);
        write_group("models/Sol.3DC", sol_scene());
        write_group("models/NULL.3DC", {});
        dir.write("models/BAD.3DC", std::string("\xD5\xD3\x6A\x0B\x00\x00\x00\x54\x00\x00\x00", 11));
        dir.write("models/Empty.3DC", "not a group");
        resfs_parse_setup_text("[resource]\narchive=reslib4\ndirectory=models\\\ninclude=*.*\n", dir.str());
        console = std::make_unique<GfxCon>();
        saved = gfx;
        gfx = console.get();
    }

    void TearDown() override {
        region_unload_all();
        for (object_group* k = group_list_newest; k; k = k->older) k->flags &= int16_t(~group_kept);
        while (group_flush_one()) {
        }
        gfx = saved;
        console.reset();
        resfs_static_tear_down();
        connect_free();
        program_mode_reset();
        EXPECT_EQ(head_count(), 0u);
        EXPECT_EQ(block_count(), 0u);
        object_handles_reset();
        model_release = nullptr;
    }

    void write_model(const char* path, float half) {
        model_desc d;
        d.root = qvtest::box_node("Body", half);
        auto bytes = model_file_bytes(d);
        ASSERT_TRUE(bytes);
        dir.write(path, std::string(bytes->begin(), bytes->end()));
    }
    void write_group(const char* path, const group_file_desc& g) {
        auto bytes = group_file_bytes(g);
        ASSERT_TRUE(bytes);
        dir.write(path, std::string(bytes->begin(), bytes->end()));
    }

    // The planet and the gate on their models, an inline cluster of two
    // levels, and one member that is no static.
    static group_file_desc sol_scene() {
        group_file_desc g;
        g.name = "Sol scene";
        g.radius = 5000;
        g.centre = vec3d(7, 8, 9);
        g.flags = group_linked | group_kept;
        g.records.push_back({});
        g.records[0][0] = 0x5A;
        group_file_desc cluster;
        cluster.name = "cluster";
        cluster.radius = 12;
        group_file_desc inner;
        inner.name = "inner";
        inner.members.push_back({0, placed_at(0, 0, 0), -1, {}});
        cluster.sub_groups.push_back(inner);
        cluster.sub_groups.push_back({.name = "GATE.3D"});
        cluster.members.push_back({5, placed_at(1, 1, 1), 1, {}});
        g.sub_groups = {{.name = "PLANET.3D"}, {.name = "GATE.3D"}, cluster};
        g.members.push_back({100, placed_at(1e6, 0, -2e6), 0, {}});
        g.members.push_back({0, placed_at(0, 0, 0), -1, std::vector<uint8_t>(10, 0)});
        g.members.push_back({101, placed_at(50, 60, 70), 2, {}});
        g.members.push_back({101, placed_at(-5, -6, -7), 1, {}});  // a later member of the same id wins
        return g;
    }

    static std::vector<object_core*> statics(const object_group& g) {
        std::vector<object_core*> out;
        for (object_head* h = head_resolve(g.statics); h; h = head_resolve(h->next))
            out.push_back(static_cast<object_core*>(h));
        return out;
    }

    // Reads an image into a region without ending the program.
    static std::string read(const std::vector<uint8_t>& image, region* r, object_group*& out) {
        return group3dc_read(image, "T.3DC", r, out, group_find_or_load);
    }

    qvtest::TempDir dir;
    std::unique_ptr<GfxCon> console;
    Gfx* saved = nullptr;
};

TEST_F(GroupFiles, ARegionLoadsItsSceneAndBindsEveryLocation) {
    region& r = regions[sol];
    // The mission step has tests of its own (mission_file_test).
    ASSERT_EQ(region_load(&r, false, false), &r);
    EXPECT_EQ(int{r.loaded}, 1);
    EXPECT_EQ(region_from_handle(loaded_regions), &r);
    object_group* g = group_from_handle(r.group);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name, "Sol.3DC");
    EXPECT_EQ(group_list_newest, g);
    // The file's list and box flags are not this run's: only "kept" stays.
    EXPECT_EQ(g->flags, group_linked | group_kept);
    EXPECT_EQ(g->radius, 5000.f);
    EXPECT_EQ(g->centre.z, 9.0);
    EXPECT_EQ(block_bytes(g->data).size(), 24u);
    EXPECT_EQ(block_bytes(g->data)[0], 0x5A);

    ASSERT_EQ(g->sub_group_count(), 3);
    object_group* planet = g->sub_groups[0];
    object_group* gate = g->sub_groups[1];
    EXPECT_EQ(planet, group_find_or_load("PLANET.3D"));
    object_group* cluster = g->sub_groups[2];
    EXPECT_EQ(cluster->name, "cluster");
    EXPECT_EQ(cluster->flags & group_linked, 0);
    ASSERT_EQ(cluster->sub_group_count(), 2);
    EXPECT_EQ(cluster->sub_groups[0]->name, "inner");
    EXPECT_EQ(cluster->sub_groups[0]->object_count, 1);
    EXPECT_EQ(cluster->sub_groups[1], gate);
    ASSERT_EQ(statics(*cluster).size(), 1u);
    EXPECT_EQ(group_from_handle(platform::handle32{statics(*cluster)[0]->group}), gate);

    // Members in file order, each a whole record.
    std::vector<object_core*> m = statics(*g);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(g->object_count, 4);
    EXPECT_EQ(int{m[0]->class_index}, 100);
    EXPECT_EQ(uint32_t{m[1]->flags} & object_placed, 0u);
    EXPECT_EQ(int{m[1]->class_index}, 0);
    EXPECT_EQ(int{m[2]->class_index}, 101);

    std::span<region_location> l = region_locations(r);
    EXPECT_EQ(head_resolve(platform::handle32{l[0].static_object}), m[0]);
    EXPECT_EQ(head_resolve(platform::handle32{l[1].static_object}), m[3]);
    EXPECT_EQ(double{m[0]->position.x}, 1e6);
    EXPECT_EQ(double{m[0]->position.z}, -2e6);
    EXPECT_EQ(float{m[0]->radius}, 2.5e6f);               // a planet: its body radius
    EXPECT_EQ(float{m[3]->radius}, gate->radius);         // a gate: its model group's
    EXPECT_EQ(group_from_handle(platform::handle32{m[0]->group}), planet);
    EXPECT_EQ(region_from_handle(platform::handle32{m[0]->region}), &r);
    EXPECT_FALSE(platform::handle32{m[1]->region});  // no static: not the region's

    // Loaded once.
    EXPECT_EQ(region_load(&r, true, true), &r);
    EXPECT_EQ(group_list_newest, g);

    // The restart's unload and flush (kept flags cleared first) leave no
    // group and no static.
    region_unload_all();
    for (object_group* k = group_list_newest; k; k = k->older) k->flags &= int16_t(~group_kept);
    while (group_flush_one()) {
    }
    EXPECT_EQ(group_list_newest, nullptr);
    EXPECT_EQ(group_list_oldest, nullptr);
    EXPECT_EQ(head_count(), 0u);
    EXPECT_EQ(head_resolve(platform::handle32{l[0].static_object}), nullptr);
}

TEST_F(GroupFiles, SurfacesReadTheNullSceneAndClientsMakeNoMissionObjects) {
    network_client = 1;
    region& surface = regions[sol_surface];
    region_load(&surface, true, true);
    const object_group* g = group_from_handle(surface.group);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name, "NULL.3DC");
    EXPECT_EQ(g->object_count, 0);
    EXPECT_EQ(g->statics, platform::handle32{});
    EXPECT_EQ(surface.objects, platform::handle32{});  // a client reads no mission file
    // Without a region the scene loader keeps nothing: "NULL.3DC" gives no group.
    object_group* before = group_list_newest;
    EXPECT_EQ(group_load_3dc("NULL.3DC", nullptr, nullptr), nullptr);
    EXPECT_EQ(group_find_or_load("NULL.3DC"), nullptr);
    EXPECT_EQ(group_list_newest, before);
}

TEST_F(GroupFiles, AnEmptyGroupBlockHasNoArraysAndNoMembers) {
    auto bytes = group_file_bytes({.name = "empty"});
    ASSERT_TRUE(bytes);
    // magic, the string (2 + 5 + 1), S, the 84-byte header: nothing more.
    EXPECT_EQ(bytes->size(), 4 + 8 + 4 + 84u);
    int32_t size;
    std::memcpy(&size, bytes->data() + 12, 4);
    EXPECT_EQ(size, 84);
    object_group* g = nullptr;
    EXPECT_EQ(read(*bytes, &regions[empty], g), "");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->object_count, 0);
    EXPECT_EQ(g->sub_group_count(), 0);
    EXPECT_EQ(g->data, platform::handle32{});
    // Without a region: read, checked and not kept.
    object_group* none = g;
    EXPECT_EQ(read(*bytes, nullptr, none), "");
    EXPECT_EQ(none, nullptr);
}

TEST_F(GroupFiles, LocationsTheSceneCannotBindAreReportedAndNothingChanges) {
    struct row {
        const char* what;
        int16_t gate_id;
    };
    for (const row& c : {row{"id 2048", 2048}, row{"below the base", 99}, row{"past the locations", 102}}) {
        SCOPED_TRACE(c.what);
        group_file_desc g = sol_scene();
        g.members[2].location_id = c.gate_id;
        g.members[3].location_id = c.gate_id;
        auto bytes = group_file_bytes(g);
        ASSERT_TRUE(bytes);
        object_group* out = nullptr;
        EXPECT_EQ(read(*bytes, &regions[sol], out), "Sol SCRIPT_REGION_STATIC_ERR Gate");
        EXPECT_EQ(out, nullptr);
        EXPECT_FALSE(platform::handle32{regions[sol].group});
        EXPECT_FALSE(platform::handle32{region_locations(regions[sol])[0].static_object});
    }
    EXPECT_EQ(group_list_newest->name, "GATE.3D");  // only the model groups stay cached
}

// Byte surgery on a small valid file: S, the counts, a member's length and
// index, the model's name, the nesting.
TEST_F(GroupFiles, DamagedFilesAreRefusedWithTheirText) {
    group_file_desc base;
    base.name = "t";
    base.sub_groups = {{.name = "inline"}};
    base.members.push_back({100, placed_at(0, 0, 0), 0, {}});
    auto good = group_file_bytes(base);
    ASSERT_TRUE(good);
    const size_t s_at = 4 + 4;           // after the magic and the string "t"
    const size_t header = s_at + 4;      // the 84 header bytes
    const size_t arrays = header + 84;   // the slot, then the member
    const size_t member = arrays + 4;
    auto patched = [&](size_t at, std::vector<uint8_t> b) {
        std::vector<uint8_t> v = *good;
        std::memcpy(v.data() + at, b.data(), b.size());
        return v;
    };
    auto le32 = [](int32_t v) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    int32_t s;
    std::memcpy(&s, good->data() + s_at, 4);
    struct row {
        const char* what;
        std::vector<uint8_t> image;
        const char* fault;
    };
    group_file_desc model = base;
    model.sub_groups[0].name = "NOSUCH.3D";
    std::vector<row> rows = {
        {"valid", *good, ""},
        {"no magic", patched(0, {0, 0, 0, 0}), ""},
        {"S one more", patched(s_at, le32(s + 1)), "Error Loading T.3DC"},
        {"S one less", patched(s_at, le32(s - 1)), "Error Loading T.3DC"},
        {"S below 84", patched(s_at, le32(20)), "Error Loading T.3DC"},
        {"negative count", patched(header, {0xFF, 0xFF}), "Error Loading T.3DC"},
        {"member of 3 bytes", patched(member, {3, 0}), "Error Loading T.3DC"},
        {"member past a record", patched(member, {0x60, 0x01}), "Error Loading T.3DC"},
        {"sub-group index 1 of 1", patched(member + 2 + 50, le32(1)), "Error Loading T.3DC"},
        {"sub-group index -1", patched(member + 2 + 50, le32(-1)), "Error Loading T.3DC"},
        {"missing model", group_file_bytes(model).value(), "ERROR_LOADING NOSUCH.3D (named in T.3DC)"},
    };
    // Sub-groups nested 16 deep load; 17 deep are refused.
    for (int depth : {16, 17}) {
        group_file_desc nest;
        nest.name = "n";
        for (int i = 0; i < depth; ++i) {
            group_file_desc outer;
            outer.name = "level";
            outer.sub_groups.push_back(std::move(nest));
            nest = std::move(outer);
        }
        nest.name = "t";
        auto image = group_file_bytes(nest);
        ASSERT_TRUE(image);
        rows.push_back({depth == 16 ? "16 deep" : "17 deep", *image, depth == 16 ? "" : "Error Loading T.3DC"});
    }
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        object_group* out = nullptr;
        EXPECT_EQ(read(c.image, nullptr, out), c.fault);
        EXPECT_EQ(out, nullptr);
        // Every cut of the file is refused or read, never read past.
        for (size_t cut = 0; cut < c.image.size(); ++cut) {
            std::vector<uint8_t> part(c.image.begin(), c.image.begin() + long(cut));
            std::string fault = read(part, nullptr, out);
            if (cut >= 4 && c.fault[0] == 0 && std::string(c.what) != "no magic") {
                EXPECT_NE(fault, "") << cut;
            }
        }
    }
    EXPECT_EQ(head_count(), 0u);
}

TEST_F(GroupFiles, TheLoaderEndsTheProgramOnMissingOrDamagedFiles) {
    EXPECT_EXIT(group_load_3dc("MISSING.3DC", nullptr, nullptr), testing::ExitedWithCode(1),
                "SCRIPT_BAD_GROUP MISSING.3DC");
    EXPECT_EXIT(region_load(nullptr, false, false), testing::ExitedWithCode(1), "NULL region in region_load");
    EXPECT_EXIT(group_load_3dc("BAD.3DC", nullptr, nullptr), testing::ExitedWithCode(1), "Error Loading BAD.3DC");
    // With a region, a file without the magic is no group.
    EXPECT_EXIT(region_load(&regions[empty], false, false), testing::ExitedWithCode(1), "SCRIPT_BAD_GROUP Empty.3DC");
}

}  // namespace
