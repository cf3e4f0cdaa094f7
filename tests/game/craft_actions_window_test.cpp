// The player's craft actions in the single-player game over a real window on
// the demo data, without the debug log (which would identify every target at
// once): the carrier's sensors identify a targeted raider over the frames;
// the shuttle's tractor (the C key) locks onto the cargo pod it dropped,
// tows it and lets it go on the next C; the Probe Link page's menus launch a
// probe from the carrier's pod, which then covers its region.
#include <gtest/gtest.h>

#include <memory>
#include <set>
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
#include "tests/support/test_support.h"
#include "world/world.h"

namespace {

using qvtest::menu_row;
using qvtest::menu_row_named;

class CraftActionsWindow : public qvtest::CockpitWindowTest {
protected:
    // `qvrn -n -w1` on the demo data with this profile, up to its 3D view.
    void start(int profile) {
        // Without the debug log: with it open a target is identified at once.
        ASSERT_NO_FATAL_FAILURE(CockpitWindowTest::start(profile, "-n -w1"));
        ASSERT_EQ(program_log, nullptr);
        hud_hidden = 0;
        craft = craft_record_of(player_craft);
        ASSERT_NE(craft, nullptr);
        here = region_from_handle(player_craft->region);
        ASSERT_NE(here, nullptr);
        ASSERT_EQ(frame(), 1);
    }
    // The pointer over the middle of a record of the player's table.
    static std::pair<int, int> middle_of(int id) { return qvtest::hotspot_middle(hotspot_table_for_player(), id); }
    dynamic* named(const std::string& name) const {
        for (dynamic* d = dynamic_resolve(here->objects); d; d = dynamic_resolve(d->next))
            if (std::string(full_name(d)).find(name) != std::string::npos) return d;
        return nullptr;
    }
    static double apart(const dynamic& a, const vec3d& b) { return vec3d_length(vec3d_sub(a.position, b)); }

    craft_record* craft = nullptr;
    region* here = nullptr;
};

TEST_F(CraftActionsWindow, TheCarriersSensorsIdentifyATargetedRaiderStepByStep) {
    ASSERT_NO_FATAL_FAILURE(start(0));
    dynamic* raider = named("Raider One");
    ASSERT_NE(raider, nullptr);
    raider->identification = 0;
    // The raider, unknown, goes on thinking (each think step starts its
    // blink phase, which scales what the sensors gain; the first comes at
    // once) but is held 150 m ahead of the stopped carrier, which targets it.
    raider->think_countdown = 0;
    const vec3d ahead = player_craft->transform.axis(0);
    std::vector<int> seen;  // each percentage the frames showed, in order
    for (int i = 0; i < 1000 && identified_percent(raider) < 100; ++i) {
        raider->position = raider->transform.origin = vec3d_add(player_craft->position, vec3d_scale(ahead, 150));
        region_index_moved(*raider);
        craft->craft_target = head_handle(raider);
        ASSERT_EQ(frame(), 1);
        const int p = identified_percent(raider);
        if (seen.empty() || seen.back() != p) seen.push_back(p);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    EXPECT_EQ(uint32_t(raider->identification), 0x7fffffffu);
    // It rose through partial values: the label showed the name and range
    // before the full block.
    std::set<int> partial;
    for (int p : seen)
        if (p > 0 && p < 100) partial.insert(p);
    EXPECT_GE(partial.size(), 5u);
}

TEST_F(CraftActionsWindow, TheShuttlesTractorTowsThePodItDroppedAndLetsItGo) {
    ASSERT_NO_FATAL_FAILURE(start(2));
    ASSERT_EQ(int(craft->owner_slot), 17);
    // Cargo Control: the hold's ore and spare parts ticked, Transfer To,
    // CARGO POD: a pod beside the shuttle holds them.
    click(middle_of(108));
    popup_menu* cargo = popup_menu_chain;
    ASSERT_NE(cargo, nullptr);
    ASSERT_EQ(cargo->handler, &menu_shuttle_cargo);
    click(menu_row(cargo, 4));
    click(menu_row(cargo, 5));
    click(menu_row(cargo, 2));
    popup_menu* to = cargo->child;
    ASSERT_NE(to, nullptr);
    const int pod_row = menu_row_named(to, "CARGO POD");
    ASSERT_GT(pod_row, 0);
    click(menu_row(to, pod_row));
    ASSERT_EQ(popup_menu_chain, nullptr);
    dynamic* pod = nullptr;
    for (dynamic* d = dynamic_resolve(here->objects); d; d = dynamic_resolve(d->next))
        if (class_type_of(*d) == 4) pod = d;
    ASSERT_NE(pod, nullptr);

    // The pod targeted, C: the beam reaches for it and locks within a few
    // frames; the shields are down while it holds.
    craft->craft_target = head_handle(pod);
    key_inject(46);
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(dynamic_resolve(craft->tow_target), pod);
    for (int i = 0; i < 10 && !pod->towed_by; ++i) ASSERT_EQ(frame(), 1);
    ASSERT_EQ(dynamic_resolve(pod->towed_by), player_craft);
    EXPECT_EQ(int(craft->shield_command), 0);

    // Half throttle: the shuttle flies off and the pod hangs behind it.
    const vec3d start = player_craft->position;
    key_inject(6);  // key 5: half speed
    for (int i = 0; i < 60; ++i) ASSERT_EQ(frame(), 1);
    EXPECT_GT(apart(*player_craft, start), 100.0);
    EXPECT_LT(apart(*pod, tow_point(*player_craft)), 50.0);
    EXPECT_EQ(dynamic_resolve(pod->towed_by), player_craft);

    // C again lets it go: the shuttle flies on without it.
    key_inject(46);
    ASSERT_EQ(frame(), 1);
    EXPECT_FALSE(craft->tow_target);
    EXPECT_FALSE(pod->towed_by);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(frame(), 1);
    EXPECT_GT(apart(*pod, tow_point(*player_craft)), 200.0);
}

TEST_F(CraftActionsWindow, TheProbeLinkPageLaunchesAProbeThatCoversTheRegion) {
    ASSERT_NO_FATAL_FAILURE(start(0));
    ASSERT_TRUE(craft->kind_carrier);
    ASSERT_EQ(int(craft->probes[0].state), 1);  // pod 0 holds a long-range probe
    EXPECT_EQ(probe_coverage(*here), 0);
    nav_display_on(*craft) = 1;
    ASSERT_EQ(frame(), 1);
    // The Probe Link System page button, probe 1, LAUNCH.
    click(middle_of(164));
    popup_menu* select = popup_menu_chain;
    ASSERT_NE(select, nullptr);
    ASSERT_EQ(select->handler, &menu_probe_select);
    click(menu_row(select, 1));
    popup_menu* orders = select->child;
    ASSERT_NE(orders, nullptr);
    ASSERT_EQ(orders->handler, &menu_probe_orders);
    const int launch = menu_row_named(orders, "LAUNCH");
    ASSERT_GT(launch, 0);
    click(menu_row(orders, launch));
    EXPECT_EQ(popup_menu_chain, nullptr);

    dynamic* probe = dynamic_resolve(craft->probes[0].object);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(int(craft->probes[0].state), 2);
    EXPECT_EQ(int(gamer->pod_states[0]), 10);
    EXPECT_EQ(class_type_of(*probe), 12);
    EXPECT_EQ(region_from_handle(probe->region), here);
    // It leaves from the carrier's pod point and, with no patrol of its
    // own, stays out in the region, which it covers.
    EXPECT_LT(apart(*probe, player_craft->position), double(player_craft->radius) + 100.0);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(frame(), 1);
    ASSERT_EQ(dynamic_resolve(craft->probes[0].object), probe);
    EXPECT_EQ(region_from_handle(probe->region), here);
    EXPECT_EQ(probe_coverage(*here), 100);
    // The menu of a probe that is out offers no second launch.
    click(middle_of(164));
    ASSERT_NE(popup_menu_chain, nullptr);
    click(menu_row(popup_menu_chain, 1));
    ASSERT_NE(popup_menu_chain->child, nullptr);
    EXPECT_EQ(menu_row_named(popup_menu_chain->child, "LAUNCH"), 0);
}

}  // namespace
