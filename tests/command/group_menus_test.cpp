// The group orders of an allied craft over a small class world built in
// code: a leader whose bays hold fighters of two classes, a shuttle and a
// marine, with two missile stores and one tube, and a raider. Order rows by
// class type, the bay and missile rows behind their switches and health,
// the direct orders, the system switches, the bay class counts and their
// cap, a bay craft launched on its order, and a missile launched at the
// picked object by the pending order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "command/command.h"
#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/command/menu_driver.h"
#include "tests/support/recording_gfx.h"
#include "world/world.h"

namespace {

using menu_driver::choose;
using menu_driver::open;
using menu_driver::rows;
using menu_driver::title;

// Object types (= definitions = class-list entries = class-tree indexes).
enum : int16_t { t_none, t_leader, t_fighter, t_lancer, t_shuttle, t_marine, t_missile, t_rocket, t_raider, t_total };
// Fighter, lancer and raider share type 22. The group menu counts by this type, so the leader's
// fighters and lancer appear together as FIGHTERS (4), and the craft menu then splits them by
// class.
constexpr int16_t def_types[t_total] = {1, 23, 22, 22, 20, 7, 6, 6, 22};
const char* const names[t_total] = {"NONE", "LEADER", "FIGHTER", "LANCER", "SHUTTLE",
                                    "MARINE", "MISSILE", "ROCKET", "RAIDER"};

// Adds a tag of two points to a model node. The tags made in SetUp have their second point one
// unit along z from the first.
void add_tag(zrModel& node, int kind, zrVector a, zrVector b) {
    zrTag t;
    t.kind = kind;
    t.pointCount = 2;
    t.points[0] = a;
    t.points[1] = b;
    node.addTag(&t);
}

// One entry of a store or bay list: the count first, then the class reference, in the order the
// lists in SetUp use. The reference counts classes from 1, which here is the same as the object
// type.
class_var_desc entry(int16_t count, uint16_t cls) {
    return class_var_desc::structure({class_var_desc::number(count), class_var_desc::class_ref(cls)});
}

// Puts the row texts into one string with | between them, so a single comparison covers both the
// rows and their order. No rows give an empty string.
std::string joined(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& r : rows) out += (out.empty() ? "" : "|") + r;
    return out;
}

// SetUp builds a world in region 0 with a leader and a raider, and most tests open a menu for the
// leader after lead() has set what the object menu would have left behind. Both craft are heap
// objects linked into the region, and TearDown checks that none is left once the region is
// unloaded. Menu rows depend on the program log too, so it is saved, closed and later restored.
class GroupMenus : public ::testing::Test {
protected:
    void SetUp() override {
        saved_gfx = gfx;
        gfx = &rec;
        model_release = [](zrModel* m) { delete m; };
        for (int i = 0; i < t_total; ++i) {
            objdef d{};
            d.class_type = def_types[i];
            d.bottom_distance = -1;
            d.turret_count = d.mount_count = d.tube_count = d.bay_count = d.pod_count = -1;
            d.max_speed = 100;
            d.lifetime_ms = 9000;
            objdef_table.push_back(d);
            object_class_list.push_back({std::string(names[i]) + ".3D", "", 0});
        }
        objdef_table[t_missile].weapon_kind = objdef_table[t_rocket].weapon_kind = 4;
        objdef_count = t_total;
        std::vector<class_desc> classes;
        // The loop leaves out t_none, so class number i, counted from 1, is object type i. That is
        // why the lists below can pass object types as class references.
        for (int i = 1; i < t_total; ++i) classes.push_back({names[i], int16_t(1000 + i), int16_t(i)});
        // The first class is the leader. Variable 3 holds its missile stores, 2 + 4 = 6 missiles,
        // and variable 4 its bays: three fighters, a lancer, a shuttle and a marine. The counts in
        // the expected rows come from these numbers.
        classes[0].vars = {
            {3, class_var_desc::list({entry(2, t_missile), entry(4, t_rocket)})},
            {4, class_var_desc::list({entry(3, t_fighter), entry(1, t_lancer), entry(1, t_shuttle), entry(1, t_marine)})}};
        auto bytes = class_file_bytes(classes);
        ASSERT_TRUE(bytes.has_value());
        ASSERT_EQ(class_read(*bytes, "objclass.dat"), "");
        auto* model = new zrModel();
        add_tag(*model, TAG_MISSILE, {0, 0, 0}, {0, 0, 1});
        for (int i = 0; i < 2; ++i) add_tag(*model, TAG_SHIP, {float(i), 0, 0}, {float(i), 0, 1});
        add_group("LEADER.3D", model, 100.0f);
        // The leader already has its group with the tagged model, so the rest start at the fighter
        // and get an empty model and a small radius.
        for (int i = t_fighter; i < t_total; ++i) add_group(object_class_list[size_t(i)].name.c_str(), new zrModel(), 5.0f);

        std::vector<connect_region_desc> list(2);
        list[0].names = {"Sol", "", "", "", ""};
        list[1].names = {"NulSpace", "", "", "", ""};
        auto connect = connect_file_bytes(list);
        ASSERT_TRUE(connect);
        ASSERT_EQ(connect_read(*connect, "connect.dat"), "");
        object_group* g = group_create("Sol.3DC");
        group_link(g);
        regions[0].group = g->handle;
        regions[0].loaded = 1;
        loaded_regions_append(&regions[0]);
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        // The player record is a block of zero bytes with no constructor or new_game run on it. A
        // test that needs other values must write them first, as the orbital weapon test does with
        // weapon_items.
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());

        dynamics_import = {};
        factory_import = {};
        // There is no player craft by default. The cast gives the lambda the return type dynamic*;
        // a bare nullptr would give it a type of its own that does not fit the hook.
        dynamics_import.player_craft = [] { return static_cast<dynamic*>(nullptr); };
        program_mode_reset();
        in_game = 1;
        saved_log = program_log;
        saved_level = log_level;
        // With no log open, the menus show their ordinary rows. Tests that want the debug rows
        // call open_log.
        program_log = nullptr;
        hotspot_dispatch_reset();
        pending_order_reset();
        popup_menus_reset();
        command_lists_clear();
        standin_reset();
        standin_recording = true;
        tacops_selected = nullptr;
        tacops_region = nullptr;
        g2d_set_clip(0, 0, 639, 479);
        crt::srand(5);
        msgtree_free();
        // Each line is a message key and its text, with quotes where the text has a space. Rows
        // such as SYSTEMS CONTROLS or WEAPONS have no key here, so their expected wording does not
        // come from this buffer.
        msgtree_read_buffer(
            "MENU_GEN_ORDERS_FOR \"ORDERS FOR\"\nMENU_GEN_ORDERS ORDERS\nMENU_GEN_FLYTO FLY\nMENU_GEN_JUMP_AT JUMP\n"
            "MENU_GEN_ESCORT ESCORT\nMENU_GEN_DEFENDZR GUARD\nMENU_GEN_DEFEND DEFEND\nMENU_GEN_ATTACK ATTACK\n"
            "MENU_GEN_SAD SAD\nMENU_GEN_CAP CAP\nMENU_GEN_SEAD SEAD\nMENU_GEN_PATROL PATROL\nMENU_GEN_MINELAY LAY\n"
            "MENU_GEN_MINESWEEP SWEEP\nMENU_GEN_TOW TOW\nMENU_GEN_DELIVER_TO DELIVER\nMENU_GEN_CARGOSWEEP CSWEEP\n"
            "MENU_GEN_COLLECT COLLECT\nMENU_GEN_HALT HALT\nMENU_GEN_RTB RTB\nMENU_GEN_CARRIERS CARRIERS\n"
            "MENU_GEN_CRUISERS CRUISERS\nMENU_GEN_FIGHTERS FIGHTERS\nMENU_GEN_TRANSPORTS TRANSPORTS\n"
            "MENU_GEN_SHUTTLES SHUTTLES\nMENU_GEN_MISSILES MISSILES\nMENU_SELECT_MISSILE MISSILE\n"
            "MENU_SELECT_CRAFT CRAFT\nMENU_GEN_ZOOM_BACK ZOOM\nMENU_PRIORITY_ADD PRIORITY\n");
        // The objects come last because init needs the definitions, classes, groups and region set
        // up above.
        leader = object(t_leader);
        // Full health keeps both systems well above the level of 15 at which the bay or missile
        // rows disappear.
        leader->health_weapons = leader->health_structure = 100;
        raider = object(t_raider);
        raider->set_position(vec3d(3000, 0, 0));
        lead(leader, 23);
    }
    void TearDown() override {
        popup_menus_reset();
        hotspot_dispatch_reset();
        pending_order_reset();
        command_lists_clear();
        standin_reset();
        standin_recording = false;
        msgtree_free();
        program_log = saved_log;
        log_level = saved_level;
        program_mode_reset();
        tacops_state_reset();
        // Unloading the region frees the objects that object() allocated, so the tests do not
        // delete them.
        region_unload_all();
        while (group_flush_one()) {
        }
        craft_records_free_targets();
        craft_records_static_tear_down();
        connect_free();
        // The count has to be taken before the handles are reset, since the reset would hide an
        // object that was left behind.
        EXPECT_EQ(head_count(), 0u);
        object_handles_reset();
        class_free_all();
        objdefs_free();
        model_release = nullptr;
        dynamics_import = {};
        factory_import = {};
        gamer = nullptr;
        gfx = saved_gfx;
    }

    // The model passes to the handle table, which releases it through model_release, so the caller
    // must not delete it. The group is filled in before it is linked.
    static void add_group(const char* name, zrModel* root, float radius) {
        object_group* g = group_create(name);
        g->model = model_handles().insert(root);
        g->radius = radius;
        group_link(g);
    }
    // Owner slot -1 keeps the object off the player's side, which matters because a leader on that
    // side gets no bay or missile rows.
    static dynamic* object(int type) {
        auto* d = new dynamic;
        d->init(&regions[0], type, nullptr, false, false);
        d->owner_slot = -1;
        regions[0].add_dynamic(d, nullptr);
        return d;
    }
    // What the object menu sets before it opens the group menu.
    static void lead(dynamic* d, int type) {
        // The type is passed separately from the craft, so one leader can be shown the menus of
        // any class type. The region is cleared so that a test can see a targeted row set it.
        menu_group_leader = d;
        menu_group_class = type;
        menu_order_craft[0] = d;
        menu_order_craft_count = 1;
        menu_region = nullptr;
    }
    // The span looks straight into the leader's own block, so writing an entry's state changes
    // what the menus count. It has one entry per craft: 0 to 2 are fighters, 3 is the lancer, then
    // the shuttle and the marine.
    static std::span<bay_entry> bays(dynamic* d) {
        std::span<uint8_t> b = block_bytes(d->bay_craft);
        return {reinterpret_cast<bay_entry*>(b.data()), size_t(d->bay_capacity)};
    }
    // As with bays(), writes go to the leader's own stock. Entry 0 is the MISSILE store and entry
    // 1 the ROCKET store.
    static std::span<missile_stock_entry> stock(dynamic* d) {
        std::span<uint8_t> b = block_bytes(d->missile_stock);
        return {reinterpret_cast<missile_stock_entry*>(b.data()), size_t(d->missile_kinds)};
    }
    static int objects_of(int type) {
        int n = 0;
        for (dynamic* d = dynamic_resolve(regions[0].objects); d; d = dynamic_resolve(d->next))
            if (d->class_index == type) ++n;
        return n;
    }
    // Returns the last match in list order, or null. The tests first check that exactly one object
    // of the type exists, which makes the answer unambiguous.
    static dynamic* last_of(int type) {
        dynamic* found = nullptr;
        for (dynamic* d = dynamic_resolve(regions[0].objects); d; d = dynamic_resolve(d->next))
            if (d->class_index == type) found = d;
        return found;
    }
    // The level counts as well as the open log: marines appear at level 1, while the system
    // switches of a shuttle need level 2. The log stays open until a test or TearDown puts it
    // back.
    void open_log(int level) {
        program_log = stderr;
        log_level = level;
    }

    RecordingGfx rec;
    Gfx* saved_gfx = nullptr;
    FILE* saved_log = nullptr;
    int saved_level = 0;
    std::unique_ptr<uint8_t[]> gamer_bytes;
    dynamic* leader = nullptr;
    dynamic* raider = nullptr;
};

TEST_F(GroupMenus, OrderRowsFollowTheClassType) {
    // Bays and missiles off: the order rows alone.
    leader->bays_switch = leader->weapons_switch = 1;
    const std::string combat = "FLY|JUMP|ESCORT|DEFEND|ATTACK|SAD";
    const std::string tail = "HALT|RTB";
    struct type_case {
        int type;
        std::string rows;
    };
    // One craft stands for all types, so the differences come from the type given to lead(). CAP
    // is for type 22, LAY for 23 and 24, and types 25 and 26 have no orders at all, just the
    // system switches.
    const type_case cases[] = {
        {20, "FLY|JUMP|ESCORT|TOW|CSWEEP|COLLECT|" + tail},
        {21, "FLY|JUMP|ESCORT|TOW|CSWEEP|COLLECT|" + tail},
        {22, combat + "|CAP|SEAD|PATROL|SWEEP|" + tail + "|SYSTEMS CONTROLS"},
        {23, combat + "|SEAD|PATROL|LAY|SWEEP|" + tail + "|SYSTEMS CONTROLS"},
        {24, combat + "|SEAD|PATROL|LAY|SWEEP|" + tail + "|SYSTEMS CONTROLS"},
        {25, "SYSTEMS CONTROLS"},
        {26, "SYSTEMS CONTROLS"},
        {19, combat + "|SEAD|PATROL|SWEEP|" + tail},
    };
    for (const type_case& c : cases) {
        SCOPED_TRACE(c.type);
        lead(leader, c.type);
        popup_menu* m = open(menu_group_orders);
        EXPECT_EQ(title(m), "ORDERS FOR " + std::string(full_name(leader)));
        EXPECT_EQ(joined(rows(m)), c.rows);
    }
    // A tug offers delivery while it tows; the player's carrier has no
    // return; the new career defends the carrier that is out.
    lead(leader, 21);
    leader->tow_target = head_handle(raider);
    // DELIVER appears right after TOW and goes away again when the tow target is cleared.
    EXPECT_EQ(joined(rows(open(menu_group_orders))), "FLY|JUMP|ESCORT|TOW|DELIVER|CSWEEP|COLLECT|" + tail);
    leader->tow_target = {};
    // Changing the slot state of record 0 is enough to add GUARD between ESCORT and DEFEND.
    craft_record_at(0)->slot_state = 1;
    lead(leader, 22);
    EXPECT_NE(joined(rows(open(menu_group_orders))).find("ESCORT|GUARD|DEFEND"), std::string::npos);
    // The record must be active, since a deactivated craft gets the single row NOT OPERATIONAL.
    // The check for HALT shows that the full order list is there, so the missing RTB means
    // something.
    craft_record_at(0)->life = life_active;
    lead(craft_record_at(0), 24);
    EXPECT_NE(joined(rows(open(menu_group_orders))).find("HALT"), std::string::npos);
    EXPECT_EQ(joined(rows(open(menu_group_orders))).find("RTB"), std::string::npos);
    // The debug log: hyperjump, and the switches for any class above level 1.
    lead(leader, 20);
    open_log(1);
    EXPECT_EQ(joined(rows(open(menu_group_orders))).find("SYSTEMS"), std::string::npos);
    open_log(2);
    EXPECT_NE(joined(rows(open(menu_group_orders))).find("HALT|RTB|HYPERJUMP|SYSTEMS CONTROLS"), std::string::npos);
}

TEST_F(GroupMenus, BayAndMissileRowsCountWhatIsAboardBehindTheirSystems) {
    const std::string orders = "|FLY";
    struct gate_case {
        const char* name;
        void (*set)(dynamic&);
        std::string head;
    };
    // The limit lies between 16 and 15: at 16 the bay rows are still shown, at 15 they are gone.
    // Structure health governs the bays and weapon health the missiles, each without touching the
    // other's rows.
    const gate_case cases[] = {
        {"all working", [](dynamic&) {}, "FIGHTERS (4)|SHUTTLES (1)|MISSILES (6)"},
        {"launch health 16", [](dynamic& d) { d.health_structure = 16; }, "FIGHTERS (4)|SHUTTLES (1)|MISSILES (6)"},
        {"launch health 15", [](dynamic& d) { d.health_structure = 15; }, "MISSILES (6)"},
        {"launches off", [](dynamic& d) { d.bays_switch = 1; }, "MISSILES (6)"},
        {"weapon health 15", [](dynamic& d) { d.health_weapons = 15; }, "FIGHTERS (4)|SHUTTLES (1)"},
        {"weapons off", [](dynamic& d) { d.weapons_switch = 1; }, "FIGHTERS (4)|SHUTTLES (1)"},
        {"player's side", [](dynamic& d) { d.owner_slot = 66; }, ""},
        {"a craft out", [](dynamic& d) { bays(&d)[0].state = 1; }, "FIGHTERS (3)|SHUTTLES (1)|MISSILES (6)"},
    };
    for (const gate_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from full health, both switches on and all craft aboard, so a change
        // made by one case cannot carry over into the next.
        leader->health_weapons = leader->health_structure = 100;
        leader->bays_switch = leader->weapons_switch = 0;
        leader->owner_slot = -1;
        for (bay_entry& b : bays(leader)) b.state = 0;
        c.set(*leader);
        const std::string all = joined(rows(open(menu_group_orders)));
        // Takes the text before the first order row. For MISSILES (6)|FLY the marker is found at
        // 12, which leaves MISSILES (6). With no head the menu starts with FLY itself, found at 0,
        // which leaves an empty string.
        EXPECT_EQ(all.substr(0, all.find(c.head.empty() ? "FLY" : orders)), c.head);
    }
    leader->owner_slot = -1;
    bays(leader)[0].state = 0;
    // Marines only with the debug log.
    open_log(1);
    // Forty characters reach just past the marine row: 12 + 1 + 12 + 1 + 11 + 1 makes 38, and MI
    // begins the missile row.
    EXPECT_EQ(joined(rows(open(menu_group_orders))).substr(0, 40), "FIGHTERS (4)|SHUTTLES (1)|MARINES (1)|MI");
    // Not operational: one row, which closes the menus.
    for (auto set : {+[](dynamic& d) { d.derelict = 1; }, +[](dynamic& d) { d.life = life_deactivated; }}) {
        set(*leader);
        popup_menu* m = open(menu_group_orders);
        EXPECT_EQ(joined(rows(m)), "NOT OPERATIONAL");
        EXPECT_EQ(choose(m, "NOT OPERATIONAL"), nullptr);
        // Both fields are put back after each pass, so the second pass shows that the life state
        // alone is enough.
        leader->derelict = 0;
        leader->life = life_active;
    }
}

TEST_F(GroupMenus, EachActionOrdersTheLeaderOrOpensItsTargetMenu) {
    struct action_case {
        int type;
        const char* row;
        int order;            // the leader's order after a direct row; -1 a targeted row
        int low_half;         // the order value's low half (-2 unchecked)
        int code;             // the pending order code of a targeted row
        popup_menu_handler child;  // the target menu it opened
    };
    // Rows with an order of 0 or more act at once. The others store a pending code and open a menu
    // to choose the target, so they have -1 as their order and are checked by code and child menu.
    const action_case cases[] = {
        {22, "SAD", 4, 0xffff, 0, nullptr},
        {22, "CAP", 6, 0xffff, 0, nullptr},
        {23, "SEAD", 5, 0xffff, 0, nullptr},
        {23, "PATROL", 7, -2, 0, nullptr},
        {23, "LAY", 8, 10, 0, nullptr},
        {23, "SWEEP", 9, 10, 0, nullptr},
        {21, "CSWEEP", 9, 4, 0, nullptr},
        {23, "HALT", 12, -2, 0, nullptr},
        {23, "FLY", -1, 0, 1, menu_targets_in_region},
        {23, "JUMP", -1, 0, 2, menu_object_class_targets},
        {23, "ATTACK", -1, 0, 3, menu_targets_in_region},
        {23, "ESCORT", -1, 0, 4, menu_targets_in_region},
        {23, "DEFEND", -1, 0, 5, menu_targets_in_region},
        {21, "TOW", -1, 0, 6, menu_tac_targets},
        {21, "COLLECT", -1, 0, 8, menu_object_class_targets},
    };
    for (const action_case& c : cases) {
        SCOPED_TRACE(c.row);
        standin_reset();
        standin_recording = true;
        // The order is cleared for each case; otherwise one left by the case before could make a
        // row pass that did nothing.
        leader->order = 0;
        leader->order_value = 0;
        lead(leader, c.type);
        popup_menu* m = open(menu_group_orders);
        popup_menu* after = choose(m, c.row);
        if (c.order >= 0) {
            EXPECT_EQ(after, nullptr);
            EXPECT_EQ(int(leader->order), c.order);
            // Only the low 16 bits are compared, where a value of -1 reads as 0xffff. The mark -2
            // cannot be mistaken for a real expectation, because a masked value is never negative.
            if (c.low_half != -2) EXPECT_EQ(leader->tow_mode() & 0xffff, c.low_half);
        } else {
            EXPECT_EQ(after, m);
            EXPECT_EQ(menu_order_code, c.code);
            // lead() cleared the region, so finding the leader's region here shows that the row
            // set it.
            EXPECT_EQ(menu_region, &regions[0]);
            EXPECT_TRUE(menu_driver::opened(m, c.child));
        }
    }
    // Jump and collect name their category and drop a preset target.
    lead(leader, 21);
    // A preset target is planted first, so the null checked below is the row's doing and not the
    // starting state.
    menu_order_preset = raider;
    choose(open(menu_group_orders), "COLLECT");
    EXPECT_EQ(menu_target_category, 12);
    EXPECT_EQ(menu_order_preset, nullptr);
    // Defending the carrier makes the carrier the leader's leader.
    craft_record_at(0)->slot_state = 1;
    lead(leader, 23);
    EXPECT_EQ(choose(open(menu_group_orders), "GUARD"), nullptr);
    EXPECT_EQ(leader->leader, head_handle(craft_record_at(0)));
}

TEST_F(GroupMenus, SwitchRowsToggleTheirByteAndFollowTheClass) {
    struct rows_case {
        int type;
        int level;
        const char* rows;
    };
    // The case that needs the debug log comes last because open_log stays in force for whatever
    // follows. The log is closed again right after the loop.
    const rows_case cases[] = {
        {22, 0, "WEAPONS|DONE"},
        {23, 0, "WEAPONS|LAUNCHES|DONE|RECALL SHIPS"},
        {24, 0, "WEAPONS|LAUNCHES|CLOAKING|DONE|RECALL SHIPS"},
        {20, 2, "WEAPONS|HALT|DONE"},
    };
    for (const rows_case& c : cases) {
        SCOPED_TRACE(c.type);
        if (c.level) open_log(c.level);
        lead(leader, c.type);
        EXPECT_EQ(joined(rows(open(menu_system_controls))), c.rows);
    }
    program_log = nullptr;
    lead(leader, 24);
    popup_menu* m = open(menu_system_controls);
    // Reads the tick from the open menu at the time of the call, so it can be used before and
    // after a choice. A missing row is reported as a failure and counts as not ticked.
    const auto checked = [&](const char* text) {
        for (int i = 0; i < m->count; ++i)
            if (m->rows[size_t(i)].text == text) return m->rows[size_t(i)].check_mark != 0;
        ADD_FAILURE() << text;
        return false;
    };
    // A switch on (0) is ticked.
    EXPECT_TRUE(checked("WEAPONS"));
    // Choosing a switch returns the same menu, so several can be changed in one visit. DONE is the
    // row that closes it.
    EXPECT_EQ(choose(m, "WEAPONS"), m);
    EXPECT_EQ(int(leader->weapons_switch), 1);
    EXPECT_FALSE(checked("WEAPONS"));
    // Two choices bring the byte back to 0, which shows that the row toggles and does not just set
    // it.
    EXPECT_EQ(choose(m, "CLOAKING"), m);
    EXPECT_EQ(choose(m, "CLOAKING"), m);
    EXPECT_EQ(int(leader->cloak_switch), 0);
    EXPECT_EQ(choose(m, "LAUNCHES"), m);
    EXPECT_EQ(int(leader->bays_switch), 1);
    EXPECT_EQ(choose(m, "DONE"), nullptr);
    // Launches off: the launch refuses a bay craft.
    EXPECT_EQ(launch_bay_craft(*leader, nullptr, 22, 0, 1), nullptr);
}

TEST_F(GroupMenus, BayClassesCountByClassWithinTheCap) {
    menu_group_category = 22;
    // The arrays start with nines so that the zero in the unused third entry is seen to be written
    // by the call.
    int classes[3] = {9, 9, 9}, counts[3] = {9, 9, 9};
    bay_craft_classes(*leader, classes, counts, 3);
    EXPECT_EQ(std::vector<int>(classes, classes + 3), (std::vector<int>{t_fighter, t_lancer, 0}));
    EXPECT_EQ(std::vector<int>(counts, counts + 3), (std::vector<int>{3, 1, 0}));
    // A full table drops the later classes; a craft out is not counted.
    bays(leader)[1].state = 1;
    // With room for one class, the lancer is dropped without disturbing the fighters. One of the
    // three fighters is marked as out, so two remain.
    bay_craft_classes(*leader, classes, counts, 1);
    EXPECT_EQ(classes[0], t_fighter);
    EXPECT_EQ(counts[0], 2);
    menu_group_category = 20;
    bay_craft_classes(*leader, classes, counts, 3);
    EXPECT_EQ(classes[0], t_shuttle);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 0);
}

TEST_F(GroupMenus, ADirectBayOrderLaunchesOneCraftThatTakesIt) {
    popup_menu* m = open(menu_group_orders);
    // Row texts carry their counts, so choosing by text also checks the number: three fighters and
    // one lancer make 4.
    popup_menu* pick = choose(m, "FIGHTERS (4)")->child;
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(title(pick), "CRAFT");
    EXPECT_EQ(joined(rows(pick)), "FIGHTER.3D (3)|LANCER.3D (1)");
    popup_menu* orders = choose(pick, "FIGHTER.3D (3)")->child;
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(menu_order_group, t_fighter);
    EXPECT_EQ(menu_order_code, order_bay_craft_code);
    EXPECT_EQ(title(orders), "FIGHTER.3D ORDERS");
    // A craft still in the bay gets neither RTB nor the system switches, which a fighter out in
    // space would have.
    EXPECT_EQ(joined(rows(orders)), "FLY|JUMP|ESCORT|DEFEND|ATTACK|SAD|CAP|SEAD|PATROL|SWEEP|HALT");

    // A direct row has nothing more to ask, so the launch and the order both happen within this
    // one choice.
    EXPECT_EQ(choose(orders, "PATROL"), nullptr);
    ASSERT_EQ(objects_of(t_fighter), 1);
    dynamic* craft = last_of(t_fighter);
    EXPECT_EQ(int(craft->order), 7);
    EXPECT_TRUE(craft->event_bits & event_fleet_member);
    EXPECT_EQ(target_list_at(list_recently_ordered, 0), craft);
    // The launched craft takes the leader's place as the craft under orders, and the waiting class
    // is cleared. That is why lead() has to be called again before the leader's menu is opened
    // below.
    EXPECT_EQ(menu_order_craft[0], craft);
    EXPECT_EQ(menu_order_craft_count, 1);
    EXPECT_EQ(menu_order_group, 0);
    lead(leader, 23);
    EXPECT_EQ(joined(rows(open(menu_group_orders))).substr(0, 12), "FIGHTERS (3)");

    // A targeted row launches nothing yet: the class waits for the target.
    lead(leader, 23);
    m = open(menu_group_orders);
    orders = choose(choose(m, "SHUTTLES (1)")->child, "SHUTTLE.3D (1)")->child;
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(joined(rows(orders)), "FLY|JUMP|ESCORT|TOW|COLLECT|CSWEEP|HALT");
    EXPECT_EQ(choose(orders, "TOW"), orders);
    EXPECT_EQ(menu_order_code, order_tow_code);
    EXPECT_EQ(menu_order_group, t_shuttle);
    // The shuttle stays in its bay until a target is chosen; up to then the pending code and the
    // class are all that is stored.
    EXPECT_EQ(objects_of(t_shuttle), 0);

    // Nothing of the class aboard any more: no launch, no order, menus closed.
    lead(leader, 23);
    // The menu is opened directly, so the category and class that the earlier menus would set are
    // given by hand. Bay 3 holds the one lancer, and marking it out leaves none to launch.
    menu_group_category = 22;
    menu_order_group = t_lancer;
    bays(leader)[3].state = 1;
    orders = open(menu_bay_craft_orders);
    EXPECT_EQ(choose(orders, "SAD"), nullptr);
    EXPECT_EQ(objects_of(t_lancer), 0);
    EXPECT_EQ(menu_order_craft[0], leader);
}

TEST_F(GroupMenus, TheMissileRowLaunchesOneMissileOfTheChosenStore) {
    stock(leader)[0].count = 0;  // the first store is empty: its row is left out
    popup_menu* m = open(menu_group_orders);
    // The total counts what is left: the empty first store adds 0 and the rockets 4.
    popup_menu* pick = choose(m, "MISSILES (4)")->child;
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(tacops_selected, leader);
    EXPECT_EQ(joined(rows(pick)), "ROCKET.3D (4)");
    EXPECT_EQ(choose(pick, "ROCKET.3D (4)"), pick);
    EXPECT_EQ(menu_order_code, order_launch_missile_code);
    // The stored number is the place in the stock, not the row: the rockets are on the first row
    // but in store 1.
    EXPECT_EQ(menu_missile_store, 1);
    EXPECT_TRUE(menu_driver::opened(pick, menu_tac_targets));
    // The target menu picks the raider: one rocket flies at it.
    menu_order_object = raider;
    menu_apply_pending_order();
    ASSERT_EQ(objects_of(t_rocket), 1);
    EXPECT_EQ(last_of(t_rocket)->target, head_handle(raider));
    EXPECT_EQ(int(stock(leader)[1].count), 3);
    // A launch uses up the choice. With -1 here, the same order applied again finds no store and
    // fires nothing.
    EXPECT_EQ(menu_missile_store, -1);
    // Again without a new choice: nothing more flies.
    lead(leader, 23);
    menu_order_code = order_launch_missile_code;
    menu_order_object = raider;
    menu_apply_pending_order();
    EXPECT_EQ(objects_of(t_rocket), 1);
    // An empty store launches nothing.
    lead(leader, 23);
    menu_missile_store = 0;
    // The store is named but holds 0, so the launch returns false and no missile is made.
    EXPECT_FALSE(group_launch_missile(*leader, *raider));
    EXPECT_EQ(objects_of(t_missile), 0);
}

// Kept outside the test because the player hook is a lambda that captures nothing. It is null
// again when the test ends.
dynamic* orbital_player = nullptr;

// The tactical map's orbital weapon launch (hotspot 28): the store of the
// chosen slot leaves the player's carrier with the strike order for the
// map's detonation point and region, the launch is announced, the launcher
// (no loader on station) is left empty and the map's weapon state cleared.
// A random weapon that is not ready launches nothing and keeps the slot.
TEST_F(GroupMenus, TheOrbitalWeaponLaunchSendsTheStoreAtTheMapsPoint) {
    // The class is renamed so that the weapon item used below resolves to t_rocket. The item index
    // is reset at once so that the lookup takes in the new name.
    object_class_list[size_t(t_rocket)].name = "OTS_TANIX.3D";
    item_class_index_reset();
    craft_record& carrier = *craft_record_at(0);
    carrier.init(&regions[0], t_leader, nullptr, false, false);
    carrier.owner_slot = 0;
    regions[0].add_dynamic(&carrier, nullptr);
    orbital_player = &carrier;
    dynamics_import.player_craft = [] { return orbital_player; };
    // 9999 marks an empty slot, which is also what the launched slot holds afterwards. Slot 3 is
    // then the only one with a weapon.
    for (int16_t& item : gamer->weapon_items) item = 9999;
    gamer->weapon_items[3] = 282;
    radio_messages_reset();
    radio_recording = true;
    tacops_region = &regions[0];
    tacops_detonation_pos = vec3d(100, 200, 300);

    tacops_ots_weapon = 20;  // the random weapon, none aboard
    tacops_ots_state = 2;
    tacops_launch_ots_weapon();
    EXPECT_EQ(objects_of(t_rocket), 0);
    // The refused launch still clears the state but keeps weapon 20 selected, while the successful
    // one further down sets the weapon to -1 as well. The state is therefore set to 2 again before
    // the second try.
    EXPECT_EQ(tacops_ots_state, 0);
    EXPECT_EQ(tacops_ots_weapon, 20);

    tacops_ots_weapon = 3;
    tacops_ots_state = 2;
    tacops_launch_ots_weapon();
    ASSERT_EQ(objects_of(t_rocket), 1);
    dynamic* weapon = last_of(t_rocket);
    EXPECT_EQ(ots_missile, weapon);
    EXPECT_EQ(int(weapon->order), 16);
    // The point is copied to a local first, because an assertion takes its arguments by reference
    // and a packed field cannot be bound that way.
    const vec3d point = weapon->landing_point;  // packed in the record
    EXPECT_EQ(point.x, 100);
    EXPECT_EQ(point.z, 300);
    EXPECT_EQ(region_from_handle(weapon->nav_region), &regions[0]);
    EXPECT_TRUE(std::any_of(radio_posts.begin(), radio_posts.end(),
                            [](const radio_post& p) { return p.voice == "ZRV86WTO.WAV"; }));
    EXPECT_EQ(gamer->weapon_items[3], 9999);
    EXPECT_EQ(tacops_ots_state, 0);
    EXPECT_EQ(tacops_ots_weapon, -1);
    radio_recording = false;
    radio_messages_reset();
    // The carrier is a static craft record, not a heap object like the others, so it is unlinked
    // before TearDown unloads the region and frees what is in it.
    regions[0].remove_dynamic(&carrier, false);
    orbital_player = nullptr;
    tacops_region = nullptr;
}

}  // namespace
