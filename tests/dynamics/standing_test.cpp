// Standing on structures: nodes made, refreshed and reused, the slope a
// lander may settle on, the order of the region list, releases and
// take-overs, with the invariant checked after each step.
#include <algorithm>

#include "tests/dynamics/damage_fixture.h"
#include "tests/support/box_group.h"

namespace {

using qvtest::DamageFixture;

class Standing : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        standin_reset();
        // A deck 2,000 wide whose top lies at world z 0 (model y is world z).
        deck = qvtest::crash_box_group("DECK.3D", {-1000, -100, -1000}, {1000, 0, 1000});
    }
    void TearDown() override {
        standin_reset();
        DamageFixture::TearDown();
    }
    // Stations carry the deck; the rest are one unit across, so a lander at
    // z 0 finds the deck's top under it.
    dynamic* make(int class_index, int where = space) {
        dynamic* d = DamageFixture::make(class_index, where);
        if (class_index == station) d->group = deck->handle;
        else d->radius = 1;
        return d;
    }
    object_group* deck = nullptr;
    // The nodes of a carrier's list: (object, offset) in list order.
    static std::vector<attachment_node> nodes(const dynamic& carrier) {
        std::vector<attachment_node> out;
        for (platform::handle32 h = carrier.attached; !block_bytes(h).empty();) {
            attachment_node node;
            std::memcpy(&node, block_bytes(h).data(), sizeof node);
            out.push_back(node);
            h = node.next;
        }
        return out;
    }
    // Every object standing on a carrier has exactly one node there and
    // comes after it in the region's list.
    static void check_invariant(int where = space) {
        std::vector<dynamic*> order;
        for (dynamic* d = dynamic_resolve(regions[where].objects); d; d = dynamic_resolve(d->next)) order.push_back(d);
        for (size_t i = 0; i < order.size(); ++i) {
            const dynamic* carrier = dynamic_resolve(order[i]->standing_on);
            if (!carrier) continue;
            int count = 0;
            for (const attachment_node& n : nodes(*carrier)) count += n.object == head_handle(order[i]) ? 1 : 0;
            EXPECT_EQ(count, 1) << i;
            const auto at = std::find(order.begin(), order.end(), carrier);
            EXPECT_LT(at - order.begin(), std::ptrdiff_t(i)) << i;
        }
    }
};

TEST_F(Standing, NodesAreRefreshedAndFreeNodesReused) {
    dynamic* carrier = make(station);
    dynamic* a = make(person);
    dynamic* b = make(person);
    a->set_position(vec3d(5, 0, 0));
    attach(*carrier, *a);
    a->set_position(vec3d(7, 0, 0));
    attach(*carrier, *a);  // refreshed, not a second node
    ASSERT_EQ(nodes(*carrier).size(), 1u);
    EXPECT_DOUBLE_EQ(nodes(*carrier)[0].offset.x, 7.0);
    // A node whose object was forgotten is free and taken by the next lander.
    attachment_node first;
    std::memcpy(&first, block_bytes(carrier->attached).data(), sizeof first);
    first.object = {};
    std::memcpy(block_bytes(carrier->attached).data(), &first, sizeof first);
    attach(*carrier, *b);
    ASSERT_EQ(nodes(*carrier).size(), 1u);
    EXPECT_EQ(nodes(*carrier)[0].object, head_handle(b));
    remove_attached(*carrier, *a);  // absent: nothing
    EXPECT_EQ(nodes(*carrier).size(), 1u);
}

TEST_F(Standing, TheSlopeALanderMaySettleOn) {
    struct row {
        const char* name;
        int lander;
        uint8_t posture;
        double normal_z;
        bool settles;
    } rows[] = {
        {"person on 0.85", person, 0, 0.85, true},   {"vehicle on 0.85", freighter, 0, 0.85, false},
        {"vehicle on 0.95", freighter, 0, 0.95, true}, {"prone person on 0.3", person, 2, 0.3, true},
        {"standing person on 0.3", person, 0, 0.3, false},
    };
    for (const row& r : rows) {
        dynamic* carrier = make(station, surface);
        dynamic* x = make(r.lander, surface);
        x->posture = r.posture;
        // The contact normal the pair test left, in model axes: world (x, 0, z) is model (0, z, x).
        crash_contact.normal = zrVector(0, float(r.normal_z), float(std::sqrt(1 - r.normal_z * r.normal_z)));
        EXPECT_EQ(land_on(*x, carrier, true), r.settles) << r.name;
        EXPECT_EQ(dynamic_resolve(x->standing_on) == carrier, r.settles) << r.name;
    }
}

// A person's posture is its item manager's: one flying onto a deck stands
// there (the record's byte alone left the manager flying), and one the
// manager shows prone settles on a slope a standing one could not.
TEST_F(Standing, APersonsPostureIsItsItemManagers) {
    dynamic* carrier = make(station);
    dynamic* flyer = make(person);
    zrItemMgr& m = item_manager_make(*flyer, 0);
    m.set_posture(7);
    flyer->posture = 0;
    ASSERT_EQ(fp_posture(*flyer), 7);
    EXPECT_TRUE(land_on(*flyer, carrier, false));
    EXPECT_EQ(fp_posture(*flyer), 0);
    EXPECT_EQ(flyer->landed, 1);
    item_manager_release(*flyer);

    dynamic* slope = make(station, surface);
    dynamic* lying = make(person, surface);
    item_manager_make(*lying, 0).set_posture(2);
    lying->posture = 0;
    crash_contact.normal = zrVector(0, 0.3f, float(std::sqrt(1 - 0.09)));
    EXPECT_TRUE(land_on(*lying, slope, true));
    EXPECT_EQ(dynamic_resolve(lying->standing_on), slope);
    item_manager_release(*lying);
}

TEST_F(Standing, LandingPutsTheLanderBehindItsCarrierAndStopsIt) {
    dynamic* lander = make(person);
    dynamic* carrier = make(station);
    dynamic* other = make(fighter);
    lander->velocity = vec3d(3, 0, 0);
    EXPECT_TRUE(land_on(*lander, carrier, false));
    EXPECT_EQ(dynamic_resolve(carrier->next), lander);
    EXPECT_EQ(dynamic_resolve(lander->next), other);
    EXPECT_EQ(lander->landed, 1);
    EXPECT_DOUBLE_EQ(lander->velocity.x, 0.0);
    EXPECT_EQ(dynamic_resolve(lander->standing_on_2), carrier);
    check_invariant();
    // A carrier already ahead leaves the list alone.
    dynamic* second = make(person);
    EXPECT_TRUE(land_on(*second, carrier, false));
    EXPECT_EQ(dynamic_resolve(other->next), second);
    check_invariant();
    // Nothing below: settled as it is, nothing changed.
    dynamic* floating = make(person);
    floating->set_position(vec3d(5000, 0, 0));
    EXPECT_TRUE(land_on(*floating, carrier, false));
    EXPECT_FALSE(floating->standing_on);
}

TEST_F(Standing, LeavingReleasingAndTakingOver) {
    dynamic* k = make(station);
    dynamic* a = make(person);
    dynamic* b = make(person);
    land_on(*a, k, false);
    land_on(*b, k, false);
    check_invariant();
    // Landing on another carrier leaves the first.
    dynamic* k2 = make(station);
    land_on(*a, k2, false);
    EXPECT_EQ(nodes(*k).size(), 1u);
    check_invariant();
    // A replacement takes b's place on k.
    dynamic* c = make(person);
    take_over_attachment(*c, *b);
    EXPECT_EQ(dynamic_resolve(c->standing_on), k);
    EXPECT_FALSE(b->standing_on);
    check_invariant();
    // A new carrier takes over everything on k.
    dynamic* k3 = make(station);
    take_over_attached(*k3, *k);
    EXPECT_EQ(dynamic_resolve(c->standing_on), k3);
    EXPECT_FALSE(k->attached);
    check_invariant();
    detach(*c);
    EXPECT_FALSE(c->standing_on);
    EXPECT_TRUE(nodes(*k3).empty());
    // Releasing a carrier's list leaves its passengers on nothing.
    release_attached(*k2);
    EXPECT_FALSE(a->standing_on);
    EXPECT_FALSE(k2->attached);
    check_invariant();
}

}  // namespace
