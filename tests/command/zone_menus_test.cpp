// The planet zone, site and portal menus on a fixture planet, the jump
// pad's destination menu with its recharge wait, and the multiplayer
// notices.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "command/command.h"
#include "terrain/terrain.h"
#include "tests/command/menu_driver.h"
#include "tests/support/radar_fixture.h"

namespace {

using menu_driver::opened;
using menu_driver::pick;
using menu_driver::rows;
using menu_driver::title;

// A planet of 4 x 4 tiles (half side 409,600). Terran colonists own two
// terrain regions (zones "camp", "ridge" and "hills"), Vessan soldiers one
// (zone "marsh"); "lost" lies in no region. Camp's sites: a farm with a
// Terran soldiers' owner, the depot with a Vessan race only and a second
// farm with none.
const char* const planet_defs =
    "[planet]\nname Testa\nsize 4\n"
    "[mzone] lost 3 0\n"
    "[region] 0 0 1 1 Terran Colonist fields\n"
    "[mzone] camp 1 1\n"
    "[scene] SCENE_FARM 1000 2000 Terran Soldier\n"
    "[scene] SITE_DEPOT 50000 50000 Vessan\n"
    "[scene] SCENE_FARM 5000 5000\n"
    "[mzone] ridge 1 2\n"
    "[scene] SCENE_FARM 1000 1000\n"
    "[region] 2 2 3 3 Terran Colonist hills\n"
    "[mzone] hills 2 2\n"
    "[region] 0 2 1 3 Vessan Soldier marsh\n"
    "[mzone] marsh 0 2\n"
    "[endplanet]\n";
// The depot's rectangle is 200 x 100. A site's place counts from its
// zone's tile: the depot lies at engine (254800, 254800).
const char* const scenes = "[scene]\nname SCENE_FARM\nextents -400 -400 400 400\n[endscene]\n"
                           "[scene]\nname SITE_DEPOT\nextents -100 -50 100 50\n[endscene]\n";
// Four tiles make a side of 819200, so a tile is 204800 wide. That width is what site places are
// added to below: the depot's 50000 inside tile 1 gives 204800 + 50000 = 254800.
constexpr double half = 409600;

// Engine (x, z) on the planet as a game position.
vec3d game(double ex, double ez, double h = 0) { return vec3d(half - ez, ex - half, h); }

// Each test starts with the Testa planet parsed, the player's craft on board and no menu open.
// Tests set the menu_zone_* and menu_order_code globals themselves when they enter a chain in the
// middle, so a menu is opened only after its inputs are in place.
class ZoneMenus : public radartest::RadarFixture {
protected:
    void SetUp() override {
        RadarFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // asked for here before going on with a half-built fixture.
        if (HasFatalFailure()) return;
        msgtree_free();
        // The first part of a menu text is the title and the parts after it are rows; the dashes
        // and the @ marks do not show up in the rows the tests read back. The percent sign in the
        // connecting text is deliberate input for the notices test.
        msgtree_read_buffer(
            "INFO_R_TER \"Terran\"\nINFO_R_VES \"Vessan\"\nINFO_U_COL \"Colonist\"\nINFO_U_MIL \"Soldier\"\n"
            "FP_DJP_DESTINATION \"DEST|-|CLOSE|LOCAL@|REGIONS@\"\nFP_DJP_LOCAL_PORTALS \"LOCAL|-|CLOSE|-\"\n"
            "FP_DJP_REGION \"OWNERS|-\"\nFP_DJP_MZONE \"ZONES|-\"\nFP_DJP_SCENE \"SITES|-\"\n"
            "FP_DJP_SCENE2 \"SCENES|-\"\nFP_DJP_AVAILABLE_PORTALS \"PORTALS|-\"\nFP_DJP_PORTAL_ID \"Pad\"\n"
            "FP_DJP_CLOSE \"|CLOSE|-\"\nFP_STATION_WAIT1 \"Under a minute\"\nFP_STATION_WAIT2 \"Minutes:\"\n"
            "MP_CLIENT_CONNECTING \"Connecting 100%\"\nMP_SERVER_CONNECT_FAILED \"Failed|OK\"\n"
            "MP_SERVER_DISCONNECTED \"Gone|OK|MORE\"\n");
        race_names_init();
        caste_names_init();
        hotspot_dispatch_reset();
        popup_menus_reset();
        pending_order_reset();
        zone_menus_reset();
        mouse_click_consumed = 0;
        // The log is switched off for the test and its old value kept, since program_log is a
        // global that outlives the fixture. TearDown puts it back.
        saved_log = program_log;
        program_log = nullptr;
        radio_recording = true;
        radio_posts.clear();

        // Definitions are global, so leftovers are dropped first. The scenes are parsed ahead of
        // the planet, whose site lines refer to them by name.
        ded2FreeAllDefinitions();
        ded2ParseScenes(scenes);
        ded2ParseTypesAndDefs("", planet_defs);
        ded2CurrentPlanet = ded2FindPlanet("Testa");
        // A fatal failure here makes gtest skip the test body, which uses ded2CurrentPlanet
        // without checking it; TearDown still runs.
        ASSERT_NE(ded2CurrentPlanet, nullptr);
        djp_class = buoy;
        // The group that give_portals looks up by name for its members; it must be linked before
        // any portals are made.
        group_link(group_create("BUOY.3D"));
        player = &board(0, carrier, surface);
    }
    void TearDown() override {
        popup_menus_reset();
        radio_recording = false;
        radio_posts.clear();
        program_log = saved_log;
        // The pointer is cleared before the definitions it points into are freed, and the menus
        // were reset earlier still. The items' definitions in defs are fixture members, so they
        // are destroyed only after TearDown has finished and outlast the scenes that point at
        // them.
        ded2CurrentPlanet = nullptr;
        ded2FreeAllDefinitions();
        djp_class = -1;
        zone_menus_reset();
        pending_order_reset();
        hotspot_dispatch_reset();
        msgtree_free();
        RadarFixture::TearDown();
    }

    // The match is exact and in the lower case of planet_defs, although the menus show zone names
    // in capitals. An unknown name gives null, which the callers do not check.
    static ded2MZone* zone(const char* name) {
        for (ded2MZone* z = ded2CurrentPlanet->mzones; z; z = z->next)
            if (std::strcmp(z->name, name) == 0) return z;
        return nullptr;
    }
    // The scene of camp's site `site` gets a group of portals at these
    // offsets from the site (the scene's only portal group: the first
    // group an item names is the one searched).
    void give_portals(int site, const std::vector<vec3d>& offsets) {
        // The number of definitions made so far keeps names apart when a test calls this twice:
        // GATES0, then GATES1. The group carries the same name with .3DG added.
        const std::string name = "GATES" + std::to_string(defs.size());
        object_group* g = group_create(name + ".3DG");
        g->flags = group_from_model_list;
        // Statics go in front: the last first, so the list reads in order.
        for (auto at = offsets.rbegin(); at != offsets.rend(); ++at) {
            auto* member = new object_core;
            // The member takes the handle of the BUOY.3D group, which is what ties it to the
            // djp_class set up for the test. The walk has no break, so among several groups of
            // that name the oldest would win.
            for (object_group* c = group_list_newest; c; c = c->older)
                if (c->name == "BUOY.3D") member->group = c->handle;
            member->transform.origin = *at;
            group_add_static(*g, member);
        }
        group_link(g);
        ded2Site* s = ded2MZoneSite(zone("camp"), site);
        // The scene item keeps a raw pointer to this definition. Holding it through a unique_ptr
        // keeps its address fixed when the vector grows on a later call.
        defs.emplace_back(std::make_unique<ded2ObjectDef>());
        std::strcpy(defs.back()->name, name.c_str());
        // A negative result means the item was not added, and lastItem would then be some other
        // item or none. The assertion leaves only this helper, not the calling test.
        ASSERT_GE(s->scene->addItem(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0), 0);
        s->scene->lastItem->def = defs.back().get();
    }
    // `count` portals 10 apart along the map's X from the site.
    void give_portals(int site, int count) {
        std::vector<vec3d> offsets;
        for (int i = 0; i < count; ++i) offsets.emplace_back(10.0 * i, 0, 0);
        give_portals(site, offsets);
    }
    // A sorted menu answers with the row's value, its place in the text.
    static popup_menu* choose_sorted(popup_menu* m, const std::string& text) {
        // The first row with the text wins, so it cannot tell the two SCENE_FARM rows apart. A
        // null menu skips the loop and is reported as a missing row. The handler is called
        // directly, without a mouse press, and its answer is passed on: the menu itself if it
        // stays open, null if it closed.
        for (int i = 0; m && i < m->count; ++i) {
            popup_menu_item& r = m->rows[size_t(i)];
            if (r.kind == popup_menu_item::kind_row && r.text == text) return m->handler(m, r.value);
        }
        ADD_FAILURE() << "no row " << text;
        return nullptr;
    }
    static popup_menu* open(popup_menu_handler handler) { return menu_driver::open(handler); }

    craft_record* player = nullptr;
    FILE* saved_log = nullptr;
    // Owns the definitions that scene items point to; its size also numbers the portal groups.
    std::vector<std::unique_ptr<ded2ObjectDef>> defs;
};

TEST_F(ZoneMenus, OwnersAreDistinctAndLeadToTheChainOfTheOrder) {
    // The order code decides which menu a picked owner opens. The expected zones also show the
    // difference between the two: the view menu is sorted by name, while the portal menu keeps the
    // planet's order behind a CLOSE row, so RIDGE comes before HILLS there.
    struct row {
        int code;
        popup_menu_handler child;
        std::vector<std::string> zones;
    } table[] = {{order_zoom_to_code, menu_view_mzones, {"CAMP", "HILLS", "RIDGE"}},
                 {order_portal_zone_code, menu_portal_mzones, {"CLOSE", "CAMP", "RIDGE", "HILLS"}},
                 {order_attack_code, nullptr, {}}};
    for (const row& r : table) {
        SCOPED_TRACE(r.code);
        menu_order_code = r.code;
        popup_menu* m = open(menu_planet_regions);
        EXPECT_EQ(title(m), "OWNERS");
        // Two Terran colonist regions give one row.
        EXPECT_EQ(rows(m), (std::vector<std::string>{"TER/COL", "VES/MIL"}));
        EXPECT_EQ(choose_sorted(m, "TER/COL"), m);
        // Race 1 with caste 2 is the Terran colonist pair; the later tests set these two numbers
        // directly instead of picking an owner.
        EXPECT_EQ(menu_zone_race, 1);
        EXPECT_EQ(menu_zone_caste, 2);
        if (!r.child) {
            EXPECT_EQ(m->child, nullptr) << "another order keeps the menu";
            continue;
        }
        ASSERT_TRUE(opened(m, r.child));
        EXPECT_EQ(rows(m->child), r.zones) << "the lost zone has no owner";
    }
    // Without terrain each menu is its title alone.
    ded2CurrentPlanet = nullptr;
    // The loop covers the menus that have no fixed row. The portal zone menu is checked apart
    // because its CLOSE row stays even without a planet.
    for (popup_menu_handler h : {menu_planet_regions, menu_view_mzones, menu_view_sites}) {
        popup_menu* m = open(h);
        EXPECT_TRUE(rows(m).empty());
        EXPECT_FALSE(title(m).empty());
    }
    EXPECT_EQ(rows(open(menu_portal_mzones)), (std::vector<std::string>{"CLOSE"}));
}

TEST_F(ZoneMenus, SitesShowTheirOwnersCodesAndAPickCentresTheCircleOnTheSite) {
    menu_order_code = order_zoom_to_code;
    menu_zone_race = 1, menu_zone_caste = 2;
    popup_menu* zones = open(menu_view_mzones);
    EXPECT_EQ(zones->visible_rows, 999);
    ASSERT_EQ(choose_sorted(zones, "CAMP"), zones);
    EXPECT_EQ(menu_zone_mzone, zone("camp"));
    EXPECT_EQ(tacops_zoom, 204800.0f) << "the map shows the zone's tile";
    popup_menu* sites = zones->child;
    // Must hold before the loop below reads through sites, which is null if the pick opened
    // nothing.
    ASSERT_TRUE(opened(zones, menu_view_sites));
    std::vector<std::vector<std::string>> columns;
    for (int i = 0; i < sites->count; ++i)
        if (sites->rows[size_t(i)].kind == popup_menu_item::kind_row) columns.push_back(sites->rows[size_t(i)].columns);
    // Sorted by the text: the farms (with and without an owner), the depot
    // with its race only.
    EXPECT_EQ(columns, (std::vector<std::vector<std::string>>{
                           {"SCENE_FARM", ""}, {"SCENE_FARM", "[TER/MIL]"}, {"SITE_DEPOT", "[VES]"}}));

    // The depot (second in the zone): a 200 x 100 rectangle.
    EXPECT_EQ(sites->handler(sites, 2), sites);
    EXPECT_EQ(menu_zone_site, ded2MZoneSite(zone("camp"), 1));
    // The radius is half the rectangle's diagonal: half sides of 100 and 50 give about 111.8.
    EXPECT_NEAR(menu_zone_radius, std::hypot(100.0, 50.0), 1e-9);
    // The axes swap on the way from engine to game: x comes from engine z and y from engine x. The
    // centre is therefore (154800, -154800), the same point that game(254800, 254800) gives.
    EXPECT_EQ(menu_zone_centre.x, half - 254800);
    EXPECT_EQ(menu_zone_centre.y, 254800 - half);
    EXPECT_EQ(tacops_zoom, 1600.0f);
    EXPECT_EQ(menu_target_category, 14);
    EXPECT_TRUE(opened(sites, menu_object_class_targets));

    // Past the last site, and past the owner's zones, every menu closes.
    popup_menu* again = open(menu_view_sites);
    // Camp has three sites, so 4 is the first value with no site behind it.
    EXPECT_EQ(again->handler(again, 4), nullptr);
    EXPECT_EQ(popup_menu_chain, nullptr);
    popup_menu* more = open(menu_view_mzones);
    EXPECT_EQ(more->handler(more, 4), nullptr) << "five planet zones, three of the owner";
    // The menu is opened afresh because the value 4 closed the one before.
    more = open(menu_view_mzones);
    EXPECT_EQ(more->handler(more, 6), more) << "beyond the planet's zones the menu stays";
}

TEST_F(ZoneMenus, BothChainsPickTheSameZoneAndTheirRowsLineUp) {
    menu_zone_race = 1, menu_zone_caste = 2;
    // This is the order of planet_defs, not the sorted one: values and portal rows follow it,
    // whatever order the view menu draws.
    const std::vector<ded2MZone*> order = {zone("camp"), zone("ridge"), zone("hills")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        popup_menu* view = open(menu_view_mzones);
        view->handler(view, i + 1);
        EXPECT_EQ(menu_zone_mzone, order[size_t(i)]);
        popup_menu* portal = open(menu_portal_mzones);
        // CLOSE takes the first row, which moves every zone down by one. For ridge, i = 1: the
        // view menu's value is 2, the text stands at rows(portal)[2], and the row to pick, counted
        // from 1, is 3.
        EXPECT_EQ(rows(portal)[size_t(i) + 1], platform::upper_ascii(order[size_t(i)]->name));
        // Cleared so that the zone left by the view menu cannot make the portal pick look right.
        menu_zone_mzone = nullptr;
        EXPECT_EQ(pick(portal, i + 2), portal);
        EXPECT_EQ(menu_zone_mzone, order[size_t(i)]);
        EXPECT_TRUE(opened(portal, menu_portal_sites));
    }
    // Row 1 only closes the chain, and the press does nothing more.
    popup_menu* portal = open(menu_portal_mzones);
    EXPECT_EQ(pick(portal, 1), nullptr);
    EXPECT_EQ(popup_menu_chain, nullptr);
    // SetUp set this to 0, and the handler calls made straight above do not go through a press.
    EXPECT_EQ(mouse_click_consumed, 1);

    // The sites the same way: row 2 is the zone's first site.
    menu_zone_mzone = zone("camp");
    popup_menu* sites = open(menu_portal_sites);
    EXPECT_EQ(rows(sites), (std::vector<std::string>{"CLOSE", "SCENE_FARM", "SITE_DEPOT", "SCENE_FARM"}));
    EXPECT_EQ(pick(sites, 3), sites);
    EXPECT_EQ(menu_zone_site, ded2MZoneSite(zone("camp"), 1));
    EXPECT_EQ(sites->child, nullptr) << "a site without portals opens nothing";
    EXPECT_EQ(pick(sites, 4), sites);
    EXPECT_EQ(sites->handler(sites, 6), sites) << "a row past the sites keeps the menu";
    portal = open(menu_portal_mzones);
    EXPECT_EQ(portal->handler(portal, 5), portal) << "and past the zones";
}

TEST_F(ZoneMenus, ThePortalListLeavesOutTheNearestWithin200000AndTransportsToThePick) {
    menu_zone_mzone = zone("camp");
    give_portals(1, 3);
    const vec3d depot = game(254800, 254800);
    // The portals stand at 0, 10 and 20 along x from the depot. At +12 they are 12, 2 and 8 away,
    // so index 1 is nearest and PAD 2 is left out. At -199990 only the first is closer than
    // 200000. At -200000 the first is exactly at the limit, which no longer counts, so the index
    // is -1 and all three are listed. The index counts from 0, the labels from 1.
    struct row {
        vec3d player;
        int nearest;
        std::vector<std::string> listed;
    } table[] = {{vec3d(depot.x + 12, depot.y, 0), 1, {"CLOSE", "PAD 1", "PAD 3"}},
                 {vec3d(depot.x - 199990, depot.y, 0), 0, {"CLOSE", "PAD 2", "PAD 3"}},
                 {vec3d(depot.x - 200000, depot.y, 0), -1, {"CLOSE", "PAD 1", "PAD 2", "PAD 3"}}};
    for (const row& r : table) {
        SCOPED_TRACE(r.nearest);
        // The nearest portal is worked out from the craft's position when the menu opens, so the
        // move has to come first.
        player->set_position(r.player);
        menu_zone_site = ded2MZoneSite(zone("camp"), 1);
        popup_menu* list = open(menu_portal_list);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(menu_portal_count, 3);
        EXPECT_EQ(menu_portal_nearest, r.nearest);
        EXPECT_EQ(rows(list), r.listed);
    }
    // Row 2 takes the first listed portal (the third when the first is
    // nearest): the craft stands just behind it.
    player->set_position(vec3d(depot.x + 1, depot.y, 0));
    popup_menu* list = open(menu_portal_list);
    ASSERT_EQ(rows(list)[1], "PAD 2");
    EXPECT_EQ(pick(list, 2), nullptr);
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_EQ(mouse_click_consumed, 1);
    // The craft started at +1 and the portal is at +10, so the tolerance of 3.01 leaves room for
    // standing behind the portal but still fails if the craft did not move or went to PAD 1 or PAD
    // 3.
    EXPECT_NEAR(player->position.x, depot.x + 10, 3.01);
    EXPECT_NEAR(player->position.y, depot.y, 3.01);
    EXPECT_EQ(int32_t(player->station_wait), 300000) << "the transporter recharges";
}

TEST_F(ZoneMenus, ASitesPortalsStopAtEight) {
    menu_zone_mzone = zone("camp");
    give_portals(1, 11);
    menu_zone_site = ded2MZoneSite(zone("camp"), 1);
    // The depot is at (154800, -154800), about 218920 from here and so beyond 200000. No portal is
    // left out as nearest, and the list shows all that were kept: eight and the CLOSE row.
    player->set_position(vec3d(0, 0, 0));
    popup_menu* list = open(menu_portal_list);
    EXPECT_EQ(menu_portal_count, 8);
    EXPECT_EQ(rows(list).size(), 9u);
    EXPECT_EQ(rows(list).back(), "PAD 8");
    EXPECT_EQ(pick(list, 9), nullptr);
    // Row 9 is PAD 8, the eighth portal, which stands 7 x 10 = 70 from the site.
    EXPECT_NEAR(player->position.x, game(254800, 254800).x + 70, 3.01);
}

TEST_F(ZoneMenus, TheJumpPadOpensTheCentredDestinationsOrTheWaitByMinutes) {
    // The minutes shown are one more than the whole minutes left: 60000 gives 1 + 1 = 2 and 299999
    // gives 4 + 1 = 5. Below 60000 the text without a number is used, down to a wait of 1; only 0
    // opens the menu.
    struct row {
        int wait_ms;
        const char* text;  // the radio text, or null when the menu opens
    } table[] = {{0, nullptr},
                 {59999, "Under a minute"},
                 {60000, "Minutes: 2"},
                 {299999, "Minutes: 5"},
                 {1, "Under a minute"}};
    for (const row& r : table) {
        SCOPED_TRACE(r.wait_ms);
        // The first row of the table leaves a menu open, and the later ones expect none, so each
        // starts from an empty chain, an empty radio and an order code of 0. That 0 must survive
        // when the jump pad only reports a wait.
        popup_menus_reset();
        radio_posts.clear();
        menu_order_code = 0;
        player->station_wait = r.wait_ms;
        menu_open_portal_destination();
        if (!r.text) {
            EXPECT_TRUE(radio_posts.empty());
            EXPECT_EQ(menu_order_code, order_portal_zone_code);
            ASSERT_NE(popup_menu_chain, nullptr);
            EXPECT_EQ(popup_menu_chain->handler, menu_portal_destination);
            EXPECT_EQ(rows(popup_menu_chain), (std::vector<std::string>{"CLOSE", "LOCAL", "REGIONS"}));
            const int* f = popup_menu_chain->frame;
            // The frame holds two opposite corners, so the mean of each pair is its middle. A
            // difference of 1 is allowed for the halves lost in integer division.
            EXPECT_NEAR((f[0] + f[2]) / 2, scene_screen_width() / 2, 1);
            EXPECT_NEAR((f[1] + f[3]) / 2, scene_screen_height() / 2, 1);
            continue;
        }
        EXPECT_EQ(popup_menu_chain, nullptr);
        ASSERT_EQ(radio_posts.size(), 1u);
        EXPECT_EQ(radio_posts[0].text, r.text);
        EXPECT_EQ(radio_posts[0].voice, "BEEP01.WAV");
        EXPECT_EQ(radio_posts[0].channel, 0);
        EXPECT_EQ(menu_order_code, 0);
    }
    // Row 3 walks the planet's owners for the portal chain.
    player->station_wait = 0;
    menu_open_portal_destination();
    popup_menu* dest = popup_menu_chain;
    // No order code is set here: opening the destinations has already set order_portal_zone_code,
    // and that is what sends the picked owner on to the portal zones.
    EXPECT_EQ(pick(dest, 3), dest);
    ASSERT_TRUE(opened(dest, menu_planet_regions));
    choose_sorted(dest->child, "VES/MIL");
    EXPECT_TRUE(opened(dest->child, menu_portal_mzones));
    EXPECT_EQ(rows(dest->child->child), (std::vector<std::string>{"CLOSE", "MARSH"}));
}

TEST_F(ZoneMenus, LocalPortalsNeedTwoAndListAllButTheNearest) {
    // One portal at the last farm gives no menu.
    give_portals(2, 1);
    // The last farm lies at 204800 + 5000 = 209800 on both engine axes, so the player stands about
    // 200 off it, inside the farm's extents of 400.
    const vec3d farm = game(210000, 210000);
    player->set_position(vec3d(farm.x + 1, farm.y, 0));
    popup_menu* dest = open(menu_portal_destination);
    EXPECT_EQ(pick(dest, 2), dest);
    EXPECT_EQ(dest->child, nullptr) << "one portal gives no menu";
    EXPECT_EQ(portal_count, 1);

    // Three at the depot, the first beside the player.
    give_portals(1, {vec3d(0, 0, 0), vec3d(10, 0, 0), vec3d(0, 40, 0)});
    const vec3d depot = game(254800, 254800);
    player->set_position(vec3d(depot.x + 1, depot.y, 0));
    dest = open(menu_portal_destination);
    EXPECT_EQ(pick(dest, 2), dest);
    ASSERT_TRUE(opened(dest, menu_local_portals));
    EXPECT_EQ(portal_count, 3);
    popup_menu* local = dest->child;
    EXPECT_EQ(title(local), "LOCAL");
    EXPECT_EQ(rows(local), (std::vector<std::string>{"CLOSE", "PORTAL 2", "PORTAL 3"}));
    EXPECT_EQ(local->handler(local, 3), nullptr);
    EXPECT_NEAR(player->position.x, depot.x, 3.01);
    EXPECT_NEAR(player->position.y, depot.y + 40, 3.01);

    // Away from every site nothing is around.
    player->station_wait = 0;
    // This point is in tile 0 0, while camp's sites are in tile 1 1 and ridge's in tile 1 2.
    player->set_position(game(1000, 1000));
    dest = open(menu_portal_destination);
    pick(dest, 2);
    EXPECT_EQ(dest->child, nullptr);
    EXPECT_EQ(pick(dest, 1), nullptr);
    EXPECT_EQ(mouse_click_consumed, 1);
}

TEST_F(ZoneMenus, TheNoticesOpenCentredAndCloseByTheirRule) {
    // The titles are written in capitals because the shown text is raised to capitals before it is
    // compared. The connecting notice is the one that row 1 does not close.
    struct row {
        popup_menu_handler handler;
        const char* title;
        bool row1_closes;
    } table[] = {{menu_mp_connect_failed, "FAILED", true},
                 {menu_mp_disconnected, "GONE", true},
                 {menu_mp_connecting, "CONNECTING 100%", false}};
    for (const row& r : table) {
        SCOPED_TRACE(r.title);
        popup_menu* m = open(r.handler);
        ASSERT_NE(m, nullptr);
        std::string shown = title(m);
        // The cast is needed because toupper is undefined for a negative char.
        for (char& c : shown) c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(shown, r.title) << "the text is a format without values";
        const int* f = m->frame;
        EXPECT_NEAR((f[0] + f[2]) / 2, scene_screen_width() / 2, 1);
        EXPECT_NEAR((f[1] + f[3]) / 2, scene_screen_height() / 2, 1);
        // Row 2 is tried first because row 1 may close the menu, after which m is not to be used
        // again.
        EXPECT_EQ(m->handler(m, 2), m) << "any other row keeps it";
        EXPECT_EQ(m->handler(m, 1), r.row1_closes ? nullptr : m);
        EXPECT_EQ(popup_menu_chain == nullptr, r.row1_closes);
    }
}

}  // namespace
