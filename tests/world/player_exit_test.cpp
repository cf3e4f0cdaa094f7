// The player leaves the craft on foot: who may leave where (career, outfit,
// destination, craft, the hover rule and the forced exit), the body launched
// beside the craft with the item manager handed over, the craft left behind
// as the target, followers on HOLD taking the body as leader; the station
// service's wait texts and its menu.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ai/ai.h"
#include "tests/support/demo_tables.h"
#include "tests/world/world_fixture.h"
#include "world/craft_docking.h"
#include "world/person_standins.h"
#include "world/player_exit.h"
#include "world/restart.h"
#include "world/station_use.h"

namespace {

// The tests share one pointer, the_player: fly sets it to a craft, the import hooks read it, and
// player_exit_craft moves it through set_player_craft. Whether the exit happened is then read from
// that pointer rather than from a return value.
class PlayerExit : public qvtest::WorldFixture {
protected:
    // The numbering starts at class_total, so resizing to exit_class_total adds four classes
    // behind the ones already counted: carrier is class_total + 0, person is class_total + 3.
    enum : int { carrier_class = class_total, fighter_class, shuttle_class, person_class, exit_class_total };

    void SetUp() override {
        WorldFixture::SetUp();
        objdef_table.resize(exit_class_total);
        objdef_table[carrier_class].class_type = 24;
        objdef_table[fighter_class].class_type = 22;
        objdef_table[fighter_class].class_flags = 0x20;
        objdef_table[shuttle_class].class_type = 20;
        objdef_table[shuttle_class].class_flags = 0x20;
        objdef_table[person_class].class_type = 5;
        objdef_count = exit_class_total;
        // Craft that fly missions (class flag 0x20) must hover to be left in flight.
        object_class_list.assign(size_t(exit_class_total), {});
        object_class_list[fighter_class].flags = 0x20;
        object_class_list[shuttle_class].flags = 0x20;
        qvtest::demo_tables_load(dir);
        // A fatal failure inside the table loader returns from the loader alone, so SetUp has to
        // stop itself before it builds a game on missing tables.
        if (HasFatalFailure()) return;
        state = std::make_unique<GAMER_CLASS>();
        state->create_lists();
        // gamer is a plain pointer into the object that state owns. It has to be set before
        // new_game runs here, and TearDown clears it before state is released so that it does not
        // dangle.
        gamer = state.get();
        state->new_game(0);
        // The commander's outfit on a surface: an asset named like his model.
        std::strcpy(state->self_model, "Drayman shuttle");
        class_table.clear();
        // Both names lead to the same class, so the body is a person (class type 5) whichever of
        // them the exit looks up.
        name_class("MARINE_SFORCE", person_class);
        name_class("DRAYMAN", person_class);
        restart_import = {};
        restart_import.player_craft = [] { return the_player; };
        restart_import.set_player_craft = [](dynamic* craft) { the_player = craft; };
        dynamics_import.player_craft = [] { return the_player; };
        load(space);
        load(surface);
        player_hover_mode = 0;
    }
    // The hooks, the tables and the hover mode are globals that outlive the fixture. They are put
    // back here, before the base fixture takes the world down, also because one test calls
    // TearDown and SetUp by hand between its rows.
    void TearDown() override {
        restart_import = {};
        dynamics_import.player_craft = nullptr;
        the_player = nullptr;
        player_hover_mode = 0;
        class_table.clear();
        object_class_list.clear();
        gamer = nullptr;
        state.reset();
        qvtest::demo_tables_reset();
        WorldFixture::TearDown();
    }
    static void name_class(const char* name, int type) {
        class_entry& entry = class_table.emplace_back();
        // The extra byte is for the terminating zero: MARINE_SFORCE has 13 characters and takes 14
        // bytes.
        entry.name = std::make_unique<char[]>(std::strlen(name) + 1);
        std::strcpy(entry.name.get(), name);
        entry.object_type = int16_t(type);
    }
    // The player flies record `slot` of `class_index` in region `where`.
    static craft_record& fly(int slot, int class_index, int where) {
        craft_record& c = craft_records[slot];
        c.class_index = int16_t(class_index);
        c.objdef = c.core_def = objdef_handle(class_index);
        c.radius = 10;
        c.life = life_active;
        c.flags = object_placed | object_is_dynamic;
        c.slot_state = slot_in_space;
        c.owner_slot = int16_t(slot);
        // A craft starts out landed; a test that wants it in flight clears this afterwards and
        // lifts it off the ground.
        c.landed = 1;
        regions[where].add_dynamic(&c, nullptr);
        c.place_facing(vec3d{100, 0, 0}, vec3d{1000, 0, 0});
        the_player = &c;
        return c;
    }
    // Record 66 is the one the player's body takes, so an exit has succeeded exactly when the
    // player pointer has moved there.
    static bool left() { return the_player == &craft_records[66]; }

    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> state;
    // Static because the import hooks are lambdas without captures and could not reach a member of
    // the fixture object.
    static inline dynamic* the_player = nullptr;
};

TEST_F(PlayerExit, WhoMayLeaveWhere) {
    struct row {
        const char* name;
        int career;
        int slot, class_index;
        int where;
        int outfit;  // -1 no item manager, else its person kind
        bool flying, hovering, forced;
        bool leaves;
        // Null means the radio is not looked at for that row; it does not claim that nothing was
        // said.
        const char* said;
    };
    // Neighbouring rows differ in one condition to isolate a rule. The same shuttle in flight over
    // the surface is refused, let go once it hovers, and let go without hovering when the exit is
    // forced; the fighter in space holds career 0 but lets career 9 out.
    const row rows[] = {
        {"commander from the carrier in space", 0, 0, carrier_class, space, -1, false, false, false, true, nullptr},
        {"commander from a shuttle in space", 0, 17, shuttle_class, space, -1, false, false, false, true, nullptr},
        {"commander from a fighter in space", 0, 1, fighter_class, space, -1, false, false, false, false, nullptr},
        {"marine from a fighter in space", 9, 1, fighter_class, space, -1, false, false, false, true, nullptr},
        {"career 3 in space", 3, 0, carrier_class, space, -1, false, false, false, false, nullptr},
        {"marine in the kind-2 outfit onto a surface", 9, 17, shuttle_class, surface, 2, false, false, false, false,
         "SYS_CANNOT_EXIT_CRAFT"},
        {"commander from a landed shuttle", 0, 17, shuttle_class, surface, -1, false, false, false, true, nullptr},
        {"shuttle in flight over the planet", 0, 17, shuttle_class, surface, -1, true, false, false, false, nullptr},
        {"hovering shuttle", 0, 17, shuttle_class, surface, -1, true, true, false, true, nullptr},
        {"forced out of a flying shuttle", 0, 17, shuttle_class, surface, -1, true, false, true, true, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // An exit changes the player, the item manager and the region's list, so each row gets a
        // new world. The framework's own SetUp precedes the first pair and its TearDown follows
        // the last, which keeps the calls balanced.
        TearDown();
        SetUp();
        state->career = int16_t(r.career);
        craft_record& craft = fly(r.slot, r.class_index, r.where);
        if (r.flying) {
            craft.landed = 0;
            craft.position.z = 500;
        }
        if (r.outfit >= 0) item_manager_make(craft, r.outfit);
        player_hover_mode = r.hovering ? 1 : 0;
        player_exit_craft(r.where, r.forced);
        EXPECT_EQ(left(), r.leaves);
        if (r.said) {
            ASSERT_FALSE(qvtest::radio_posts.empty());
            EXPECT_NE(qvtest::radio_posts.back().find(r.said), std::string::npos);
        }
        // Once on foot, a second exit does nothing.
        if (left()) {
            dynamic* body = the_player;
            // The second request is a forced one, the kind that overrides the flight rule above,
            // and it still must not move the player off the body.
            player_exit_craft(r.where, 1);
            EXPECT_EQ(the_player, body);
        }
    }
}

TEST_F(PlayerExit, TheBodyTakesTheOutfitTheTargetAndTheFollowers) {
    craft_record& carrier = fly(0, carrier_class, space);
    zrItemMgr& outfit = item_manager_make(carrier, 2);  // the space outfit
    craft_record& marine = craft_records[50];
    marine.class_index = int16_t(person_class);
    marine.objdef = marine.core_def = objdef_handle(person_class);
    marine.life = life_active;
    marine.flags = object_placed | object_is_dynamic;
    // The value is the person's id plus one: 1 stands for person 0.
    marine.leader_person = 1;  // follows the player's person (id 0)
    marine.order = 12;         // HOLD
    regions[space].add_dynamic(&marine, nullptr);
    gamer->person(0)->fatigue = 17;

    player_exit_craft(space, 0);
    // An assertion that stops the test, because the checks below read record 66 and mean nothing
    // if the exit was refused.
    ASSERT_TRUE(left());
    craft_record& body = craft_records[66];
    EXPECT_EQ(body.region, region_handle(space));
    // Comparing addresses shows that the very same item manager moved over, not a copy of it.
    EXPECT_EQ(item_manager_of(body), &outfit);
    EXPECT_EQ(item_manager_of(carrier), nullptr);  // the craft left behind keeps none
    EXPECT_EQ(+body.person_id, 0);
    EXPECT_TRUE(body.craft_target == head_handle(&carrier));
    EXPECT_EQ(person_state(body).fatigue_floor, 17);
    EXPECT_TRUE(marine.leader == head_handle(&body));
}

TEST_F(PlayerExit, TheStationTellsTheWaitOrOpensItsMenu) {
    // Static so that the hook, a lambda without captures, can count in it. A static keeps its
    // value when the test is repeated in one process, hence the reset that follows.
    static int menus = 0;
    menus = 0;
    world_import.open_station_menu = [] { ++menus; };
    craft_record& body = fly(66, person_class, surface);
    struct row {
        int wait_ms;
        const char* said;
        int menus;
    };
    // The number fits whole minutes plus one: 90,000 ms and 60,000 ms both hold one whole minute
    // and give 2. One millisecond less, 59,999, switches to the other text, and 0 opens the menu
    // without a word.
    const row rows[] = {
        {90000, "FP_STATION_WAIT2 2", 0},
        {60000, "FP_STATION_WAIT2 2", 0},
        {59999, "FP_STATION_WAIT1", 0},
        {30000, "FP_STATION_WAIT1", 0},
        {0, nullptr, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.wait_ms);
        qvtest::radio_posts.clear();
        body.station_service_ms = r.wait_ms;
        player_station_service();
        // The count runs on over the rows, so a row added after the one with 0 ms has to expect at
        // least 1.
        EXPECT_EQ(menus, r.menus);
        if (r.said) {
            ASSERT_EQ(qvtest::radio_posts.size(), 1u);
            EXPECT_EQ(qvtest::radio_posts[0], std::string("0:") + r.said + ":1000:15");
        } else {
            EXPECT_TRUE(qvtest::radio_posts.empty());
        }
    }
    qvtest::radio_posts.clear();
    player_use_station();
    player_use_jump_pad();
    EXPECT_EQ(qvtest::radio_posts, (std::vector<std::string>{"0:FP_USE_STATION:0:271", "0:FP_USE_DJP:0:271"}));
}

}  // namespace
