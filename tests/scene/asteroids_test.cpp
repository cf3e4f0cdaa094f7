// Asteroid fields: cell numbers and corners, the 125 cells around the
// viewer (never cell 0), the same rocks in a cell made twice with the
// game's generator left where it was, expiry by the frame length, and the
// purge that keeps rocks already made into full objects.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dynamics/dynamics.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/recording_gfx.h"
#include "tests/support/regions_fixture.h"
#include "world/world.h"

namespace {

// Every sphere is in view.
class SeeAllGfx : public RecordingGfx {
public:
    bool isSphereVisible(const zrMatrix*, const zrVector*, float, float) override { return true; }
};

class AsteroidFields : public testing::Test {
protected:
    void SetUp() override {
        // The class list names each class by its key in the class tree.
        std::vector<std::string> names = {"NONE", "FIELD"};
        for (int i = 1; i <= 24; ++i) names.push_back("ASTEROID" + std::to_string(i));
        object_class_list.clear();
        class_table.clear();
        class_table.resize(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            object_class_list.push_back({names[i] + ".3D", names[i], 0});
            class_table[i].name = std::make_unique<char[]>(names[i].size() + 1);
            std::memcpy(class_table[i].name.get(), names[i].c_str(), names[i].size() + 1);
            class_table[i].object_type = int(i);
        }
        objdef_table.assign(object_class_list.size(), objdef{});
        objdef_count = int(objdef_table.size());
        std::vector<connect_region_desc> list(2);
        list[0].names = {"Sol", "", "", "", ""};
        list[1].names = {"NulSpace", "", "", "", ""};
        connect_location_desc field;
        field.kind = 12;
        field.name = "Debris";
        field.field_inner = 0;
        field.field_outer = 200;  // the field's location reaches past its corners
        field.field_value = 6;  // rocks per cell
        list[0].locations = {field};
        ASSERT_NO_FATAL_FAILURE(qvtest::load_regions_and_craft(list));
        r = &regions[0];
        object_group* g = group_create("Sol.3DC");
        group_link(g);
        r->group = g->handle;
        r->loaded = 1;
        loaded_regions_append(r);
        centre = std::make_unique<object_core>();
        centre->class_index = 1;
        centre->radius = 16000;
        region_locations(*r)[0].static_object = head_handle(centre.get());
        asteroid_clock_reset();
        asteroid_class_index = -1;
        frame_ms = 20;
        saved = gfx;
    }
    void TearDown() override {
        asteroid_fields_age(0, true);
        gfx = saved;
        frame_ms = 100;
        region_unload_all();
        while (group_flush_one()) {
        }
        craft_records_free_targets();
        craft_records_static_tear_down();
        connect_free();
        centre.reset();
        objdef_table.clear();
        objdef_count = 0;
        object_class_list.clear();
        class_table.clear();
        asteroid_class_index = -1;
    }
    static int cells() {
        int n = 0;
        for (asteroid_cell* c = asteroid_cells_of(&regions[0]); c; c = c->next) ++n;
        return n;
    }
    // The rocks of a cell as (class, x, y, z) texts; "-" for an empty slot.
    static std::vector<std::string> rocks_of(const asteroid_cell& cell) {
        std::vector<std::string> out;
        for (int i = 0; i < cell.rock_count; ++i) {
            const auto* rock = static_cast<const object_core*>(head_resolve(cell.rocks[size_t(i)]));
            out.push_back(rock ? std::to_string(rock->class_index) + " " + std::to_string(int(rock->position.x)) + " " +
                                     std::to_string(int(rock->position.y)) + " " + std::to_string(int(rock->position.z))
                               : "-");
        }
        return out;
    }
    region* r = nullptr;
    std::unique_ptr<object_core> centre;
    Gfx* saved = nullptr;
};

TEST_F(AsteroidFields, CellNumbersAndCorners) {
    struct row {
        int x, y, z;
        int32_t id;
        vec3d corner;
    };
    for (const row c : {row{0, 0, 0, 0, {-16000, -16000, -16000}}, row{16, 16, 16, 16912, {0, 0, 0}},
                        row{31, 0, 1, 1055, {15000, -16000, -15000}}, row{1, 31, 31, 32737, {-15000, 15000, 15000}}}) {
        EXPECT_EQ(asteroid_cell_id(c.x, c.y, c.z), c.id);
        const vec3d p = asteroid_cell_corner(c.id, vec3d(0, 0, 0), 16000);
        EXPECT_DOUBLE_EQ(p.x, c.corner.x) << c.id;
        EXPECT_DOUBLE_EQ(p.y, c.corner.y) << c.id;
        EXPECT_DOUBLE_EQ(p.z, c.corner.z) << c.id;
    }
}

TEST_F(AsteroidFields, TheViewerSeesAtMost125CellsAndNeverTheCornerCell) {
    SeeAllGfx see_all;
    gfx = &see_all;
    obj_transform view;
    asteroid_fields_update(r, vec3d(0, 0, 0), view);
    EXPECT_EQ(cells(), 125);
    asteroid_fields_update(r, vec3d(0, 0, 0), view);
    EXPECT_EQ(cells(), 125);  // seen again, not made again
    asteroid_fields_age(0, true);
    // In the corner the walk reaches 27 cells inside the grid, less cell 0.
    asteroid_fields_update(r, vec3d(-15500, -15500, -15500), view);
    EXPECT_EQ(cells(), 26);
    for (asteroid_cell* c = asteroid_cells_of(r); c; c = c->next) EXPECT_NE(c->id, 0);
}

// What the walk leaves the generator at: each made cell draws its r0 and
// seeds the generator with it again.
int generator_after_cells(uint32_t seed, int made) {
    crt::srand(seed);
    for (int i = 0; i < made; ++i) crt::srand(uint32_t(crt::rand()));
    return crt::rand();
}

asteroid_cell* find_cell(region* r, int32_t id) {
    asteroid_cell* c = asteroid_cells_of(r);
    while (c && c->id != id) c = c->next;
    return c;
}

TEST_F(AsteroidFields, ACellMadeAgainHoldsTheSameRocksAndTheGeneratorIsRestored) {
    SeeAllGfx see_all;
    gfx = &see_all;
    obj_transform view;
    crt::srand(77);
    asteroid_fields_update(r, vec3d(0, 0, 0), view);
    ASSERT_EQ(cells(), 125);
    EXPECT_EQ(crt::rand(), generator_after_cells(77, 125));
    const int32_t id = asteroid_cell_id(16, 16, 16);
    ASSERT_NE(find_cell(r, id), nullptr);
    const std::vector<std::string> rocks = rocks_of(*find_cell(r, id));
    ASSERT_EQ(rocks.size(), 6u);
    EXPECT_NE(rocks, std::vector<std::string>(6, "-"));
    // Freed with their cell, the rocks lose their keyed records ...
    asteroid_fields_age(0, true);
    EXPECT_EQ(cells(), 0);
    EXPECT_EQ(r->find_ti_tag(id, 0), nullptr);
    // ... and the cell made again holds the same rocks in the same places.
    crt::srand(5);
    asteroid_fields_update(r, vec3d(0, 0, 0), view);
    ASSERT_NE(find_cell(r, id), nullptr);
    EXPECT_EQ(rocks_of(*find_cell(r, id)), rocks);
}

TEST_F(AsteroidFields, CellsExpireAfterALimitSetByTheFrameLength) {
    struct row {
        int frame, kept_at, gone_at;
    };
    SeeAllGfx see_all;
    gfx = &see_all;
    obj_transform view;
    for (const row c : {row{20, 5000, 5001}, row{100, 1000, 1001}, row{250, 1000, 1001}, row{0, 1000, 1001}}) {
        asteroid_clock_reset();
        frame_ms = c.frame;
        asteroid_fields_update(r, vec3d(0, 0, 0), view);
        asteroid_fields_age(c.kept_at, false);
        EXPECT_EQ(cells(), 125) << "frames of " << c.frame;
        asteroid_fields_age(c.gone_at - c.kept_at, false);
        EXPECT_EQ(cells(), 0) << "frames of " << c.frame;
    }
}

TEST_F(AsteroidFields, PurgingAllKeepsARockMadeIntoAFullObject) {
    SeeAllGfx see_all;
    gfx = &see_all;
    obj_transform view;
    asteroid_fields_update(r, vec3d(0, 0, 0), view);
    asteroid_cell* cell = find_cell(r, asteroid_cell_id(16, 16, 16));
    ASSERT_NE(cell, nullptr);
    int index = 0;
    while (index < cell->rock_count && !head_resolve(cell->rocks[size_t(index)])) ++index;
    ASSERT_LT(index, cell->rock_count);
    auto* rock = static_cast<object_core*>(head_resolve(cell->rocks[size_t(index)]));
    auto* other = static_cast<object_core*>(head_resolve(cell->rocks[size_t(index + 1 < 6 ? index + 1 : 0)]));
    dynamic* clone = asteroid_clone(rock);
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(cell->rocks[size_t(index)]);
    EXPECT_EQ(int32_t{rock->lifetime}, -1);
    EXPECT_DOUBLE_EQ(double{clone->position.x}, double{rock->position.x});
    const int32_t cell_id = cell->id;
    ti_tag* tag = r->find_ti_tag(cell_id, index);
    ASSERT_NE(tag, nullptr);
    asteroid_fields_age(0, true);
    EXPECT_EQ(cells(), 0);
    // The clone keeps its keyed record, now saved with the region; a rock
    // left in the field is marked for removal.
    EXPECT_EQ(r->find_ti_tag(cell_id, index), tag);
    EXPECT_EQ(tag->object, head_handle(clone));
    EXPECT_EQ(tag->flags & ti_tag_unsaved, 0);
    EXPECT_EQ(uint8_t{clone->life}, life_active);
    if (other && other != rock) EXPECT_EQ(uint8_t{other->life}, life_vanished);
}

}  // namespace

namespace {

// A field narrower than 8 units has cells under half a unit across: the
// rocks' offsets still draw (within one unit of the corner) instead of
// dividing by zero.
TEST_F(AsteroidFields, ANarrowFieldStillFillsItsCells) {
    SeeAllGfx see_all;
    gfx = &see_all;
    obj_transform view;
    for (const float radius : {7.0f, 1.0f}) {
        centre->radius = radius;
        asteroid_fields_update(r, vec3d(0, 0, 0), view);
        const asteroid_cell* cell = find_cell(r, asteroid_cell_id(16, 16, 16));
        ASSERT_NE(cell, nullptr) << radius;
        for (int i = 0; i < cell->rock_count; ++i)
            if (const auto* rock = static_cast<const object_core*>(head_resolve(cell->rocks[size_t(i)]))) {
                EXPECT_LE(vec3d_length(rock->position), radius) << radius;
                EXPECT_EQ(rock->position.x, cell->corner.x) << radius;  // whole units modulo one
            }
        asteroid_fields_age(0, true);
    }
}

}  // namespace
