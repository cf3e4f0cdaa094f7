// Relations between objects: the relation list before the filters and the
// race and caste tables (built by alliance_init as at start-up).
#include "dynamics/dynamics.h"

#include <gtest/gtest.h>

#include <memory>

#include "gamedata/gamedata.h"

namespace {

class Relations : public testing::Test {
protected:
    void SetUp() override { alliance_init(); }
    void TearDown() override { object_handles_reset(); }

    static std::unique_ptr<dynamic> object(uint8_t race, uint8_t caste) {
        auto r = std::make_unique<dynamic>();
        r->flags = object_placed | object_is_dynamic;
        r->race = race;
        r->caste = caste;
        r->owner_slot = -1;
        return r;
    }
};

TEST_F(Relations, Caste7AndTerranCaste0AreHostileWhateverTheTables) {
    race_relations[1][3] = race_relations[3][1] = 200;
    auto seven = object(3, 7);
    auto terran = object(1, 0);
    EXPECT_TRUE(seven->is_enemy(terran.get(), false));
    EXPECT_TRUE(terran->is_enemy(seven.get(), false));
    EXPECT_FALSE(seven->is_friend(terran.get()));
    EXPECT_FALSE(terran->is_friend(seven.get()));
}

TEST_F(Relations, RacesDecideWhenTheCastesSayCode1) {
    // Caste 0 toward caste 0 is code 1 both ways: the races decide.
    struct {
        uint8_t there, back;
        bool hostile, friendly;
    } cases[] = {{70, 140, false, false}, {140, 70, false, true}, {120, 120, false, false},
                 {65, 200, true, false}, {200, 65, true, true}};
    for (auto c : cases) {
        race_relations[2][5] = c.there;
        race_relations[5][2] = c.back;
        auto a = object(2, 0);
        auto b = object(5, 0);
        EXPECT_EQ(a->is_enemy(b.get(), false), c.hostile) << int{c.there} << " " << int{c.back};
        EXPECT_EQ(a->is_friend(b.get()), c.friendly) << int{c.there} << " " << int{c.back};
    }
}

TEST_F(Relations, FiltersOnTheOtherObject) {
    auto hunter = object(1, 0);
    auto prey = object(10, 0);  // races 1 and 10 keep 0 toward each other
    ASSERT_TRUE(hunter->is_enemy(prey.get(), false));

    prey->surrendered = 1;  // protects unless forced
    EXPECT_FALSE(hunter->is_enemy(prey.get(), false));
    EXPECT_TRUE(hunter->is_enemy(prey.get(), true));
    prey->surrendered = 0;

    prey->relation_filter = 1;  // only the player's craft may fight it
    EXPECT_FALSE(hunter->is_enemy(prey.get(), true));
    hunter->owner_slot = 3;
    EXPECT_TRUE(hunter->is_enemy(prey.get(), true));
    prey->relation_filter = 0;

    auto tug = object(10, 0);
    prey->towed_by = head_handle(tug.get());
    EXPECT_FALSE(hunter->is_enemy(prey.get(), true));
    tug.reset();  // the tug is gone: the stale link tows nothing
    EXPECT_TRUE(hunter->is_enemy(prey.get(), true));

    prey->rebuild_countdown = 5;
    EXPECT_FALSE(hunter->is_enemy(prey.get(), true));
    prey->rebuild_countdown = 0;
    hunter->rebuild_countdown = 5;
    EXPECT_FALSE(hunter->is_enemy(prey.get(), true));
    EXPECT_FALSE(hunter->is_enemy(nullptr, true));
}

TEST_F(Relations, TheListComesBeforeTheTables) {
    auto a = object(1, 1);
    auto b = object(1, 1);  // one race, one harmless caste: friends by the tables
    ASSERT_TRUE(a->is_friend(b.get()));
    ASSERT_FALSE(a->is_enemy(b.get(), false));

    relation_node* link = a->add_relation(b.get(), true);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(head_resolve(link->object), b.get());
    EXPECT_EQ(link->hostile, 1);
    EXPECT_EQ(int{link->grudge_points}, 0);
    EXPECT_TRUE(a->is_enemy(b.get(), false));
    a->surrendered = 1;  // a grudge outlasts its own surrender
    EXPECT_TRUE(a->is_enemy(b.get(), false));
    EXPECT_FALSE(a->is_friend(b.get()));

    // b got a link back to a with the same flag.
    relation_node* back = b->find_relation(a.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->hostile, 1);
}

TEST_F(Relations, AddRelationKeepsOneLinkPerPair) {
    auto a = object(1, 1);
    auto b = object(2, 1);
    EXPECT_EQ(a->add_relation(nullptr, true), nullptr);
    object_core shot;
    shot.flags = object_is_shot;
    EXPECT_EQ(a->add_relation(&shot, true), nullptr);  // a shot is no full object

    relation_node* first = a->add_relation(b.get(), false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->hostile, 0);
    EXPECT_EQ(a->add_relation(b.get(), false), first);  // an existing link is returned
    EXPECT_EQ(first->hostile, 0);
    EXPECT_EQ(a->add_relation(b.get(), true), first);  // and turned hostile
    EXPECT_EQ(first->hostile, 1);
    EXPECT_EQ(b->find_relation(a.get())->hostile, 0);  // b's existing link is left unchanged
    EXPECT_EQ(block_count(), 2u);

    auto c = object(3, 1);
    relation_node* second = a->add_relation(c.get(), true);
    EXPECT_EQ(relation_from_handle(a->relations), second);  // pushed at the front
    EXPECT_EQ(relation_from_handle(second->next), first);
    a->free_relations();
    EXPECT_FALSE(a->relations);
    EXPECT_EQ(block_count(), 2u);  // b's and c's links to a remain theirs
}

TEST_F(Relations, FreedObjectIsNamedByNoLink) {
    auto a = object(1, 1);
    auto b = object(1, 1);
    a->add_relation(b.get(), true);
    relation_node* link = a->find_relation(b.get());
    platform::handle32 named = link->object;
    b->free_relations();
    b.reset();
    EXPECT_EQ(head_resolve(named), nullptr);
    auto newcomer = object(1, 1);  // may reuse b's memory: the old link never names it
    EXPECT_EQ(a->find_relation(newcomer.get()), nullptr);
    EXPECT_FALSE(a->is_enemy(newcomer.get(), false));
}

}  // namespace
