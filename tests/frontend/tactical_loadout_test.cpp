// The tactical computer's load-out tab over the demo tables and a new game
// on the demo carrier: the menus by kind and carrier role, the unit strip's
// pages, the stock lists and their moves, the unit check and replacements,
// the crew transfer, the cargo moves, the carried vehicle and drone, and
// the drone page's cargo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/tactical_loadout.h"
#include "gamedata/gamedata.h"
#include "tests/frontend/tactical_fixture.h"
#include "tests/support/demo_tables.h"
#include "tests/support/kit_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Marks an empty place in the crew transfer's list. The tests count these, so with ten people
// loaded the list still shows ten places holding 255.
constexpr int free_slot = 255;

// Each test starts from a new game with the carrier selected. The helpers either set up the
// globals the tab works on or read back what it drew, by way of the hotspot layers and the
// device's recorded texts.
class Loadout : public TacticalGame {
protected:
    void SetUp() override {
        TacticalGame::SetUp();
        // A fatal assertion only leaves the function it is in, so a failed base set-up returns
        // here as if nothing had happened. Without this line the rest would run on a game that was
        // never built.
        if (HasFatalFailure()) return;
        fe_pass_button = 1;
        select(loadout_carrier, 0);
    }

public:
    // Starts over with a new game inside one test, for tables whose rows each damage the state.
    // SetUp selects the carrier again, so a row that needs another unit must call select after
    // this, and pointers into the old game must be fetched anew.
    void reset() {
        TearDown();
        SetUp();
    }
    // Sets the current unit for functions that take no kind or index, such as
    // loadout_unit_capacity. The index counts from zero, so the fighter shown as FC2 is index 1.
    void select(int kind, int index) {
        fe_ship_kind_cache = kind;
        fe_craft_index_cache = index;
    }
    // Returned by reference, so a test that writes to it changes the class entry itself, which is
    // how the role test switches the carrier's role.
    AssetClass& carrier() { return *asset_manager.classes[0]; }
    // The name must match exactly. An unknown name records a failure but does not stop the test;
    // the carrier is returned only so that the caller has a valid reference.
    AssetClass& class_named(const char* name) {
        for (auto& a : asset_manager.classes)
            if (std::strcmp(a->class_name, name) == 0) return *a;
        ADD_FAILURE() << name;
        return carrier();
    }
    // Looks for a drawn text equal to the whole string, not one containing it. Texts stay in the
    // list until it is cleared, so a test that must prove a fresh drawing clears device.texts
    // first.
    bool shown(const std::string& text) {
        return std::any_of(device.texts.begin(), device.texts.end(), [&](const auto& t) { return t.text == text; });
    }
    // Walks the layer's linked list and adds the comparison itself, which counts as 1 for a
    // matching callback and 0 otherwise.
    int spots(int layer, fe_callback callback) {
        int n = 0;
        for (const fe_hotspot* s = fe_layers[layer]; s; s = s->next) n += s->callback == callback;
        return n;
    }
    // The values are sorted so that the expected lists do not depend on the order in which a page
    // links its hotspots.
    std::vector<int> spot_values(int layer, fe_callback callback) {
        std::vector<int> values;
        for (const fe_hotspot* s = fe_layers[layer]; s; s = s->next)
            if (s->callback == callback) values.push_back(s->value);
        std::sort(values.begin(), values.end());
        return values;
    }
    // The stores of a new game fill the bays; these tests give them room.
    void room_in_the_bays() {
        for (int b = 0; b < 4; ++b) own->bay_free[b] = 100;
    }
    // Every slot of the carrier's category empty.
    void empty_carrier_slots() {
        // Room comes first because a test that empties the slots usually goes on to unload into
        // the stores, and an unload is refused when the bays are full.
        room_in_the_bays();
        for (int s = 0; s < 20; ++s) own->weapon_items[s] = empty_item;
        for (int s = 0; s < 10; ++s) {
            own->pod_items[s] = empty_item;
            // A pod has a state beside its item, and unloading looks at that state, so the two are
            // reset together.
            own->pod_states[s] = 9;
            own->extra_weapon_items[s] = empty_item;
        }
    }

};

// ---- menus ----

TEST_F(Loadout, MenusByKindAndCarrierRole) {
    using v = std::vector<int>;
    // Comparing whole vectors checks the order of the items as well as which ones are there.
    EXPECT_EQ(loadout_menu_items(0), (v{loadout_item_root}));
    EXPECT_EQ(loadout_menu_items(1), (v{loadout_item_back, loadout_item_crew, loadout_item_cargo}));
    EXPECT_EQ(loadout_menu_items(6), (v{loadout_item_back, loadout_item_cargo, loadout_item_crew, loadout_item_drone}));
    EXPECT_EQ(loadout_menu_items(7), (v{loadout_item_back, loadout_item_weapons, loadout_item_cargo, loadout_item_crew}));
    EXPECT_EQ(loadout_menu_items(8), (v{loadout_item_back, loadout_item_weapons}));
    // A menu number outside the table gives an empty list, so a caller can loop over the result
    // without a check.
    EXPECT_TRUE(loadout_menu_items(11).empty());
    struct row {
        const char* role;
        int menu;
        v items;
    };
    // The carrier's menu depends on its role text. Ignoring case, "Unarmed Transport" contains
    // "armed transport", so a plain search for the armed role would match the unarmed one too;
    // having both rows here keeps the two apart.
    const row rows[] = {
        {"FLEET CARRIER", 2, {loadout_item_back, loadout_item_weapons, loadout_item_mines, loadout_item_probes}},
        {"Unarmed Transport", 9, {loadout_item_back, loadout_item_probes}},
        {"ARMED TRANSPORT", 10, {loadout_item_back, loadout_item_mines, loadout_item_probes}},
    };
    for (const row& r : rows) {
        // loadout_kind_menu_of takes only a kind, so the role has to be written into the carrier's
        // class before the call.
        std::snprintf(carrier().role_name, sizeof carrier().role_name, "%s", r.role);
        EXPECT_EQ(loadout_kind_menu_of(loadout_carrier), r.menu) << r.role;
        EXPECT_EQ(loadout_menu_items(loadout_kind_menu_of(loadout_carrier)), r.items) << r.role;
    }
    // Each row holds the kind, the menu listing its units and the menu of a single unit. A
    // shuttle, for example, goes from menu 4 to menu 6.
    const int kinds[][3] = {{loadout_fighter, 3, 8}, {loadout_shuttle, 4, 6}, {loadout_vehicle, 5, 7}};
    for (const auto& k : kinds) {
        EXPECT_EQ(loadout_kind_menu_of(k[0]), k[1]) << k[0];
        EXPECT_EQ(loadout_menu_items(k[1]), (v{loadout_item_back, loadout_item_strip})) << k[0];
        EXPECT_EQ(loadout_unit_menu_of(k[0]), k[2]) << k[0];
    }
    // The transporter has no menu of this sort, which is answered with -1, so the result must be
    // tested before it is used as a menu number.
    EXPECT_EQ(loadout_unit_menu_of(loadout_transporter), -1);
}

TEST_F(Loadout, TheStripPagesByFourAndKeepsItsWidthInTheCentring) {
    // Nine fighters: 1-4, 5-8, then 9 alone.
    AssetClass& a = carrier();
    while (a.fc_count() < 9) a.fc_classes.push_back(a.fc_classes[0]);
    // The second argument is the index of the first unit on the page, not a page number, so the
    // pages start at 0, 4 and 8.
    EXPECT_EQ(loadout_strip_units_from(loadout_fighter, 0), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(loadout_strip_units_from(loadout_fighter, 4), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(loadout_strip_units_from(loadout_fighter, 8), (std::vector<int>{8}));
    // The kind menu: four unit spots and the next arrow on the first page,
    // one spot and no next arrow on the last.
    fe_bitmap fake;
    // The picture gets its size by hand because this test never runs loadout_open, which loads the
    // tab's pictures.
    fake.width = 24;
    fake.height = 20;
    launch_unit_bitmaps[0][1] = fake;
    select(loadout_fighter, 0);
    loadout_first_unit = 0;
    loadout_kind_menu(nullptr);
    // A spot's value is the unit's index in the whole strip and not its place on the page. The
    // lone button on the last page therefore carries 8, not 0.
    EXPECT_EQ(spot_values(2, loadout_unit_menu), (std::vector<int>{0, 1, 2, 3}));
    // On the first page the back item leads to the root menu. On later pages its place is taken by
    // the arrow to the previous four, which is why the count drops to zero below.
    EXPECT_EQ(spots(2, loadout_root_menu), 1);
    loadout_first_unit = 8;
    loadout_kind_menu(nullptr);
    EXPECT_EQ(spot_values(2, loadout_unit_menu), (std::vector<int>{8}));
    EXPECT_EQ(spots(2, loadout_root_menu), 0) << "the back-four arrow stands in the back item's place";
    launch_unit_bitmaps[0][1] = fe_bitmap{};
    // The widths: root 275, back 24, the strip sixteen buttons wide. The
    // strip's width does not shrink with few units, so the bar is not re-centred.
    loadout_pictures[loadout_item_root].width = 275;
    // Menu 3 holds the back item and the strip, 24 + 384 = 408 wide, which is more than the bar's
    // 275. That leaves nothing to centre, so the items start at 78 and 78 + 24 = 102.
    loadout_pictures[loadout_item_back].width = 24;
    loadout_pictures[loadout_item_strip].width = 16 * 24;
    loadout_pictures[loadout_item_weapons].width = 80;
    loadout_bar.width = 275;
    int xs[4] = {};
    // Both the full first page and the last page with one unit must give the same positions. If
    // the width followed a lone 24 wide button, the menu would be 48 wide and its start would jump
    // to 78 + 113 = 191.
    for (const int first : {0, 8}) {
        loadout_first_unit = first;
        // The return value is the number of items placed, which is also how many entries of xs
        // were written.
        ASSERT_EQ(loadout_menu_draw(3, xs, 78), 2);
        EXPECT_EQ(xs[0], 78);
        EXPECT_EQ(xs[1], 102);
    }
    ASSERT_EQ(loadout_menu_draw(8, xs, 78), 2);
    // Back and weapons take 24 + 80 = 104. Half of the remaining 171 is 85 in whole numbers, so
    // the back item stands at 163 and the weapons item at 187.
    EXPECT_EQ(xs[0], 78 + (275 - 104) / 2);
    EXPECT_EQ(xs[1], xs[0] + 24);
    // The pictures are globals that outlast the test object, so the invented sizes are cleared for
    // the tests that follow in the same process.
    for (fe_bitmap& b : loadout_pictures) b = fe_bitmap{};
    loadout_bar = fe_bitmap{};
}

TEST_F(Loadout, TheRootMenuOffersTheKindsTheAssetHas) {
    loadout_pictures[loadout_item_root].width = 275;
    loadout_pictures[loadout_item_cargo].height = 20;
    loadout_root_menu(nullptr);
    EXPECT_EQ(spots(2, loadout_transporter_menu), 1);
    // The transporter opens through a callback of its own, so it is not among the values of the
    // kind menu's spots.
    EXPECT_EQ(spot_values(2, loadout_kind_menu), (std::vector<int>{0, 1, 2, 3}));
    // With no vehicle classes left, value 3 must go. The second drawing finds three values and not
    // seven, which also shows that the menu replaces the layer's old spots.
    class_named("MARAVEL").oc_classes.clear();
    loadout_root_menu(nullptr);
    EXPECT_EQ(spot_values(2, loadout_kind_menu), (std::vector<int>{0, 1, 2}));
    for (fe_bitmap& b : loadout_pictures) b = fe_bitmap{};
}

// ---- stock lists ----

TEST_F(Loadout, StockRangesByKindAndCategory) {
    // The ranges include both ends, so the vehicle's 283 to 283 is a list of one item.
    struct row {
        int kind, category, first, last;
        bool has;
    };
    const row rows[] = {
        {loadout_carrier, 0, 257, 282, true}, {loadout_fighter, 0, 257, 277, true},
        {loadout_vehicle, 0, 283, 283, true}, {loadout_shuttle, 0, 0, -1, false},
        {loadout_carrier, 1, 196, 198, true}, {loadout_carrier, 2, 287, 289, true},
    };
    for (const row& r : rows) {
        // Both start at -5, a value no row expects, to prove that the call writes them even when
        // it returns false. A shuttle gets 0 and -1, an empty range over which a loop from first
        // to last runs zero times.
        int first = -5, last = -5;
        EXPECT_EQ(loadout_stock_range(r.kind, r.category, &first, &last), r.has) << r.kind << " " << r.category;
        EXPECT_EQ(first, r.first);
        EXPECT_EQ(last, r.last);
    }
    // Category 0 is loaded into weapon_items, 1 into pod_items and 2 into extra_weapon_items, as
    // the loading tests show. The carrier's counts here match the lengths that empty_carrier_slots
    // clears.
    EXPECT_EQ(loadout_slot_count(loadout_carrier, 0), 20);
    EXPECT_EQ(loadout_slot_count(loadout_carrier, 1), 10);
    EXPECT_EQ(loadout_slot_count(loadout_carrier, 2), 10);
    EXPECT_EQ(loadout_slot_count(loadout_fighter, 0), 10);
    EXPECT_EQ(loadout_slot_count(loadout_vehicle, 0), 10);
    EXPECT_EQ(loadout_slot_count(loadout_shuttle, 0), 0);
}

TEST_F(Loadout, LoadingAndUnloadingTheCarriersLaunchers) {
    empty_carrier_slots();
    own->items[260] = 2;
    // Into the first empty slot, one from the stores each time.
    own->weapon_items[0] = 259;
    // The arguments are kind, index, category and item. Slot 0 already holds 259, so the 260 goes
    // into slot 1 and the stock falls from 2 to 1.
    EXPECT_EQ(loadout_load_one(loadout_carrier, 0, 0, 260), loadout_moved);
    // The unary plus hands the macro an int copy. EXPECT_EQ takes its arguments by reference,
    // which a packed field could not be bound to, and it would print a byte as a character.
    EXPECT_EQ(+own->weapon_items[1], 260);
    EXPECT_EQ(+own->items[260], 1);
    select(loadout_carrier, 0);
    // loadout_count_loaded works from the category and range in loadout_stock. They are filled in
    // by hand because this test has not opened the list, and they must be set before the count.
    loadout_stock.category = 0;
    loadout_stock_range(loadout_carrier, 0, &loadout_stock.first, &loadout_stock.last);
    loadout_count_loaded();
    // The loaded counts are indexed from the start of the range, so item 259 is entry 2 and item
    // 260 is entry 3.
    EXPECT_EQ(loadout_stock.loaded[259 - 257], 1);
    EXPECT_EQ(loadout_stock.loaded[260 - 257], 1);
    // Back out of the first slot holding it.
    EXPECT_EQ(loadout_unload_one(loadout_carrier, 0, 0, 260), loadout_moved);
    EXPECT_EQ(+own->weapon_items[1], empty_item);
    EXPECT_EQ(+own->items[260], 2);
    // The only 260 has just gone back to the stores, so the answer is that none is loaded, which
    // differs from loadout_kept, where one is loaded but cannot leave.
    EXPECT_EQ(loadout_unload_one(loadout_carrier, 0, 0, 260), loadout_not_loaded);
    // Nothing in the stores, no slot free.
    own->items[261] = 0;
    EXPECT_EQ(loadout_load_one(loadout_carrier, 0, 0, 261), loadout_no_stock);
    for (int s = 0; s < 20; ++s) own->weapon_items[s] = 259;
    // Item 260 still has two in stock here, so only the full launchers can stop the move. The
    // stock must still read 2 afterwards: a refused load may not use up an item.
    EXPECT_EQ(loadout_load_one(loadout_carrier, 0, 0, 260), loadout_no_slot);
    EXPECT_EQ(+own->items[260], 2);
    // Stores that cannot take one back keep it in its slot.
    own->bay_free[2] = own->bay_free[3] = 0;
    own->items[259] = 0;
    // Bays 0 and 1 still have room, yet the item is refused, so free space in the wrong bay does
    // not help. Slot and stock must both stay as they were, or the item would be lost or doubled.
    EXPECT_EQ(loadout_unload_one(loadout_carrier, 0, 0, 259), loadout_kept);
    EXPECT_EQ(+own->weapon_items[0], 259);
    EXPECT_EQ(+own->items[259], 0);
}

TEST_F(Loadout, ProbesMarkTheirSlotAndADeployedProbeStays) {
    empty_carrier_slots();
    own->items[197] = 3;
    EXPECT_EQ(loadout_load_one(loadout_carrier, 0, 1, 197), loadout_moved);
    EXPECT_EQ(+own->pod_items[0], 197);
    // Loading a probe writes the pod's state as well as its item. The other two categories have no
    // state that these tests look at.
    EXPECT_EQ(+own->pod_states[0], 6);
    own->pod_states[0] = 10;
    // The bays have room, so it is the pod's state alone that holds the probe back. The stock
    // stays at 2, the figure left by the load above.
    EXPECT_EQ(loadout_unload_one(loadout_carrier, 0, 1, 197), loadout_kept);
    EXPECT_EQ(+own->pod_items[0], 197);
    EXPECT_EQ(+own->items[197], 2);
    // A probe in another pod still comes out.
    EXPECT_EQ(loadout_load_one(loadout_carrier, 0, 1, 197), loadout_moved);
    // Pods 0 and 1 now both hold a 197. The search must pass over pod 0, whose state keeps its
    // probe, and go on to pod 1 instead of giving up at the first match.
    EXPECT_EQ(loadout_unload_one(loadout_carrier, 0, 1, 197), loadout_moved);
    EXPECT_EQ(+own->pod_items[1], empty_item);
    EXPECT_EQ(+own->pod_items[0], 197);
    // Mines go to their own ten slots.
    own->items[288] = 1;
    EXPECT_EQ(loadout_load_one(loadout_carrier, 0, 2, 288), loadout_moved);
    EXPECT_EQ(+own->extra_weapon_items[0], 288);
}

TEST_F(Loadout, UnlimitedStoresNeitherGiveNorTake) {
    empty_carrier_slots();
    own->free_unload = 1;
    own->items[262] = 0;
    // With free_unload set, an item whose count is zero still reports one in stock, which is what
    // lets the load below go through.
    EXPECT_EQ(loadout_stock_of(262), 1);
    EXPECT_EQ(loadout_load_one(loadout_carrier, 0, 0, 262), loadout_moved);
    // Neither move touches the real count. If the unload added one without the load having taken
    // one, repeated moves would build up stock.
    EXPECT_EQ(+own->items[262], 0);
    EXPECT_EQ(loadout_unload_one(loadout_carrier, 0, 0, 262), loadout_moved);
    EXPECT_EQ(+own->items[262], 0);
    // The row reads "UNLIMITED" and offers both arrows.
    select(loadout_carrier, 0);
    stock_list_open(0);
    EXPECT_TRUE(shown("UNLIMITED"));
    EXPECT_EQ(spots(5, stock_load_clicked), 20);
}

TEST_F(Loadout, AFightersSlotsAreArmedThroughTheRowButtons) {
    // Index 1 is the second fighter, which the page titles FC2.
    select(loadout_fighter, 1);
    room_in_the_bays();
    for (int s = 0; s < 10; ++s) own->fc[1].weapons[s] = empty_item;
    own->items[258] = 1;
    stock_list_open(0);
    EXPECT_EQ(loadout_stock.first, 257);
    EXPECT_EQ(loadout_stock.last, 277);
    // The handlers are called directly with a made-up hotspot. They read the row from its value,
    // counted from the start of the list, so 258 is row 258 - 257 = 1.
    fe_hotspot spot{};
    spot.value = 258 - 257;
    stock_load_clicked(&spot);
    EXPECT_EQ(+own->fc[1].weapons[0], 258);
    // A click also makes its item the selected one and brings the loaded count up to date, so the
    // list and the slots agree without being opened again.
    EXPECT_EQ(loadout_stock.selected, 258);
    EXPECT_EQ(loadout_stock.loaded[1], 1);
    EXPECT_TRUE(shown("FC2 TACTICAL_WEAPONSLOT"));
    // A second click finds no stock: nothing moves.
    stock_load_clicked(&spot);
    // The only 258 went into slot 0. A second one in slot 1 would mean that the click loaded
    // without taking from the stores.
    EXPECT_EQ(+own->fc[1].weapons[1], empty_item);
    stock_unload_clicked(&spot);
    EXPECT_EQ(+own->fc[1].weapons[0], empty_item);
    EXPECT_EQ(+own->items[258], 1);
    // Unloading what no slot holds shows the notice.
    device.texts.clear();
    // The recorded texts were cleared just before, so the notice found below must come from this
    // click.
    stock_unload_clicked(&spot);
    EXPECT_TRUE(shown("TRADCOM_MSG1"));
}

// A row redrawn after a move keeps the arrows it has: clicks pile up no
// further hotspots on the list's layer.
TEST_F(Loadout, RowClicksKeepTheListsHotspotCount) {
    empty_carrier_slots();
    own->items[262] = 5;
    own->items[263] = 2;
    select(loadout_carrier, 0);
    stock_list_open(0);
    // Counts every hotspot on the layer whatever its callback, so that a spare unload arrow or any
    // other leftover would show up too.
    auto all = [] {
        int n = 0;
        for (const fe_hotspot* s = fe_layers[5]; s; s = s->next) ++n;
        return n;
    };
    const int before = all();
    // Without some arrows on the list, the comparison of the counts would pass while testing
    // nothing.
    ASSERT_GT(spots(5, stock_load_clicked), 1);
    fe_hotspot spot{};
    // Item 262 is loaded three times and 263 once. The spot still points at 262 for the unload, so
    // 262 ends with 3 - 1 = 2 loaded and 5 - 3 + 1 = 3 in stock, and 263 with one left.
    for (const int row : {262 - 257, 262 - 257, 263 - 257, 262 - 257}) {
        spot.value = row;
        stock_load_clicked(&spot);
    }
    stock_unload_clicked(&spot);
    EXPECT_EQ(all(), before);
    EXPECT_EQ(loadout_stock.loaded[262 - 257], 2);
    EXPECT_EQ(+own->items[262], 3);
    EXPECT_EQ(+own->items[263], 1);
}

// ---- the unit check and replacements ----

TEST_F(Loadout, EachUnitCheckLine) {
    // In the expected results, answer 0 is a unit at hand, 1 one that is destroyed or whose crew
    // ejected, and 2 one that is away. A null first or second means that no such line is drawn,
    // and replace says whether the button is offered.
    struct row {
        const char* what;
        int kind, index;
        std::function<void(GAMER_CLASS&)> setup;
        int answer;
        const char* first;
        const char* second;
        bool replace;
    };
    auto destroyed_fc = [](GAMER_CLASS& g) { g.fc[0].status = craft_destroyed; };
    const row rows[] = {
        {"carrier", loadout_carrier, 0, [](GAMER_CLASS&) {}, 0, nullptr, nullptr, false},
        {"transporter", loadout_transporter, 0, [](GAMER_CLASS&) {}, 0, nullptr, nullptr, false},
        {"fighter aboard", loadout_fighter, 0, [](GAMER_CLASS&) {}, 0, nullptr, nullptr, false},
        {"fighter away", loadout_fighter, 0, [](GAMER_CLASS& g) { g.fc[0].status = craft_deployed; }, 2,
         "LOGISTIX_REPAIRSTAT19", nullptr, false},
        {"fighter destroyed, no spare", loadout_fighter, 0, [&](GAMER_CLASS& g) {
             destroyed_fc(g);
             g.items[spare_fighter] = 0;
         }, 1, "TACTICAL_UNITDESTROYED", "TACTICAL_NOSPAREUNIT", false},
        {"fighter destroyed, spare, free bay", loadout_fighter, 0, [&](GAMER_CLASS& g) {
             destroyed_fc(g);
             g.items[spare_fighter] = 1;
             g.fc_bays[0] = 255;
         }, 1, "TACTICAL_UNITDESTROYED", "TACTICAL_REPLACEFC", true},
        {"fighter destroyed, spare, bays taken or damaged", loadout_fighter, 0, [&](GAMER_CLASS& g) {
             destroyed_fc(g);
             g.items[spare_fighter] = 1;
             // Each bay holds the index of the fighter in it, and 255 stands for a free one. Here
             // all are taken but bay 1, and component 35 is put out of action, so the spare has
             // nowhere to go although a bay is unoccupied.
             for (int b = 0; b < 16; ++b) g.fc_bays[b] = uint8_t(b);
             g.fc_bays[1] = 255;
             g.components[35].condition = 0;
             // Called after the condition is written, so that the check sees the component's new
             // state and not the one it had before.
             g.components[35].update_state();
         }, 1, "TACTICAL_UNITDESTROYED", "TACTICAL_NOFCBAY", false},
        {"pod out, no spare", loadout_fighter, 0, [](GAMER_CLASS& g) {
             g.fc[0].status = craft_pod;
             g.items[spare_fighter] = 0;
         }, 1, "TACTICAL_CREWEJECTED", nullptr, false},
        {"pod out, spare", loadout_fighter, 0, [](GAMER_CLASS& g) {
             g.fc[0].status = craft_pod;
             // A spare changes the second line but brings no button: while the pod is out, the
             // crew has to be recovered first. Without a spare there is no second line at all,
             // unlike for a destroyed fighter.
             g.items[spare_fighter] = 1;
         }, 1, "TACTICAL_CREWEJECTED", "TACTICAL_RECOVERPOD", false},
        {"shuttle destroyed, no spare", loadout_shuttle, 1, [](GAMER_CLASS& g) {
             g.sc[1].status = craft_destroyed;
             g.items[spare_shuttle] = 0;
         }, 1, "TACTICAL_UNITDESTROYED", "TACTICAL_NOSPAREUNIT", false},
        {"shuttle destroyed, bay destroyed", loadout_shuttle, 1, [](GAMER_CLASS& g) {
             g.sc[1].status = craft_destroyed;
             g.items[spare_shuttle] = 1;
             // The same component 58 blocks both shuttles and vehicles, but each kind has its own
             // text for it, so the two rows expect different second lines.
             g.components[58].condition = 0;
             g.components[58].update_state();
         }, 1, "TACTICAL_UNITDESTROYED", "TACTICAL_SCBAYDAMAGED", false},
        {"shuttle destroyed, spare", loadout_shuttle, 1, [](GAMER_CLASS& g) {
             g.sc[1].status = craft_destroyed;
             g.items[spare_shuttle] = 1;
         }, 1, "TACTICAL_UNITDESTROYED", "TACTICAL_REPLACESC", true},
        {"vehicle destroyed, bay destroyed", loadout_vehicle, 0, [](GAMER_CLASS& g) {
             g.oc[0].status = craft_destroyed;
             g.items[spare_vehicle] = 1;
             g.components[58].condition = 0;
             g.components[58].update_state();
         }, 1, "TACTICAL_UNITDESTROYED", "TACTICAL_SCBAYDESTROYED", false},
        {"vehicle destroyed, spare", loadout_vehicle, 0, [](GAMER_CLASS& g) {
             g.oc[0].status = craft_destroyed;
             g.items[spare_vehicle] = 1;
         }, 1, "TACTICAL_UNITDESTROYED", "TACTICAL_USEINVENTORY", true},
        {"drone destroyed, no spare", loadout_drone, 1, [](GAMER_CLASS& g) {
             g.drones[1].status = craft_destroyed;
             g.items[spare_drone] = 0;
         }, 1, "TACTICAL_UNITDESTROYED", "TACTICAL_NOSPAREUNIT", false},
        {"drone destroyed, spare", loadout_drone, 1, [](GAMER_CLASS& g) {
             g.drones[1].status = craft_destroyed;
             g.items[spare_drone] = 1;
         }, 1, "TACTICAL_UNITDESTROYED", "TACTICAL_USEINVENTORY", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Rows destroy craft, change spares and damage components, and any of these left over
        // would alter the next row's result.
        reset();
        r.setup(*own);
        // loadout_unit_state only works out the result, while loadout_unit_check below also draws
        // it. Both are called with the same unit so that the drawing cannot drift away from the
        // decision.
        const loadout_unit_lines l = loadout_unit_state(r.kind, r.index);
        EXPECT_EQ(l.answer, r.answer);
        // EXPECT_STREQ treats null and an empty string as different, so both sides turn null into
        // an empty string first.
        EXPECT_STREQ(l.first ? l.first : "", r.first ? r.first : "");
        EXPECT_STREQ(l.second ? l.second : "", r.second ? r.second : "");
        EXPECT_EQ(l.replace, r.replace);
        // What the check draws: the title's line, the second line, the button.
        device.texts.clear();
        EXPECT_EQ(loadout_unit_check(r.kind, r.index, 0), r.answer);
        // The first line is drawn behind the craft's title and a space. The second stands alone,
        // so it is looked up without the title.
        if (r.first) EXPECT_TRUE(shown(logistix_craft_title(r.kind, r.index) + " " + r.first));
        if (r.second) EXPECT_TRUE(shown(r.second));
        EXPECT_EQ(spots(3, loadout_replace_clicked), r.replace ? 1 : 0);
    }
}

TEST_F(Loadout, ReplacementsTakeTheSpareAndSetTheUnitUpAfresh) {
    struct row {
        int kind, index, spare;
        std::function<void(GAMER_CLASS&)> destroy;
        std::function<bool(GAMER_CLASS&)> ready;
    };
    const row rows[] = {
        {loadout_fighter, 2, spare_fighter,
         [](GAMER_CLASS& g) {
             g.fc[2].status = craft_destroyed;
             // A destroyed fighter's bay is freed by hand, because a replacement needs a free bay
             // and setting the status alone does not clear it.
             for (uint8_t& b : g.fc_bays)
                 if (b == 2) b = 255;
         },
         [](GAMER_CLASS& g) {
             // The new fighter must stand in exactly one bay. A count of zero would leave it
             // without a place, and two would block a bay for another fighter.
             return g.fc[2].status != craft_destroyed && std::count(std::begin(g.fc_bays), std::end(g.fc_bays), 2) == 1;
         }},
        {loadout_shuttle, 1, spare_shuttle, [](GAMER_CLASS& g) { g.sc[1].status = craft_destroyed; },
         [](GAMER_CLASS& g) { return g.sc[1].status != craft_destroyed; }},
        {loadout_vehicle, 1, spare_vehicle, [](GAMER_CLASS& g) { g.oc[1].status = craft_destroyed; },
         [](GAMER_CLASS& g) { return g.oc[1].status != craft_destroyed; }},
        {loadout_drone, 0, spare_drone, [](GAMER_CLASS& g) { g.drones[0].status = craft_destroyed; },
         [](GAMER_CLASS& g) { return g.drones[0].status != craft_destroyed && g.drones[0].items[0] == empty_item; }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        reset();
        r.destroy(*own);
        // Without a spare nothing changes.
        own->items[r.spare] = 0;
        // A refusal must leave the unit destroyed, not half set up, which is why ready is expected
        // to be false right after it.
        EXPECT_FALSE(loadout_replace(r.kind, r.index));
        EXPECT_FALSE(r.ready(*own));
        // Two spares rather than one, so that the count of 1 afterwards shows that a single spare
        // was taken and not that the stock was cleared.
        own->items[r.spare] = 2;
        EXPECT_TRUE(loadout_replace(r.kind, r.index));
        EXPECT_TRUE(r.ready(*own));
        EXPECT_EQ(+own->items[r.spare], 1);
        // A unit that is whole is not replaced again.
        EXPECT_FALSE(loadout_replace(r.kind, r.index));
    }
}

TEST_F(Loadout, TheReplaceButtonOpensTheFightersWeaponsPage) {
    own->fc[0].status = craft_destroyed;
    for (uint8_t& b : own->fc_bays)
        if (b == 0) b = 255;
    own->items[spare_fighter] = 1;
    select(loadout_fighter, 0);
    // For a destroyed fighter the weapons item leads to the unit check with its replace button.
    // The stock list appears once the fighter is replaced.
    loadout_item_run(loadout_item_weapons);
    // This has to be fatal: the next line reads through the layer's first hotspot, which would be
    // null on an empty layer.
    ASSERT_EQ(spots(3, loadout_replace_clicked), 1);
    // The walk works on a copy because the handler opens another page, which can replace the very
    // list the hotspot came from while it is still running.
    fe_hotspot spot = *fe_layers[3];
    while (spot.callback != loadout_replace_clicked && spot.next) spot = *spot.next;
    loadout_replace_clicked(&spot);
    EXPECT_NE(+own->fc[0].status, craft_destroyed);
    // The fighter's own range, 257 to 277, shows that the handler went straight on to the weapons
    // list after the replacement.
    EXPECT_EQ(loadout_stock.first, 257);
    EXPECT_EQ(loadout_stock.last, 277);
    EXPECT_TRUE(shown("WEAPONS"));
}

// ---- crew ----

TEST_F(Loadout, CrewCapacitiesAndTheTransfersList) {
    struct row {
        int kind, index, duty, capacity;
    };
    // Being aboard is recorded as a duty code for each unit. A shuttle's code is
    // shuttle_crew_first plus its index, so two shuttles never share one.
    const row rows[] = {{loadout_transporter, 0, 841, 10}, {loadout_shuttle, 1, 843, 20}, {loadout_vehicle, 1, 884, 4}};
    for (const row& r : rows) {
        select(r.kind, r.index);
        crew_transfer_target(r.kind, r.index);
        EXPECT_EQ(loadout_crew.duty, r.duty);
        EXPECT_EQ(loadout_crew.capacity, r.capacity);
    }
    // The eleventh marine does not go onto the transporter.
    select(loadout_transporter, 0);
    crew_transfer_target(loadout_transporter, 0);
    int added = 0;
    // Goes through forty slots but stops after eleven usable people, one more than the
    // transporter's ten places.
    for (int slot = 77; slot < 117 && added < 11; ++slot) {
        PERSON_CLASS* p = own->person(slot);
        if (!p || !p->is_real() || !p->is_alive()) continue;
        // Everyone is put on station first, so that no earlier duty can block the move and only
        // the capacity decides.
        p->duty = int16_t(duty_code::on_station);
        const bool moved = loadout_crew_add(slot);
        // added counts the attempts, not the successes. It runs from 0 to 9 for the ten that fit
        // and is 10 at the eleventh, which must fail and leave that person's duty alone.
        EXPECT_EQ(moved, added < 10) << slot;
        if (moved) EXPECT_EQ(+own->person_duty(slot), duty_code::transporter);
        else EXPECT_EQ(+own->person_duty(slot), duty_code::on_station);
        ++added;
    }
    // Makes sure that the eleventh attempt took place; with fewer people alive, the capacity limit
    // would never have been reached.
    ASSERT_EQ(added, 11);
    // The list is found again from the duties, and one comes off.
    crew_transfer_target(loadout_transporter, 0);
    // The target is set again without loading anybody, so the ten people found must come from
    // their duty codes. The other ten places are free.
    EXPECT_EQ(std::count(loadout_crew.list.begin(), loadout_crew.list.end(), free_slot), 10);
    const int first = loadout_crew.list[0];
    EXPECT_TRUE(loadout_crew_remove(first));
    EXPECT_EQ(+own->person_duty(first), duty_code::on_station);
    EXPECT_FALSE(loadout_crew_remove(first));
    // Taking someone off leaves a gap: the nine others do not move up into the first place. A loop
    // over the list must therefore skip free places and not stop at the first one.
    EXPECT_EQ(loadout_crew.list[0], free_slot);
}

TEST_F(Loadout, WhoMayMoveByDuty) {
    struct row {
        const char* what;
        int slot;
        std::function<void(GAMER_CLASS&, PERSON_CLASS&)> setup;
        bool may;
    };
    const row rows[] = {
        {"on station", 80, [](GAMER_CLASS&, PERSON_CLASS& p) { p.duty = int16_t(duty_code::on_station); }, true},
        {"dead", 80, [](GAMER_CLASS&, PERSON_CLASS& p) { p.state = int16_t(person_dead); }, false},
        {"pilot of a fighter aboard", 9, [](GAMER_CLASS&, PERSON_CLASS& p) {
             p.duty = int16_t(duty_code::pilot_first + 1);
         }, true},
        {"pilot of a fighter away", 9, [](GAMER_CLASS& g, PERSON_CLASS& p) {
             // The number added to pilot_first is the fighter's index, so this pilot belongs to
             // fighter 1. It is that craft's status, not the person's, that stops the move.
             p.duty = int16_t(duty_code::pilot_first + 1);
             g.fc[1].status = craft_deployed;
         }, false},
        {"copilot of a fighter away", 10, [](GAMER_CLASS& g, PERSON_CLASS& p) {
             // The same rule for the second seat, with another fighter: copilot_first + 3 must be
             // matched with fighter 3.
             p.duty = int16_t(duty_code::copilot_first + 3);
             g.fc[3].status = craft_deployed;
         }, false},
        {"in an evacuation pod", 9, [](GAMER_CLASS&, PERSON_CLASS& p) {
             p.duty = int16_t(duty_code::evacuation_pod_first + 2);
         }, false},
        {"away at a site", 80, [](GAMER_CLASS&, PERSON_CLASS& p) { p.duty = int16_t(duty_code::away_at_site); }, false},
        {"aboard a shuttle that is out", 80, [](GAMER_CLASS& g, PERSON_CLASS& p) {
             p.duty = int16_t(duty_code::shuttle_crew_first + 1);
             g.sc[1].status = craft_deployed;
         }, false},
        {"aboard a shuttle in its bay", 80, [](GAMER_CLASS&, PERSON_CLASS& p) {
             // The same duty as in the row before, but the shuttle is in its bay. Being aboard is
             // no obstacle in itself.
             p.duty = int16_t(duty_code::shuttle_crew_first + 1);
         }, true},
        {"hijacking a destroyed shuttle", 80, [](GAMER_CLASS& g, PERSON_CLASS& p) {
             p.duty = int16_t(duty_code::hijacked_shuttle_first);
             g.sc[0].status = craft_destroyed;
         }, false},
    };
    for (const row& r : rows) {
        // The rows change both people and craft, so each begins with a new game. The person is
        // looked up after this, not before.
        reset();
        PERSON_CLASS* p = own->person(r.slot);
        ASSERT_NE(p, nullptr) << r.what;
        r.setup(*own, *p);
        EXPECT_EQ(loadout_crew_may_move(r.slot), r.may) << r.what;
    }
}

TEST_F(Loadout, MarinesMoveOntoAShuttleAndOffThroughTheRows) {
    select(loadout_shuttle, 0);
    crew_transfer_target(loadout_shuttle, 0);
    crew_transfer_page(5, true);
    // Forty marines, twenty a page, add and remove buttons on each row.
    fe_hotspot* add = nullptr;
    // The row's buttons are told apart by their picture. Value 0 is the first row, and the address
    // of the arrow's bitmap picks the add button among that row's spots.
    for (fe_hotspot* s = fe_layers[5]; s; s = s->next)
        if (s->value == 0 && s->bitmap == &fe_arrows[2][1]) add = s;
    ASSERT_NE(add, nullptr);
    // The first row of the page shows the first slot of its group, so this is the person whom the
    // button found above will move.
    const int slot = loadout_crew_groups[5].first;
    own->person(slot)->duty = int16_t(duty_code::on_station);
    // The handler is given a copy, since drawing the rows again can replace the hotspots on the
    // layer.
    fe_hotspot copy = *add;
    copy.callback(&copy);
    EXPECT_EQ(+own->person_duty(slot), duty_code::shuttle_crew_first);
    // A shuttle out on a mission takes nobody and gives nobody back.
    own->sc[0].status = craft_deployed;
    EXPECT_FALSE(loadout_crew_remove(slot));
    // With the shuttle back in its bay the same person comes off, which shows that the refusal was
    // due to the status and left the person aboard.
    own->sc[0].status = craft_ready;
    EXPECT_TRUE(loadout_crew_remove(slot));
    // Prisoners get no buttons.
    crew_transfer_page(7, true);
    int buttons = 0;
    for (fe_hotspot* s = fe_layers[5]; s; s = s->next) buttons += s->bitmap == &fe_arrows[2][1];
    EXPECT_EQ(buttons, 0);
}

// ---- cargo ----

TEST_F(Loadout, CargoMovesIntoTheShuttleUntilItsSpaceRunsOut) {
    select(loadout_shuttle, 0);
    // The value 99 means nothing carried. A vehicle or drone on board takes up space, and the free
    // space is expected to equal the whole capacity below.
    own->sc[0].oc = own->sc[0].drone = 99;
    for (int i = 0; i < 462; ++i) own->sc[0].cargo[i] = 0;
    // The stock must outlast the hold. Empty stores also answer with nullptr, so if they ran out
    // first the loop would go on to its limit of 1000 without ever seeing the notice.
    own->items[0] = 400;
    const int capacity = loadout_unit_capacity();
    ASSERT_GT(capacity, 0);
    EXPECT_EQ(loadout_unit_free(), capacity);
    int moved = 0;
    const char* notice = nullptr;
    while (!(notice = loadout_cargo_load_one(0)) && moved < 1000) ++moved;
    EXPECT_STREQ(notice, "TRADCOM_MSG6");
    // Only whole units fit, hence the division in whole numbers: a hold of 205 and a unit size of
    // 10 would take 20 and leave 5 unused.
    EXPECT_EQ(moved, capacity / item_row(0)->unit_size());
    EXPECT_EQ(+own->sc[0].cargo[0], moved);
    EXPECT_EQ(+own->items[0], 400 - moved);
    EXPECT_TRUE(loadout_cargo_unload_one(0));
    EXPECT_EQ(+own->sc[0].cargo[0], moved - 1);
    // Nothing in the stores: nothing moves, quietly.
    own->items[1] = 0;
    // A null answer only means that there is no notice to show. It is returned for a successful
    // move and for empty stores alike, so the hold's count is checked as well.
    EXPECT_EQ(loadout_cargo_load_one(1), nullptr);
    EXPECT_EQ(+own->sc[0].cargo[1], 0);
    EXPECT_FALSE(loadout_cargo_unload_one(1));
}

TEST_F(Loadout, UnloadAllAndItsLeftovers) {
    select(loadout_vehicle, 0);
    room_in_the_bays();
    for (int i = 0; i < 462; ++i) own->oc[0].cargo[i] = 0;
    // The three results are told apart by their notice: MSG3 for a hold that was empty from the
    // start, MSG5 when everything went, and MSG4 when something had to stay.
    EXPECT_STREQ(loadout_cargo_unload_all(), "TRADCOM_MSG3");
    own->oc[0].cargo[0] = 5;
    // Item 42 lies past the first cargo page, which ends at 41, so this checks that unloading
    // covers the whole hold and not just one page.
    own->oc[0].cargo[42] = 3;
    EXPECT_STREQ(loadout_cargo_unload_all(), "TRADCOM_MSG5");
    EXPECT_FALSE(loadout_unit_holds_cargo());
    // Stores with room for two units of each bay's items: every item stops
    // at its first unit that does not fit and the next is tried.
    own->oc[0].cargo[0] = 5;
    own->oc[0].cargo[1] = 4;
    const int s0 = own->items[0], s1 = own->items[1];
    // An item's hold category decides which bay takes it. Only that bay is limited here; the
    // others keep the room given above.
    const int bay = own->bay_index(item_row(0)->hold_category());
    own->bay_free[bay] = int16_t(2 * item_row(0)->unit_size());
    EXPECT_STREQ(loadout_cargo_unload_all(), "TRADCOM_MSG4");
    // Only the sum over both items is checked, two moved and 9 - 2 = 7 left, so the test does not
    // depend on how the room is shared between them.
    EXPECT_EQ(+own->items[0] - s0 + own->items[1] - s1, 2);
    EXPECT_EQ(+own->oc[0].cargo[0] + own->oc[0].cargo[1], 7);
    // A large stack: what fits goes, the rest stays in the hold.
    for (int i = 0; i < 462; ++i) own->oc[0].cargo[i] = 0;
    own->oc[0].cargo[0] = 900;
    // Room for exactly 300 of the 900, so 600 stay aboard. Stock and hold together must still make
    // the same total.
    own->bay_free[bay] = int16_t(300 * item_row(0)->unit_size());
    const int s2 = own->items[0];
    EXPECT_STREQ(loadout_cargo_unload_all(), "TRADCOM_MSG4");
    EXPECT_EQ(+own->items[0] - s2, 300);
    EXPECT_EQ(+own->oc[0].cargo[0], 600);
}

TEST_F(Loadout, TheTransporterHoldsItsOwnStore) {
    select(loadout_transporter, 0);
    room_in_the_bays();
    own->items[2] = 3;
    // Measured before the load, because the store may already hold something in a new game. The
    // test then looks only at the change, one unit's size.
    const int free = loadout_unit_free();
    EXPECT_EQ(loadout_unit_capacity(), 1500);
    EXPECT_EQ(loadout_cargo_load_one(2), nullptr);
    EXPECT_EQ(+own->get_transporter_count(2), 1);
    EXPECT_EQ(loadout_unit_free(), free - item_row(2)->unit_size());
    EXPECT_TRUE(loadout_cargo_unload_one(2));
    EXPECT_EQ(+own->get_transporter_count(2), 0);
    EXPECT_EQ(+own->items[2], 3);
}

TEST_F(Loadout, ZeroCapacitiesShowEmptyGauges) {
    select(loadout_vehicle, 0);
    class_named("BURROWER").cargo_bay_capacity_ = 0;
    EXPECT_EQ(loadout_unit_capacity(), 0);
    // The drawing has to cope with a capacity of zero, where working out the filled share by
    // division would divide by zero.
    cargo_gauges_draw(true, -1);
    EXPECT_TRUE(shown("OC1 TACTICAL_CARGOBAY"));
    // A unit outside the asset's classes has no capacity either.
    select(loadout_shuttle, 9);
    EXPECT_EQ(loadout_unit_capacity(), 0);
    // There is nothing to compare afterwards; the point is that drawing a unit that does not exist
    // returns at all.
    cargo_gauges_draw(true, -1);
}

TEST_F(Loadout, TheCargoPageDrawsItsRowsAndTheCarriedUnits) {
    select(loadout_shuttle, 0);
    for (int i = 0; i < 462; ++i) own->sc[0].cargo[i] = 0;
    for (int item = 0; item < 42; ++item) own->items[item] = 0;
    // Item 3 is only in the stores and item 5 only in the hold, so each of the two reasons for a
    // row to have arrows is met once.
    own->items[3] = 2;
    own->sc[0].cargo[5] = 1;
    const auto load_arrows = [] {
        int n = 0;
        // The horizontal position is compared as well as the picture, so that only the arrows of
        // one column are counted.
        for (const fe_hotspot* s = fe_layers[3]; s; s = s->next) n += s->bitmap == &fe_arrows[0][1] && s->left == 343;
        return n;
    };
    cargo_page(0, true);
    EXPECT_TRUE(shown("TACTICAL_INSTOCK"));
    EXPECT_TRUE(shown(logistix_craft_title(loadout_shuttle, 0)));
    EXPECT_TRUE(shown("TACTICAL_CRAFTLOADED"));
    EXPECT_TRUE(shown("TACTICAL_DRONELOADED"));
    EXPECT_EQ(loadout_cargo.first, 0);
    EXPECT_EQ(loadout_cargo.last, 41);
    // Arrows on the rows with stock or cargo only.
    EXPECT_EQ(load_arrows(), 2);
    // A shuttle that is away offers no moves and no unload-all button.
    own->sc[0].status = craft_deployed;
    cargo_page(0, true);
    // No arrows at all also means that drawing the page again removed the two from the earlier
    // drawing.
    EXPECT_EQ(load_arrows(), 0);
}

// ---- carried units ----

TEST_F(Loadout, TheCarriedVehicleAndThe750Rule) {
    // The capacity belongs to the class, so changing it here affects both shuttles this test uses.
    AssetClass& shuttle = class_named("DRAYMAN");
    shuttle.cargo_bay_capacity_ = 2000;
    for (int s = 0; s < 16; ++s) own->sc[s].oc = own->sc[s].drone = 99;
    // Vehicle 2 moves from shuttle 0 to shuttle 1.
    own->sc[0].oc = 1;
    // The second argument is the choice in the list: 0 is none and n is the vehicle with index n -
    // 1. Choice 2 therefore puts index 1 into the shuttle.
    const std::string loaded = loadout_carry_vehicle(1, 2);
    EXPECT_EQ(+own->sc[1].oc, 1);
    // A vehicle can be aboard one shuttle only, so loading it here must clear the entry of the
    // shuttle that had it.
    EXPECT_EQ(+own->sc[0].oc, 99);
    EXPECT_NE(loaded.find("TACTICAL_LOADED"), std::string::npos);
    // Without 750 units free a shuttle takes no vehicle, but one that
    // carries a vehicle switches to another.
    shuttle.cargo_bay_capacity_ = 700;
    // Shuttle 0 carries nothing and has at most 700 units free, short of the 750 needed. Shuttle 1
    // passes below because it already carries a vehicle.
    EXPECT_EQ(loadout_carry_vehicle(0, 1), "TRADCOM_MSG2");
    EXPECT_EQ(+own->sc[0].oc, 99);
    loadout_carry_vehicle(1, 1);
    EXPECT_EQ(+own->sc[1].oc, 0);
    // The none entry unloads it; a vehicle out on the surface is only available.
    EXPECT_NE(loadout_carry_vehicle(1, 0).find("TACTICAL_UNLOADED"), std::string::npos);
    EXPECT_EQ(+own->sc[1].oc, 99);
    // The space is restored first, so that the vehicle's own status is the only thing left that
    // can prevent the loading.
    shuttle.cargo_bay_capacity_ = 2000;
    own->oc[1].status = craft_deployed;
    EXPECT_NE(loadout_carry_vehicle(1, 2).find("TACTICAL_AVAILABLE"), std::string::npos);
    EXPECT_EQ(+own->sc[1].oc, 99);
}

TEST_F(Loadout, TheCarriedDroneAndItsChoices) {
    AssetClass& shuttle = class_named("DRAYMAN");
    for (int s = 0; s < 16; ++s) own->sc[s].oc = own->sc[s].drone = 99;
    shuttle.cargo_bay_capacity_ = 200;
    // As many drones as shuttle classes; a drone carried switches without the space test.
    EXPECT_EQ(loadout_drone_count(), carrier().sc_count());
    own->sc[0].drone = 0;
    // Choice 2 is the drone with index 1, and the text counts from one like the choice. Shuttle 0
    // already has a drone, so the small hold does not matter.
    EXPECT_EQ(loadout_carry_drone(0, 2), "DRONE  2  TACTICAL_LOADED");
    EXPECT_EQ(+own->sc[0].drone, 1);
    // Shuttle 1 carries no drone, so here the space test applies and fails with a hold of 200.
    EXPECT_EQ(loadout_carry_drone(1, 1), "TRADCOM_MSG2");
    // A choice past the last drone gives an empty text and changes nothing: the unload on the next
    // line still names drone 2.
    EXPECT_EQ(loadout_carry_drone(0, 5), "");
    EXPECT_EQ(loadout_carry_drone(0, 0), "DRONE  2  TACTICAL_UNLOADED");
    EXPECT_EQ(+own->sc[0].drone, 99);
    // A destroyed carried unit is dropped when the shuttle's units are drawn.
    own->sc[0].drone = 1;
    own->sc[0].oc = 0;
    own->drones[1].status = craft_destroyed;
    own->oc[0].status = craft_destroyed;
    select(loadout_shuttle, 0);
    // Drawing changes the game here: it clears the shuttle's entries for destroyed units, so the
    // result is read from the shuttle and not from the screen.
    sc_carried_units_draw();
    EXPECT_EQ(+own->sc[0].drone, 99);
    EXPECT_EQ(+own->sc[0].oc, 99);
}

// ---- drones ----

TEST_F(Loadout, DroneStatusLinesAndCargo) {
    for (int s = 0; s < 16; ++s) own->sc[s].drone = 99;
    own->drones[0].init();
    EXPECT_EQ(loadout_drone_status_line(0), "DRONE 1 TACTICAL_AVAILABLE");
    own->sc[1].drone = 0;
    EXPECT_EQ(loadout_drone_status_line(0), "DRONE 1 TACTICAL_LOADEDINSC 2");
    // Shuttle 1 still lists the drone at this point, so being deployed must win over being loaded
    // in a shuttle.
    own->drones[0].status = craft_deployed;
    EXPECT_EQ(loadout_drone_status_line(0), "DRONE 1 TACTICAL_DEPLOYED");
    EXPECT_TRUE(loadout_drone_rows(0).empty()) << "a drone out shows no cargo";
    own->drones[0].status = craft_ready;
    own->drones[0].items[3] = 50;
    own->drones[0].counts[3] = 4;
    own->drones[0].items[5] = 51;
    // An entry with an item but a count of zero is no cargo, so only the 50 with its four units
    // makes a row.
    own->drones[0].counts[5] = 0;
    const std::vector<loadout_drone_row> rows = loadout_drone_rows(0);
    // Fatal, because the next lines read the first row.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].item, 50);
    EXPECT_EQ(rows[0].count, 4);
    // Unloading stops where the stores are full and keeps the rest.
    const int bay = own->bay_index(item_row(50)->hold_category());
    // Room for one unit only. One of the four goes to the stores, three stay in their slot, and
    // false tells the caller that something was left.
    own->bay_free[bay] = int16_t(item_row(50)->unit_size());
    const int before = own->items[50];
    EXPECT_FALSE(loadout_drone_unload(0));
    EXPECT_EQ(+own->items[50], before + 1);
    EXPECT_EQ(+own->drones[0].counts[3], 3);
    EXPECT_EQ(+own->drones[0].items[3], 50);
    own->bay_free[bay] = 100;
    EXPECT_TRUE(loadout_drone_unload(0));
    // The item is cleared when its last unit leaves, so the slot is free again and not left with a
    // count of zero.
    EXPECT_EQ(+own->drones[0].items[3], empty_item);
    EXPECT_EQ(+own->items[50], before + 4);
    // A large stack goes in one change, as far as the bay's space reaches.
    own->drones[0].items[3] = 50;
    // With room for 400 the bay ends at exactly zero and 999 - 400 = 599 remain, so a big stack
    // may neither overfill the bay nor lose units.
    own->drones[0].counts[3] = 999;
    own->bay_free[bay] = int16_t(400 * item_row(50)->unit_size());
    EXPECT_FALSE(loadout_drone_unload(0));
    EXPECT_EQ(+own->items[50], before + 4 + 400);
    EXPECT_EQ(+own->drones[0].counts[3], 599);
    EXPECT_EQ(+own->bay_free[bay], 0);
    // A second slot is filled while slot 3 still holds its 599, so that jettisoning has to clear
    // more than one slot.
    own->drones[0].items[0] = 52;
    own->drones[0].counts[0] = 9;
    loadout_drone_jettison(0);
    EXPECT_TRUE(loadout_drone_rows(0).empty());
}

TEST_F(Loadout, DronePagesByStatus) {
    struct row {
        const char* what;
        int status;
        bool cargo;
        const char* shown;
        int buttons;
    };
    // The last two rows have cargo aboard and still expect no buttons, so it is the drone's status
    // that decides before its cargo does.
    const row rows[] = {
        {"empty", craft_ready, false, "TACTICAL_NOCARGO", 0},
        {"with cargo", craft_ready, true, "TACTICAL_STATUS", 2},
        {"deployed", craft_deployed, true, "DRONE 1 TACTICAL_DEPLOYED", 0},
        {"destroyed", craft_destroyed, true, "DRONE  1 TACTICAL_UNITDESTROYED", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        reset();
        // Must follow the reset, which selects the carrier again.
        select(loadout_shuttle, 0);
        for (int s = 0; s < 16; ++s) own->sc[s].drone = 99;
        own->drones[0].init();
        own->drones[0].status = int16_t(r.status);
        if (r.cargo) {
            own->drones[0].items[0] = 50;
            own->drones[0].counts[0] = 2;
        }
        device.texts.clear();
        drone_page(0, true);
        // The comparison is exact, down to the spaces: the destroyed text has two after DRONE and
        // the deployed one has a single space.
        EXPECT_TRUE(shown(r.shown));
        // The two buttons expected with cargo are unload all and jettison all. They are recognised
        // by the address of their picture.
        int buttons = 0;
        for (const fe_hotspot* s = fe_layers[4]; s; s = s->next)
            buttons += s->bitmap == &loadout_unload_all[1] || s->bitmap == &loadout_jettison_all[1];
        EXPECT_EQ(buttons, r.buttons);
    }
}

}  // namespace

namespace {

// The tab's entry loads its pictures and shows the root menu; the way out
// releases them.
TEST_F(Loadout, TheTabOpensAtTheRootMenu) {
    loadout_open();
    // Looks at the file names the device was asked to load, so the test shows that each picture
    // was requested, not what it contains.
    for (const char* file : {"tac-loa.bmp", "none0.bmp", "none1.bmp", "ar51.bmp", "tlob0.bmp", "tlob6.bmp",
                             "uldall1.bmp", "jetall1.bmp", "slider05.bmp", "slider06.bmp", "crabut011.bmp"})
        EXPECT_NE(std::find(device.loads.begin(), device.loads.end(), file), device.loads.end()) << file;
    EXPECT_EQ(loadout_menu, 0);
    EXPECT_EQ(fe_ship_kind_cache, loadout_carrier);
    // A texture number of zero or more is a loaded picture and a negative one means none, which is
    // what closing the tab must leave behind.
    EXPECT_GE(loadout_bar.texture, 0);
    loadout_close();
    EXPECT_LT(loadout_pictures[loadout_item_root].texture, 0);
    EXPECT_LT(loadout_bar.texture, 0);
}

}  // namespace
