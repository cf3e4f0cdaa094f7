// The outpost's jump pads in the single-player game over a real window on the
// demo data (profile 4: the commander's ground vehicle at the outpost of
// Orrin Prime): on foot beside a pad the use key asks to use it, yes opens
// the destination menu, Local Portals lists the other pad, a pick takes him
// there, and the pad asks him to wait while the transporter recharges.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "tests/game/support/cockpit_window.h"
#include "world/world.h"

namespace {

constexpr int key_alt_e = 218, key_u = 22, key_y = 21;

class JumpPadWindow : public qvtest::CockpitWindowTest {
protected:
    // The pads of the player's region, in the region's order.
    std::vector<dynamic*> pads() const {
        std::vector<dynamic*> out;
        const region* r = region_from_handle(player_craft->region);
        for (dynamic* d = r ? dynamic_resolve(r->objects) : nullptr; d; d = dynamic_resolve(d->next))
            if (d->is_djp_class() && d->life == life_active) out.push_back(d);
        return out;
    }
    // The body on foot set down beside `pad`, on the side away from `other`'s
    // line (so the depot between the pads is not ahead), turned to face it.
    void stand_beside(dynamic* pad, const dynamic* other) {
        const vec3d up(0, 0, 1);
        const vec3d along = vec3d_normalize(vec3d_sub(other->position, pad->position));
        const vec3d side = vec3d_normalize(vec3d_cross(up, along));
        const vec3d at = vec3d_add(pad->position, vec3d_scale(side, double(pad->radius) + 1.0));
        player_craft->set_position(at);
        player_craft->velocity = vec3d();
        const vec3d ahead = vec3d_scale(side, -1.0);
        const vec3d right = vec3d_cross(up, ahead);
        player_craft->transform.set_axis(0, ahead.x, ahead.y, ahead.z);
        player_craft->transform.set_axis(1, right.x, right.y, right.z);
        player_craft->transform.set_axis(2, up.x, up.y, up.z);
        ASSERT_EQ(frame(), 1);
    }
    // The use key, frames until the radio asks; the start's radio lines
    // queued before the question are cut short, as their display time would
    // only hold it back.
    void use_key() {
        key_inject(key_u);
        for (int i = 0; i < 300 && radio_prompt != 17; ++i) {
            if (radio_current[0] && radio_current[0]->prompt == 0) radio_message_release();
            ASSERT_EQ(frame(), 1);
        }
    }
    // What stood in the question's way, for a failure's message.
    std::string why_no_question(const dynamic* pad) const {
        std::string out = "prompt " + std::to_string(radio_prompt) + ", station use " +
                          std::to_string(player_craft->station_use) + ", key block " +
                          std::to_string(station_key_block_ms) + ", body at " +
                          std::to_string(vec3d_length(vec3d_sub(player_craft->position, pad->position))) +
                          " m from the pad (radius " + std::to_string(pad->radius) + ", body radius " +
                          std::to_string(player_craft->radius) + "), menu " + (popup_menu_chain ? "open" : "none") +
                          ", chat " + std::to_string(chat_state) + "; channel 0:";
        if (const radio_message* m = radio_current[0])
            out += " now \"" + m->text + "\" prompt " + std::to_string(m->prompt) + " phase " +
                   std::to_string(m->phase) + " ms " + std::to_string(m->duration_ms);
        for (const radio_message* m = radio_queues[0]; m; m = m->next) out += " | queued \"" + m->text + "\"";
        return out;
    }
};

TEST_F(JumpPadWindow, APadOpensTheDestinationsLocalPortalsMoveThePlayerAndTheNextUseWaits) {
    // Without the program log, which lets a transporter recharge at once.
    start(4, "-n -w1");
    if (HasFatalFailure()) return;
    const region* surface = region_from_handle(player_craft->region);
    ASSERT_NE(surface, nullptr);
    ASSERT_STREQ(surface->name(), "OrrinPrime");

    // Both pads of the outpost's group stand, each of its own pad class,
    // and the menus' list knows them where they stand (on the ground).
    const std::vector<dynamic*> found = pads();
    ASSERT_EQ(found.size(), 2u);
    dynamic* first = found[0];
    dynamic* second = found[1];
    EXPECT_NE(first->class_entry, second->class_entry);
    int listed = 0;
    vec3d positions[planet_portal_capacity];
    planet_site_portals(first->position, listed, positions);
    ASSERT_EQ(listed, 2);
    for (const dynamic* pad : found) {
        const double nearest = std::min(vec3d_length(vec3d_sub(positions[0], pad->position)),
                                        vec3d_length(vec3d_sub(positions[1], pad->position)));
        EXPECT_LT(nearest, 1.0) << "a pad the list misplaces";
    }

    // Out of the vehicle on foot.
    key_inject(key_alt_e);
    for (int i = 0; i < 100 && !player_craft->is_commander_body(); ++i) ASSERT_EQ(frame(), 1);
    ASSERT_TRUE(player_craft->is_commander_body());
    ASSERT_NO_FATAL_FAILURE(stand_beside(first, second));

    // The use key beside the pad asks; yes opens the destination menu.
    use_key();
    ASSERT_EQ(radio_prompt, 17) << why_no_question(first);
    key_inject(key_y);
    ASSERT_EQ(frame(), 1);
    popup_menu* destination = popup_menu_chain;
    ASSERT_NE(destination, nullptr);
    EXPECT_EQ(destination->handler, &menu_portal_destination);
    const int local = qvtest::menu_row_named(destination, "LOCAL PORTALS");
    ASSERT_GT(local, 0);

    // Local Portals lists the portals but the nearest: the other pad alone.
    click(qvtest::menu_row(destination, local));
    ASSERT_EQ(popup_menu_chain, destination);
    popup_menu* portals = destination->child;
    ASSERT_NE(portals, nullptr);
    EXPECT_EQ(portals->handler, &menu_local_portals);
    ASSERT_EQ(qvtest::menu_row_count(portals), 2);  // the close row and one portal
    EXPECT_EQ(qvtest::menu_row_named(portals, "CLOSE"), 1);

    // The pick takes the player to the other pad and closes the menus.
    click(qvtest::menu_row(portals, 2));
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_LT(vec3d_length(vec3d_sub(player_craft->position, second->position)), 10.0);
    const int32_t recharge = player_craft->station_wait;  // a packed field
    EXPECT_GT(recharge, 60000);

    // Within five minutes the other pad only says how long to wait.
    ASSERT_NO_FATAL_FAILURE(stand_beside(second, first));
    use_key();
    ASSERT_EQ(radio_prompt, 17) << why_no_question(second);
    key_inject(key_y);
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(popup_menu_chain, nullptr);
    // The radio is given the line (it plays once the lines before it have).
    const std::string wait = std::string(msgtree_lookup("FP_STATION_WAIT2")) + " 5";
    bool said = radio_current[0] && radio_current[0]->text == wait;
    for (const radio_message* m = radio_queues[0]; m && !said; m = m->next) said = m->text == wait;
    EXPECT_TRUE(said) << "no wait message";
}

}  // namespace
