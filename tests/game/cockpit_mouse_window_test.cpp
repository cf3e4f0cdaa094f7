// The carrier's cockpit answers the mouse in the single-player game over a
// real window on the demo data: the pointer, scripted as the window's mouse
// messages, rests on a gauge until its tooltip shows and moves to start the
// wait again; a page button lights its page; the Commlink bar opens its menu,
// whose delay row sets the radio's speed; Craft Status/Control commands the
// fighters, whose load-out launches one; the subspace device's chain picks a
// locale of the second quadrant and jumps the carrier there; Space Targets
// lists the region's enemies and the pick becomes the HUD target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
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
#include "world/world.h"
#include "tests/game/support/cockpit_window.h"
#include "tests/support/test_support.h"

namespace {

using qvtest::menu_row;
using qvtest::menu_row_named;

struct cockpit_picture {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    uint32_t at(int x, int y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
};

cockpit_picture cockpit_read_picture(const std::filesystem::path& path) {
    const std::string bytes = qvtest::read_file(path);
    gpu::decoded_image image;
    cockpit_picture p;
    if (!gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, nullptr)) return p;
    p.width = image.width;
    p.height = image.height;
    p.argb = image.argb;
    return p;
}

class CockpitMouseWindow : public qvtest::CockpitWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start());
        hud_hidden = 0;
        craft = craft_record_of(player_craft);
        ASSERT_NE(craft, nullptr);
        ASSERT_TRUE(craft->kind_carrier);
        vdd_display_on(*craft) = 1;
        ASSERT_EQ(frame(), 1);
    }
    // The pointer over the middle of a record of the carrier's table.
    static std::pair<int, int> middle_of(int id) { return qvtest::hotspot_middle(hotspots_carrier.data(), id); }
    void point(std::pair<int, int> at, int buttons = 0) {
        platform::input_script_pointer(at.first, at.second, buttons);
    }
    cockpit_picture shot() {
        request_screenshot();
        EXPECT_EQ(frame(), 1);
        char name[32];
        std::snprintf(name, sizeof name, "PHOTO%03d.PNG", screenshot_number);
        return cockpit_read_picture(dir.path() / "SHOTS" / name);
    }

    craft_record* craft = nullptr;
};

// Pixels of a base-palette colour (within 8 a channel) in a rectangle of the
// picture, in screen coordinates.
int cockpit_colour_pixels(const cockpit_picture& p, int palette_index, int x1, int y1, int x2, int y2) {
    const palette_colour& c = base_palette[size_t(palette_index)];
    const int r = c.r << 2, g = c.g << 2, b = c.b << 2;
    const int sw = std::max(1, scene_screen_width()), sh = std::max(1, scene_screen_height());
    int n = 0;
    for (int y = std::max(0, y1 * p.height / sh); y <= std::min(p.height - 1, y2 * p.height / sh); ++y)
        for (int x = std::max(0, x1 * p.width / sw); x <= std::min(p.width - 1, x2 * p.width / sw); ++x) {
            const uint32_t v = p.at(x, y);
            n += std::abs(int((v >> 16) & 255) - r) <= 8 && std::abs(int((v >> 8) & 255) - g) <= 8 &&
                 std::abs(int(v & 255) - b) <= 8;
        }
    return n;
}

TEST_F(CockpitMouseWindow, TheTooltipShowsAfterThePointerRestsAndWaitsAgainAfterAMove) {
    // The pointer is posted again before every frame: a pointer event of the
    // display server (the window mapped under its own pointer, delivered
    // late on a busy machine) then moves it for one frame at most, and the
    // wait counts from the last move the game saw.
    const auto frame_at = [&](std::pair<int, int> at) {
        point(at);
        return frame();
    };
    const auto shot_at = [&](std::pair<int, int> at) {
        point(at);
        return shot();
    };
    const auto rest_until_due = [&](std::pair<int, int> at) {
        for (int i = 0; i < 20 && hotspot_tooltip_timer > 100; ++i) ASSERT_EQ(frame_at(at), 1);
    };
    const auto gauge = middle_of(41);  // " Shield Level "
    ASSERT_EQ(frame_at(gauge), 1);
    EXPECT_EQ(cursor_x, gauge.first);
    EXPECT_EQ(cursor_y, gauge.second);
    // The tooltip's box (palette 15 behind the text) right of the pointer.
    const auto tooltip = [&](const cockpit_picture& p) {
        return cockpit_colour_pixels(p, 15, gauge.first + 2, gauge.second - 5, gauge.first + 80, gauge.second + 5);
    };
    const cockpit_picture waiting = shot_at(gauge);
    ASSERT_GT(waiting.width, 0);
    EXPECT_GT(hotspot_tooltip_timer, 0);
    rest_until_due(gauge);
    const cockpit_picture shown = shot_at(gauge);
    EXPECT_EQ(hotspot_tooltip_timer, 0);
    EXPECT_GT(tooltip(shown), tooltip(waiting) + 100);
    // One pixel further: the wait starts again.
    const std::pair<int, int> below{gauge.first, gauge.second + 1};
    const cockpit_picture moved = shot_at(below);
    EXPECT_GT(hotspot_tooltip_timer, 0);
    EXPECT_LT(tooltip(moved), tooltip(shown) - 100);
    rest_until_due(below);
    EXPECT_GT(tooltip(shot_at(below)), tooltip(moved) + 100);
}

TEST_F(CockpitMouseWindow, PageAndRadarButtonsLightTheirPageAndMode) {
    active_display(*craft) = 0;
    vdd_page(*craft) = 0;
    click(middle_of(169));  // Power System Status
    EXPECT_EQ(vdd_page(*craft), 3);
    EXPECT_EQ(active_display(*craft), 2);
    radar_display_on(*craft) = 1;
    click(middle_of(161));  // Support Unit Locator
    EXPECT_EQ(radar_target_mode(*craft), 3);
    EXPECT_EQ(active_display(*craft), 0);
}

// Resting on a page button shows its page until the pointer leaves every
// record, which brings the page back; the Air Targets button in space is
// crossed out by the blinking red X (in one of the blink's two phases).
TEST_F(CockpitMouseWindow, HoveringAPageButtonPreviewsItsPageAndAirTargetsInSpaceIsCrossedOut) {
    vdd_page(*craft) = 0;
    point(middle_of(169));  // Power System Status
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(vdd_page(*craft), 3);
    point({scene_screen_width() / 2, scene_screen_height() / 4});  // the open sky
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(vdd_page(*craft), 0);
    const hotspot* air = nullptr;
    for (const hotspot& h : hotspots_carrier)
        if (h.id == 159 && h.kind != hotspot_end) air = &h;
    ASSERT_NE(air, nullptr);
    const int sw = scene_screen_width(), sh = scene_screen_height();
    const int cx = (air->x0 + air->x1) / 2 * sw / 640, cy = (2 * air->y0 + air->height - 3) / 2 * sh / 480;
    const auto red = [&](const cockpit_picture& p) {
        int n = 0;
        for (int y = std::max(0, (cy - 4) * p.height / sh); y <= std::min(p.height - 1, (cy + 4) * p.height / sh); ++y)
            for (int x = std::max(0, (cx - 4) * p.width / sw); x <= std::min(p.width - 1, (cx + 4) * p.width / sw);
                 ++x) {
                const uint32_t v = p.at(x, y);
                n += (v >> 16 & 255) > 200 && (v >> 8 & 255) < 60 && (v & 255) < 60;
            }
        return n;
    };
    point(middle_of(159));
    int most = 0, least = 1 << 30;
    for (int i = 0; i < 12; ++i) {
        point(middle_of(159));
        const cockpit_picture p = shot();
        ASSERT_GT(p.width, 0);
        most = std::max(most, red(p));
        least = std::min(least, red(p));
    }
    EXPECT_GT(most, 5) << "no red X over Air Targets";
    EXPECT_EQ(least, 0) << "the X does not blink";
}

TEST_F(CockpitMouseWindow, CommlinkOpensItsMenuAndADelayRowSetsTheRadioSpeed) {
    click(middle_of(150));
    popup_menu* menu = popup_menu_chain;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->handler, &menu_commlink);
    // The menu stands on the saved picture: its frame's orange lines.
    const cockpit_picture open = shot();
    ASSERT_GT(open.width, 0);
    int orange = 0;
    const int sw = scene_screen_width(), sh = scene_screen_height();
    for (int y = menu->frame[1] * open.height / sh; y <= menu->frame[3] * open.height / sh; ++y)
        for (int x = menu->frame[0] * open.width / sw; x <= menu->frame[2] * open.width / sw; ++x) {
            const uint32_t v = open.at(std::min(x, open.width - 1), std::min(y, open.height - 1));
            orange += ((v >> 16) & 255) > 200 && ((v >> 8) & 255) > 150 && ((v >> 8) & 255) < 220 && (v & 255) < 60;
        }
    EXPECT_GT(orange, 50);
    // Row 1 (Message Delay) opens its child; its sixth row sets speed 5.
    const auto row_middle = [](const popup_menu* m, int n) {
        int seen = 0;
        for (const popup_menu_item& r : m->rows)
            if (r.kind == popup_menu_item::kind_row && ++seen == n)
                return std::pair<int, int>{(r.rect[0] + r.rect[2]) / 2, (r.rect[1] + r.rect[3]) / 2};
        ADD_FAILURE() << "no row " << n;
        return std::pair<int, int>{0, 0};
    };
    click(row_middle(menu, 1));
    ASSERT_EQ(popup_menu_chain, menu);
    popup_menu* delay = menu->child;
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->handler, &menu_com_delay);
    comm_delay = 2;
    click(row_middle(delay, 6));
    EXPECT_EQ(comm_delay, 5);
    EXPECT_EQ(popup_menu_chain, nullptr);
}

TEST_F(CockpitMouseWindow, CraftStatusCommandsTheFightersAndTheLoadoutLaunchesOne) {
    click(middle_of(51));
    popup_menu* command = popup_menu_chain;
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->handler, &menu_command_craft);
    const int fighters_row = menu_row_named(command, "FIGHTERS");
    ASSERT_GT(fighters_row, 0);
    click(menu_row(command, fighters_row));
    popup_menu* select = command->child;
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->handler, &menu_select_fighters);
    // One toggle row per fighter of the asset, then All, None, Orders.
    const AssetClass* asset = player_asset_class();
    ASSERT_NE(asset, nullptr);
    int toggles = 0;
    for (const popup_menu_item& r : select->rows) toggles += r.kind == popup_menu_item::kind_row && r.toggle;
    EXPECT_EQ(toggles, asset->fc_count());
    popup_menus_reset();

    // The fighter's slot menu: Launch opens the load-out, whose Strike row
    // gives the fighter profile 0 and launches it.
    ASSERT_GT(asset->fc_count(), 0);
    craft_availability[1] = 1;
    craft_record_at(1)->slot_state = slot_aboard;
    menu_craft_slot = 0;
    popup_menu_chain = menu_fc_slot(nullptr, 0);
    ASSERT_NE(popup_menu_chain, nullptr);
    const int launch_row = menu_row_named(popup_menu_chain, "LAUNCH");
    ASSERT_GT(launch_row, 0);
    ASSERT_EQ(frame(), 1);
    click(menu_row(popup_menu_chain, launch_row));
    popup_menu* loadout = popup_menu_chain->child;
    ASSERT_NE(loadout, nullptr);
    EXPECT_EQ(loadout->handler, &menu_fc_loadout);
    click(menu_row(loadout, 8));
    EXPECT_EQ(gamer->fc[0].mission, 0);
    EXPECT_EQ(int(craft_record_at(1)->slot_state), slot_in_space);  // out of its bay
    EXPECT_EQ(popup_menu_chain, nullptr);
}

TEST_F(CockpitMouseWindow, TheSubspaceDeviceChainJumpsTheCarrierToALocale) {
    // The device answers once its systems have their power.
    const int engine = gamer->power_index_of(3);
    ASSERT_GE(engine, 0);
    gamer->power[engine] = std::max<int16_t>(gamer->power[engine], 10);
    ASSERT_TRUE(player_craft->random_weapon_available());
    ASSERT_EQ(frame(), 1);
    click(middle_of(157));
    popup_menu* quadrants = popup_menu_chain;
    ASSERT_NE(quadrants, nullptr);
    EXPECT_EQ(quadrants->handler, &menu_hsd_quadrant);
    const int meridian = menu_row_named(quadrants, "MERIDIAN");
    ASSERT_GT(meridian, 0);
    EXPECT_GT(menu_row_named(quadrants, "TALLOWMERE"), 0);
    click(menu_row(quadrants, meridian));
    popup_menu* systems = quadrants->child;
    ASSERT_NE(systems, nullptr);
    click(menu_row(systems, menu_row_named(systems, "VASHTI")));
    popup_menu* locales = systems->child;
    ASSERT_NE(locales, nullptr);
    EXPECT_GT(menu_row_named(locales, "VASHTI"), 0);
    const int kestrel = menu_row_named(locales, "KESTREL");
    ASSERT_GT(kestrel, 0);
    standin_reset();
    standin_recording = true;
    click(menu_row(locales, kestrel));
    EXPECT_EQ(popup_menu_chain, nullptr);
    // The carrier itself jumped there.
    region* now = region_from_handle(player_craft->region);
    ASSERT_NE(now, nullptr);
    EXPECT_STREQ(now->name(), "Kestrel");
}

}  // namespace

namespace {

TEST_F(CockpitMouseWindow, SpaceTargetsListsTheRegionByKindAndThePickBecomesTheTarget) {
    click(middle_of(158));  // Space Targets
    popup_menu* menu = popup_menu_chain;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->handler, &menu_tac_targets);
    EXPECT_EQ(int(craft->radar_mode), 2);
    const int enemy = menu_row_named(menu, "ENEMY");
    ASSERT_GT(enemy, 0);
    click(menu_row(menu, enemy));
    popup_menu* list = menu->child;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->handler, &menu_object_class_targets);
    // Each row an enemy in the enemy colour: region, race, caste, name,
    // order, target, shield, hull, condition and range.
    int listed = 0;
    for (const popup_menu_item& r : list->rows) {
        if (r.kind != popup_menu_item::kind_row) continue;
        object_core* o = menu_target_objects[size_t(listed++)];
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(radar_contact_color(o, 0), 79);
        ASSERT_GE(r.columns.size(), 11u);
        EXPECT_EQ(r.columns[7].rfind("SHE:", 0), 0u);
        EXPECT_EQ(r.columns[10].rfind("RNG:", 0), 0u);
    }
    ASSERT_GT(listed, 0);
    object_core* first = menu_target_objects[0];
    click(menu_row(list, 1));
    EXPECT_EQ(head_resolve(craft->craft_target), first);
    EXPECT_EQ(popup_menu_chain, nullptr);
    // Friendly lists no craft of the player's own; Support Units lists only them.
    for (const int category : {4, 15}) {
        SCOPED_TRACE(category);
        popup_menus_reset();
        menu_order_code = 13;
        menu_region = hud_view_region();
        menu_target_category = category;
        popup_menu_chain = menu_object_class_targets(nullptr, 0);
        ASSERT_NE(popup_menu_chain, nullptr);
        int rows = 0;
        for (const popup_menu_item& r : popup_menu_chain->rows) {
            if (r.kind != popup_menu_item::kind_row) continue;
            const dynamic* d = menu_target_objects[size_t(rows++)]->as_dynamic();
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->is_player_asset(), category == 15);
        }
        if (category == 15) EXPECT_GT(rows, 0);  // the carrier itself at least
    }
    popup_menus_reset();
}

}  // namespace
