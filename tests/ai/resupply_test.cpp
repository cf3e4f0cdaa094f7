// Re-arming from the class's missile list: the stock refilled (allocated
// once), the tubes cleared, a class without a missile list left alone.
#include "ai/resupply.h"

#include <gtest/gtest.h>

#include <vector>

#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "tests/ai/hardpoint_fixture.h"

namespace {

// The object under test is a plain member, put in no region; make points it at one of the classes
// read here. TearDown releases it before the class tables go and then expects a block count of 0,
// so a tube or stock block that the release leaves behind fails the test.
class Resupply : public testing::Test {
protected:
    void SetUp() override {
        // 1 LAUNCHER (object type 1) with missiles 4 x DART, 2 x LANCE; 4 PLAIN.
        std::vector<class_desc> classes = {
            {"LAUNCHER", 10, 1, {}, {{3, class_var_desc::list({hardpoint_desc(4, 2), hardpoint_desc(2, 3)})}}},
            {"DART", 11, 2},
            {"LANCE", 12, 3},
            {"PLAIN", 13, 4},
        };
        auto bytes = class_file_bytes(classes);
        ASSERT_TRUE(bytes.has_value());
        ASSERT_EQ(class_read(*bytes, "objclass.dat"), "");
        // Indexed by object type, so five entries cover types 0 to 4. Only type 1 gets tubes, and
        // its count of 2 has to match the tube block a test allocates.
        objdef_table.assign(5, objdef{});
        objdef_table[1].tube_count = 2;
        objdef_count = 5;
    }
    void TearDown() override {
        object.release(false);
        class_free_all();
        objdef_table.clear();
        objdef_count = 0;
        EXPECT_EQ(block_count(), 0u);
        object_handles_reset();
    }
    void make(const char* cls, int type) {
        object.class_entry = class_tree_handle(class_lookup_by_name(cls));
        object.objdef = objdef_handle(type);
    }
    dynamic object;
};

TEST_F(Resupply, RearmRefillsTheStockOnceAndClearsTheTubes) {
    make("LAUNCHER", 1);
    object.tubes = block_alloc(2 * sizeof(tube_entry), "test", 0);
    auto* tubes = reinterpret_cast<tube_entry*>(block_bytes(object.tubes).data());
    tubes[1].reload_ms = 900;
    tubes[1].value_8 = 3;
    rearm_missiles(object);
    EXPECT_EQ(int{tubes[1].reload_ms}, 0);
    EXPECT_EQ(int{tubes[1].value_8}, 0);
    EXPECT_EQ(int{object.missile_kinds}, 2);
    const platform::handle32 stock = object.missile_stock;
    auto* s = reinterpret_cast<missile_stock_entry*>(block_bytes(stock).data());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(int{s[0].count}, 4);
    EXPECT_EQ(int{s[0].missile_class}, 2);
    EXPECT_EQ(int{s[1].count}, 2);
    EXPECT_EQ(int{s[1].missile_class}, 3);
    // Spent by hand so that the second call has something to restore. The pointer stays usable
    // only while the handle is unchanged, which is checked before the count is read.
    s[0].count = 0;
    rearm_missiles(object);
    EXPECT_EQ(object.missile_stock, stock);  // the same block, refilled
    EXPECT_EQ(int{s[0].count}, 4);
}

TEST_F(Resupply, AClassWithoutMissilesKeepsItsStock) {
    make("PLAIN", 4);
    rearm_missiles(object);
    // The object starts without a stock block, so an empty handle and 0 kinds mean that nothing
    // was allocated.
    EXPECT_FALSE(object.missile_stock);
    EXPECT_EQ(int{object.missile_kinds}, 0);
}

}  // namespace
