// The support craft's and allied craft's menus in the single-player game
// over a real window on the demo data, the pointer scripted as the window's
// mouse messages: from the shuttle's cockpit (the profile that starts in a
// shuttle) Cargo Control, two items ticked, Transfer To and CARGO POD put a
// pod beside the shuttle holding them; Crew Control lists the shuttle's
// crew, two ticked go to the away team and Deploy puts that team down;
// from the carrier, Lantern Hold's
// group menu stands on the saved picture with its bay categories and counts;
// the allied fighter ordered to attack a raider leaves its place after it,
// and a missile row then a raider sends one of the station's missiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "hud/hud.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/game/support/cockpit_window.h"
#include "tests/support/cargo_text.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace {

using qvtest::menu_row;
using qvtest::menu_row_named;

class SupportMenusWindow : public qvtest::CockpitWindowTest {
protected:
    // The demo profile the game starts with.
    void start(int profile) {
        ASSERT_NO_FATAL_FAILURE(CockpitWindowTest::start(profile));
        hud_hidden = 0;
        ASSERT_EQ(frame(), 1);
    }
    // The pointer over the middle of a record of the player's table.
    static std::pair<int, int> middle_of(int id) { return qvtest::hotspot_middle(hotspot_table_for_player(), id); }
    // The position (from 1) of the first row holding `part`, whatever its
    // case; 0 without one.
    static int menu_row_holding(const popup_menu* m, std::string part) {
        const auto upper = [](std::string t) {
            for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
            return t;
        };
        part = upper(part);
        int seen = 0;
        for (const popup_menu_item& r : m->rows)
            if (r.kind == popup_menu_item::kind_row) {
                ++seen;
                if (upper(r.text).find(part) != std::string::npos) return seen;
            }
        return 0;
    }
    // Opens the group menu of an allied craft, as the object menu does for
    // the craft picked.
    static popup_menu* open_group_menu(dynamic* leader, region* r) {
        menu_group_leader = leader;
        menu_group_class = class_type_of(*leader);
        menu_order_craft[0] = leader;
        menu_order_craft_count = 1;
        menu_region = r;
        popup_menu_chain = menu_group_orders(nullptr, 0);
        return popup_menu_chain;
    }
    // From a target-category menu: Enemy, then the first raider listed.
    void pick_enemy_raider(popup_menu* categories) {
        ASSERT_NE(categories, nullptr);
        const int enemy = menu_row_holding(categories, "Enemy");
        ASSERT_GT(enemy, 0);
        click(menu_row(categories, enemy));
        popup_menu* enemies = categories->child;
        ASSERT_NE(enemies, nullptr);
        const int raider = menu_row_holding(enemies, "Raider");
        ASSERT_GT(raider, 0);
        click(menu_row(enemies, raider));
    }
    // The NEEDLEs of the region in flight at a raider.
    static int needles_at_raiders(region* r) {
        int n = 0;
        for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) {
            const dynamic* t = dynamic_resolve(d->target);
            n += d->class_index >= 0 && size_t(d->class_index) < object_class_list.size() &&
                 object_class_list[size_t(d->class_index)].name == "NEEDLE.3D" && t &&
                 std::string(t->display_name(false)).rfind("Raider", 0) == 0;
        }
        return n;
    }
    static dynamic* named(region* r, const char* name) {
        for (dynamic* d = r ? dynamic_resolve(r->objects) : nullptr; d; d = dynamic_resolve(d->next))
            if (std::string(d->display_name(false)) == name) return d;
        return nullptr;
    }
};

TEST_F(SupportMenusWindow, TwoItemsOfTheShuttlesHoldGoIntoAPodBesideIt) {
    ASSERT_NO_FATAL_FAILURE(start(2));
    craft_record* shuttle = craft_record_of(player_craft);
    ASSERT_NE(shuttle, nullptr);
    ASSERT_EQ(int(shuttle->owner_slot), 17);
    ASSERT_EQ(hotspot_cockpit_kind, 2);
    // The profile's hold: ore (83) and spare parts (100).
    ASSERT_EQ(int(gamer->sc[0].cargo[83]), 6);
    ASSERT_EQ(int(gamer->sc[0].cargo[100]), 4);
    region* r = region_from_handle(player_craft->region);
    ASSERT_NE(r, nullptr);

    click(middle_of(108));
    popup_menu* cargo = popup_menu_chain;
    ASSERT_NE(cargo, nullptr);
    ASSERT_EQ(cargo->handler, &menu_shuttle_cargo);
    ASSERT_EQ(cargo_row_items.size(), 2u);
    click(menu_row(cargo, 4));
    click(menu_row(cargo, 5));
    EXPECT_EQ(cargo_selection[83], 6);
    EXPECT_EQ(cargo_selection[100], 4);
    click(menu_row(cargo, 2));
    popup_menu* to = cargo->child;
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(to->handler, &menu_cargo_transfer);
    const int pod_row = menu_row_named(to, "CARGO POD");
    ASSERT_GT(pod_row, 0);
    // Without the debug log (-d2 opens one, which only looks at the pod).
    FILE* const log = program_log;
    program_log = nullptr;
    click(menu_row(to, pod_row));
    program_log = log;
    EXPECT_EQ(popup_menu_chain, nullptr);

    // The pod stands beside the shuttle holding both; the hold lost them.
    dynamic* pod = nullptr;
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next))
        if (d->class_index >= 0 && size_t(d->class_index) < object_class_list.size() &&
            object_class_list[size_t(d->class_index)].name == "CARGO2.3D")
            pod = d;
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(qvtest::cargo_text(*pod), "83x6 100x4");
    const vec3d apart = vec3d_sub(pod->position, player_craft->position);
    EXPECT_TRUE(apart.shorter_than(player_craft->radius + pod->radius + 50.0f));
    EXPECT_EQ(int(gamer->sc[0].cargo[83]), 0);
    EXPECT_EQ(int(gamer->sc[0].cargo[100]), 0);
}

TEST_F(SupportMenusWindow, TheShuttlesCrewListsTwoTickedJoinTheAwayTeamAndDeploy) {
    ASSERT_NO_FATAL_FAILURE(start(2));
    craft_record* shuttle = craft_record_of(player_craft);
    ASSERT_NE(shuttle, nullptr);
    ASSERT_EQ(int(shuttle->owner_slot), 17);
    ASSERT_FALSE(shuttle->has_passengers());
    // The profile's three marines aboard shuttle 0, by their names.
    std::vector<int> crew;
    for (int n = 0; n < 20; ++n)
        if (const int slot = gamer->find_sc_crew(0, n); slot != 255) crew.push_back(slot);
    ASSERT_EQ(crew.size(), 3u);
    const auto upper = [](std::string t) {
        for (char& c : t) c = popup_upper(c);
        return t;
    };

    // Crew Control, Shuttle: a Transfer To row and a ticking row for each.
    click(middle_of(106));
    popup_menu* sections = popup_menu_chain;
    ASSERT_NE(sections, nullptr);
    ASSERT_EQ(sections->handler, &menu_shuttle_crew);
    EXPECT_EQ(menu_row_named(sections, "AWAY TEAM"), 0) << "nobody is in the away team yet";
    click(menu_row(sections, menu_row_named(sections, "SHUTTLE")));
    popup_menu* list = sections->child;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->handler, &menu_sc_crew);
    ASSERT_EQ(qvtest::menu_row_count(list), 4);
    EXPECT_EQ(menu_row_named(list, "TRANSFER TO"), 1);
    for (int slot : crew) {
        SCOPED_TRACE(slot);
        const std::string name = upper(popup_text_plain(gamer->person_name(slot)));
        EXPECT_GT(menu_row_holding(list, name), 1) << name;
    }
    // Two ticked, then Transfer To, Away Team.
    click(menu_row(list, 2));
    click(menu_row(list, 3));
    EXPECT_EQ(menu_person_marks[size_t(crew[0])] + menu_person_marks[size_t(crew[1])] +
                  menu_person_marks[size_t(crew[2])],
              2);
    click(menu_row(list, 1));
    popup_menu* to = list->child;
    ASSERT_NE(to, nullptr);
    ASSERT_EQ(to->handler, &menu_transfer_to);
    EXPECT_EQ(menu_row_named(to, "SHUTTLE"), 0) << "the shuttle's own list does not go to the shuttle";
    click(menu_row(to, menu_row_named(to, "AWAY TEAM")));
    EXPECT_EQ(popup_menu_chain, nullptr);
    int aboard = 0;
    for (int slot : crew) aboard += shuttle->has_passenger(slot);
    EXPECT_EQ(aboard, 2);

    // Crew Control again: the away team lists the two; Deploy, a team.
    click(middle_of(106));
    sections = popup_menu_chain;
    ASSERT_NE(sections, nullptr);
    const int away_row = menu_row_named(sections, "AWAY TEAM");
    ASSERT_GT(away_row, 0);
    click(menu_row(sections, away_row));
    popup_menu* away = sections->child;
    ASSERT_NE(away, nullptr);
    ASSERT_EQ(away->handler, &menu_away_team);
    EXPECT_EQ(qvtest::menu_row_count(away), 2 + 2);  // Deploy, Transfer To, the two
    click(menu_row(away, menu_row_named(away, "DEPLOY")));
    popup_menu* teams = away->child;
    ASSERT_NE(teams, nullptr);
    ASSERT_EQ(teams->handler, &menu_deploy_team);
    ASSERT_EQ(qvtest::menu_row_count(teams), 9);
    standin_reset();
    standin_recording = true;
    click(menu_row(teams, menu_row_named(teams, "SC-1 TEAM")));
    standin_recording = false;
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_EQ(standin_count("transit_deploy_teams 1", shuttle), 1);
    standin_reset();
}

TEST_F(SupportMenusWindow, LanternHoldsGroupMenuShowsItsBayCategoriesWithCounts) {
    ASSERT_NO_FATAL_FAILURE(start(0));
    region* r = region_from_handle(player_craft->region);
    dynamic* hold = named(r, "Lantern Hold");
    ASSERT_NE(hold, nullptr);
    // The object menu's opening of the group menu, as for the station picked.
    menu_group_leader = hold;
    menu_group_class = class_type_of(*hold);
    menu_order_craft[0] = hold;
    menu_order_craft_count = 1;
    menu_region = r;
    popup_menu_chain = menu_group_orders(nullptr, 0);
    popup_menu* menu = popup_menu_chain;
    ASSERT_NE(menu, nullptr);
    EXPECT_GT(menu_row_named(menu, "FIGHTERS (3)"), 0);
    EXPECT_GT(menu_row_named(menu, "SHUTTLES (2)"), 0);
    EXPECT_GT(menu_row_named(menu, "MISSILES (6)"), 0);
    EXPECT_GT(menu_row_named(menu, "SYSTEMS CONTROLS"), 0);

    request_screenshot();
    ASSERT_EQ(frame(), 1);
    char name[32];
    std::snprintf(name, sizeof name, "PHOTO%03d.PNG", screenshot_number);
    const std::string bytes = qvtest::read_file(dir.path() / "SHOTS" / name);
    gpu::decoded_image image;
    ASSERT_TRUE(gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, nullptr));
    // The menu's frame: its orange lines stand on the picture.
    int orange = 0;
    const int sw = scene_screen_width(), sh = scene_screen_height();
    for (int y = menu->frame[1] * image.height / sh; y <= menu->frame[3] * image.height / sh; ++y)
        for (int x = menu->frame[0] * image.width / sw; x <= menu->frame[2] * image.width / sw; ++x) {
            const uint32_t v = image.argb[size_t(std::min(y, image.height - 1)) * size_t(image.width) +
                                          size_t(std::min(x, image.width - 1))];
            orange += ((v >> 16) & 255) > 200 && ((v >> 8) & 255) > 150 && ((v >> 8) & 255) < 220 && (v & 255) < 60;
        }
    EXPECT_GT(orange, 50);

    // Fighters, a class and Patrol: one fighter leaves the station on patrol.
    click(menu_row(menu, menu_row_named(menu, "FIGHTERS (3)")));
    popup_menu* classes = menu->child;
    ASSERT_NE(classes, nullptr);
    click(menu_row(classes, 1));
    popup_menu* orders = classes->child;
    ASSERT_NE(orders, nullptr);
    const int patrol = menu_row_named(orders, "PATROL");
    ASSERT_GT(patrol, 0);
    click(menu_row(orders, patrol));
    EXPECT_EQ(popup_menu_chain, nullptr);
    dynamic* launched = menu_order_craft[0];
    ASSERT_NE(launched, nullptr);
    EXPECT_NE(launched, hold);
    EXPECT_EQ(int(launched->order), 7);
}

TEST_F(SupportMenusWindow, TheAlliedFighterPursuesTheRaiderItIsSentAtAndAMissileRowLaunchesOne) {
    ASSERT_NO_FATAL_FAILURE(start(0));
    region* r = region_from_handle(player_craft->region);
    dynamic* outrider = named(r, "Outrider");
    ASSERT_NE(outrider, nullptr);
    ASSERT_TRUE(outrider->takes_player_orders());

    // Attack, Enemy and a raider: the fighter takes it as its goal.
    popup_menu* menu = open_group_menu(outrider, r);
    ASSERT_NE(menu, nullptr);
    const int attack = menu_row_named(menu, "ATTACK");
    ASSERT_GT(attack, 0);
    click(menu_row(menu, attack));
    ASSERT_NO_FATAL_FAILURE(pick_enemy_raider(menu->child));
    EXPECT_EQ(popup_menu_chain, nullptr);
    dynamic* raider = dynamic_resolve(outrider->goal);
    ASSERT_NE(raider, nullptr);
    EXPECT_EQ(std::string(raider->display_name(false)).rfind("Raider", 0), 0u) << raider->display_name(false);
    EXPECT_EQ(dynamic_resolve(outrider->target), raider);
    EXPECT_EQ(int(outrider->order), 1);
    // It leaves its place by the station and closes on the raider.
    const vec3d place = outrider->position;
    const double before = vec3d_length(vec3d_sub(raider->position, outrider->position));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(frame(), 1);
    EXPECT_GT(vec3d_length(vec3d_sub(outrider->position, place)), 1000.0);
    EXPECT_LT(vec3d_length(vec3d_sub(raider->position, outrider->position)), before - 1000.0);
    EXPECT_EQ(dynamic_resolve(outrider->goal), raider);

    // Lantern Hold's missile row, its one store, Enemy and a raider: one
    // more NEEDLE flies at a raider and the store holds one less.
    const int needles_before = needles_at_raiders(r);
    dynamic* hold = named(r, "Lantern Hold");
    ASSERT_NE(hold, nullptr);
    menu = open_group_menu(hold, r);
    const int missiles = menu_row_named(menu, "MISSILES (6)");
    ASSERT_GT(missiles, 0);
    click(menu_row(menu, missiles));
    popup_menu* stores = menu->child;
    ASSERT_NE(stores, nullptr);
    ASSERT_EQ(qvtest::menu_row_count(stores), 1);
    click(menu_row(stores, 1));
    ASSERT_NO_FATAL_FAILURE(pick_enemy_raider(stores->child));
    EXPECT_EQ(popup_menu_chain, nullptr);
    int left = 0;
    const std::span<uint8_t> stock = block_bytes(hold->missile_stock);
    for (size_t i = 0; i < size_t(hold->missile_kinds) && 4 * i + 4 <= stock.size(); ++i) {
        missile_stock_entry e;
        std::memcpy(&e, stock.data() + 4 * i, sizeof e);
        left += e.count;
    }
    EXPECT_EQ(left, 5);
    EXPECT_EQ(needles_at_raiders(r), needles_before + 1);
}

}  // namespace
