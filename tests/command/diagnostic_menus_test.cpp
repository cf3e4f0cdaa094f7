// The diagnostic menus over a small class tree built in code (two abstract
// classes, a shuttle, a fighter and a cargo pod below them): the twelve
// switch rows, the class lists and their cap, each mode's effect (remaking
// the player's craft or its target, creating an object beside the subject
// with the race, caste or cargo menus after), the switch-to rule, the colour
// rows, the tactical map's direct class menu, and the cheat gate that keeps
// the hotspot shut without the switch and in the multiplayer program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/command/menu_driver.h"
#include "tests/support/demo_tables.h"
#include "tests/support/recording_gfx.h"
#include "world/world.h"

namespace {

using menu_driver::choose;
using menu_driver::open;
using menu_driver::opened;
using menu_driver::pick;
using menu_driver::rows;
using menu_driver::title;

// These values index def_types and object_names below, and SetUp fills objdef_table and
// object_class_list in the same order, so a new type needs an entry in each array at the same
// place. They are not class_table indexes: there CRAFT and CARGO come first.
enum : int16_t { t_none, t_shuttle, t_fighter, t_pod, t_total };
constexpr int16_t def_types[t_total] = {1, 20, 22, 4};
const char* const object_names[t_total] = {"NONE", "SHUTTLE", "FIGHTER", "CARGO2"};

// The hooks installed in SetUp are lambdas that capture nothing, so the craft they return and the
// craft they record have to live outside the fixture. SetUp assigns both again for each test.
dynamic* diag_player = nullptr;
dynamic* switched_to = nullptr;

// Almost everything these tests touch is a program global, so SetUp builds a whole small world and
// TearDown takes it down again. The real GAMER_CLASS is started with new_game because the tests
// read its person, race and caste, while drawing goes to a recorder and a change of player craft
// is merely noted.
class DiagnosticMenus : public ::testing::Test {
protected:
    void SetUp() override {
        saved_gfx = gfx;
        gfx = &rec;
        // The models below are made with plain new, so the release hook has to delete them, and it
        // is set before the first one is inserted.
        model_release = [](zrModel* m) { delete m; };
        qvtest::demo_tables_load(dir);
        // A fatal assertion inside a helper leaves that helper alone, not its caller, so SetUp has
        // to check for it and stop itself.
        if (HasFatalFailure()) return;
        for (int i = 0; i < t_total; ++i) {
            objdef d{};
            d.class_type = def_types[i];
            d.bottom_distance = -1;
            d.turret_count = d.mount_count = d.tube_count = d.bay_count = d.pod_count = -1;
            objdef_table.push_back(d);
            object_class_list.push_back({std::string(object_names[i]) + ".3D", "", 0});
        }
        // Filling the vector does not change the separate count, so the count is set by hand to
        // the four definitions just added.
        objdef_count = t_total;
        // 1 CRAFT and 2 CARGO are abstract; the shuttle and fighter derive
        // from CRAFT, the pod from CARGO.
        read_classes({{"CRAFT", 100, 0},
                      {"CARGO", 101, 0},
                      {"SHUTTLE", 102, t_shuttle, {1}},
                      {"FIGHTER", 103, t_fighter, {1}},
                      {"CARGO2", 104, t_pod, {2}}});
        // The loop starts at the shuttle because t_none has no model group. Each group takes its
        // name from the class list, for example SHUTTLE.3D, so lookups by class name find it.
        for (int i = t_shuttle; i < t_total; ++i) {
            object_group* g = group_create(object_class_list[size_t(i)].name);
            g->model = model_handles().insert(new zrModel());
            g->radius = 5.0f;
            group_link(g);
        }
        // Two regions are read from a built connect file, but only region 0 gets a group and the
        // loaded mark. Everything the tests place or count is therefore in region 0.
        std::vector<connect_region_desc> list(2);
        list[0].names = {"Sol", "", "", "", ""};
        list[1].names = {"NulSpace", "", "", "", ""};
        auto connect = connect_file_bytes(list);
        ASSERT_TRUE(connect);
        ASSERT_EQ(connect_read(*connect, "connect.dat"), "");
        object_group* g = group_create(std::string(regions[0].name()) + ".3DC");
        group_link(g);
        regions[0].group = g->handle;
        regions[0].loaded = 1;
        loaded_regions_append(&regions[0]);
        // The craft records must exist before place() can fetch one by slot, and each is set up
        // once here so that slots such as 17, 48 and 66 can be used without further work.
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        state = std::make_unique<GAMER_CLASS>();
        state->create_lists();
        std::strcpy(state->asset_model, "Maravel fleet carrier");
        gamer = state.get();
        // The seed is fixed right before new_game, so whatever it draws from this generator is the
        // same in each run.
        crt::srand(7);
        state->new_game(0);

        dynamics_import = {};
        factory_import = {};
        // The player is record 0, a shuttle. Its radius is raised from the 10 that place() gives
        // to 40, which makes the player's share of the distance in the Create test easy to tell
        // from a default.
        diag_player = place(0, t_shuttle, {100, 200, 300});
        diag_player->radius = 40.0f;
        dynamics_import.player_craft = [] { return diag_player; };
        // The hook notes the craft and leaves diag_player as it is, so the switch test can run its
        // cases one after another with the same player.
        restart_import.set_player_craft = [](dynamic* craft) { switched_to = craft; };
        switched_to = nullptr;
        program_mode_reset();
        multiplayer_program = false;
        dedicated_server = 0;
        in_game = 1;
        // View mode 0 stands for being outside the tactical map; the last test sets 32 to be on
        // it.
        view_mode = 0;
        hotspot_dispatch_reset();
        popup_menus_reset();
        command_lists_clear();
        diag_state_reset();
        standin_reset();
        standin_recording = true;
        tacops_region = nullptr;
        g2d_set_clip(0, 0, 639, 479);
        msgtree_free();
    }
    void TearDown() override {
        // The switches are globals that a test stopped halfway could leave on, so all of them are
        // put back to 0 here.
        for (int i = 0; i < diag_switch_count; ++i) *diag_switch_rows()[i].value = 0;
        popup_menus_reset();
        hotspot_dispatch_reset();
        command_lists_clear();
        diag_state_reset();
        standin_reset();
        standin_recording = false;
        msgtree_free();
        program_mode_reset();
        tacops_state_reset();
        dynamics_import = {};
        factory_import = {};
        restart_import.set_player_craft = nullptr;
        hotspot_test_mode = nullptr;
        diag_player = nullptr;
        region_unload_all();
        // Each call flushes one group and reports whether it did, so the empty loop runs until no
        // group is left to flush.
        while (group_flush_one()) {
        }
        craft_records_free_targets();
        craft_records_static_tear_down();
        connect_free();
        object_handles_reset();
        class_free_all();
        objdefs_free();
        object_class_list.clear();
        // The release hook stays in place until the region, groups and handles are gone, so a
        // model dropped by any of those steps is still deleted.
        model_release = nullptr;
        // The global pointer is cleared before the object behind it is destroyed, so it does not
        // dangle in between.
        gamer = nullptr;
        state.reset();
        qvtest::demo_tables_reset();
        gfx = saved_gfx;
    }

    // The classes are written to bytes and read back, so the tree comes from the real reader, and
    // an empty string from class_read means success. The last braces of an entry hold its parent
    // counted from 1: {1} is the first entry, which is class_table[0].
    static void read_classes(const std::vector<class_desc>& classes) {
        auto bytes = class_file_bytes(classes);
        ASSERT_TRUE(bytes.has_value());
        ASSERT_EQ(class_read(*bytes, "objclass.dat"), "");
    }
    // Craft record `slot` placed and active in region 0.
    static craft_record* place(int slot, int type, vec3d at) {
        // The record belongs to the static table, not to the caller. Its fields are written
        // directly, and it is linked into the region last, once its type, class entry, life and
        // position are in place.
        craft_record* c = craft_record_at(slot);
        c->flags = object_placed | object_is_dynamic;
        c->class_index = int16_t(type);
        c->objdef = c->core_def = objdef_handle(type);
        c->class_entry = class_tree_handle(class_lookup_by_type(type));
        c->life = life_active;
        c->person_id = -1;
        c->radius = 10.0f;
        c->slot_state = slot_in_space;
        c->region = region_handle(0);
        c->set_position(at);
        regions[0].add_dynamic(c, nullptr);
        return c;
    }
    // Walks the linked list of region 0, resolving the handle of each next object, and returns the
    // matches in list order. The result is empty if the type is not there.
    static std::vector<dynamic*> objects_of(int type) {
        std::vector<dynamic*> out;
        for (dynamic* d = dynamic_resolve(regions[0].objects); d; d = dynamic_resolve(d->next))
            if (d->class_index == type) out.push_back(d);
        return out;
    }
    // Compares addresses, not types, so it tells whether this very object is still linked after a
    // remake.
    static bool in_region_list(const dynamic* object) {
        for (dynamic* d = dynamic_resolve(regions[0].objects); d; d = dynamic_resolve(d->next))
            if (d == object) return true;
        return false;
    }
    // The same record as diag_player, but with the craft record's own type. A remake changes the
    // record in place, so this stays valid afterwards.
    static craft_record& player() { return *craft_record_at(0); }
    // The diagnostic menu as the hotspot opens it outside the map.
    static popup_menu* diagnostics() {
        diag_region = &regions[0];
        diag_subject = diag_player;
        return open(menu_diagnostics);
    }
    // Through Create, a class and an object: the menu of the object row.
    static popup_menu* create(const std::string& abstract_class, const std::string& object_class) {
        popup_menu* m = diagnostics();
        // Rows are picked by number from 1, titles not counted. pick and choose return the menu
        // while the chain stays open and null once it has closed, so this line also checks that
        // Create leads on to another menu. Row 3 sets mode 2.
        EXPECT_EQ(pick(m, 3), m);
        EXPECT_EQ(diag_mode, 2);
        popup_menu* classes = m->child;
        EXPECT_EQ(choose(classes, abstract_class), classes);
        popup_menu* objects = classes->child;
        EXPECT_EQ(choose(objects, object_class), objects);
        return objects;
    }

    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> state;
    RecordingGfx rec;
    Gfx* saved_gfx = nullptr;
};

TEST_F(DiagnosticMenus, EachSwitchRowFlipsItsSwitchAndShowsItsMark) {
    popup_menu* m = diagnostics();
    EXPECT_EQ(title(m), "DIAGNOSTIC MENU");
    const std::vector<std::string> all = rows(m);
    // The 19 rows are six actions (1 to 6), twelve switches (7 to 18) and the colour check (19).
    // Since the vector counts from 0, row 19 is all[18].
    ASSERT_EQ(all.size(), 19u);
    EXPECT_EQ(all[0], "MODIFY SELF ");
    EXPECT_EQ(all[18], "CHECK MENU COLOURS");
    // Each switch row acts on its own switch: on, then off again.
    const uint8_t* order[diag_switch_count] = {&disable_collision_detect,  &disable_object_tracking,
                                               &disable_missile_tracking,  &disable_gun_tracking,
                                               &disable_turret_tracking,   &disable_beam_rendering,
                                               &disable_laser_rendering,   &disable_planet_rendering,
                                               &disable_dynamic_rendering, &disable_shield_anims,
                                               &disable_font_display,      &disable_icon_display};
    // Switch i sits on row 7 + i, so i = 0 is row 7 and i = 11 is row 18. The order array fixes
    // which byte each row must change.
    for (int i = 0; i < diag_switch_count; ++i) {
        SCOPED_TRACE(i);
        const int row = 7 + i;
        EXPECT_EQ(pick(diagnostics(), row), nullptr);
        EXPECT_EQ(popup_menu_chain, nullptr);
        // All twelve bytes are compared, not just the expected one, so a row wired to another
        // switch fails on both: its own stays 0 and the other reads 1.
        for (int k = 0; k < diag_switch_count; ++k) EXPECT_EQ(*order[k], k == i ? 1 : 0) << k;
        m = diagnostics();
        // The menu's rows include entries that cannot be picked, so the row number is counted over
        // the kind_row entries to agree with the numbers pick uses.
        int seen = 0;
        for (int r = 0; r < m->count; ++r) {
            const popup_menu_item& item = m->rows[size_t(r)];
            if (item.kind != popup_menu_item::kind_row) continue;
            ++seen;
            if (seen >= 7 && seen <= 18) EXPECT_EQ(item.check_mark, seen == row) << seen;
        }
        // The second pick turns the switch off again. Without it the next pass would find two
        // bytes set.
        EXPECT_EQ(pick(m, row), nullptr);
        EXPECT_EQ(*order[i], 0);
    }
    // Opening the menu forgets the last created object and class.
    diag_created = head_handle(diag_player);
    diag_class = &class_table[0];
    // Nothing is picked here: opening alone has to clear both values set just above.
    diagnostics();
    EXPECT_FALSE(diag_created);
    EXPECT_EQ(diag_class, nullptr);
}

TEST_F(DiagnosticMenus, ClassMenusListAbstractClassesThenTheirDescendantsUpToTheCap) {
    // The class menu is opened directly instead of through the Create row, so the mode that row
    // would set is given by hand.
    diag_mode = 2;
    popup_menu* m = open(menu_diag_select_class);
    EXPECT_EQ(title(m), "SELECT CLASS");
    EXPECT_EQ(rows(m), (std::vector<std::string>{"CRAFT", "CARGO"}));
    // Picking a class stores it in diag_class, and the object menu opened next lists the classes
    // below that one. CARGO2 is therefore missing from the first list and alone in the second.
    EXPECT_EQ(pick(m, 1), m);
    EXPECT_EQ(diag_class, &class_table[0]);
    ASSERT_TRUE(opened(m, menu_diag_select_object));
    EXPECT_EQ(title(m->child), "SELECT OBJECT");
    EXPECT_EQ(rows(m->child), (std::vector<std::string>{"SHUTTLE", "FIGHTER"}));
    m = open(menu_diag_select_class);
    pick(m, 2);
    EXPECT_EQ(rows(m->child), std::vector<std::string>{"CARGO2"});

    // 105 abstract classes and 105 below the first: 100 rows each.
    class_free_all();
    // Both lists exceed the cap by five. The second batch names parent 1, which is A0, so picking
    // the first row has 105 candidates. Names count from 0, so the hundredth row is A99 or C99.
    std::vector<class_desc> many;
    for (int i = 0; i < 105; ++i) many.push_back({"A" + std::to_string(i), int16_t(200 + i), 0});
    for (int i = 0; i < 105; ++i) many.push_back({"C" + std::to_string(i), int16_t(400 + i), t_fighter, {1}});
    read_classes(many);
    m = open(menu_diag_select_class);
    EXPECT_EQ(rows(m).size(), 100u);
    // The stored count stops at the cap together with the rows; it does not go on to 105.
    EXPECT_EQ(diag_class_count, 100);
    EXPECT_EQ(rows(m).back(), "A99");
    pick(m, 1);
    EXPECT_EQ(rows(m->child).size(), 100u);
    EXPECT_EQ(diag_object_count, 100);
    EXPECT_EQ(rows(m->child).back(), "C99");
}

TEST_F(DiagnosticMenus, CreatePutsTheObjectBesideTheSubjectThenRaceAndCasteApply) {
    player().set_position({100, 200, 300});
    player().velocity = vec3d(5, 0, 0);
    // An arbitrary value that is not -1, so the check further down proves that creating an object
    // resets the count.
    contact_count = 9;
    const int side_race = player().race;
    popup_menu* objects = create("CRAFT", "FIGHTER");
    // The object exists as soon as its class row is picked. The race and caste menus that follow
    // change it; they do not create it.
    const std::vector<dynamic*> made = objects_of(t_fighter);
    ASSERT_EQ(made.size(), 1u);
    dynamic* fighter = made[0];
    EXPECT_EQ(dynamic_resolve(diag_created), fighter);
    // Beside the subject along its own x axis, at the two radii.
    const vec3d expected = vec3d_add(player().position, vec3d_scale(player().transform.axis(0),
                                                                    double(player().radius) + fighter->radius));
    EXPECT_NEAR(fighter->position.x, expected.x, 1e-3);
    EXPECT_NEAR(fighter->position.y, expected.y, 1e-3);
    EXPECT_NEAR(fighter->position.z, expected.z, 1e-3);
    // The braces copy the field, so the assertion works on a temporary and not on the record's own
    // field.
    EXPECT_EQ(double{fighter->velocity.x}, 5.0);  // the moving subject's velocity
    EXPECT_EQ(dynamic_resolve(player().craft_target), fighter);
    EXPECT_EQ(contact_count, -1);
    ASSERT_TRUE(opened(objects, menu_diag_set_race));
    popup_menu* race = objects->child;
    EXPECT_EQ(title(race), "SET RACE");
    ASSERT_EQ(rows(race).size(), size_t(race_count));
    // Race and caste rows start at value 0, so row 4 gives race 3 and row 6 below gives caste 5.
    // The race pick keeps the chain open for the caste menu, and the caste pick closes it.
    EXPECT_EQ(pick(race, 4), race);
    EXPECT_EQ(fighter->race, 3);
    ASSERT_TRUE(opened(race, menu_diag_set_caste));
    EXPECT_EQ(rows(race->child).size(), 20u);
    EXPECT_EQ(pick(race->child, 6), nullptr);
    EXPECT_EQ(fighter->caste, 5);
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_EQ(int{player().race}, side_race);  // the player's side is untouched

    // A cargo class asks for its cargo instead.
    objects = create("CARGO", "CARGO2");
    ASSERT_EQ(objects_of(t_pod).size(), 1u);
    dynamic* pod = objects_of(t_pod)[0];
    ASSERT_TRUE(opened(objects, menu_diag_set_cargo));
    EXPECT_EQ(rows(objects->child), (std::vector<std::string>{"RADINE", "PLUTONIUM", "IRIDIUM"}));
    EXPECT_EQ(pick(objects->child, 2), nullptr);
    // The scratch totals are cleared first, so what is read afterwards comes from this pod alone.
    // The second cargo row leaves 450 in entry 67 and nothing in entry 71.
    cargo_scratch_clear();
    cargo_to_scratch(*pod);
    EXPECT_EQ(cargo_scratch[67], 450);
    EXPECT_EQ(cargo_scratch[71], 0);
}

TEST_F(DiagnosticMenus, ModifyRemakesTheCraftOrItsTargetInPlace) {
    // A second shuttle in the same region shows that remaking the player leaves its neighbour
    // linked.
    craft_record* other = place(17, t_shuttle, {0, 0, 0});
    // Self: the player's craft becomes a fighter and keeps its list place.
    popup_menu* m = diagnostics();
    EXPECT_EQ(pick(m, 1), m);
    ASSERT_TRUE(opened(m, menu_diag_modify));
    EXPECT_EQ(rows(m->child), (std::vector<std::string>{"RACE ", "CASTE ", "CLASS "}));
    popup_menu* modify = m->child;
    // The path is CLASS, then CRAFT, then FIGHTER, each menu being the child of the one before.
    // The last pick does the work and closes the chain.
    EXPECT_EQ(pick(modify, 3), modify);
    pick(modify->child, 1);
    EXPECT_EQ(choose(modify->child->child, "FIGHTER"), nullptr);
    EXPECT_EQ(int{player().class_index}, t_fighter);
    EXPECT_TRUE(in_region_list(&player()));
    EXPECT_TRUE(in_region_list(other));
    // Exactly one fighter means the player's own record was changed and no new object was added
    // beside it.
    EXPECT_EQ(objects_of(t_fighter).size(), 1u);

    // Self's race goes to the whole side.
    m = diagnostics();
    pick(m, 1);
    pick(m->child, 1);
    EXPECT_EQ(pick(m->child->child, 5), nullptr);
    // In self mode the race reaches the side's record as well as the craft, unlike in create mode,
    // where the player's race stayed as it was.
    EXPECT_EQ(int{state->race}, 4);
    EXPECT_EQ(player().race, 4);

    // Target without a target: nothing changes, the menus close.
    player().craft_target = {};
    const int caste_before = other->caste;
    m = diagnostics();
    pick(m, 2);
    EXPECT_EQ(diag_mode, 1);
    pick(m->child, 2);
    // Row 5 would set caste 4, so the test would prove nothing if the craft had that caste
    // already.
    ASSERT_NE(caste_before, 4);
    EXPECT_EQ(pick(m->child->child, 5), nullptr);
    EXPECT_EQ(other->caste, caste_before);
    // With one, its caste and class change.
    player().craft_target = head_handle(other);
    m = diagnostics();
    pick(m, 2);
    pick(m->child, 2);
    EXPECT_EQ(pick(m->child->child, 5), nullptr);
    EXPECT_EQ(other->caste, 4);
    m = diagnostics();
    pick(m, 2);
    pick(m->child, 3);
    pick(m->child->child, 1);
    EXPECT_EQ(choose(m->child->child->child, "FIGHTER"), nullptr);
    EXPECT_EQ(int{other->class_index}, t_fighter);
    EXPECT_TRUE(in_region_list(other));
    EXPECT_EQ(int{state->caste}, int{player().caste});  // the player's side keeps its caste
}

TEST_F(DiagnosticMenus, SwitchToTakesOnlyACraftOutInSpace) {
    popup_menu* m = open(menu_diag_switch_to);
    EXPECT_EQ(title(m), "SWITCH TO");
    const std::vector<std::string> all = rows(m);
    // The 50 rows are CC, sixteen each of FC, SC and OV, and FP. Up to OV16 the row index equals
    // the craft slot: SC2 is all[18] and slot 18. FP breaks this, being all[49] but slot 66.
    ASSERT_EQ(all.size(), 50u);
    EXPECT_EQ(all[0], "CC");
    EXPECT_EQ(all[1], "FC1");
    EXPECT_EQ(all[17], "SC1");
    EXPECT_EQ(all[33], "OV1");
    EXPECT_EQ(all[49], "FP");
    struct switch_case {
        const char* row;
        int slot;
        uint8_t state;
        bool switches;
    };
    // FC1 appears twice so that the same row is refused while the craft is aboard and accepted
    // once it is in space. A lost craft is refused too.
    const switch_case cases[] = {
        {"FC1", 1, slot_aboard, false}, {"FC1", 1, slot_in_space, true}, {"SC2", 18, slot_lost, false},
        {"OV16", 48, slot_in_space, true}, {"FP", 66, slot_in_space, true},
    };
    for (const switch_case& c : cases) {
        SCOPED_TRACE(c.row);
        craft_record_at(c.slot)->slot_state = c.state;
        switched_to = nullptr;
        standin_reset();
        standin_recording = true;
        EXPECT_EQ(choose(open(menu_diag_switch_to), c.row), nullptr);
        EXPECT_EQ(popup_menu_chain, nullptr);
        EXPECT_EQ(switched_to, c.switches ? craft_record_at(c.slot) : nullptr);
        // The view change is looked up under diag_player because the recording hook did not move
        // the player. A refused row must leave no such call, though it closes the menus all the
        // same.
        EXPECT_EQ(standin_count("set_player_view_mode 0", diag_player), c.switches ? 1 : 0);
    }
}

TEST_F(DiagnosticMenus, KillAndDestroyActOnThePlayersPersonAndCraft) {
    PERSON_CLASS* self = gamer->person(0);
    ASSERT_NE(self, nullptr);
    ASSERT_TRUE(self->is_alive());
    EXPECT_EQ(pick(diagnostics(), 5), nullptr);
    EXPECT_FALSE(self->is_alive());
    EXPECT_EQ(popup_menu_chain, nullptr);
    // Row 5 killed the person but left the craft active, which also gives row 6 something to
    // destroy.
    ASSERT_EQ(player().life, life_active);
    EXPECT_EQ(pick(diagnostics(), 6), nullptr);
    EXPECT_NE(player().life, life_active);
    EXPECT_EQ(popup_menu_chain, nullptr);
}

TEST_F(DiagnosticMenus, TheColourRowsCarryTheirColoursAndAnyRowCloses) {
    popup_menu* m = diagnostics();
    EXPECT_EQ(pick(m, 19), m);
    ASSERT_TRUE(opened(m, menu_diag_colours));
    popup_menu* colours = m->child;
    EXPECT_EQ(title(colours), "CHECK MENU COLOURS");
    std::vector<std::pair<std::string, int>> seen;
    for (int i = 0; i < colours->count; ++i) {
        const popup_menu_item& r = colours->rows[size_t(i)];
        // Titles are skipped and the rest kept in menu order, so one comparison covers text,
        // colour index and sequence. The numbers are menu colour indexes, not palette entries.
        if (r.kind == popup_menu_item::kind_row) seen.emplace_back(r.text, r.colour);
    }
    const std::vector<std::pair<std::string, int>> expected = {
        {"FRIENDLY", 10}, {"INDEPENDENT", 101}, {"ENEMY", 79},      {"DISABLED", 7},
        {"THREAT", 15},   {"TRACTOR", 11},      {"FATAL", 14},      {"UNDEFINED/NEUTRAL", 9},
        {"SOS", 8},       {"PLANET", 99},       {"MOON", 40},       {"JUMPGATE", 111},
        {"FLUXFIELD", 92}, {"WORMHOLE", 127},   {"BLACKHOLE/DEBRIS FIELD/HAZARD", 74}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(pick(colours, 9), nullptr);
    EXPECT_EQ(popup_menu_chain, nullptr);
}

TEST_F(DiagnosticMenus, TheHotspotAnswersOnlyWithTheCheatSwitchOutsideTheMultiplayerProgram) {
    const hotspot* diag = nullptr;
    // The end marker of the table is passed over even if its id matches. Should several entries
    // have this id, the last one is taken.
    for (const hotspot& h : hotspots_carrier)
        if (h.id == 174 && h.kind != hotspot_end) diag = &h;
    ASSERT_NE(diag, nullptr);
    bool cheat = false;
    // The program holds a pointer to the flag, here a local variable, so TearDown has to clear the
    // pointer once the test is over.
    hotspot_test_mode = &cheat;
    EXPECT_FALSE(hotspot_usable(*diag, hotspot_gates_now()));
    cheat = true;
    // The gates are a snapshot taken at the call, so they are fetched again after each change of
    // the flag or of the program mode.
    EXPECT_TRUE(hotspot_gates_now().test_mode);
    multiplayer_program = true;
    EXPECT_FALSE(hotspot_gates_now().test_mode);
    EXPECT_FALSE(hotspot_usable(*diag, hotspot_gates_now()));
    multiplayer_program = false;

    // On the map the class menu opens directly, in create mode, only while
    // the map shows a region and follows an object.
    view_mode = 32;
    // The first act has neither region nor tracked object, the second has the region alone, and
    // the third has both. Nothing may open before the third.
    hotspot_act(*diag);
    EXPECT_EQ(popup_menu_chain, nullptr);
    tacops_region = &regions[0];
    hotspot_act(*diag);
    EXPECT_EQ(popup_menu_chain, nullptr);
    tacops_tracked = diag_player;
    hotspot_act(*diag);
    ASSERT_NE(popup_menu_chain, nullptr);
    EXPECT_EQ(popup_menu_chain->handler, menu_diag_select_class);
    EXPECT_EQ(diag_mode, 2);
    EXPECT_EQ(diag_subject, diag_player);
    // A subject leaving the world is forgotten.
    command_forget_object(diag_player);
    EXPECT_EQ(diag_subject, nullptr);
}

}  // namespace
