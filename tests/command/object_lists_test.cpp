// The object lists: a push to the front, a move from inside, packing before
// a new entry, the oldest dropping out, the priority list's holes, and an
// object that leaves the world or is freed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "command/command.h"
#include "dynamics/dynamics.h"
#include "world/world.h"

namespace {

// Runs the object list functions against statically built craft records. Lists hold handles, not
// pointers, so the tests translate both ways: fill writes a chosen starting state, and numbers
// reads the result back as record numbers that can be compared whole.
class ObjectLists : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(craft_records_static_build(), 0);
        command_lists_clear();
    }
    // The lists are emptied while the records their handles refer to still exist; the records go
    // afterwards.
    void TearDown() override {
        command_lists_clear();
        craft_records_static_tear_down();
    }
    // Objects by number: craft record n.
    static dynamic* obj(int n) { return craft_record_at(n); }
    // The list as object numbers, 0 for an empty entry.
    static std::vector<int> numbers(int list) {
        std::vector<int> out;
        for (platform::handle32 h : target_list(list)) {
            const object_head* o = head_resolve(h);
            // Stays 0 when the handle does not resolve. Record 0 and objects outside the craft
            // records also read as 0, so tests use records from 1 up.
            int n = 0;
            for (int i = 1; i < craft_record_count && o; ++i)
                if (static_cast<const object_head*>(craft_record_at(i)) == o) n = i;
            out.push_back(n);
        }
        return out;
    }
    // Writes the entries directly instead of pushing them, because a push packs the list and could
    // not set up holes. Entries past the given ones are cleared, so nothing carries over from an
    // earlier case.
    static void fill(int list, std::vector<int> entries) {
        std::span<platform::handle32> l = target_list(list);
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = i < entries.size() && entries[i] ? head_handle(obj(entries[i])) : platform::handle32{};
    }
};

TEST_F(ObjectLists, PushRules) {
    struct push_case {
        const char* what;
        std::vector<int> before;
        int pushed;
        std::vector<int> after;
    };
    // With 9 at index 5, only the five entries before it shift down, and 7, 8, 10, 11 keep their
    // places. In the list with holes, the seven live entries pack together behind 11, so none
    // drops out. A null push does not even pack: the hole at index 1 remains.
    const push_case cases[] = {
        {"into an empty list", {}, 5, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"already at the front", {5, 6, 7}, 5, {5, 6, 7, 0, 0, 0, 0, 0, 0, 0}},
        {"from index 5", {1, 2, 3, 4, 6, 9, 7, 8, 10, 11}, 9, {9, 1, 2, 3, 4, 6, 7, 8, 10, 11}},
        {"new into a full list", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11, {11, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"new into a list with holes", {1, 0, 2, 0, 0, 3, 4, 5, 6, 7}, 11, {11, 1, 2, 3, 4, 5, 6, 7, 0, 0}},
        {"a null object", {1, 0, 2}, 0, {1, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const push_case& c : cases) {
        fill(list_recently_observed, c.before);
        target_list_push(list_recently_observed, c.pushed ? obj(c.pushed) : nullptr);
        EXPECT_EQ(numbers(list_recently_observed), c.after) << c.what;
    }
    // The priority list holds 20; an unknown list takes nothing.
    for (int i = 1; i <= 21; ++i) target_list_push(list_priority_targets, obj(i));
    // 21 pushes into 20 places: object 1 has dropped off the end, leaving 21 down to 2.
    EXPECT_EQ(numbers(list_priority_targets).front(), 21);
    EXPECT_EQ(numbers(list_priority_targets).back(), 2);
    target_list_push(7, obj(1));
    EXPECT_TRUE(target_list(7).empty());
}

TEST_F(ObjectLists, RemovalLeavesHolesUntilTheNextPush) {
    // Pushed in reverse, so the list reads 1, 2, 3 and the removal empties index 1.
    for (int i : {3, 2, 1}) target_list_push(list_priority_targets, obj(i));
    ASSERT_TRUE(priority_list_contains(obj(2)));
    priority_list_remove(obj(2));
    EXPECT_FALSE(priority_list_contains(obj(2)));
    std::vector<int> expected(20, 0);
    expected[0] = 1;
    expected[2] = 3;
    EXPECT_EQ(numbers(list_priority_targets), expected);
    target_list_push(list_priority_targets, obj(4));
    expected = std::vector<int>(20, 0);
    expected[0] = 4, expected[1] = 1, expected[2] = 3;
    EXPECT_EQ(numbers(list_priority_targets), expected);
    // The list has empty entries here, yet they must not count as a match for null.
    EXPECT_FALSE(priority_list_contains(nullptr));
}

TEST_F(ObjectLists, AnObjectThatLeavesTheWorldLeavesEveryList) {
    for (int list : {list_recently_observed, list_recently_ordered, list_priority_targets}) {
        target_list_push(list, obj(1));
        target_list_push(list, obj(2));
    }
    // Each list reads 2, 1 before this call; the entry is blanked in place and 1 stays at index 1.
    command_forget_object(obj(2));
    for (int list : {list_recently_observed, list_recently_ordered, list_priority_targets}) {
        EXPECT_EQ(numbers(list)[0], 0) << list;
        EXPECT_EQ(numbers(list)[1], 1) << list;
    }
    // A freed object's entry reads as empty and packs away at the next push.
    auto loose = std::make_unique<dynamic>();
    target_list_push(list_recently_ordered, loose.get());
    // The handle is retired while the object still exists, so the list's entry no longer resolves
    // once the memory is freed.
    head_forget(loose.get());
    loose.reset();
    target_list_push(list_recently_ordered, obj(5));
    std::vector<int> expected(10, 0);
    expected[0] = 5, expected[1] = 1;
    EXPECT_EQ(numbers(list_recently_ordered), expected);
    command_lists_clear();
    for (int list : {list_recently_observed, list_recently_ordered, list_priority_targets})
        for (platform::handle32 h : target_list(list)) EXPECT_FALSE(h);
}

}  // namespace
