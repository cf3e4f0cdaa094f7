// The cargo, ground-vehicle, drone and shuttle-order menus of a shuttle
// cockpit over a small class world built in code (a shuttle, a ground
// vehicle, a drone, the cargo pod class) with the demo item table and a
// command state: cargo toggles, destinations, transfers that stop when
// full, the pod path (and without a pod class, and under the debug log),
// the collect refusals with the range limit exclusive, vehicle options and
// extract on and off a surface, drone rows by surface, carried drone and
// region, and shuttle-order rows single and wing with their actions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/command/menu_driver.h"
#include "tests/support/cargo_text.h"
#include "tests/support/demo_tables.h"
#include "tests/support/recording_gfx.h"
#include "world/world.h"

namespace {

using menu_driver::choose;
using menu_driver::open;
using menu_driver::order;
using menu_driver::pick;
using menu_driver::rows;
using menu_driver::title;

// These numbers index the definition table, the class list and the two arrays below, so a new
// entry needs a value in the same place in each of them. Entry 0 is a blank that no object uses.
enum : int16_t { t_none, t_shuttle, t_vehicle, t_drone, t_pod, t_rock, t_total };
constexpr int16_t def_types[t_total] = {1, 20, 14, 19, 4, 26};
const char* const names[t_total] = {"NONE", "SHUTTLE", "VEHICLE", "DRONE", "CARGO2", "ROCK"};

// The player hook set in SetUp captures nothing and reads this variable. It points at the
// shuttle's craft record during a test and is cleared before the records are freed.
dynamic* support_player = nullptr;

// An empty list gives an empty string, which the case tables use for a menu without rows. The bar
// depends on text already written, so two rows become "A|B" with none at either end.
std::string joined(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& r : rows) out += (out.empty() ? "" : "|") + r;
    return out;
}
// Asset names are known just at run time, so expected texts built from them get the popup's own
// upper-casing instead of a second rule.
std::string up(std::string s) {
    for (char& c : s) c = popup_upper(c);
    return s;
}

// Item a comes before item b in the hold. The row numbers in select_both and the transfer that
// stops before b both depend on that order.
constexpr int item_a = 100, item_b = 101;

// The fixture builds a class world small enough to name every object in it, with the player's
// shuttle on the ground. Tests set up holds, region and maneuver, then open a menu, since its rows
// are built when it opens.
class SupportMenus : public ::testing::Test {
protected:
    enum { sol, ground, nulspace, region_total };

    void SetUp() override {
        saved_gfx = gfx;
        gfx = &rec;
        // The models below are made with plain new, so releasing one must delete it. The hook has
        // to stay set until the regions and groups are gone.
        model_release = [](zrModel* m) { delete m; };
        qvtest::demo_tables_load(dir);
        // A fatal assertion inside the helper returns from the helper alone. Without this check
        // SetUp would go on with tables that did not load.
        if (HasFatalFailure()) return;
        for (int i = 0; i < t_total; ++i) {
            objdef d{};
            d.class_type = def_types[i];
            d.bottom_distance = -1;
            d.turret_count = d.mount_count = d.tube_count = d.bay_count = d.pod_count = -1;
            objdef_table.push_back(d);
            object_class_list.push_back({std::string(names[i]) + ".3D", "", 0});
        }
        objdef_count = t_total;
        std::vector<class_desc> classes;
        // The class file leaves out entry 0, so the class of type t sits at position t - 1 of the
        // class table. The place helper subtracts the one again.
        for (int i = 1; i < t_total; ++i) classes.push_back({names[i], int16_t(1000 + i), int16_t(i)});
        auto bytes = class_file_bytes(classes);
        ASSERT_TRUE(bytes.has_value());
        ASSERT_EQ(class_read(*bytes, "objclass.dat"), "");
        for (int i = t_shuttle; i < t_total; ++i) {
            object_group* g = group_create(object_class_list[size_t(i)].name);
            g->model = model_handles().insert(new zrModel());
            // This radius is part of the collect range: the 5 in the limit of 115 that the collect
            // test works out.
            g->radius = 5.0f;
            group_link(g);
        }
        std::vector<connect_region_desc> list(region_total);
        list[sol].names = {"Sol", "", "", "", ""};
        list[ground].names = {"Ground", "", "", "", ""};
        // Ground is the region with a surface, and the surface is what makes the vehicle and drone
        // rows appear. Sol is left without one and serves as open space.
        list[ground].surface_kind = 3;
        list[ground].surface_flag = 1;
        list[ground].parent = sol;
        list[nulspace].names = {"NulSpace", "", "", "", ""};
        auto connect = connect_file_bytes(list);
        ASSERT_TRUE(connect);
        ASSERT_EQ(connect_read(*connect, "connect.dat"), "");
        // The tests put objects in these two regions, so both get a group and are marked loaded.
        // NulSpace is left unloaded.
        for (int r : {sol, ground}) {
            object_group* g = group_create(std::string(regions[r].name()) + ".3DC");
            group_link(g);
            regions[r].group = g->handle;
            regions[r].loaded = 1;
            loaded_regions_append(&regions[r]);
        }
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        state = std::make_unique<GAMER_CLASS>();
        state->create_lists();
        std::strcpy(state->asset_model, "Maravel fleet carrier");
        gamer = state.get();
        // The fixed seed makes whatever the new game draws from this generator come out the same
        // on each run.
        crt::srand(7);
        state->new_game(0);
        // 99 means nothing is aboard. Zero would not do, because it is the index of the first
        // vehicle or drone.
        for (auto& s : state->sc) s.oc = s.drone = 99;
        // The new game may have stocked the holds. Emptying the sixteen shuttles and vehicles lets
        // the tests predict cargo rows and free space exactly.
        for (int c = 0; c < 16; ++c) clear_holds(c);

        dynamics_import = {};
        factory_import = {};
        // Record 17 belongs to sc[0], so the craft that flies and the hold that the cargo menus
        // show are the same shuttle. It is placed after the import table is cleared and before the
        // hook that returns it is set.
        support_player = place(17, t_shuttle, ground, {});
        dynamics_import.player_craft = [] { return support_player; };
        program_mode_reset();
        in_game = 1;
        saved_log = program_log;
        // The log pointer changes behaviour as well as output: it adds an order row and alters the
        // cargo pod path. It is off by default and tests that want those effects switch it on.
        program_log = nullptr;
        hotspot_dispatch_reset();
        pending_order_reset();
        // Kind 2 is the shuttle cockpit and 3 the vehicle's. The slot beside it counts within the
        // kind, so 0 here means SC-1 and not craft record 0.
        hotspot_cockpit_kind = 2;
        menu_craft_slot = 0;
        popup_menus_reset();
        command_lists_clear();
        cargo_selection_clear();
        standin_reset();
        standin_recording = true;
        radio_posts.clear();
        radio_recording = true;
        tacops_region = nullptr;
        g2d_set_clip(0, 0, 639, 479);
        msgtree_free();
        // The texts are loaded over an emptied tree, so expected rows come from this list alone.
        // TRANSIT_ messages have no entry, which is why several tests expect those tags themselves
        // in the radio posts.
        msgtree_read_buffer(
            "MENU_GEN_CARGO Cargo\nMENU_CARGO_TRANSFER Transfer\nMENU_CARGO_COLLECT Collect\n"
            "MENU_GEN_TRANSFERTO \"Transfer To\"\nMENU_GEN_ATV ATV\nMENU_GEN_SHUTTLE Shuttle\nDYN_AI_FULL \"Hold full\"\n"
            "SYS_CANNOT_COLLECT_CARGOPOD \"Cannot collect\"\nSYS_NO_CARGOPOD_TARGETED \"No pod targeted\"\n"
            "SYS_TARGET_ISNOT_CARGOPOD \"Not a pod\"\nSYS_CARGOPOD_OUT_OF_RANGE \"Out of range\"\n"
            "MENU_ATV_OPTIONS \"ATV Options\"\nMENU_GEN_DEPLOY Deploy\nMENU_GEN_EXTRACT Extract\n"
            "MENU_DRONE_OPTIONS Drones\nMENU_SHOW_CARGO \"Show Cargo\"\nMENU_GEN_DRONE DRN\nMENU_GEN_TARGET Target\n"
            "MENU_TARGET_DRONE \"Target Drone\"\nMENU_GEN_ORDERS Orders\nMENU_GEN_LAUNCH Launch\n"
            "MENU_GEN_RESUME_WAY Resume\nMENU_GEN_FLYTO Fly\nMENU_GEN_JUMP_AT Jump\nMENU_GEN_CARGOSWEEP Sweep\n"
            "MENU_GEN_COLLECT Collect\nMENU_GEN_TOW Tow\nMENU_GEN_DELIVER_TO Deliver\nMENU_GEN_HALT Halt\n"
            "MENU_GEN_RTB RTB\n");
        // The size comes from the demo table, and the transfer test divides by it, so zero must
        // stop the test here.
        unit_a = item_row(item_a)->unit_size();
        ASSERT_GT(unit_a, 0);
    }
    void TearDown() override {
        popup_menus_reset();
        hotspot_dispatch_reset();
        pending_order_reset();
        command_lists_clear();
        cargo_selection_clear();
        standin_reset();
        standin_recording = false;
        radio_recording = false;
        radio_posts.clear();
        msgtree_free();
        program_log = saved_log;
        program_mode_reset();
        tacops_state_reset();
        dynamics_import = {};
        factory_import = {};
        world_import.radio_message_post = nullptr;
        support_player = nullptr;
        // Regions go first because their objects still refer to classes, definitions and models.
        // The tables those rest on are freed further down, and the release hook is dropped after
        // that.
        region_unload_all();
        // One group is freed per call, so this repeats until the call reports that none is left.
        while (group_flush_one()) {
        }
        craft_records_free_targets();
        craft_records_static_tear_down();
        connect_free();
        object_handles_reset();
        class_free_all();
        objdefs_free();
        object_class_list.clear();
        model_release = nullptr;
        gamer = nullptr;
        state.reset();
        qvtest::demo_tables_reset();
        gfx = saved_gfx;
    }

    // Craft record `slot` placed and active in a region.
    static craft_record* place(int slot, int type, int where, vec3d at) {
        craft_record* c = craft_record_at(slot);
        c->flags = object_placed | object_is_dynamic;
        c->class_index = int16_t(type);
        c->objdef = c->core_def = objdef_handle(type);
        // Type numbers start at 1 in the class table, as entry 0 was left out of the class file.
        c->class_entry = class_tree_handle(&class_table[size_t(type - 1)]);
        c->life = life_active;
        c->person_id = -1;
        // The radius counts towards the collect range: 10 for the craft, 5 for the pod and 100
        // between them give 115.
        c->radius = 10.0f;
        c->slot_state = slot_in_space;
        c->region = region_handle(where);
        c->set_position(at);
        // The record is linked into the region after its class, state and position are filled in,
        // so the region does not receive a half-built craft.
        regions[where].add_dynamic(c, nullptr);
        return c;
    }
    // The object is made on the heap and handed to the region's list. Tests keep the pointer but
    // do not delete it, and TearDown unloads the regions.
    static dynamic* object(int type, int where, vec3d at) {
        auto* d = new dynamic;
        d->init(&regions[where], type, nullptr, false, false);
        d->owner_slot = -1;
        d->set_position(at);
        regions[where].add_dynamic(d, nullptr);
        return d;
    }
    // The region's objects form a chain of handles, and the walk ends when a handle resolves to
    // null.
    static int objects_of(int type, int where) {
        int n = 0;
        for (dynamic* d = dynamic_resolve(regions[where].objects); d; d = dynamic_resolve(d->next))
            if (d->class_index == type) ++n;
        return n;
    }
    // The first match in list order is returned, so a caller that means one particular object
    // needs it to be the sole one of its type in that region.
    static dynamic* first_of(int type, int where) {
        for (dynamic* d = dynamic_resolve(regions[where].objects); d; d = dynamic_resolve(d->next))
            if (d->class_index == type) return d;
        return nullptr;
    }
    static std::vector<std::string> posts() {
        std::vector<std::string> out;
        for (const radio_post& p : radio_posts) out.push_back(p.text);
        return out;
    }
    void clear_holds(int c) {
        for (int i = 0; i < cargo_item_types; ++i) state->sc[c].cargo[i] = state->oc[c].cargo[i] = 0;
    }
    // Craft record 17 matches state->sc[0], so a test changes the flying craft here and its hold
    // or passengers there.
    static craft_record& shuttle() { return *craft_record_at(17); }
    // Items a and b in the shuttle's hold, both selected, the transfer menu open.
    popup_menu* select_both(popup_menu_handler cargo_menu) {
        // The amounts are overwritten and not added, so each call starts from 3 and 2 in whichever
        // hold the menu shows. Later checks compare against these numbers.
        if (cargo_menu == menu_shuttle_cargo) {
            state->sc[0].cargo[item_a] = 3;
            state->sc[0].cargo[item_b] = 2;
        } else {
            state->oc[0].cargo[item_a] = 3;
            state->oc[0].cargo[item_b] = 2;
        }
        popup_menu* m = open(cargo_menu);
        // Rows 1 to 3 are the craft, Transfer and Collect, so the two items are rows 4 and 5.
        // Other cargo in the hold must come after item b, as item 300 does in the pod test, or
        // these picks hit the wrong rows.
        pick(m, 4);
        pick(m, 5);
        popup_menu* to = pick(m, 2);
        EXPECT_EQ(to, m);
        // Transfer keeps the cargo menu open and hangs the destination list under it. The child is
        // null if the list did not open, which callers must check.
        return m->child;
    }

    // The demo tables are loaded through this directory, which is kept for the whole test.
    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> state;
    RecordingGfx rec;
    Gfx* saved_gfx = nullptr;
    FILE* saved_log = nullptr;
    int unit_a = 0;
};

// ---- cargo ----

TEST_F(SupportMenus, CargoRowsToggleTheirItemAndTheDestinationsFollowTheCraft) {
    state->sc[0].cargo[item_a] = 3;
    state->sc[0].cargo[item_b] = 2;
    cargo_selection[7] = 1;  // left from before: opening clears it
    popup_menu* m = open(menu_shuttle_cargo);
    const std::vector<std::string> r = rows(m);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(joined({r[0], r[1], r[2]}), "SC-1 CARGO|TRANSFER|COLLECT");
    EXPECT_EQ(cargo_selection[7], 0);
    // This maps item rows back to item numbers, so menu row 4 is entry 0, item a.
    EXPECT_EQ(cargo_row_items, (std::vector<int>{item_a, item_b}));
    // Nothing selected: Transfer does nothing. Two clicks: back to nothing.
    EXPECT_EQ(pick(m, 2), m);
    EXPECT_EQ(m->child, nullptr);
    EXPECT_EQ(pick(m, 1), m);
    EXPECT_EQ(pick(m, 4), m);
    // The first click selects the whole stack of 3, not one unit, and the second sets it back to
    // 0. The selection holds amounts, so an unselected item is simply zero.
    EXPECT_EQ(cargo_selection[item_a], 3);
    EXPECT_NE(m->current->check_mark, 0);
    pick(m, 4);
    EXPECT_EQ(cargo_selection[item_a], 0);
    EXPECT_EQ(pick(m, 2), m);
    EXPECT_EQ(m->child, nullptr);

    struct dest_case {
        const char* name;
        int cockpit;
        int carried;  // the shuttle's vehicle
        popup_menu_handler menu;
        const char* rows;
        int source;
    };
    // A carried value of 0 is vehicle OC-1, and 99 is none. The shuttle offers the vehicle when it
    // has one aboard, and a vehicle aboard offers the shuttle in place of a pod. Source 0 is the
    // shuttle's hold and 1 the vehicle's.
    const dest_case cases[] = {
        {"shuttle without vehicle", 2, 99, menu_shuttle_cargo, "CARGO POD", 0},
        {"shuttle with vehicle", 2, 0, menu_shuttle_cargo, "ATV|CARGO POD", 0},
        {"vehicle in the shuttle", 2, 0, menu_vehicle_cargo, "SHUTTLE", 1},
        {"vehicle's own cockpit", 3, 99, menu_vehicle_cargo, "CARGO POD", 1},
    };
    for (const dest_case& c : cases) {
        SCOPED_TRACE(c.name);
        hotspot_cockpit_kind = c.cockpit;
        state->sc[0].oc = uint8_t(c.carried);
        popup_menu* to = select_both(c.menu);
        ASSERT_NE(to, nullptr);
        EXPECT_EQ(title(to), "TRANSFER TO");
        EXPECT_EQ(joined(rows(to)), c.rows);
        EXPECT_EQ(cargo_transfer_source, c.source);
        // select_both leaves the destination list open, so the chain is closed before the next
        // case opens its own menus.
        popup_menus_reset();
    }
}

// A transfer goes unit by unit through the selection, so it can end partway through a stack. What
// has moved stays moved, and the rest remains in the source hold.
TEST_F(SupportMenus, AHoldToHoldTransferStopsAtTheFirstUnitThatDoesNotFit) {
    state->sc[0].oc = 0;
    // Room for exactly two units of item a in the vehicle.
    const int free = state->oc_free_space(0);
    // Three units of space guarantee that the amount loaded next is at least one and not negative.
    ASSERT_GE(free, 3 * unit_a);
    // For example, with a unit size of 10 and 55 free, this loads 55 / 10 - 2 = 3 units and leaves
    // 25. Two more units fit and the third does not, whatever the remainder.
    state->oc[0].cargo[item_a] = int16_t(free / unit_a - 2);
    const int16_t before = state->oc[0].cargo[item_a];
    popup_menu* to = select_both(menu_shuttle_cargo);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(choose(to, "ATV"), nullptr);
    EXPECT_EQ(int(state->oc[0].cargo[item_a]), before + 2);
    // Of the 3 units selected, 2 fitted and 1 stays behind.
    EXPECT_EQ(int(state->sc[0].cargo[item_a]), 1);
    EXPECT_EQ(int(state->oc[0].cargo[item_b]), 0);  // the transfer stopped before item b
    EXPECT_EQ(int(state->sc[0].cargo[item_b]), 2);
    EXPECT_EQ(posts(), (std::vector<std::string>{"OC1: Hold full"}));
    // The selection is cleared even though the transfer was cut short, so the units left behind
    // must be selected again.
    EXPECT_EQ(cargo_selection[item_a], 0);
    EXPECT_EQ(popup_menu_chain, nullptr);

    // Back into the shuttle, which has room: everything selected moves.
    radio_posts.clear();
    // Both holds still carry the first transfer's cargo, which would spoil the row order and the
    // totals below.
    clear_holds(0);
    state->oc[0].cargo[item_a] = 2;
    state->oc[0].cargo[item_b] = 1;
    popup_menu* m = open(menu_vehicle_cargo);
    pick(m, 4);
    pick(m, 5);
    to = pick(m, 2)->child;
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(choose(to, "SHUTTLE"), nullptr);
    EXPECT_EQ(int(state->sc[0].cargo[item_a]), 2);
    EXPECT_EQ(int(state->sc[0].cargo[item_b]), 1);
    EXPECT_EQ(int(state->oc[0].cargo[item_a]) + int(state->oc[0].cargo[item_b]), 0);
    EXPECT_TRUE(posts().empty());
}

// The test makes pods in four situations: on the ground, without a pod class, under the debug log
// and in space. select_both refills the hold each time, so 3 and 2 left over mean that nothing
// moved.
TEST_F(SupportMenus, ACargoPodTakesTheSelectionBesideTheShuttle) {
    state->sc[0].cargo[300] = 4;  // not selected: it stays
    popup_menu* to = select_both(menu_shuttle_cargo);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(choose(to, "CARGO POD"), nullptr);
    ASSERT_EQ(objects_of(t_pod, ground), 1);
    dynamic* pod = first_of(t_pod, ground);
    // The helper writes the cargo as item, "x" and amount, so both stacks must arrive whole and
    // nothing else may be in the pod.
    EXPECT_EQ(qvtest::cargo_text(*pod), "100x3 101x2");
    EXPECT_EQ(int(state->sc[0].cargo[item_a]) + int(state->sc[0].cargo[item_b]), 0);
    EXPECT_EQ(int(state->sc[0].cargo[300]), 4);
    EXPECT_EQ(int(pod->lifetime), 0);
    // 12 is the same order number that Halt gives a shuttle in the order test.
    EXPECT_EQ(int(pod->order), 12);
    EXPECT_EQ(double(pod->position.z), 0.0);  // on the ground under it
    // The squared distance along x and y must exceed 1, so the pod is not set down on the
    // shuttle's own spot. Height is left out because it was checked separately.
    EXPECT_GT(vec3d_sub(pod->position, shuttle().position).x * vec3d_sub(pod->position, shuttle().position).x +
                  vec3d_sub(pod->position, shuttle().position).y * vec3d_sub(pod->position, shuttle().position).y,
              1.0);
    EXPECT_EQ(cargo_selection[item_a], 0);

    // Without a pod class nothing moves.
    object_class_list[t_pod].name = "GONE.3D";
    // The class entry was renamed, so a search for the pod class by name fails. The menus still
    // close and the selection is still cleared.
    to = select_both(menu_shuttle_cargo);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(choose(to, "CARGO POD"), nullptr);
    EXPECT_EQ(objects_of(t_pod, ground), 1);
    EXPECT_EQ(int(state->sc[0].cargo[item_a]), 3);
    EXPECT_EQ(int(state->sc[0].cargo[item_b]), 2);
    EXPECT_EQ(cargo_selection[item_a], 0);
    // The name must be back before the next part, which expects pods to be made again.
    object_class_list[t_pod].name = "CARGO2.3D";

    // The debug log looks at the new pod from above; no cargo moves.
    program_log = stderr;
    to = select_both(menu_shuttle_cargo);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(choose(to, "CARGO POD"), nullptr);
    // The log is switched off again so that the case in space takes the ordinary path and moves
    // cargo.
    program_log = nullptr;
    ASSERT_EQ(objects_of(t_pod, ground), 2);
    EXPECT_EQ(int(state->sc[0].cargo[item_a]), 3);
    EXPECT_EQ(camera_pitch, 0xC4000000u);
    EXPECT_EQ(camera_yaw, 0u);
    // This path also makes the new pod the shuttle's target. That is how the test finds it, as two
    // pods are now in the region and first_of could return either.
    dynamic* looked_at = dynamic_resolve(shuttle().craft_target);
    ASSERT_NE(looked_at, nullptr);
    EXPECT_NE(looked_at, pod);
    EXPECT_EQ(int(looked_at->class_index), int(t_pod));
    EXPECT_EQ(qvtest::cargo_text(*looked_at), "");

    // In space there is no ground: the pod keeps the shuttle's height.
    regions[ground].remove_dynamic(&shuttle(), false);
    // The shuttle leaves the ground region's list before its region field changes, and joins the
    // new list afterwards with its position already set.
    shuttle().region = region_handle(sol);
    // A height of 500 cannot be confused with the 0 that a pod gets on the ground.
    shuttle().set_position(vec3d(0, 0, 500));
    regions[sol].add_dynamic(&shuttle(), nullptr);
    to = select_both(menu_shuttle_cargo);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(choose(to, "CARGO POD"), nullptr);
    dynamic* up_there = first_of(t_pod, sol);
    ASSERT_NE(up_there, nullptr);
    EXPECT_EQ(double(up_there->position.z), 500.0);
    EXPECT_EQ(qvtest::cargo_text(*up_there), "100x3 101x2");
}

TEST_F(SupportMenus, CollectRefusesWithoutAPodInReachAndLoadsOne) {
    // Limit: int(10 + 100 + 5) = 115, exclusive.
    dynamic* near = object(t_pod, ground, {114.5, 0, 0});
    // The distance must be below the limit, so 114.5 is in reach and exactly 115 is not.
    dynamic* edge = object(t_pod, ground, {115, 0, 0});
    // At a distance of 20 the rock is well within range, so its refusal can come from its kind
    // alone.
    dynamic* rock = object(t_rock, ground, {20, 0, 0});
    for (dynamic* pod : {near, edge}) {
        // The scratch hold is one shared table. It is emptied and filled again for each pod so
        // that neither depends on what loading the other left in it.
        cargo_scratch_clear();
        cargo_scratch[item_a] = 2;
        cargo_from_scratch(*pod);
    }
    struct collect_case {
        const char* name;
        dynamic* target;
        const char* post;
    };
    // The successful case comes last. Until then the hold is empty, which lets each refusal check
    // for an amount of 0.
    const collect_case cases[] = {
        {"nothing targeted", nullptr, "No pod targeted"},
        {"not a pod", rock, "Not a pod"},
        {"at the limit", edge, "Out of range"},
        {"within reach", near, nullptr},
    };
    for (const collect_case& c : cases) {
        SCOPED_TRACE(c.name);
        radio_posts.clear();
        shuttle().craft_target = head_handle(c.target);
        // Collect closes the menus whether it loads the pod or refuses it, so the reason reaches
        // the player by radio alone.
        EXPECT_EQ(pick(open(menu_shuttle_cargo), 3), nullptr);
        EXPECT_EQ(popup_menu_chain, nullptr);
        if (c.post) {
            EXPECT_EQ(posts(), (std::vector<std::string>{c.post}));
            EXPECT_EQ(int(state->sc[0].cargo[item_a]), 0);
        } else {
            EXPECT_EQ(int(state->sc[0].cargo[item_a]), 2);
        }
    }
    // The vehicle of the last slot cannot collect at all.
    hotspot_cockpit_kind = 3;
    menu_craft_slot = 15;
    // Vehicle records start at 33, so slot 15 is record 33 + 15 = 48.
    craft_record* last = place(48, t_vehicle, ground, {});
    // The pod is also out of range for this vehicle, yet the answer expected is "Cannot collect".
    // The slot is therefore refused before the distance is looked at.
    last->craft_target = head_handle(edge);
    radio_posts.clear();
    EXPECT_EQ(pick(open(menu_vehicle_cargo), 3), nullptr);
    EXPECT_EQ(posts(), (std::vector<std::string>{"Cannot collect"}));
    EXPECT_EQ(int(state->oc[15].cargo[item_a]), 0);
}

// ---- the ground vehicle ----

TEST_F(SupportMenus, VehicleOptionsAndExtractFollowTheSurface) {
    // The names are read from the game state, since the new game decides which asset each vehicle
    // has.
    const std::string v1 = "OC-1 (" + up(oc_asset_name(0)) + ")";
    const std::string v2 = "OC-2 (" + up(oc_asset_name(1)) + ")";
    // Record 34 is OC-2, standing 50 away on the same ground. It is what gives an empty shuttle
    // something to extract, while OC-1 has no craft placed.
    craft_record* second = place(34, t_vehicle, ground, {50, 0, 0});
    struct options_case {
        const char* name;
        int where;
        int carried;
        bool afloat;
        std::string rows;
    };
    // Deploy needs a vehicle aboard, and Extract needs an empty shuttle with a vehicle out in the
    // region. Both need solid ground, so being afloat removes them, while the carried vehicle's
    // cargo stays reachable.
    const options_case cases[] = {
        {"in space", sol, 0, false, ""},
        {"carrying", ground, 0, false, "DEPLOY " + v1 + "|OC-1 CARGO"},
        {"carrying afloat", ground, 0, true, "OC-1 CARGO"},
        {"empty, a vehicle down", ground, 99, false, "EXTRACT"},
        {"empty afloat", ground, 99, true, ""},
    };
    for (const options_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left the shuttle in either region. It is taken out of both
        // before it joins one, so that it is not in two lists at once.
        regions[ground].remove_dynamic(&shuttle(), false);
        regions[sol].remove_dynamic(&shuttle(), false);
        shuttle().region = region_handle(c.where);
        regions[c.where].add_dynamic(&shuttle(), nullptr);
        // Maneuver 8 counts as afloat here, and the drone test uses 9 for the same effect.
        shuttle().maneuver = c.afloat ? 8 : 0;
        state->sc[0].oc = uint8_t(c.carried);
        popup_menu* m = open(menu_atv_options);
        EXPECT_EQ(title(m), "ATV OPTIONS");
        EXPECT_EQ(joined(rows(m)), c.rows);
    }
    shuttle().maneuver = 0;
    // Deploy asks the shuttle to put the carried vehicle down (under repair,
    // it answers that it is not ready); Cargo opens its hold.
    world_import.radio_message_post = radio_message_post;
    state->sc[0].oc = 0;
    state->oc[0].status = craft_engineering;
    radio_posts.clear();
    EXPECT_EQ(choose(open(menu_atv_options), "DEPLOY " + v1), nullptr);
    EXPECT_EQ(posts(), (std::vector<std::string>{"OV TRANSIT_LAUNCH_NOT_READY"}));
    state->oc[0].status = craft_ready;
    popup_menu* m = open(menu_atv_options);
    // Choosing the cargo row keeps the options menu open with the hold as its child, unlike
    // Deploy, which closes the chain.
    ASSERT_EQ(choose(m, "OC-1 CARGO"), m);
    ASSERT_NE(m->child, nullptr);
    EXPECT_EQ(rows(m->child)[0], "OC-1 CARGO");
    // Extract lists the vehicles out in the region and picks one up.
    state->sc[0].oc = 99;
    m = open(menu_atv_options);
    popup_menu* list = choose(m, "EXTRACT")->child;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(joined(rows(list)), v2);
    // The list shows a vehicle by its place in the region, but the pickup goes by its status, so
    // the status must say deployed before the row is chosen.
    state->oc[1].status = craft_deployed;
    radio_posts.clear();
    EXPECT_EQ(choose(list, v2), nullptr);
    EXPECT_EQ(posts(), (std::vector<std::string>{"SC-1 TRANSIT_RETRIEVED_ATV 2"}));
    // The shuttle stores the index from 0, so 1 is the vehicle that the radio message calls 2.
    EXPECT_EQ(int(state->sc[0].oc), 1);
    // With the slot state cleared the vehicle no longer counts as being out, and the extract list
    // becomes empty.
    second->slot_state = 0;
    EXPECT_EQ(joined(rows(open(menu_atv_extract))), "");
}

// ---- drones ----

TEST_F(SupportMenus, DroneRowsFollowSurfaceCarriedDroneAndRegion) {
    dynamic* drone = object(t_drone, ground, {30, 0, 0});
    dynamic* far = object(t_drone, sol, {});
    // Drones are found through handles in the carrier's record, and position 5 is shown as DRN-6.
    // The one at position 6 is in Sol and must not appear in lists opened on the ground.
    craft_record_at(0)->drones[5] = head_handle(drone);
    craft_record_at(0)->drones[6] = head_handle(far);
    struct drone_case {
        const char* name;
        int where;
        int carried;
        bool afloat;
        bool cargo;
        std::string rows;
    };
    // Carried value 2 is shown as DRN-3. In space the menu has no rows, although a drone is there
    // too. Deploy and Extract exclude each other, as the first needs a drone aboard and the second
    // an empty place for one.
    const drone_case cases[] = {
        {"in space", sol, 2, false, false, ""},
        {"carrying", ground, 2, false, false, "SHOW CARGO|DEPLOY DRN-3|TARGET"},
        {"carrying a load", ground, 2, false, true, "SHOW CARGO|DEPLOY DRN-3|TARGET|UNLOAD DRONE CARGO"},
        {"carrying afloat", ground, 2, true, false, "SHOW CARGO|TARGET"},
        {"empty", ground, 99, false, false, "SHOW CARGO|TARGET|EXTRACT"},
        {"empty afloat", ground, 99, true, false, "SHOW CARGO|TARGET"},
    };
    for (const drone_case& c : cases) {
        SCOPED_TRACE(c.name);
        regions[ground].remove_dynamic(&shuttle(), false);
        regions[sol].remove_dynamic(&shuttle(), false);
        shuttle().region = region_handle(c.where);
        regions[c.where].add_dynamic(&shuttle(), nullptr);
        shuttle().maneuver = c.afloat ? 9 : 0;
        state->sc[0].drone = uint8_t(c.carried);
        // One nonzero amount is enough for the Unload row to appear. The item number beside it
        // does not matter here.
        state->drones[2].counts[0] = c.cargo ? 5 : 0;
        popup_menu* m = open(menu_drone_options);
        EXPECT_EQ(title(m), "DRONES");
        EXPECT_EQ(joined(rows(m)), c.rows);
    }
    shuttle().maneuver = 0;
    state->drones[2].counts[0] = 0;
    // No drone out here: no target row.
    craft_record_at(0)->drones[5] = {};
    // The last case left the shuttle without a drone, so Target and Extract both go when no drone
    // is left in the region.
    EXPECT_EQ(joined(rows(open(menu_drone_options))), "SHOW CARGO");
    craft_record_at(0)->drones[5] = head_handle(drone);

    // Target: the drone on the video link, whatever its slot.
    popup_menu* list = choose(open(menu_drone_options), "TARGET")->child;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(title(list), "TARGET DRONE");
    // Neither the drone in Sol nor one carried aboard is offered as a target.
    EXPECT_EQ(joined(rows(list)), "DRN-6");
    EXPECT_EQ(choose(list, "DRN-6"), nullptr);
    EXPECT_EQ(dynamic_resolve(shuttle().craft_target), drone);
    // Taking a drone as target also switches the cockpit displays over to it, turning the radar
    // display off and the navigation and video displays on.
    EXPECT_EQ(int(vdd_page(shuttle())), 1);
    EXPECT_EQ(int(active_display(shuttle())), 2);
    EXPECT_EQ(int(nav_page(shuttle())), 0);
    EXPECT_EQ(int(nav_display_on(shuttle())), 1);
    EXPECT_EQ(int(radar_display_on(shuttle())), 0);
    EXPECT_EQ(int(vdd_display_on(shuttle())), 1);
    // Extract: the shuttle is asked to pick it up (its record does not say
    // it is deployed, so the crew finds none in reach).
    world_import.radio_message_post = radio_message_post;
    list = choose(open(menu_drone_options), "EXTRACT")->child;
    ASSERT_NE(list, nullptr);
    radio_posts.clear();
    EXPECT_EQ(choose(list, "DRN-6"), nullptr);
    EXPECT_EQ(posts(), (std::vector<std::string>{"TRANSIT_DRONE_DISTANT"}));
    // The refused pickup must leave the drone's handle in place, or it would vanish from later
    // lists.
    EXPECT_EQ(dynamic_resolve(craft_record_at(0)->drones[5]), drone);
    // Deploy and unload act on the carried drone.
    state->sc[0].drone = 2;
    // Items and amounts are parallel arrays. Places 0 and 3 are used with a gap between them, so
    // code that stops at the first empty place would miss item b.
    state->drones[2].items[0] = item_a;
    state->drones[2].counts[0] = 5;
    state->drones[2].items[3] = item_b;
    state->drones[2].counts[3] = 1;
    // The shuttle is marked as not landed so that Deploy is refused. The drone must then still be
    // aboard for the unload that follows.
    shuttle().landed = 0;
    radio_posts.clear();
    EXPECT_EQ(choose(open(menu_drone_options), "DEPLOY DRN-3"), nullptr);
    EXPECT_EQ(posts(), (std::vector<std::string>{"CANNOT DEPLOY DURING FLIGHT"}));
    EXPECT_EQ(int(state->sc[0].drone), 2);
    radio_posts.clear();
    EXPECT_EQ(choose(open(menu_drone_options), "UNLOAD DRONE CARGO"), nullptr);
    EXPECT_EQ(posts(), (std::vector<std::string>{"SC-1: TRANSIT_DRONE_CARGO_LOADED"}));
    EXPECT_EQ(int(state->sc[0].cargo[item_a]), 5);
    // The drone's load again for the cargo list below.
    clear_holds(0);
    // Unloading took the drone's cargo, so two places are given amounts again to provide two lines
    // in the cargo list.
    state->drones[2].counts[0] = 5;
    state->drones[2].counts[3] = 1;
    // Show Cargo: the drones out here and the one aboard; each one's cargo.
    list = choose(open(menu_drone_options), "SHOW CARGO")->child;
    ASSERT_NE(list, nullptr);
    // The list joins the carried drone and the one on the ground in number order, and leaves out
    // the drone in Sol.
    EXPECT_EQ(joined(rows(list)), "DRN-3|DRN-6");
    popup_menu* cargo = choose(list, "DRN-3")->child;
    ASSERT_NE(cargo, nullptr);
    EXPECT_EQ(menu_drone_index, 2);
    const std::vector<std::string> r = rows(cargo);
    // The title row and two item rows make three, so the empty places between the items get no
    // row.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], "DRN-3 CARGO");
    EXPECT_EQ(pick(cargo, 2), nullptr);
}

// ---- shuttle orders ----

TEST_F(SupportMenus, ShuttleOrderRowsFollowSectionsAndWing) {
    // Record 18 is the second shuttle and turns the order group into a wing.
    craft_record* other = place(18, t_shuttle, ground, {100, 0, 0});
    const std::string single = "SC-1 (" + up(sc_asset_name(0)) + ") ORDERS";
    // The sections value is a bit mask: 1 adds the navigation rows, 2 the target rows and 4 the
    // direct orders. 7 shows them together.
    struct rows_case {
        const char* name;
        int sections;
        bool wing;
        bool log;
        uint8_t systems;
        std::string rows;
    };
    // Fly belongs to sections 1 and 2 but appears once when both are on. A wing gains Launch and
    // loses Collect and Tow. Hyperjump needs the log and a single shuttle, since the wing with the
    // log does not get it.
    const rows_case cases[] = {
        {"single, all", 7, false, false, 1, "RESUME|FLY|JUMP|SWEEP|COLLECT|TOW|DELIVER|ESCORT|HALT|RTB|SYSTEMS"},
        {"single, log", 7, false, true, 0, "RESUME|FLY|JUMP|SWEEP|COLLECT|TOW|DELIVER|ESCORT|HALT|RTB|HYPERJUMP"},
        {"wing, log", 7, true, true, 0, "LAUNCH|RESUME|FLY|JUMP|SWEEP|DELIVER|ESCORT|HALT|RTB"},
        {"navigation", 1, false, false, 0, "FLY|JUMP"},
        {"targets", 2, false, false, 0, "FLY|COLLECT|TOW|DELIVER|ESCORT"},
        {"direct", 4, true, false, 0, "LAUNCH|RESUME|SWEEP|HALT|RTB"},
    };
    for (const rows_case& c : cases) {
        SCOPED_TRACE(c.name);
        menu_order_sections = c.sections;
        menu_show_systems = c.systems;
        program_log = c.log ? stderr : nullptr;
        // The order group must be set before the menu opens, because its size decides both the
        // title and the rows.
        if (c.wing) order({&shuttle(), other});
        else order({&shuttle()});
        popup_menu* m = open(menu_shuttle_orders);
        EXPECT_EQ(title(m), c.wing ? "SHUTTLE WING ORDERS" : single);
        EXPECT_EQ(joined(rows(m)), c.rows);
    }
    program_log = nullptr;
}

// Direct orders are written to each shuttle in the group at once and close the menu. Targeted
// orders store their code and region, then leave the choice to a child menu, so no shuttle has its
// order checked there.
TEST_F(SupportMenus, ShuttleOrdersActOnEachShuttleOrOpenTheirTargetMenu) {
    craft_record* other = place(18, t_shuttle, ground, {100, 0, 0});
    menu_order_sections = 7;
    menu_show_systems = 1;
    struct direct_case {
        const char* row;
        int order;
    };
    for (const direct_case& c : {direct_case{"HALT", 12}, {"SWEEP", 9}}) {
        SCOPED_TRACE(c.row);
        // Both shuttles start from order 0, so a pick that reaches just the first of the wing is
        // noticed.
        shuttle().order = other->order = 0;
        order({&shuttle(), other});
        EXPECT_EQ(choose(open(menu_shuttle_orders), c.row), nullptr);
        EXPECT_EQ(int(shuttle().order), c.order);
        EXPECT_EQ(int(other->order), c.order);
    }
    struct targeted_case {
        const char* row;
        int code;
        popup_menu_handler child;
        int category;
    };
    // A category of -1 means that the row leaves the value as it was before. Jump and Collect open
    // the same class menu and differ by category, 2 and 12.
    const targeted_case targeted[] = {
        {"FLY", 1, menu_targets_in_region, -1},     {"JUMP", 2, menu_object_class_targets, 2},
        {"COLLECT", 8, menu_object_class_targets, 12}, {"TOW", 6, menu_tac_targets, -1},
        {"DELIVER", 7, menu_tac_targets, -1},        {"ESCORT", 4, menu_targets_in_region, -1},
    };
    for (const targeted_case& c : targeted) {
        SCOPED_TRACE(c.row);
        standin_reset();
        standin_recording = true;
        // The region and category are cleared for each row, since values left from the row before
        // could hide one that fails to set them.
        menu_region = nullptr;
        menu_target_category = -1;
        // A single shuttle is ordered because Collect and Tow are not offered to a wing.
        order({&shuttle()});
        popup_menu* m = open(menu_shuttle_orders);
        EXPECT_EQ(choose(m, c.row), m);
        EXPECT_EQ(menu_order_code, c.code);
        // The region is taken from the ordered shuttle, and the child menu looks for its targets
        // there.
        EXPECT_EQ(menu_region, &regions[ground]);
        EXPECT_EQ(menu_target_category, c.category);
        EXPECT_TRUE(menu_driver::opened(m, c.child));
    }
    // Without a region the target menu does not open.
    regions[ground].remove_dynamic(&shuttle(), false);
    // The shuttle is out of the region's list by now, and an empty handle makes it a craft that is
    // nowhere. Its row can still be chosen, but no child opens.
    shuttle().region = {};
    standin_reset();
    standin_recording = true;
    menu_region = nullptr;
    order({&shuttle()});
    popup_menu* m = open(menu_shuttle_orders);
    EXPECT_EQ(choose(m, "FLY"), m);
    EXPECT_EQ(m->child, nullptr);
    // The wing's launch: the shuttle already out stays where it is.
    order({&shuttle(), other});
    // The group now mixes a shuttle without a region and one already on the ground. Launch runs
    // over both, and the second must keep its region.
    EXPECT_EQ(choose(open(menu_shuttle_orders), "LAUNCH"), nullptr);
    EXPECT_EQ(other->region, region_handle(ground));
}

}  // namespace
