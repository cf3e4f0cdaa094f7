// The handles behind the record's references: a freed record is null in
// every link that named it, owned blocks, models and the start-up tables.
#include "dynamics/handles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gamedata/gamedata.h"

namespace {

class Handles : public testing::Test {
protected:
    void TearDown() override {
        block_bytes_beside = true;
        object_handles_reset();
        objdefs_free();
        model_release = nullptr;
    }
};

std::unique_ptr<dynamic> full_object() {
    auto r = std::make_unique<dynamic>();
    r->flags = object_placed | object_is_dynamic;
    return r;
}

TEST_F(Handles, FreedObjectIsNullInEveryLinkThatNamedIt) {
    auto victim = full_object();
    auto hunter = full_object();
    auto wingman = full_object();
    platform::handle32 h = head_handle(victim.get());
    ASSERT_TRUE(h);
    EXPECT_EQ(head_handle(victim.get()), h);  // one handle per record
    hunter->target = hunter->leader = hunter->goal = h;
    wingman->next = wingman->escorted = wingman->tow_target = h;
    EXPECT_EQ(hunter->get_target(), victim.get());
    EXPECT_EQ(head_resolve(wingman->next), victim.get());

    size_t before = head_count();
    victim.reset();
    EXPECT_EQ(head_count(), before - 1);
    for (platform::handle32 link : {hunter->target, hunter->leader, hunter->goal, wingman->next, wingman->escorted,
                                    wingman->tow_target})
        EXPECT_EQ(head_resolve(link), nullptr);
    EXPECT_EQ(hunter->get_target(), nullptr);

    // A new record in the same memory or slot is never reached by the old link.
    auto newcomer = full_object();
    EXPECT_NE(head_handle(newcomer.get()), h);
    EXPECT_EQ(head_resolve(h), nullptr);
}

TEST_F(Handles, ShotsAndObjectsShareTheHeadTable) {
    object_core shot;
    shot.flags = object_is_shot;
    auto ship = full_object();
    platform::handle32 hs = head_handle(&shot), ho = head_handle(ship.get());
    EXPECT_EQ(head_resolve(hs), &shot);
    EXPECT_EQ(dynamic_resolve(hs), nullptr);  // a shot is no full record
    EXPECT_EQ(dynamic_resolve(ho), ship.get());
    EXPECT_EQ(static_cast<object_core*>(head_resolve(ho))->as_dynamic(), ship.get());
    EXPECT_EQ(head_handle(nullptr), platform::handle32{});
    EXPECT_EQ(head_resolve({}), nullptr);
}

TEST_F(Handles, OwnedBlocks) {
    platform::handle32 h = block_alloc(17, "Alliance", 1);
    std::span<uint8_t> bytes = block_bytes(h);
    ASSERT_EQ(bytes.size(), 17u);
    for (uint8_t b : bytes) EXPECT_EQ(b, 0);
    bytes[16] = 9;
    EXPECT_EQ(block_bytes(h)[16], 9);
    platform::handle32 copy = h;
    block_free(h);
    EXPECT_FALSE(h);
    EXPECT_TRUE(block_bytes(copy).empty());
    block_free(copy);  // stale: nothing happens
    EXPECT_EQ(block_count(), 0u);
    EXPECT_EQ(block_bytes(block_alloc(0, "Dyn_gen", 2)).size(), 1u);
}

// Blocks of both layouts (bytes beside their record, the default, and
// bytes apart) live side by side: blocks of sizes around the record's own
// fill their bytes to the last without touching a neighbour's, and freeing
// some, then the reset freeing the rest, releases each once and the way it
// was made (the sanitizer build reports an overrun, a wrong free or a leak).
// Asking ahead for any of them reads nothing of a freed one.
TEST_F(Handles, BlocksMadeBesideAndApartFromTheirRecordsLiveAndFreeTogether) {
    std::vector<platform::handle32> made;
    for (bool beside : {true, false, true, false}) {
        block_bytes_beside = beside;
        for (size_t size : {1u, 15u, 16u, 17u, 4096u}) {
            platform::handle32 h = block_alloc(size, "test", 1);
            std::span<uint8_t> bytes = block_bytes(h);
            ASSERT_EQ(bytes.size(), size);
            for (uint8_t b : bytes) ASSERT_EQ(b, 0);
            std::memset(bytes.data(), int(made.size() + 1), size);
            made.push_back(h);
        }
    }
    for (size_t i = 0; i < made.size(); ++i)
        for (uint8_t b : block_bytes(made[i])) ASSERT_EQ(b, uint8_t(i + 1)) << "block " << i;
    for (size_t i = 0; i < made.size(); i += 2) block_free(made[i]);
    EXPECT_EQ(block_count(), made.size() / 2);
    for (bool beside : {true, false}) {
        block_bytes_beside = beside;
        for (platform::handle32 h : made) block_prefetch(h, 512);
    }
    for (size_t i = 1; i < made.size(); i += 2)
        for (uint8_t b : block_bytes(made[i])) ASSERT_EQ(b, uint8_t(i + 1)) << "block " << i;
    object_handles_reset();
    EXPECT_EQ(block_count(), 0u);
}

TEST_F(Handles, ModelIsReleasedOnceWhenTwoRecordsShareIt) {
    static int released = 0;
    released = 0;
    model_release = [](zrModel*) { ++released; };
    static int stand_in;
    auto a = std::make_unique<dynamic>();
    auto b = std::make_unique<dynamic>();
    a->model = model_handles().insert(reinterpret_cast<zrModel*>(&stand_in));
    *b = *a;  // the copy shares the handle
    a.reset();
    EXPECT_EQ(released, 1);
    EXPECT_EQ(model_handles().resolve(b->model), nullptr);
    b.reset();
    EXPECT_EQ(released, 1);
}

TEST_F(Handles, ObjdefHandlesGoStaleWhenTheTableIsLoadedAgain) {
    objdef_table.assign(3, objdef{});
    objdef_table[2].class_type = 24;
    platform::handle32 h = objdef_handle(2);
    ASSERT_EQ(objdef_from_handle(h), &objdef_table[2]);
    EXPECT_FALSE(objdef_handle(3));
    EXPECT_FALSE(objdef_handle(-1));
    std::vector<objdef> reloaded(4);
    objdef_table = std::move(reloaded);
    EXPECT_EQ(objdef_from_handle(h), nullptr);
    EXPECT_EQ(objdef_from_handle(objdef_handle(3)), &objdef_table[3]);

    object_class_list.assign(2, object_class_entry{"DJP.3D", "", 0});
    EXPECT_EQ(class_list_from_handle(class_list_handle(1)), &object_class_list[1]);
    EXPECT_FALSE(class_list_handle(2));
}

}  // namespace
