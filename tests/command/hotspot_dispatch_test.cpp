// The hotspot dispatcher on fixture craft: hover by gates and overlap, the
// tooltip's delay, the press edge, presses while a menu is open, the action
// of each id, the store lamps, picking a contact on a display, the
// modal-message lock, the tooltip's sides and contact lines, and the
// Commlink menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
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
#include "tests/support/recording_gfx.h"
#include "world/world.h"

namespace {

int dispatch_w = 640, dispatch_h = 480, dispatch_frame = 100;
int dispatch_mx = 0, dispatch_my = 0, dispatch_buttons = 0;
std::vector<int> dispatch_keys;
std::vector<int> dispatch_screens;
dynamic* dispatch_player = nullptr;

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        saved_gfx = gfx;
        gfx = &rec;
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        asset.fc_classes.assign(3, &asset);
        asset.sc_classes.assign(2, &asset);
        asset.oc_classes.assign(1, &asset);
        gamer->asset_cache = asset_class_handles.insert(&asset);
        for (auto& item : gamer->weapon_items) item = 9999;
        dispatch_player = craft_record_at(0);
        dynamics_import.player_craft = [] { return dispatch_player; };
        scene_host_hooks = {};
        dispatch_w = 640, dispatch_h = 480, dispatch_frame = 100;
        dispatch_mx = dispatch_my = dispatch_buttons = 0;
        scene_host_hooks.screen_width = &dispatch_w;
        scene_host_hooks.screen_height = &dispatch_h;
        scene_host_hooks.frame_ms = &dispatch_frame;
        scene_host_hooks.mouse_x = &dispatch_mx;
        scene_host_hooks.mouse_y = &dispatch_my;
        scene_host_hooks.mouse_buttons = &dispatch_buttons;
        dispatch_keys.clear();
        dispatch_screens.clear();
        scene_host_hooks.key_inject = [](int code) { dispatch_keys.push_back(code); };
        scene_host_hooks.set_screen = [](int screen, const char*, int) { dispatch_screens.push_back(screen); };
        view_mode = 0;
        in_game = 1;
        network_client = 0;
        hotspot_tables_reset();
        hotspot_dispatch_reset();
        popup_menus_reset();
        radio_messages_reset();
        command_lists_clear();
        standin_reset();
        standin_recording = true;
        g2d_set_clip(0, 0, 639, 479);
        msgtree_free();
        msgtree_read_buffer(
            "MENU_COMMLINK Commlink|-|Delay@|Lines@|Icons@\n"
            "MENU_COM_DELAY Delay|0|1|2|3|4|5|6|7|8|9\n"
            "MENU_COM_LINES Lines|2|3|4|5|6|7|8\n"
            "MENU_COM_ICONS Icons|1|2|3|4|5|6|7|8\n");
    }
    void TearDown() override {
        popup_menus_reset();
        hotspot_dispatch_reset();
        radio_messages_reset();
        command_lists_clear();
        standin_reset();
        msgtree_free();
        scene_host_hooks = {};
        dynamics_import.player_craft = nullptr;
        asset_class_handles.erase(gamer->asset_cache);
        gamer = nullptr;
        craft_records_free_targets();
        craft_records_static_tear_down();
        gfx = saved_gfx;
    }

    static craft_record& carrier() { return *craft_record_at(0); }
    // The pointer over the middle of a record (640 x 480: no scaling).
    static void point_at(const hotspot& h) {
        dispatch_mx = (h.x0 + h.x1) / 2;
        dispatch_my = h.y0 + h.height / 2;
    }
    static const hotspot& row_of(std::span<hotspot> table, int id) {
        for (const hotspot& h : table)
            if (h.id == id && h.kind != hotspot_end) return h;
        ADD_FAILURE() << "no id " << id;
        return table.back();
    }
    static const hotspot& carrier_row(int id) { return row_of(hotspots_carrier, id); }
    // One frame with the left button up, then one with it down, over the record.
    static void click(const hotspot& h) {
        point_at(h);
        dispatch_buttons = 0;
        hotspot_frame();
        dispatch_buttons = 1;
        hotspot_frame();
        dispatch_buttons = 0;
        hotspot_frame();
    }
    static bool recorded(const char* what) { return standin_count(what) > 0; }
    // The chain's head is that handler's menu.
    static bool opened(popup_menu_handler handler) { return popup_menu_chain && popup_menu_chain->handler == handler; }
    static std::string menu_title() {
        if (!popup_menu_chain) return "";
        for (const popup_menu_item& r : popup_menu_chain->rows)
            if (r.kind == popup_menu_item::kind_title) return r.text;
        return "";
    }

    RecordingGfx rec;
    Gfx* saved_gfx = nullptr;
    std::unique_ptr<uint8_t[]> gamer_bytes;
    AssetClass asset;
};

TEST_F(Dispatch, TheTooltipWaitsForThePointerToRestAndAgainAfterAMove) {
    const hotspot& shield = carrier_row(41);
    point_at(shield);
    // 500 ms from the move: frames of 100 ms reach 0 at the fifth.
    for (int frame = 1; frame <= 5; ++frame) {
        hotspot_frame();
        EXPECT_EQ(hotspot_hover == &shield, frame == 5) << "frame " << frame;
        hotspot_draw_tooltip();
    }
    EXPECT_EQ(rec.texts.size(), 1u);
    // One pixel further starts the wait again.
    ++dispatch_my;
    hotspot_frame();
    EXPECT_EQ(hotspot_hover, nullptr);
    EXPECT_EQ(hotspot_tooltip_timer, 400);
    // A record without a tooltip never shows one; a display record is
    // hovered at once.
    point_at(carrier_row(34));
    for (int i = 0; i < 6; ++i) hotspot_frame();
    EXPECT_EQ(hotspot_hover, nullptr);
    point_at(carrier_row(101));
    hotspot_frame();
    EXPECT_EQ(hotspot_hover, &carrier_row(101));
}

TEST_F(Dispatch, HoverFollowsGatesLampCountsAndTableOrder) {
    // The radar's buttons need the radar on.
    point_at(carrier_row(158));
    hotspot_frame();
    hotspot_frame();
    ASSERT_EQ(hotspot_tooltip_timer, 300);
    hotspot_tooltip_timer = 0;
    hotspot_frame();
    EXPECT_EQ(hotspot_hover, &carrier_row(158));
    hotspot_hover = nullptr;
    radar_display_on(carrier()) = 0;
    hotspot_frame();
    EXPECT_EQ(hotspot_hover, nullptr);
    // FC lamps: shown and below the asset's count of three.
    hud_strip_flags(carrier()) = 0x1;
    struct lamp_case {
        int id;
        bool hovered;
    };
    for (const lamp_case c : {lamp_case{52, true}, {54, true}, {55, false}}) {
        point_at(carrier_row(c.id));
        hotspot_dispatch_reset();
        dispatch_buttons = 0;
        hotspot_frame();
        dispatch_buttons = 1;
        hotspot_frame();
        // The fighter's slot menu opens.
        EXPECT_EQ(menu_title().rfind("FC-" + std::to_string(1 + c.id - 52) + " (", 0) == 0, c.hovered) << c.id;
        popup_menus_reset();
        if (c.hovered) EXPECT_EQ(menu_craft, craft_record_at(1 + c.id - 52));
        standin_reset();
        standin_recording = true;
    }
    // Overlap: the tactical map's OC lamp 85 reaches into 84's area, and 84
    // comes first in the table.
    view_mode = 32;
    hud_strip_flags(carrier()) = 0x4;
    asset.oc_classes.assign(16, &asset);
    craft_record_at(0)->slot_state = slot_in_space;
    const hotspot& lamp85 = row_of(hotspots_tacops, 85);
    dispatch_mx = lamp85.x1;  // inside both 85 and 84
    dispatch_my = lamp85.y0 + 2;
    hotspot_dispatch_reset();
    gamer->career = 0;
    hotspot_frame();
    dispatch_buttons = 1;
    hotspot_frame();
    EXPECT_EQ(menu_craft_slot, 0);
    EXPECT_EQ(menu_title().rfind("OC-1 (", 0), 0u);
}

TEST_F(Dispatch, APressActsOnceOnItsEdge) {
    const hotspot& autopilot = carrier_row(50);
    point_at(autopilot);
    dispatch_buttons = 0;
    hotspot_frame();
    dispatch_buttons = 1;
    for (int i = 0; i < 4; ++i) hotspot_frame();  // held: one action
    EXPECT_EQ(autopilot_flags(carrier()), 1);
    EXPECT_EQ(mouse_click_consumed, 1);
    // The anchor stands beside the record: right of it in the left half.
    EXPECT_EQ(menu_side_right, 0);
    EXPECT_EQ(menu_anchor_y, dispatch_my);  // the frame after the press copies the pointer again
    // Off, 1, 1+2, off.
    click(autopilot);
    EXPECT_EQ(autopilot_flags(carrier()), 3);
    click(autopilot);
    EXPECT_EQ(autopilot_flags(carrier()), 0);
    // The right button alone does nothing.
    dispatch_buttons = 2;
    hotspot_frame();
    EXPECT_EQ(autopilot_flags(carrier()), 0);
}

TEST_F(Dispatch, PressesWhileAMenuIsOpen) {
    click(carrier_row(150));
    ASSERT_NE(popup_menu_chain, nullptr);
    EXPECT_EQ(menu_title(), "COMMLINK");
    // A press on a hotspot outside the menu closes it and does nothing else.
    const hotspot& autopilot = carrier_row(50);
    click(autopilot);
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_EQ(autopilot_flags(carrier()), 0);
    // The next press acts again.
    click(autopilot);
    EXPECT_EQ(autopilot_flags(carrier()), 1);
    // While a menu is open nothing is hovered.
    click(carrier_row(150));
    point_at(carrier_row(41));
    hotspot_hover = nullptr;
    hotspot_frame();
    hotspot_frame();
    EXPECT_EQ(hotspot_hover, nullptr);
}

TEST_F(Dispatch, TheActionOfEachId) {
    craft_record& c = carrier();
    struct action_case {
        int id;
        std::function<void()> before;
        std::function<bool()> after;
    };
    const auto none = [] {};
    const action_case cases[] = {
        {161, none, [&] { return c.radar_mode == 3 && active_display(c) == 0; }},
        {158, none, [&] { return c.radar_mode == 2 && menu_order_code == 13 && popup_menu_chain && popup_menu_chain->handler == menu_tac_targets; }},
        {159, [] { preview_radar_mode = 1; }, [&] { return c.radar_mode == 1 && preview_radar_mode == -1; }},
        {162, none, [&] { return nav_page(c) == 0 && active_display(c) == 1 && opened(menu_nid_map); }},
        {165, none, [&] { return nav_page(c) == 2 && active_display(c) == 1; }},
        {166, [&] { vdd_page(c) = 5; }, [&] { return vdd_page(c) == 0 && active_display(c) == 2; }},
        {167, none, [&] { return vdd_page(c) == 1; }},
        {169, none, [&] { return vdd_page(c) == 3; }},
        {170, none, [&] { return vdd_page(c) == 4 && opened(menu_officers); }},
        {171, none, [&] { return vdd_page(c) == 5 && opened(menu_support_craft_list); }},
        {172, none, [&] { return vdd_page(c) == 6 && opened(menu_mission); }},
        {173, none, [&] { return vdd_page(c) == 7; }},
        {168, [] { preview_vdd_page = 3; }, [&] { return vdd_page(c) == 3 && preview_vdd_page == -1; }},
        {48, none, [] { return dispatch_keys == std::vector<int>{46}; }},
        {35, none, [&] { return hud_strip_flags(c) == 0x1; }},
        {36, none, [&] { return hud_strip_flags(c) == 0x2; }},
        {39, none, [] { return opened(menu_reactor_set); }},
        {41, none, [] { return opened(menu_shield_set); }},
        {44, none, [] { return opened(menu_engine_set); }},
        {51, none, [] { return menu_title() == "COMMAND CRAFT" && menu_craft == craft_record_at(0); }},
        {101, [&] { active_display(c) = 2; }, [&] { return active_display(c) == 0; }},
        {100, [&] { nav_display_on(c) = 0; }, [&] { return active_display(c) == 0; }},
        {102, [] { missile_view_object = head_handle(craft_record_at(5)); },
         [&] { return !missile_view_object && active_display(c) == 0; }},
        {34, none, [&] { return standin_calls.empty() && dispatch_keys.empty(); }},
        {40, none, [&] { return standin_calls.empty(); }},
    };
    for (const action_case& a : cases) {
        SCOPED_TRACE("id " + std::to_string(a.id));
        hotspot_dispatch_reset();
        popup_menus_reset();
        standin_reset();
        standin_recording = true;
        dispatch_keys.clear();
        c.radar_mode = 0;
        active_display(c) = 0;
        nav_page(c) = vdd_page(c) = 0;
        hud_strip_flags(c) = 0;
        nav_display_on(c) = radar_display_on(c) = vdd_display_on(c) = 1;
        a.before();
        hotspot_act(carrier_row(a.id));
        EXPECT_TRUE(a.after());
    }
    // The EMD button injects its key (the row needs an EMD to be pressed).
    dispatch_keys.clear();
    hotspot_act(carrier_row(47));
    EXPECT_EQ(dispatch_keys, std::vector<int>{36});
    // Tactical-map buttons whose test fails do nothing: out of the game
    // the computers stay shut.
    in_game = 0;
    const hotspot& perscan = row_of(hotspots_tacops, 5);
    hotspot_act(perscan);
    EXPECT_EQ(perscan_shown, 0);
    hotspot_act(row_of(hotspots_tacops, 6));
    EXPECT_TRUE(dispatch_screens.empty());
    in_game = 1;
    // Ids outside 1..174 do nothing.
    hotspot odd = carrier_row(41);
    odd.id = 175;
    standin_reset();
    standin_recording = true;
    hotspot_act(odd);
    EXPECT_TRUE(standin_calls.empty());
}

TEST_F(Dispatch, TheMapsBarTogglesAndLeaves) {
    struct bar_case {
        int id;
        int mode_before, mode_after;
        int32_t flags_before, flags_after;
    };
    const bar_case cases[] = {
        {1, 1, 0, 0, 0},         {1, 0, 1, 0, 0},           {2, 1, 1, 0, 0x80},
        {2, 1, 1, 0x80, 0x880},  {2, 1, 1, 0x881, 0x1},     {3, 1, 1, 0x10, 0},
        {14, 2, 1, 0, 0},        {14, 1, 2, 0, 0},          {16, 4, 1, 0, 0},
    };
    for (const bar_case& c : cases) {
        tacops_mode = c.mode_before;
        tacops_display_flags = c.flags_before;
        hotspot_act(row_of(hotspots_tacops, c.id));
        EXPECT_EQ(tacops_mode, c.mode_after) << c.id;
        EXPECT_EQ(tacops_display_flags, c.flags_after) << c.id;
    }
    tacops_mode = 0;
    tacops_display_flags = 0;
    tacops_leave_pending = false;
    tacops_region = nullptr;
    hotspot_act(row_of(hotspots_tacops, 10));
    EXPECT_EQ(tacops_leave_pending, 1);
    tacops_leave_pending = false;
}

TEST_F(Dispatch, StoreLamps) {
    craft_record& c = carrier();
    ASSERT_FALSE(c.targets().empty());
    // An empty slot takes the weapon target's store slot away.
    c.targets()[0].store_slot = 4;
    hotspot_act(carrier_row(112));
    EXPECT_EQ(c.targets()[0].store_slot, 255);
    EXPECT_EQ(popup_menu_chain, nullptr);
    // A mine opens the mine menu.
    gamer->weapon_items[3] = 288;
    hotspot_act(carrier_row(113));
    EXPECT_EQ(menu_store_slot, 3);
    EXPECT_TRUE(opened(menu_mine_launch));
    popup_menus_reset();
    // A missile engages the weapons and opens the weapon menu, one pixel
    // right and (lower row) two down of the anchor.
    gamer->weapon_items[5] = 100;
    engaged(c) = 0;
    menu_anchor_x = 50;
    menu_anchor_y = 60;
    hotspot_act(carrier_row(115));
    EXPECT_EQ(engaged(c), 1);
    EXPECT_EQ(menu_anchor_x, 51);
    EXPECT_EQ(menu_anchor_y, 62);
    EXPECT_TRUE(opened(menu_weapon_select));
    popup_menus_reset();
    // In a ground vehicle the lamp opens no menu: it toggles the weapon
    // target's store slot between this slot and none, and another slot's
    // lamp takes the target over.
    hotspot_cockpit_kind = 3;
    gamer->weapon_items[6] = 100;
    c.targets()[0].state = 2;
    const std::pair<int, int> toggles[] = {{115, 5}, {115, 255}, {115, 5}, {116, 6}};
    for (const auto& [id, store_slot] : toggles) {
        hotspot_act(carrier_row(id));
        EXPECT_EQ(c.targets()[0].store_slot, store_slot) << id;
        EXPECT_EQ(popup_menu_chain, nullptr) << id;
    }
    EXPECT_EQ(c.targets()[0].state, 0);  // the clear ended the lock too
}

class DispatchContacts : public Dispatch {
protected:
    void SetUp() override {
        Dispatch::SetUp();
        contact_buffer_allocate();
        contact_count = 4;
        const int at[4][2] = {{300, 400}, {301, 401}, {350, 400}, {302, 399}};
        for (int i = 0; i < 4; ++i) {
            contact_buffer[i] = {};
            contact_buffer[i].object = craft_record_at(1 + i);
            contact_buffer[i].screen_x = int16_t(at[i][0]);
            contact_buffer[i].screen_y = int16_t(at[i][1]);
            contact_buffer[i].colour = int16_t(40 + i);
        }
        dispatch_mx = 300;
        dispatch_my = 400;
    }
    void TearDown() override {
        contact_buffer_free();
        Dispatch::TearDown();
    }
    static const object_head* target() { return head_resolve(carrier().craft_target); }
    static const object_head* craft(int slot) { return craft_record_at(slot); }
};

TEST_F(DispatchContacts, PickingCyclesBackwardsThroughTheContactsUnderThePointer) {
    EXPECT_EQ(contact_next_under_mouse(-1), 0);
    EXPECT_EQ(contact_next_under_mouse(0), 1);
    EXPECT_EQ(contact_next_under_mouse(1), 3);  // 2 lies 50 pixels away
    EXPECT_EQ(contact_next_under_mouse(3), -1);
    // No target among them: the last; then the one before, wrapping.
    ASSERT_TRUE(hotspot_pick_contact());
    EXPECT_EQ(target(), craft(4));
    ASSERT_TRUE(hotspot_pick_contact());
    EXPECT_EQ(target(), craft(2));
    ASSERT_TRUE(hotspot_pick_contact());
    EXPECT_EQ(target(), craft(1));
    ASSERT_TRUE(hotspot_pick_contact());
    EXPECT_EQ(target(), craft(4));
    // Nothing under the pointer, or the tactical map: no pick.
    dispatch_mx = 10;
    EXPECT_FALSE(hotspot_pick_contact());
    dispatch_mx = 300;
    view_mode = 32;
    EXPECT_FALSE(hotspot_pick_contact());
    view_mode = 0;
    // A display click that picked keeps the display.
    active_display(carrier()) = 2;
    hotspot_act(carrier_row(101));
    EXPECT_EQ(active_display(carrier()), 2);
}

TEST_F(DispatchContacts, TheTooltipListsTheContactsUpwardAndMarksTheTarget) {
    carrier().craft_target = head_handle(craft_record_at(2));
    hotspot_hover = &carrier_row(101);
    menu_anchor_x = 300;
    menu_anchor_y = 400;
    hotspot_draw_tooltip();
    // Three contacts, 12 pixels apart upward; the marker beside the second.
    int marker_y = -1;
    std::vector<int> ys;
    for (const auto& t : rec.texts) {
        if (t.text == ">") marker_y = t.y;
        else if (std::find(ys.begin(), ys.end(), t.y) == ys.end()) ys.push_back(t.y);
    }
    EXPECT_EQ(ys, (std::vector<int>{400, 388, 376}));
    EXPECT_EQ(marker_y, 388);
    EXPECT_EQ(hotspot_hover, nullptr);
}

TEST_F(Dispatch, TheTooltipAlignsByTheSideOfTheScreen) {
    struct side_case {
        int x;
        int h_align;  // the device's code: 1 the right edge at x
    };
    for (const side_case c : {side_case{100, 0}, side_case{500, 1}}) {
        rec.texts.clear();
        hotspot_tooltip_timer = 0;
        hotspot_hover = &carrier_row(41);
        menu_anchor_x = c.x;
        menu_anchor_y = 200;
        hotspot_draw_tooltip();
        ASSERT_FALSE(rec.texts.empty()) << c.x;
        EXPECT_EQ(rec.texts.back().text, " Shield Level ");
        EXPECT_EQ(rec.texts.back().hAlign, c.h_align) << c.x;
    }
    // A note replaces the tooltip for one frame and leaves the record.
    std::strcpy(hotspot_note.text, "NOTE");
    hotspot_hover = &carrier_row(41);
    rec.texts.clear();
    hotspot_draw_tooltip();
    ASSERT_FALSE(rec.texts.empty());
    EXPECT_EQ(rec.texts.back().text, "NOTE");
    EXPECT_EQ(hotspot_hover, &carrier_row(41));
    EXPECT_EQ(hotspot_note.text[0], 0);
}

TEST_F(Dispatch, AWaitingPromptHoldsTheCockpitStill) {
    radio_message_post(0, "Abandon?", nullptr, nullptr, 0, 15, 5);
    for (int i = 0; i < 5; ++i) radio_messages_draw(0, 0, 0, 0);  // its phases, then it asks
    ASSERT_TRUE(radio_modal_message());
    point_at(carrier_row(50));
    hotspot_tooltip_timer = 0;
    dispatch_buttons = 0;
    hotspot_frame();
    dispatch_buttons = 1;
    hotspot_frame();
    EXPECT_EQ(autopilot_flags(carrier()), 0);
    EXPECT_EQ(hotspot_hover, nullptr);
    radio_message_end();
    dispatch_buttons = 0;
    hotspot_frame();
    dispatch_buttons = 1;
    hotspot_frame();
    EXPECT_EQ(autopilot_flags(carrier()), 1);
}

TEST_F(Dispatch, CommlinkListsTheRadioAndItsRowsSetTheRadio) {
    radio_recent.clear();
    for (int i = 2; i < 17; ++i) radio_recent.push_back("said " + std::to_string(i));
    click(carrier_row(150));
    popup_menu* m = popup_menu_chain;
    ASSERT_NE(m, nullptr);
    int rows = 0;
    for (const popup_menu_item& r : m->rows) rows += r.kind == popup_menu_item::kind_row;
    EXPECT_EQ(rows, 3 + 15);
    // Centred across the screen.
    EXPECT_NEAR((m->frame[0] + m->frame[2]) / 2, 320, 1);
    EXPECT_FALSE(m->anchor_arrow);
    // Row 1 opens the delay menu; its row 6 sets speed 5 and closes all.
    EXPECT_EQ(menu_commlink(m, 1), m);
    ASSERT_NE(m->child, nullptr);
    comm_delay = 2;
    EXPECT_EQ(menu_com_delay(m->child, 6), nullptr);
    EXPECT_EQ(comm_delay, 5);
    EXPECT_EQ(popup_menu_chain, nullptr);
    // The lines and icons menus; rows they do not know keep the menu open.
    struct setting_case {
        popup_menu* (*handler)(popup_menu*, int);
        int row;
        int32_t* setting;
        int expected;
        bool closes;
    };
    const setting_case cases[] = {
        {menu_com_lines, 1, &comm_lines, 2, true}, {menu_com_lines, 7, &comm_lines, 8, true},
        {menu_com_lines, 8, &comm_lines, 7, false}, {menu_com_icons, 1, &comm_icons, 1, true},
        {menu_com_icons, 8, &comm_icons, 8, true},   {menu_com_delay, 0, &comm_delay, 7, false},
    };
    for (const setting_case& c : cases) {
        *c.setting = 7;
        popup_menu* opened = c.handler(nullptr, 0);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(c.handler(opened, c.row) == nullptr, c.closes) << c.row;
        EXPECT_EQ(*c.setting, c.expected) << c.row;
        popup_menus_reset();
    }
    // A history row closes every menu.
    popup_menu* again = menu_commlink(nullptr, 0);
    EXPECT_EQ(menu_commlink(again, 4), nullptr);
    EXPECT_EQ(popup_menu_chain, nullptr);
}

}  // namespace
