// Ship locations and the crew member base over small graphs built in code:
// status bits, supply counters, moves, the searches (with a cycle), the person
// edge cases, many minutes of updates and movement, and the records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "player/component.h"
#include "player/location.h"
#include "player/person.h"

namespace {

// A person whose flags say hostile (an intruder, an escaped prisoner).
struct hostile_person : PERSON_CLASS {
    int flags() const override { return state | person_hostile; }
};

// The rest locations of the test crew: the quarters.
struct crew_person : PERSON_CLASS {
    int home_location(int i) const override { return i == 0 ? 9 : -1; }
};

// corridor 2 - galley 8, quarters 9, corridor 13; corridor 13 - medibay 17,
// troop bay 54; troop bay 54 - FC cabin 59.
class Ship : public ::testing::Test {
protected:
    void SetUp() override {
        crt::srand(3);
        food = 5;
        food_store = 0;
        kits = 2;
        kit_store = 0;
        corridor = add(new LOCATION(2, 200, 0, "DECK 1 FORE CORRIDOR", -1, &environment, nullptr));
        galley = add(new GALLEY_CLASS(8, 100, 0, "GALLEY", -1, &environment, nullptr, &food, &food_store));
        quarters = add(new LOCATION(9, 3, 0x08, "PERSONNEL QTRS 1", -1, &environment, nullptr));
        corridor2 = add(new LOCATION(13, 200, 0, "DECK 2 FORE CORRIDOR", -1, &environment, nullptr));
        medibay = add(new GALLEY_CLASS(17, 200, 0x10, "MEDIBAY", -1, &environment, nullptr, &food, &food_store));
        bay = add(new TROOP_DEPLOYMENT_BAY_CLASS(54, 200, 0x40, "TROOP DEPLOYMENT BAY", -1, &environment, nullptr,
                                                 &kits, &kit_store));
        cabin = add(new LOCATION(59, 2, 0, "FC 1", -1, nullptr, nullptr));
        link(corridor, galley);
        link(corridor, quarters);
        link(corridor, corridor2);
        link(corridor2, medibay);
        link(corridor2, bay);
        link(bay, cabin);
    }
    void TearDown() override {
        people.clear();
        places.clear();
    }
    LOCATION* add(LOCATION* l) {
        places.emplace_back(l);
        return l;
    }
    static void link(LOCATION* a, LOCATION* b) {
        a->add_link(b);
        b->add_link(a);
    }
    template <typename P = crew_person>
    P* person_in(LOCATION* where, int type = 20) {
        auto* p = new P;
        people.emplace_back(p);
        p->init(type, false);
        p->enter_location(where);
        return p;
    }

    int16_t environment = 1;
    int16_t food, food_store, kits, kit_store;
    std::vector<std::unique_ptr<PERSON_CLASS>> people;  // destroyed first: they leave their locations
    std::vector<std::unique_ptr<LOCATION>> places;
    LOCATION *corridor, *galley, *quarters, *corridor2, *medibay, *bay, *cabin;
};

TEST_F(Ship, FlagsCombineStoredAndComputedBits) {
    EXPECT_EQ(corridor->flags(), 0x004);
    EXPECT_EQ(quarters->flags(), 0x008 | 0x004);
    kits = 0;
    EXPECT_EQ(bay->flags() & 0x040, 0x040);  // stored for the troop bay even without kits
    food = 1;
    EXPECT_EQ(galley->flags() & 0x020, 0x020);
    food = 0;
    EXPECT_EQ(galley->flags() & 0x020, 0);

    // A hostile first in the list: 0x100 at once, without 0x200.
    hostile_person* intruder = person_in<hostile_person>(corridor);
    person_in(corridor)->health = 10;
    EXPECT_EQ(corridor->flags(), 0x004 | 0x100);
    // Detained, a hostile only occupies, whatever its health.
    intruder->duty = 861;
    intruder->health = 5;
    EXPECT_EQ(corridor->flags(), 0x004 | 0x200 | 0x400);  // the wounded crew member adds 0x400
    // A wounded prisoner in detention is not hostile: it counts as wounded.
    PERSON_CLASS* prisoner = person_in(quarters);
    prisoner->duty = 861;
    prisoner->health = 60;
    EXPECT_EQ(quarters->flags(), 0x008 | 0x004 | 0x200 | 0x400);

    // Life support below level 1 makes a location unusable.
    component_record life;
    life.init(14, 14);
    LOCATION sealed(3, 50, 0, "BRIDGE", -1, &environment, &life);
    EXPECT_EQ(sealed.flags() & 0x004, 0x004);
    life.condition = 10;
    EXPECT_EQ(sealed.flags() & 0x004, 0);
}

TEST_F(Ship, SupplyCountersAndContamination) {
    food = 2;
    galley->action(1);
    EXPECT_EQ(food, 1);
    EXPECT_EQ(food_store, 1);
    galley->action(1);  // the last unit is never handed out
    EXPECT_EQ(food, 1);
    EXPECT_EQ(galley->action(7), 7);

    kits = 1;
    kit_store = 0;
    bay->action(1);
    EXPECT_EQ(kits, 0);
    EXPECT_EQ(kit_store, 2);
    bay->action(1);
    EXPECT_EQ(kits, 0);
    bay->action(2);  // a kit comes back only while the store is above 2
    EXPECT_EQ(kits, 0);
    kit_store = 5;
    bay->action(2);
    EXPECT_EQ(kits, 1);
    EXPECT_EQ(kit_store, 3);

    PERSON_CLASS* p = person_in(quarters);
    p->add_flags(person_radiated);
    quarters->contaminate(1);
    EXPECT_EQ(quarters->flags() & 1, 1);
    quarters->decontaminate(1);
    EXPECT_EQ(quarters->flags() & 1, 0);
    EXPECT_EQ(p->state & person_radiated, 0);
    EXPECT_EQ(quarters->base_bits(), 0x08);
}

TEST_F(Ship, SearchesFollowTheTreeAndEndOnACycle) {
    for (int with_cycle : {0, 1}) {
        if (with_cycle) link(cabin, quarters);  // a loop through the whole graph
        SCOPED_TRACE(with_cycle);
        EXPECT_EQ(corridor->find_by_id(59), cabin);
        EXPECT_EQ(cabin->find_by_id(8), galley);
        EXPECT_EQ(corridor->find_by_id(99), nullptr);
        // Through the loop the quarters, listed first, reach the cabin too.
        EXPECT_EQ(corridor->next_hop(59), with_cycle ? quarters : corridor2);
        EXPECT_EQ(corridor->next_hop(9), quarters);
        EXPECT_EQ(galley->next_hop(77), nullptr);
        EXPECT_EQ(galley->find_by_flags(0x10), medibay);
        // A medibay whose neighbours are none is found again from its neighbour.
        EXPECT_EQ(medibay->find_by_flags(0x10), medibay);
        EXPECT_EQ(corridor->find_by_flags(0x1000), nullptr);
    }
    component_record engine;
    engine.init(52, 52);
    bay->add_component(&engine);
    EXPECT_EQ(int{engine.location_id}, 54);
    EXPECT_EQ(engine.get_location(), bay);
    EXPECT_EQ(galley->find_holding_component(52), bay);
    EXPECT_EQ(galley->find_holding_component(53), nullptr);
    person_in(cabin, 11);
    EXPECT_EQ(galley->find_holding_person_type(11), cabin);
    bay->remove_component(&engine);
    EXPECT_EQ(int{engine.location_id}, -1);
}

TEST_F(Ship, ConditionAndBestNeighbour) {
    component_record bridge;
    bridge.init(1, 1);
    LOCATION room(3, 50, 0, "BRIDGE", 1, &environment, nullptr);
    EXPECT_EQ(room.condition(), -1);  // not installed: nobody may enter
    room.add_component(&bridge);
    bridge.condition = 40;
    EXPECT_EQ(room.condition(), 40);
    room.add_link(corridor);
    EXPECT_EQ(room.best_neighbour(), corridor);
    EXPECT_EQ(corridor->best_neighbour(), nullptr);  // nobody strictly better than 100
    room.remove_link(corridor);
    room.remove_component(&bridge);
}

TEST_F(Ship, KillAllWalksOnwardButNeverBack) {
    PERSON_CLASS* a = person_in(corridor2);
    PERSON_CLASS* b = person_in(bay);
    PERSON_CLASS* c = person_in(cabin);
    PERSON_CLASS* d = person_in(corridor);
    bay->kill_all(13);  // the bay and beyond, not back toward corridor 13
    EXPECT_TRUE(a->is_alive());
    EXPECT_FALSE(b->is_alive());
    EXPECT_FALSE(c->is_alive());
    EXPECT_TRUE(d->is_alive());
    EXPECT_EQ(bay->person_count(), 0);
    EXPECT_EQ(c->get_location(), nullptr);
    link(cabin, quarters);
    corridor->kill_all(0);  // a cycle ends too
    EXPECT_FALSE(a->is_alive());
    EXPECT_FALSE(d->is_alive());
}

TEST_F(Ship, PersonEdgeCases) {
    PERSON_CLASS* p = person_in(corridor);
    // take_damage: equal to health kills; one less leaves 1 and tires.
    p->health = 40;
    p->fatigue = 70;
    p->take_damage(39);
    EXPECT_EQ(int{p->health}, 1);
    EXPECT_EQ(int{p->fatigue}, 100);
    p->take_damage(1);
    EXPECT_EQ(p->state, person_dead);
    EXPECT_EQ(p->get_location(), nullptr);
    EXPECT_EQ(corridor->person_count(), 0);

    // The healing pool pays 5 then 2; a pool past 100 is emptied.
    PERSON_CLASS* q = person_in(corridor);
    q->health = 50;
    q->set_healing(7);
    q->update();
    EXPECT_GE(int{q->health}, 55);
    EXPECT_EQ(int{q->healing}, 2);
    q->update();
    EXPECT_EQ(int{q->healing}, 0);
    q->health = 98;
    q->set_healing(20);
    q->update();
    EXPECT_EQ(int{q->health}, 100);
    EXPECT_EQ(int{q->healing}, 0);

    // init with keep_items keeps the counts but 25 and 26.
    q->items[3] = 9;
    q->items[25] = 7;
    q->init(20, true);
    EXPECT_EQ(int{q->items[3]}, 9);
    EXPECT_EQ(int{q->items[25]}, 1);
    EXPECT_EQ(int{q->items[26]}, 2);
    EXPECT_EQ(int{q->duty}, -1);
    q->init(20, false);
    EXPECT_EQ(int{q->items[3]}, 0);

    // pop_duty without a previous duty: off duty.
    q->enter_location(corridor);
    q->set_duty(744);
    q->pop_duty();
    EXPECT_EQ(int{q->duty}, 0x7FFF);
    q->set_duty(860);
    EXPECT_EQ(q->get_target(), medibay);
    q->push_duty(0x7FFF, 9);
    EXPECT_EQ(q->get_target(), quarters);
    EXPECT_EQ(int{q->previous_duty}, 860);
    q->drop_duty(860);
    EXPECT_EQ(int{q->previous_duty}, -1);
    EXPECT_EQ(int{q->duty}, 0x7FFF);

    struct word {
        int state;
        const char* text;
    };
    for (word w : {word{0x002 | 0x100 | 0x080 | 0x040, "RA/IN/RD"}, {0x002 | 0x100 | 0x080, "RADIATED"},
                   {0x002 | 0x100 | 0x040, "RAD/RDY"}, {0x002 | 0x080 | 0x040, "INF/RDY"}, {0x002 | 0x080, "INFECTED"},
                   {0x002 | 0x040, "READY"}, {0x004 | 0x008, "CLONING"}, {0x002, "ACTIVE"}, {0x004, "DEAD"},
                   {0x001, "VACANT"}}) {
        q->state = static_cast<int16_t>(w.state);
        EXPECT_STREQ(q->status_text(), w.text) << w.state;
    }
}

TEST_F(Ship, ElevenRefusedStepsGiveUpTheTarget) {
    PERSON_CLASS* p = person_in(corridor);
    p->set_duty(744);
    p->set_target(59);
    // The cabin holds two: fill corridor 13's way with a full corridor instead.
    LOCATION* blocked = corridor2;
    std::vector<PERSON_CLASS*> crowd;
    for (int i = 0; i < 200; ++i) crowd.push_back(person_in(blocked));
    EXPECT_FALSE(blocked->has_room());
    for (int step = 0; step < 10; ++step) {
        p->move_step();
        EXPECT_EQ(int{p->route_retries}, step) << step;
        EXPECT_EQ(p->get_target(), cabin);
    }
    p->move_step();  // the eleventh refusal: the person stays
    EXPECT_EQ(p->get_target(), corridor);
    EXPECT_EQ(int{p->route_retries}, -1);
}

TEST_F(Ship, EventSixInAFullLocationMovesToABetterNeighbour) {
    component_record hull;
    hull.init(1, 1);
    hull.condition = 60;
    LOCATION room(3, 1, 0, "BRIDGE", 1, &environment, nullptr);
    room.add_component(&hull);
    link(&room, corridor);
    PERSON_CLASS* p = person_in(&room);
    PERSON_CLASS* q = person_in(&room);  // the room is over its capacity of 1
    p->on_event(6);
    EXPECT_EQ(p->get_location(), corridor);
    // No better neighbour: it stays.
    hull.condition = 100;
    q->on_event(6);
    EXPECT_EQ(q->get_location(), &room);
    room.remove_person(q);
    room.remove_component(&hull);
    room.remove_link(corridor);
    corridor->remove_link(&room);
}

TEST_F(Ship, AWoundedPersonWhoseTargetIsAMedibayGoesToRest) {
    PERSON_CLASS* p = person_in(corridor);
    p->set_duty(744);
    p->set_target(17);  // target already a medibay
    p->health = 10;
    p->update();
    EXPECT_EQ(int{p->duty}, 0x7FFF);  // pushed: to rest
    EXPECT_EQ(int{p->previous_duty}, 744);
    EXPECT_EQ(p->get_target(), quarters);
}

TEST_F(Ship, ManyMinutesKeepHealthFatigueAndLocationsConsistent) {
    for (int i = 0; i < 12; ++i) {
        LOCATION* start = i % 3 == 0 ? corridor : i % 3 == 1 ? bay : galley;
        PERSON_CLASS* p = person_in(start, 20 + i);
        p->set_duty(i % 2 ? 744 : 0x7FFF);
        p->set_target(i % 2 ? 17 : 9);
        if (i == 5) p->add_flags(person_infected);
        if (i == 7) p->hunger_minutes = 500;
    }
    quarters->contaminate(1);
    for (int minute = 0; minute < 600; ++minute) {
        for (auto& p : people) {
            p->update();
            EXPECT_GE(int{p->health}, 0);
            EXPECT_LE(int{p->health}, 100);
            EXPECT_GE(int{p->fatigue}, 0);
            EXPECT_LE(int{p->fatigue}, 100);
            if (rand_float(5) < 3) p->move_step();
        }
        for (auto& p : people) {
            int lists = 0;
            for (auto& l : places) {
                bool here = false;
                l->persons().for_each([&](PERSON_CLASS* x) { here = here || x == p.get(); });
                if (here) {
                    ++lists;
                    EXPECT_EQ(p->get_location(), l.get());
                }
            }
            EXPECT_LE(lists, 1);
            if (p->get_location()) {
                EXPECT_EQ(lists, 1);
            }
        }
    }
}

TEST_F(Ship, RecordsRoundTripAndShortOnesFault) {
    byte_writer out;
    quarters->contaminate(1);
    quarters->write_record(out);
    corridor->write_links(out);
    const std::vector<uint8_t> bytes = out.take();
    LOCATION copy;
    byte_reader in(bytes);
    ASSERT_EQ(copy.read_record(in), "");
    EXPECT_STREQ(copy.name(), "PERSONNEL QTRS 1");
    EXPECT_EQ(copy.get_id(), 9);
    EXPECT_EQ(copy.capacity(), 3);
    EXPECT_EQ(copy.base_bits(), 0x09);
    EXPECT_EQ(copy.condition_component(), -1);
    EXPECT_EQ(in.remaining(), 3u * 6);  // three links of corridor 2
    EXPECT_EQ(in.i16(), 9998);
    EXPECT_EQ(in.i16(), 2);
    EXPECT_EQ(in.i16(), 8);
    const size_t record = std::string("PERSONNEL QTRS 1").size() + 1 + 8;
    for (size_t cut = 0; cut < record; ++cut) {
        byte_reader short_in(std::span<const uint8_t>(bytes.data(), cut));
        LOCATION l;
        EXPECT_NE(l.read_record(short_in), "") << cut;
    }
    // A long name is cut to 62 characters.
    LOCATION longer(5, 1, 0, std::string(80, 'N').c_str(), -1, nullptr, nullptr);
    byte_writer w;
    longer.write_record(w);
    byte_reader r(w.data());
    ASSERT_EQ(copy.read_record(r), "");
    EXPECT_EQ(std::string(copy.name()), std::string(62, 'N'));
    EXPECT_EQ(copy.get_id(), 5);

    PERSON_CLASS* p = person_in(bay, 42);
    p->set_duty(744);
    p->items[100] = -3;
    p->hunger_minutes = 600;
    byte_writer pw;
    p->save(pw);
    ASSERT_EQ(pw.data().size(), person_record_bytes);
    crew_person back;
    byte_reader pr(pw.data());
    ASSERT_EQ(back.load(pr), "");
    EXPECT_EQ(int{back.type}, 42);
    EXPECT_EQ(int{back.location_id}, 54);
    EXPECT_EQ(int{back.duty}, 744);
    EXPECT_EQ(int{back.items[100]}, -3);
    EXPECT_EQ(int{back.hunger_minutes}, 600);
    EXPECT_EQ(int{back.skill}, int{p->skill});
    byte_reader short_p(std::span<const uint8_t>(pw.data().data(), person_record_bytes - 1));
    EXPECT_NE(back.load(short_p), "");
}

}  // namespace
