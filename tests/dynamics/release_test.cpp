// dynamic::release: every owned block freed and its reference cleared; the
// item manager and the model kept or deleted by the keep-inventory switch.
#include <gtest/gtest.h>

#include <cstring>

#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/object.h"
#include "dynamics/relations.h"

namespace {

using platform::handle32;

int items_deleted = 0;
int models_deleted = 0;
int effects_removed = 0;

class Release : public testing::Test {
protected:
    void SetUp() override {
        items_deleted = models_deleted = effects_removed = 0;
        items_release = [](handle32, zrModel*) { ++items_deleted; };
        model_release = [](zrModel*) { ++models_deleted; };
        dynamics_import.sfx_remove = [](int32_t) { ++effects_removed; };
    }
    void TearDown() override {
        items_release = nullptr;
        model_release = nullptr;
        dynamics_import = {};
        object_handles_reset();
    }
    // Every owned reference of the record gets a block; lists get two links.
    static void fill(dynamic& d) {
        for (handle32* owned : {&d.bay_craft, &d.missile_stock, &d.tubes, &d.turrets, &d.tracked, &d.patrol_regions,
                                &d.patrol_objects, &d.path_points, &d.avoid_points, &d.bay_slots, &d.mounts,
                                &d.text_1, &d.custom_name, &d.text_3, &d.text_4, &d.text_5, &d.script, &d.cargo,
                                &d.inventory}) {
            *owned = block_alloc(12, "Test", 1);
        }
        for (handle32* list : {&d.attached, &d.impact_marks}) {
            handle32 second = block_alloc(32, "Test", 1);
            *list = block_alloc(32, "Test", 1);
            std::memcpy(block_bytes(*list).data(), &second, sizeof second);
        }
        d.items = block_alloc(4, "Test", 1);
        d.model = model_handles().insert(reinterpret_cast<zrModel*>(&d));
        d.shockwave_reference = 9;
    }
};

TEST_F(Release, FreesEveryOwnedBlockAndTheModelUnlessTheInventoryIsKept) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        SetUp();
        dynamic d, other;
        d.flags = other.flags = object_placed | object_is_dynamic;
        fill(d);
        d.add_relation(&other, true);
        handle32 items = d.items;
        d.release(keep);
        EXPECT_FALSE(d.model);
        EXPECT_EQ(int{d.shockwave_reference}, 0);
        EXPECT_EQ(effects_removed, 1);
        EXPECT_FALSE(d.relations);
        EXPECT_FALSE(d.attached || d.impact_marks || d.mounts || d.script || d.custom_name || d.inventory);
        if (keep) {
            // The item manager and the model stay alive for the next owner.
            EXPECT_EQ(d.items, items);
            EXPECT_EQ(items_deleted, 0);
            EXPECT_EQ(models_deleted, 0);
            EXPECT_EQ(model_handles().size(), 1u);
            EXPECT_EQ(block_count(), 2u);  // the items block and other's relation link
        } else {
            EXPECT_FALSE(d.items);
            EXPECT_EQ(items_deleted, 1);
            EXPECT_EQ(models_deleted, 1);
            EXPECT_EQ(model_handles().size(), 0u);
            EXPECT_EQ(block_count(), 2u);  // items (freed by the stand-in only by count) and other's link
        }
        other.free_relations();
        TearDown();
    }
}

}  // namespace
