// The carrier display's status-page menus and the tactical map's filter and
// waypoint menus on a fixture fleet (three fighters, two shuttles, one
// ground vehicle): support-list rows and the page index each sets, the crew
// class, officer and pilot lists, every filter row's effect on the map's
// flags and the contact list, the craft, profile, waypoint-number and
// waypoint-action picks on fixture waypoint sets, and the orbital weapon's
// step over fixture stores.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/command/menu_driver.h"
#include "tests/support/recording_gfx.h"
#include "world/world.h"

namespace {

using menu_driver::open;
using menu_driver::pick;
using menu_driver::rows;
using menu_driver::title;

// The player-craft hook is a lambda without captures, so it can reach the craft only through a
// variable of static duration such as this one. SetUp points it at craft record 0, which is valid
// until TearDown takes the records down.
dynamic* status_player = nullptr;

// Much of what the menus read is global, so SetUp builds the craft, regions and game state anew
// for each test and TearDown undoes them. The tests then open menus through menu_driver and check
// the globals that a pick changed.
class StatusMenus : public ::testing::Test {
protected:
    void SetUp() override {
        saved_gfx = gfx;
        gfx = &rec;
        std::vector<connect_region_desc> list(2);
        list[0].names = {"Home", "", "", "", ""};
        list[1].names = {"NulSpace", "", "", "", ""};
        auto bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        ASSERT_EQ(craft_records_static_build(), 0);
        // Setting a record up needs the table that the static build just made, so this loop has to
        // follow it.
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        // The game state is raw zeroed storage with no constructor run. A field for which zero is
        // a meaningful value must therefore be set by hand below.
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        std::strcpy(asset.class_name, "Kite");
        // The list lengths decide how many craft the menus show: 3 + 2 + 1 = 6. The entries share
        // one asset, so rows differ just in prefix and number, as in "FC-2 (KITE)" and "SC-2
        // (KITE)".
        asset.fc_classes.assign(3, &asset);
        asset.sc_classes.assign(2, &asset);
        asset.oc_classes.assign(1, &asset);
        gamer->asset_cache = asset_class_handles.insert(&asset);
        // Row 1 of the profile menu stores mission 0, so zeroed memory would already read as a
        // picked profile. Unassigned lets the profile test see which fighter a pick touched.
        for (auto& f : gamer->fc) f.mission = mission_unassigned;
        // 9999 marks a store with nothing in it, since 0 would be read as an item number. The
        // orbital weapon test empties its stores with the same value.
        for (auto& w : gamer->weapon_items) w = 9999;
        ASSERT_EQ(waypoints_static_build(), 0);

        craft_record& carrier = *craft_record_at(0);
        carrier.flags |= object_is_dynamic;
        carrier.slot_state = slot_in_space;
        carrier.region = region_handle(0);
        status_player = &carrier;
        dynamics_import.player_craft = [] { return status_player; };
        program_mode_reset();
        in_game = 1;
        tacops_state_reset();
        hotspot_dispatch_reset();
        popup_menus_reset();
        g2d_set_clip(0, 0, 639, 479);
        msgtree_free();
        // A menu text is its title, then "-" for a separator, then the rows, split by bars. The
        // trailing "@" does not show in the row text. Nine officers and eight pilots are what the
        // crew cases count on, so change both together.
        msgtree_read_buffer(
            "MENU_CVD_PERSON_CLASS \"Crew|-|Officers@|Pilots@\"\n"
            "MENU_OFFICER \"Officers|-|O1|O2|O3|O4|O5|O6|O7|O8|O9\"\n"
            "MENU_PILOT \"Pilots|-|P1|P2|P3|P4|P5|P6|P7|P8\"\n"
            "MENU_GEN_STRIKE Strike\nMENU_GEN_INTERCEPT Intercept\nMENU_GEN_PATROL Patrol\nMENU_GEN_SAD SAD\n"
            "MENU_GEN_SEAD SEAD\nMENU_GEN_ESCORT Escort\nMENU_GEN_CAP CAP\nMENU_GEN_INTERCEPT2 Intercept2\n"
            "MENU_GEN_SAD2 SAD2\nMENU_GEN_ESCORT2 Escort2\n");
    }
    void TearDown() override {
        popup_menus_reset();
        hotspot_dispatch_reset();
        msgtree_free();
        program_mode_reset();
        dynamics_import.player_craft = nullptr;
        tacops_state_reset();
        object_class_list.clear();
        item_class_index_reset();
        // This reads the handle out of the game state, so it must run before gamer is set to null.
        // The handle refers to a member of the fixture that goes away with it.
        asset_class_handles.erase(gamer->asset_cache);
        waypoints_static_build();
        waypoints_static_tear_down();
        gamer = nullptr;
        craft_records_free_targets();
        craft_records_static_tear_down();
        connect_free();
        gfx = saved_gfx;
    }

    static craft_record& carrier() { return *craft_record_at(0); }
    // Set `s` with `count` point waypoints, each with the order `code`, and
    // the current one.
    static void waypoints(int s, int count, int current, uint8_t code) {
        // The loop writes just the first `count` entries. Without clearing first, a longer set
        // from an earlier call would keep its tail and raise the waypoint count.
        waypoints_clear_set(s);
        waypoint_set& set = *waypoint_sets(s);
        for (int i = 0; i < count; ++i) {
            set.kinds[i] = waypoint_point;
            set.orders[i] = code;
        }
        // The current waypoint is an index from 0, and -1 means there is none, which the menus
        // must refuse.
        set.current = int8_t(current);
    }

    RecordingGfx rec;
    Gfx* saved_gfx = nullptr;
    std::unique_ptr<uint8_t[]> gamer_bytes;
    // The class lists and the handle table hold this object's address, so it has to live as long
    // as the fixture does.
    AssetClass asset;
};

// Row numbers given to pick count from 1 while the page index counts from 0. The index runs on
// across the craft kinds instead of starting again at the first shuttle.
TEST_F(StatusMenus, SupportListRowsSetThePageIndexOfTheirCraft) {
    popup_menu* m = open(menu_support_craft_list);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(title(m), "CRAFT");
    EXPECT_EQ(rows(m), (std::vector<std::string>{"FC-1 (KITE)", "FC-2 (KITE)", "FC-3 (KITE)", "SC-1 (KITE)",
                                                 "SC-2 (KITE)", "OC-1 (KITE)"}));
    // The page counts fighters, then shuttles, then vehicles: SC-1 is the
    // fourth entry.
    for (const auto& [row, index] : std::vector<std::pair<int, int>>{{1, 0}, {4, 3}, {5, 4}, {6, 5}}) {
        SCOPED_TRACE(row);
        // Neither 0 nor 99 is an expected result for its field, so a pick that changes nothing
        // fails, even for row 1 whose index is 0.
        vdd_page(carrier()) = 0;
        support_page_craft(carrier()) = 99;
        m = open(menu_support_craft_list);
        // A null result means that the pick closed the menu. When a menu stays open, pick gives
        // that same menu back, as the crew and filter tests rely on.
        EXPECT_EQ(pick(m, row), nullptr);
        EXPECT_EQ(popup_menu_chain, nullptr);
        EXPECT_EQ(support_page_craft(carrier()), index);
        EXPECT_EQ(vdd_page(carrier()), 5);
    }
}

// The crew menu works in two steps: a class row stores the class and opens a child list, then a
// member row stores the member and closes parent and child together.
TEST_F(StatusMenus, CrewClassesOpenTheirListAndAMemberIsShown) {
    struct crew_case {
        int class_row;
        popup_menu_handler list;
        int member_row;
        size_t rows;
    };
    // The cases take the last row of both lists, 9 and 8, then return to the first officer, whose
    // expected index is 0. A wrong offset shows at either end.
    const crew_case cases[] = {{1, menu_officers, 9, 9}, {2, menu_pilots, 8, 8}, {1, menu_officers, 1, 9}};
    for (const crew_case& c : cases) {
        SCOPED_TRACE(c.class_row);
        crew_page_class(carrier()) = 7;
        crew_page_member(carrier()) = 99;
        popup_menu* m = open(menu_crew_classes);
        EXPECT_EQ(rows(m), (std::vector<std::string>{"OFFICERS", "PILOTS"}));
        ASSERT_EQ(pick(m, c.class_row), m);
        ASSERT_TRUE(menu_driver::opened(m, c.list));
        // The class is stored as soon as its row is picked, before a member is chosen, so the page
        // changes even if the list is left again.
        EXPECT_EQ(crew_page_class(carrier()), c.class_row - 1);
        EXPECT_EQ(rows(m->child).size(), c.rows);
        EXPECT_EQ(pick(m->child, c.member_row), nullptr);
        EXPECT_EQ(popup_menu_chain, nullptr);
        EXPECT_EQ(crew_page_member(carrier()), c.member_row - 1);
    }
    // The officers' list opened alone (an asset without a crew list).
    popup_menu* m = open(menu_officers);
    EXPECT_EQ(title(m), "OFFICERS");
    // The last case left member 0, so the 3 stored by row 4 must come from this pick. It shows
    // that the list works without a parent menu.
    EXPECT_EQ(pick(m, 4), nullptr);
    EXPECT_EQ(crew_page_member(carrier()), 3);
}

TEST_F(StatusMenus, EachFilterRowFlipsItsBitAndAsksForNewContacts) {
    // Comparing with the starting values by exclusive or keeps the final check independent of
    // which filters are on by default.
    const int32_t filter_at_start = tacops_filter;
    const int32_t flags_at_start = tacops_display_flags;
    popup_menu* m = open(menu_tacops_filter);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(title(m), "TACOPS FILTER OPTIONS");
    int separators = 0;
    for (int i = 0; i < m->count; ++i) separators += m->rows[size_t(i)].kind == popup_menu_item::kind_separator;
    EXPECT_EQ(separators, 7);
    ASSERT_EQ(rows(m).size(), 32u);
    EXPECT_EQ(rows(m).back(), "DONE");
    for (int n = 1; n <= tacops_filter_row_count; ++n) {
        SCOPED_TRACE(n);
        const tacops_filter_row& r = tacops_filter_rows[n - 1];
        const int32_t filter = tacops_filter, flags = tacops_display_flags;
        const int32_t& word = r.word == 0 ? tacops_filter : tacops_display_flags;
        // The mark shows the bit set, or clear for the two Hide rows.
        const popup_menu_item* item = nullptr;
        // Counting stops at the nth real row and passes over separators, because pick numbers rows
        // the same way. Indexing m->rows by n directly would drift after the first separator.
        int seen = 0;
        for (int i = 0; i < m->count && !item; ++i)
            if (m->rows[size_t(i)].kind == popup_menu_item::kind_row && ++seen == n) item = &m->rows[size_t(i)];
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->toggle);
        // Comparing two truth values with != flips the result for inverted rows. With the bit set,
        // a plain row gives true != false, so it is marked, while a Hide row gives true != true,
        // so it is not.
        EXPECT_EQ(item->check_mark, ((word & r.bit) != 0) != r.inverted);
        const bool mark = item->check_mark;
        // Any count that is not negative would do. A row that asks for new contacts overwrites it
        // with -1, so 12 surviving means no request was made.
        contact_count = 12;
        EXPECT_EQ(pick(m, n), m);  // the filter stays open
        // The item pointer is still usable because the menu was not closed. The mark must change
        // in place, without reopening.
        EXPECT_EQ(item->check_mark, !mark);
        // The exclusive or of old and new leaves exactly the changed bits, so this also fails if a
        // row disturbs a second bit or the other word.
        EXPECT_EQ(tacops_filter ^ filter, r.word == 0 ? r.bit : 0);
        EXPECT_EQ(tacops_display_flags ^ flags, r.word == 1 ? r.bit : 0);
        // Only the range autohide leaves the contacts as they are.
        EXPECT_EQ(contact_count, n == 31 ? 12 : -1);
    }
    // Every row has a bit of its own: each flipped once.
    EXPECT_EQ(tacops_filter ^ filter_at_start, 0x7F7FF9);
    // The two masks hold 20 and 11 bits, together the 31 filter rows before Done. Two rows sharing
    // a bit would flip it twice and leave a gap in the mask.
    EXPECT_EQ(tacops_display_flags ^ flags_at_start, 0x7FF);
    EXPECT_EQ(pick(m, 32), nullptr);
    EXPECT_EQ(popup_menu_chain, nullptr);
    // Reopened with no display bit set: only the two Hide rows are checked.
    tacops_display_flags = 0;
    m = open(menu_tacops_filter);
    std::vector<int> checked;
    int seen = 0;
    for (int i = 0; i < m->count; ++i) {
        const popup_menu_item& r = m->rows[size_t(i)];
        if (r.kind != popup_menu_item::kind_row) continue;
        ++seen;
        // Rows up to 20 show the filter word, which was not cleared, so their marks are left out.
        // Rows 21 and 22 are the inverted ones and appear checked when their bits are clear.
        if (seen > 20 && r.check_mark) checked.push_back(seen);
    }
    EXPECT_EQ(checked, (std::vector<int>{21, 22}));
}

TEST_F(StatusMenus, CraftAndProfilePicksSetTheSlotAndTheFightersProfile) {
    popup_menu* m = open(menu_select_craft);
    EXPECT_EQ(title(m), "SELECT CRAFT");
    ASSERT_EQ(rows(m).size(), 7u);
    EXPECT_EQ(rows(m)[0], "CC");
    EXPECT_EQ(rows(m)[5], "SC-2 (KITE)");
    // The slot is the craft record number and jumps between kinds: the carrier is 0, fighters
    // start at 1, shuttles at 17 and vehicles at 33. Row 5 is therefore slot 17, although row 4
    // was slot 3.
    for (const auto& [row, slot] : std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {4, 3}, {5, 17}, {6, 18}, {7, 33}}) {
        SCOPED_TRACE(row);
        tacops_craft_slot = -1;
        EXPECT_EQ(pick(open(menu_select_craft), row), nullptr);
        EXPECT_EQ(tacops_craft_slot, slot);
    }

    // Slot 2 is the second fighter, because slot 0 is the carrier, so the picks must land in fc[1]
    // and leave its neighbours unassigned.
    tacops_craft_slot = 2;
    m = open(menu_select_profile);
    EXPECT_EQ(title(m), "SELECT PROFILE");
    EXPECT_EQ(rows(m), (std::vector<std::string>{"STRIKE", "INTERCEPT", "PATROL", "SAD", "SEAD", "ESCORT", "CAP",
                                                 "INTERCEPT2", "SAD2", "ESCORT2"}));
    for (int row : {1, 10, 6}) {
        EXPECT_EQ(pick(open(menu_select_profile), row), nullptr);
        EXPECT_EQ(gamer->fc[1].mission, row - 1);
    }
    EXPECT_EQ(gamer->fc[0].mission, mission_unassigned);
    EXPECT_EQ(gamer->fc[2].mission, mission_unassigned);
}

TEST_F(StatusMenus, AWaypointPickMovesTheCurrentWaypointThere) {
    tacops_craft_slot = 0;
    // No menu without a selected craft or a current waypoint.
    waypoints(0, 4, -1, order_proceed);
    EXPECT_EQ(open(menu_select_waypoint), nullptr);
    EXPECT_EQ(open(menu_waypoint_action), nullptr);
    tacops_craft_slot = -1;
    waypoints(0, 4, 2, order_proceed);
    EXPECT_EQ(open(menu_select_waypoint), nullptr);
    EXPECT_EQ(open(menu_waypoint_action), nullptr);

    tacops_craft_slot = 0;
    popup_menu* m = open(menu_select_waypoint);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(title(m), "SELECT WAYPOINT");
    ASSERT_EQ(rows(m).size(), 4u);
    EXPECT_EQ(rows(m)[0].substr(0, 2), "1:");
    // From the third: to itself (nothing moves), back to the first, on to
    // the last.
    for (const auto& [row, current] : std::vector<std::pair<int, int>>{{3, 2}, {1, 0}, {4, 3}, {2, 1}}) {
        SCOPED_TRACE(row);
        // Each pick starts from where the last one ended, so the current index runs 2, 2, 0, 3, 1.
        // This covers staying put, moving back and moving forward by several.
        EXPECT_EQ(pick(open(menu_select_waypoint), row), nullptr);
        EXPECT_EQ(popup_menu_chain, nullptr);
        EXPECT_EQ(waypoints_current(0), current);
    }
    EXPECT_EQ(waypoints_count(0), 4);
}

// The carrier, a fighter and a shuttle are tried because the list of allowed orders is looked up
// by slot. Rows are checked against that list and not against fixed codes.
TEST_F(StatusMenus, AnActionPickStepsTheCurrentOrderAlongTheSlotsList) {
    for (int slot : {0, 1, 17}) {
        SCOPED_TRACE(slot);
        tacops_craft_slot = slot;
        // The list is ended by a zero code, so its length is found by counting up to it.
        const uint8_t* codes = waypoint_order_list(slot);
        ASSERT_NE(codes, nullptr);
        int listed = 0;
        while (codes[listed]) ++listed;
        ASSERT_GE(listed, 3);
        popup_menu* m = nullptr;
        // The three waypoints share the second code and the middle one is current. Row 2 is thus
        // the first no-change pick, and waypoint 0 can reveal a change made to the wrong entry.
        waypoints(slot, 3, 1, codes[1]);
        m = open(menu_waypoint_action);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(title(m), "SELECT WAYPOINT ACTION");
        ASSERT_EQ(rows(m).size(), size_t(listed));
        // Each row gives its own code; the current code's row changes nothing.
        for (int row : {2, 1, listed, 3, 2}) {
            EXPECT_EQ(pick(open(menu_waypoint_action), row), nullptr);
            EXPECT_EQ(popup_menu_chain, nullptr);
            EXPECT_EQ(waypoints_order_at(slot), codes[row - 1]) << row;
            EXPECT_EQ(waypoint_sets(slot)->orders[0], codes[1]);  // other waypoints keep theirs
        }
    }
    // A current code missing from the list stays; the menu still closes.
    tacops_craft_slot = 0;
    const uint8_t* codes = waypoint_order_list(0);
    // The search starts at 1 because 0 ends the list. Leaving by break skips the loop's increment,
    // so `missing` still holds the first absent code and not the one after it.
    uint8_t missing = 1;
    for (bool found = true; found; ++missing) {
        found = false;
        for (const uint8_t* c = codes; *c; ++c) found |= *c == missing;
        if (!found) break;
    }
    waypoints(0, 2, 0, missing);
    EXPECT_EQ(pick(open(menu_waypoint_action), 2), nullptr);
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_EQ(waypoints_order_at(0), missing);
}

TEST_F(StatusMenus, TheOrbitalWeaponStepsToTheNextDifferentQualifyingStore) {
    item_class_index_reset();
    // Entry 0 stays blank. Both orbital weapons get the same two flag bits, while the cluster
    // weapon is not given them here.
    object_class_list.assign(4, object_class_entry{});
    object_class_list[1].name = "OTS_STALLION.3D";
    object_class_list[1].flags = 0x400 | 0x1000;
    object_class_list[2].name = "OTS_TANIX.3D";
    object_class_list[2].flags = 0x400 | 0x1000;
    object_class_list[3].name = "ATA_CLUSTER.3D";  // not an orbital weapon
    constexpr int stallion = 280, tanix = 282, cluster = 257;
    // The values from and to are store slots, not item numbers, and -1 stands for no weapon
    // selected.
    struct ots_case {
        const char* what;
        std::vector<std::pair<int, int>> stores;  // slot, item
        int from, to;
    };
    // The step looks for another item and not just another slot: from 5 with the same weapon in 6,
    // it goes on to 9. If it finds no different item it comes back round to 5. Starting on the
    // cluster weapon in slot 3 ends at -1.
    const ots_case cases[] = {
        {"none selected takes the first", {{3, cluster}, {5, stallion}, {9, tanix}}, -1, 5},
        {"on to the next", {{3, cluster}, {5, stallion}, {9, tanix}}, 5, 9},
        {"the last wraps to the first", {{3, cluster}, {5, stallion}, {9, tanix}}, 9, 5},
        {"a repeated item is skipped", {{5, stallion}, {6, stallion}, {9, tanix}}, 5, 9},
        {"repeats only: back to the first", {{5, stallion}, {6, stallion}}, 5, 5},
        {"a single weapon stays", {{7, tanix}}, 7, 7},
        {"no weapon: none", {{3, cluster}}, 3, -1},
        {"empty stores: none", {}, -1, -1},
    };
    for (const ots_case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& w : gamer->weapon_items) w = 9999;
        for (const auto& [slot, item] : c.stores) gamer->weapon_items[slot] = int16_t(item);
        tacops_ots_weapon = c.from;
        // A nonzero state shows that the step puts it back to 0 even when the selected slot ends
        // up unchanged or none qualifies.
        tacops_ots_state = 2;
        tacops_next_ots_weapon();
        EXPECT_EQ(tacops_ots_weapon, c.to);
        EXPECT_EQ(tacops_ots_state, 0);
    }
}

}  // namespace
