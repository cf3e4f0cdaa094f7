// The carrier's weapon-store lamps in the single-player game over a real
// window on the demo data: a click on a missile store's square opens its
// menu beside the square, titled with the store's item, and the menu's
// first row makes that store the current weapon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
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

class StoreMenusWindow : public qvtest::CockpitWindowTest {};

TEST_F(StoreMenusWindow, AMissileStoresSquareOpensItsMenuBesideItWithTheItemsName) {
    ASSERT_NO_FATAL_FAILURE(start(0));
    hud_hidden = 0;
    craft_record* carrier = craft_record_of(player_craft);
    ASSERT_NE(carrier, nullptr);
    ASSERT_TRUE(carrier->kind_carrier);
    hud_strip_flags(*carrier) = uint8_t(hud_strip_flags(*carrier) | 0x10);  // the missile panel
    ASSERT_EQ(frame(), 1);
    // The first store holding a missile of its own.
    int slot = -1;
    for (int s = 0; s < 20 && slot < 0; ++s) {
        const int item = carrier->store_item(s);
        if (item != 9999 && (item < 287 || item > 289) && !store_item_is_dual_weapon(s)) slot = s;
    }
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

}  // namespace
