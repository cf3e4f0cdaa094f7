// The carrier's weapon-store lamps and system labels in the single-player
// game over a real window on the demo data: a click on a missile store's
// square opens its menu beside the square, titled with the store's item,
// and the menu's first row makes that store the current weapon; the Main
// Gun, turret array, shield, reactor and HyperDrive labels set what they
// name, Designate Fire Control Target and a raider fill a fire-control
// slot, and the region map's menu sets the map's scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "gamedata/gamedata.h"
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

class StoreMenusWindow : public qvtest::CockpitWindowTest {
protected:
    // The carrier's cockpit with the HUD shown.
    craft_record* start_carrier() {
        start(0);
        if (testing::Test::HasFatalFailure()) return nullptr;
        hud_hidden = 0;
        craft_record* carrier = craft_record_of(player_craft);
        EXPECT_NE(carrier, nullptr);
        EXPECT_TRUE(carrier && carrier->kind_carrier);
        EXPECT_EQ(frame(), 1);
        return carrier;
    }
    // The first store holding a missile of its own, -1 for none.
    static int missile_store(craft_record& carrier) {
        for (int s = 0; s < 20; ++s) {
            const int item = carrier.store_item(s);
            if (item != 9999 && (item < 287 || item > 289) && !store_item_is_dual_weapon(s)) return s;
        }
        return -1;
    }
    // A click on the spot `id` opens `handler`'s menu; a click on its row
    // `text` closes the chain.
    void label_row(int id, popup_menu_handler handler, const char* text) {
        SCOPED_TRACE(text);
        click(qvtest::hotspot_middle(hotspot_table_for_player(), id));
        popup_menu* menu = popup_menu_chain;
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->handler, handler);
        const int row = menu_row_named(menu, text);
        ASSERT_GT(row, 0);
        click(menu_row(menu, row));
        EXPECT_EQ(popup_menu_chain, nullptr);
    }
    // The turret array's voice line, queued (the one on show included) or
    // retired.
    static int turret_voice_lines() {
        const std::string text = msgtree_lookup("ZRV87PTO");
        int n = int(std::count(radio_recent.begin(), radio_recent.end(), text));
        for (radio_message* m = radio_queues[8]; m; m = m->next) n += m->text == text;
        return n;
    }
};

TEST_F(StoreMenusWindow, AMissileStoresSquareOpensItsMenuBesideItWithTheItemsName) {
    craft_record* carrier = start_carrier();
    ASSERT_NE(carrier, nullptr);
    hud_strip_flags(*carrier) = uint8_t(hud_strip_flags(*carrier) | 0x10);  // the missile panel
    ASSERT_EQ(frame(), 1);
    const int slot = missile_store(*carrier);
    ASSERT_GE(slot, 0) << "the demo carrier's stores hold no missile";
    const item_entry* item = item_row(carrier->store_item(slot));
    ASSERT_NE(item, nullptr);
    std::string name(item->name, strnlen(item->name, sizeof item->name));
    for (char& c : name) c = popup_upper(c);

    const std::pair<int, int> square = qvtest::hotspot_middle(hotspot_table_for_player(), 110 + slot);
    click(square);
    popup_menu* menu = popup_menu_chain;
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->handler, &menu_weapon_select);
    EXPECT_EQ(menu_store_slot, slot);
    std::string title;
    for (int i = 0; i < menu->count; ++i)
        if (menu->rows[size_t(i)].kind == popup_menu_item::kind_title) title = menu->rows[size_t(i)].text;
    EXPECT_EQ(title, name);
    // Beside the square: the menu opens at the pointer (kept on the
    // screen, so it may stand higher than the square).
    EXPECT_LE(std::abs(menu->frame[0] - square.first), 16);
    EXPECT_GE(square.second, menu->frame[1] - 8);
    EXPECT_LE(square.second, menu->frame[3] + 8);

    request_screenshot();
    ASSERT_EQ(frame(), 1);
    char file[32];
    std::snprintf(file, sizeof file, "PHOTO%03d.PNG", screenshot_number);
    const std::string bytes = qvtest::read_file(dir.path() / "SHOTS" / file);
    gpu::decoded_image image;
    ASSERT_TRUE(gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, nullptr));
    const int sw = scene_screen_width(), sh = scene_screen_height();
    const auto pixel = [&](int x, int y) {
        const int px = std::clamp(x * image.width / sw, 0, image.width - 1);
        const int py = std::clamp(y * image.height / sh, 0, image.height - 1);
        return image.argb[size_t(py) * size_t(image.width) + size_t(px)];
    };
    // The menu's orange frame lines and the title's text stand on the
    // picture.
    int orange = 0, light = 0;
    for (int y = menu->frame[1]; y <= menu->frame[3]; ++y)
        for (int x = menu->frame[0]; x <= menu->frame[2]; ++x) {
            const uint32_t v = pixel(x, y);
            const int r = int(v >> 16 & 255), g = int(v >> 8 & 255), b = int(v & 255);
            orange += r > 200 && g > 150 && g < 220 && b < 60;
            light += r > 150 && g > 150 && b > 150;
        }
    EXPECT_GT(orange, 50);
    EXPECT_GT(light, 10);

    // Select Weapon: the store is the current weapon, and the menu goes.
    click(menu_row(menu, 1));
    EXPECT_EQ(popup_menu_chain, nullptr);
    ASSERT_FALSE(carrier->targets().empty());
    EXPECT_EQ(int(carrier->targets()[0].store_slot), slot);
}

TEST_F(StoreMenusWindow, TheSystemLabelsSetWhatTheyNameAndAStoreDesignatesARaider) {
    craft_record* carrier = start_carrier();
    ASSERT_NE(carrier, nullptr);

    // Main Gun and the turret array by level; raising the array from off
    // speaks once.
    ASSERT_NO_FATAL_FAILURE(label_row(45, &menu_iod_set, "30%"));
    EXPECT_EQ(int(gun_power_level(*carrier)), 3);
    ASSERT_NO_FATAL_FAILURE(label_row(46, &menu_pta_set, "OFF"));
    EXPECT_EQ(int(pta_power_level(*carrier)), 0);
    EXPECT_EQ(int(pta_enabled(*carrier)), 0);
    const int voices = turret_voice_lines();
    ASSERT_NO_FATAL_FAILURE(label_row(46, &menu_pta_set, "50%"));
    EXPECT_EQ(int(pta_power_level(*carrier)), 5);
    EXPECT_EQ(int(pta_enabled(*carrier)), 1);
    EXPECT_EQ(turret_voice_lines(), voices + 1);
    ASSERT_NO_FATAL_FAILURE(label_row(46, &menu_pta_set, "70%"));
    EXPECT_EQ(int(pta_power_level(*carrier)), 7);
    EXPECT_EQ(turret_voice_lines(), voices + 1);

    // Shield Level sets what the shields are told to hold.
    ASSERT_NO_FATAL_FAILURE(label_row(41, &menu_shield_set, "50%"));
    EXPECT_EQ(int(carrier->shield_command), carrier->shield_max / 2);
    ASSERT_NO_FATAL_FAILURE(label_row(41, &menu_shield_set, "OFF"));
    EXPECT_EQ(int(carrier->shield_command), 0);

    // The reactor stops (taking the engines with it) and starts; the
    // HyperDrive label starts and stops the engines.
    ASSERT_TRUE(carrier->reactor_on);
    ASSERT_NO_FATAL_FAILURE(label_row(39, &menu_reactor_set, "STOP"));
    EXPECT_FALSE(carrier->reactor_on);
    EXPECT_FALSE(carrier->engines_on);
    ASSERT_NO_FATAL_FAILURE(label_row(39, &menu_reactor_set, "START"));
    EXPECT_TRUE(carrier->reactor_on);
    ASSERT_NO_FATAL_FAILURE(label_row(44, &menu_engine_set, "START ENGINES"));
    EXPECT_TRUE(carrier->engines_on);
    ASSERT_NO_FATAL_FAILURE(label_row(44, &menu_engine_set, "STOP ENGINES"));
    EXPECT_FALSE(carrier->engines_on);

    // A missile store's Designate Fire Control Target, then Raider One of
    // the hostile list (a row of columns): a free fire-control slot takes
    // it with the store.
    hud_strip_flags(*carrier) = uint8_t(hud_strip_flags(*carrier) | 0x10);
    ASSERT_EQ(frame(), 1);
    const int slot = missile_store(*carrier);
    ASSERT_GE(slot, 0);
    click(qvtest::hotspot_middle(hotspot_table_for_player(), 110 + slot));
    popup_menu* store = popup_menu_chain;
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->handler, &menu_weapon_select);
    const int designate = menu_row_named(store, "DESIGNATE FIRE CONTROL TARGET");
    ASSERT_GT(designate, 0);
    click(menu_row(store, designate));
    popup_menu* hostile = store->child;
    ASSERT_NE(hostile, nullptr);
    ASSERT_EQ(hostile->handler, &menu_object_class_targets);
    int raider_row = 0, seen = 0;
    for (const popup_menu_item& r : hostile->rows) {
        if (r.kind != popup_menu_item::kind_row) continue;
        ++seen;
        if (raider_row == 0 && r.text.find("\tRAIDER ONE\t") != std::string::npos) raider_row = seen;
    }
    ASSERT_GT(raider_row, 0) << "no raider among the hostile objects";
    click(menu_row(hostile, raider_row));
    EXPECT_EQ(popup_menu_chain, nullptr);
    const std::span<target_slot> slots = carrier->targets();
    int designated = 0;
    for (size_t i = 1; i <= 8 && i < slots.size(); ++i) {
        const dynamic* t = dynamic_resolve(slots[i].target);
        if (t && std::string(t->display_name(false)) == "Raider One" && int(slots[i].store_slot) == slot)
            ++designated;
    }
    EXPECT_EQ(designated, 1);

    // The region map's menu: a zoom factor sets the map's scale field.
    const int before = map_zoom_exp(*carrier);
    ASSERT_NO_FATAL_FAILURE(label_row(162, &menu_nid_map, "4"));
    EXPECT_EQ(map_zoom_exp(*carrier), 24);  // factor 4 of 2^26
    EXPECT_NE(map_zoom_exp(*carrier), before);
}

}  // namespace
