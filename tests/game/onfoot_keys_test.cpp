// The on-foot key dispatcher: the frame's rules over the recorded person
// calls (the station block counted in ticks, a held number key on the mask
// page, a code without a row leaving the loop), the weapon groups, the DIE
// mode and vision steps, the keys that need the DIE display with and without
// it, the configured commands with their repeat timers, the held keys, and
// the rows shared with the craft dispatcher acting alike in both.
#include <functional>

#include "ai/ai.h"
#include "tests/game/keys_fixture.h"
#include "tests/support/held_item.h"

namespace {

int saves_before = 0;  // the save games written before a quick-save row

using namespace keys_test;

constexpr int body_slot = 66;

class OnFootKeys : public KeysFixture {
protected:
    void SetUp() override {
        KeysFixture::SetUp();
        on_foot();
        qvtest::carry_items(body(), {});
    }
    void TearDown() override {
        item_manager_release(body());
        weapon_table.clear();
        for (int code : held_scripted) platform::input_script_key(code, false);
        held_scripted.clear();
        test_mode = false;
        damage_off_switch = false;
        KeysFixture::TearDown();
    }
    static craft_record& on_foot() {
        craft_record& b = use(body_slot);
        b.vision_mode = 1;
        b.landed = 1;
        b.maneuver = 0;
        b.posture = 0;
        last_posture = 0;
        view_mode = view_base_foot;
        return b;
    }
    static craft_record& body() { return *craft_record_at(body_slot); }
    static person_foot_state& person() { return person_state(body()); }
    static void press(std::initializer_list<int> codes) {
        for (int c : codes) key_inject(c);
        on_foot_key_dispatch();
    }
    // A configured command held for the next poll (bound to a key of its own).
    static void command(int id) {
        const int code = 100 + id;
        config.key_map[code][0] = id;
        config.devices.keyboard[code] = 0x80;
    }
    static void hold(int scan_code) {
        platform::input_script_key(scan_code, true);
        held_scripted.push_back(scan_code);
    }
    static void release(int scan_code) { platform::input_script_key(scan_code, false); }
    // The person calls recorded since the last look, then forgotten; a
    // changed posture (the record's byte) comes first as "posture N".
    static lines person_calls() {
        lines out;
        if (body().posture != last_posture) {
            last_posture = body().posture;
            out.push_back("posture " + std::to_string(last_posture));
        }
        for (const standin_call& c : standin_calls)
            if (c.what.rfind("fp_", 0) == 0 || c.what.rfind("player_", 0) == 0)
                out.push_back(c.what);
        standin_calls.clear();
        return out;
    }
    static void carry(std::initializer_list<int> items) { qvtest::carry_items(body(), items); }
    static inline std::vector<int> held_scripted;
    static inline int last_posture = 0;
};

TEST_F(OnFootKeys, TheStationBlockIsCountedInTicksOfTheDispatcher) {
    // An ammunition visit with nothing to refill: it waits its first second,
    // then ends.
    body().station_refill = 1;
    body().station_use = 1;
    int frames = 0;
    // The person's own update steps the visit 100 ms a frame; the keys only
    // wait for it, so its second takes ten frames, not five.
    key_inject(53);
    while (body().station_use != 0 && frames < 20) {
        on_foot_key_dispatch();
        fp_use_station(body(), 100);
        ++frames;
    }
    EXPECT_EQ(frames, 10);
    EXPECT_TRUE(radar_calls.empty());
    // Its cooldown afterwards refuses the next visit but holds no key.
    EXPECT_NE(+body().station_service_ms, 0);
    // Then 2000 ms in steps of 100: the queued key acts on the 20th frame.
    int blocked = 0;
    while (radar_calls.empty() && blocked < 40) {
        on_foot_key_dispatch();
        ++blocked;
    }
    EXPECT_EQ(blocked, 20);
    EXPECT_EQ(radar_calls, (lines{"ahead"}));
    EXPECT_EQ(station_key_block_ms, 0);

    // An open menu while the message line opens holds the keys without a block.
    popup_menu_open(nullptr, popup_menu_new(1), "M", 0, 0, true, false);
    chat_state = 1;
    press({53});
    EXPECT_EQ(radar_calls.size(), 1u);
    EXPECT_EQ(station_key_block_ms, 0);
    EXPECT_TRUE(person_calls().empty());
}

TEST_F(OnFootKeys, AHeldNumberKeyOnTheMaskPageKeepsItsCommandQuiet) {
    carry({12});
    player_hud_settings().vdd_page = 7;  // the radar-mask page
    config.key_map[4][0] = 73;  // Weapon 3 on key 3, as by default
    const int32_t mask = body().radar_mask;
    hold(4);
    config.devices.keyboard[4] = 0x80;
    press({4});
    EXPECT_NE(int32_t(body().radar_mask), mask);
    const int32_t toggled = body().radar_mask;
    EXPECT_TRUE(person_calls().empty());
    // Still held: the binding is read and dropped frame after frame.
    for (int frame = 0; frame < 3; ++frame) {
        config.devices.keyboard[4] = 0x80;
        on_foot_key_dispatch();
    }
    EXPECT_TRUE(person_calls().empty());
    EXPECT_EQ(int32_t(body().radar_mask), toggled);
    EXPECT_EQ(number_key_held, 1);
    // Let go: one frame clears the hold, then the binding acts again.
    release(4);
    on_foot_key_dispatch();
    EXPECT_EQ(number_key_held, 0);
    config.devices.keyboard[4] = 0x80;
    on_foot_key_dispatch();
    EXPECT_EQ(person_calls(), (lines{"fp_select_item 12 -1"}));
}

TEST_F(OnFootKeys, WeaponKeysCycleTheirGroupsThroughTheCarriedItems) {
    struct row {
        const char* name;
        int id;
        std::vector<int> carried;
        int in_hand;
        lines expected;
    };
    const row rows[] = {
        {"first of group 1", 71, {0, 2, 4}, -1, {"fp_select_item 0 -1"}},
        {"next carried", 71, {0, 2, 4}, 0, {"fp_select_item 2 -1"}},
        {"last wraps", 71, {0, 2, 4}, 4, {"fp_select_item 0 -1"}},
        {"only one carried", 71, {3}, 3, {"fp_select_item 3 -1"}},
        {"group 2 wraps", 72, {5, 23}, 23, {"fp_select_item 5 -1"}},
        {"group 2 skips gaps", 72, {8, 17}, 8, {"fp_select_item 17 -1"}},
        {"hand outside group 3", 73, {14, 22}, 0, {"fp_select_item 14 -1"}},
        {"nothing carried", 71, {5}, -1, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        item_manager_release(body());
        zrItemMgr& m = qvtest::carry_items(body(), {});
        for (int i : r.carried) m.inventory[400 + i] = 1;
        if (r.in_hand >= 0) qvtest::hold_item(body(), r.in_hand);
        standin_calls.clear();
        command(r.id);
        on_foot_key_dispatch();
        EXPECT_EQ(person_calls(), r.expected);
    }
    // Pressing Weapon 1 again once each draw is done draws the next carried
    // item, then wraps.
    item_manager_release(body());
    carry({1, 3});
    for (int item : {1, 3, 1}) {
        command(71);
        on_foot_key_dispatch();
        EXPECT_EQ(person_calls(), (lines{"fp_select_item " + std::to_string(item) + " -1"}));
        qvtest::hold_item(body(), item);  // the draw done
    }
}

// A body with an item manager: the keys read what it carries and holds. A
// weapon key draws the next carried row of its group; a grenade key takes
// the grenade (the manager marks it as the item to throw) and arms it on the
// next press, once its own timer has run.
TEST_F(OnFootKeys, WithAnItemManagerTheKeysReadIt) {
    weapon_table.assign(zrItemMgr::rows, weapon_entry{});
    for (int row = 0; row < zrItemMgr::rows; ++row) weapon_table[size_t(row)].item = 400 + row;
    zrItemMgr& m = item_manager_make(body(), 0);
    ASSERT_NE(m.inventory, nullptr);
    for (int row : {2, 4, 24}) m.inventory[400 + row] = 1;
    standin_calls.clear();
    command(71);
    on_foot_key_dispatch();
    EXPECT_EQ(person_calls(), (lines{"fp_select_item 2 -1"}));
    EXPECT_EQ(m.held_item(), 2);
    m.set_ready(true);  // drawn
    command(71);
    on_foot_key_dispatch();
    EXPECT_EQ(person_calls(), (lines{"fp_select_item 4 -1"}));

    m.set_ready(true);
    command(77);
    on_foot_key_dispatch();
    EXPECT_EQ(person_calls(), (lines{"fp_select_item 24 -1"}));
    EXPECT_EQ(body().item_selection, 24);
    EXPECT_EQ(body().fuse_time, 0);
    command(77);  // the grenade timer still runs
    on_foot_key_dispatch();
    EXPECT_EQ(body().fuse_time, 0);
    command_timers[9] = 0;
    command(77);
    on_foot_key_dispatch();
    EXPECT_EQ(body().item_selection, 24);
    EXPECT_EQ(body().fuse_time, 5000);
    EXPECT_TRUE(person_calls().empty());

    body().fuse_time = 0;
    body().item_selection = -1;
    item_manager_release(body());
    weapon_table.clear();
}

TEST_F(OnFootKeys, TheDieKeyStepsTheVisionAndAWeaponKeySwitchesItOff) {
    carry({0});
    command(74);
    on_foot_key_dispatch();
    EXPECT_TRUE(fp_die_mode(body()));
    EXPECT_FLOAT_EQ(command_timers[8], 0.5f);  // switching it on guards the key too
    command_timers[8] = 0;
    std::vector<int> visions;
    for (int step = 0; step < 3; ++step) {
        command(74);
        on_foot_key_dispatch();
        EXPECT_FLOAT_EQ(command_timers[8], 0.5f);
        visions.push_back(body().vision_mode);
        // Pressed again within half a second it does nothing.
        command(74);
        on_foot_key_dispatch();
        EXPECT_EQ(body().vision_mode, visions.back());
        command_timers[8] = 0;
    }
    EXPECT_EQ(visions, (std::vector<int>{2, 3, 1}));
    // Any weapon key first switches the DIE mode off, and draws nothing.
    for (int id : {71, 72, 73, 75, 79, 91}) {
        SCOPED_TRACE(id);
        body().foot_view_mode = 1;
        command(id);
        on_foot_key_dispatch();
        EXPECT_TRUE(person_calls().empty());
        EXPECT_FALSE(fp_die_mode(body()));
    }
}

// ---- the keys that need the DIE display ----

struct die_case {
    const char* name;
    int code;
    int die_mode;
    int vision;
    std::function<void()> setup;
    std::function<bool()> effect;
};

TEST_F(OnFootKeys, DisplayKeysActOnlyWithTheDieDisplay) {
    auto none = [] {};
    auto nav_page_0 = [] { player_hud_settings().focus = 1; player_hud_settings().nav_page = 0; };
    auto nav_page_2 = [] { player_hud_settings().focus = 1; player_hud_settings().nav_page = 2; };
    auto level = [](int n) { return [n] { person_state(*craft_record_at(body_slot)).person_display_level = uint8_t(n); }; };
    auto level_is = [](int n) { return [n] { return person_state(*craft_record_at(body_slot)).person_display_level == n; }; };
    auto range_is = [](int n) { return [n] { return map_zoom_exp(*craft_record_at(body_slot)) == n; }; };
    const die_case cases[] = {
        {"T with DIE", 20, 1, 1, none, [] { return player_hud_settings().radar_on == 1 && person().person_radar_step == 0; }},
        {"T without", 20, 0, 1, [] { person().person_radar_step = 3; },
         [] { return player_hud_settings().radar_on == 0 && person().person_radar_step == 0; }},
        {"T in vision 2", 20, 1, 2, none, [] { return player_hud_settings().radar_on == 0 && person().person_radar_step == 1; }},
        {"[ with DIE", 26, 1, 1, none, range_is(26)},
        {"[ without", 26, 0, 1, level(2), level_is(1)},
        {"[ without at 0", 26, 0, 1, level(0), level_is(0)},
        {"[ in vision 2", 26, 1, 2, level(2), [] { return map_zoom_exp(*craft_record_at(body_slot)) == 25 && person().person_display_level == 2; }},
        {"] with DIE", 27, 1, 1, none, range_is(24)},
        {"] without", 27, 0, 1, level(1), level_is(2)},
        {"] without at 3", 27, 0, 1, level(3), level_is(3)},
        {"X with DIE", 45, 1, 1, [] { target(2); }, [] { return !body().craft_target; }},
        {"X without", 45, 0, 1, [] { target(2); }, [] { return bool(body().craft_target); }},
        {"V with DIE", 47, 1, 1, none, [] { return player_hud_settings().focus == 2 && player_hud_settings().vdd_on == 0; }},
        {"V without", 47, 0, 1, none, [] { return player_hud_settings().focus == 0; }},
        {"N with DIE", 49, 1, 1, [] { player_hud_settings().nav_on = 0; },
         [] { return player_hud_settings().focus == 1 && player_hud_settings().nav_on == 0; }},
        {"M with DIE", 50, 1, 1, none, [] { return player_hud_settings().focus == 1; }},
        {"M in vision 3", 50, 1, 3, none, [] { return player_hud_settings().focus == 0; }},
        {", nav page 0", 51, 1, 1, nav_page_0, [] { return radar_calls == lines{"cycle 1"}; }},
        {", nav page 2", 51, 1, 1, nav_page_2, [] { return radar_calls.empty(); }},
        {". radar", 52, 1, 1, none, [] { return radar_calls == lines{"cycle 2"}; }},
        {". without", 52, 0, 1, none, [] { return radar_calls.empty(); }},
        {"Shift+. with DIE", 152, 1, 1, none, [] { return radar_calls == lines{"cycle 3"}; }},
        {"Shift+, without", 151, 0, 1, none, [] { return radar_calls.empty(); }},
        {"Shift+\\ DIE off", 143, 0, 1, none, [] { return key_hud.region_detail == 1; }},
        {"Shift+\\ DIE on", 143, 1, 2, none, [] { return key_hud.region_detail == 0; }},
        {"Ctrl+Z with DIE", 444, 1, 1, [] { set_map_zoom_exp(*craft_record_at(body_slot), 12); }, range_is(26)},
        {"Ctrl+Z on a surface", 444, 1, 1, [] { set_map_zoom_exp(*craft_record_at(body_slot), 12); body().region = region_handle(1); },
         range_is(19)},
        {"Ctrl+Z without", 444, 0, 1, [] { set_map_zoom_exp(*craft_record_at(body_slot), 12); }, range_is(12)},
    };
    for (const die_case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        body().foot_view_mode = uint8_t(k.die_mode);
        body().vision_mode = uint8_t(k.vision);
        body().radar_mode = 0;
        set_map_zoom_exp(*craft_record_at(body_slot), 25);
        {
            // The body's record starts with its displays on; the cases start with them off.
            const player_hud_settings_refs hud = player_hud_settings();
            hud.vdd_page = hud.focus = hud.vdd_on = hud.radar_on = 0;
        }
        k.setup();
        radar_calls.clear();
        press({k.code});
        EXPECT_TRUE(k.effect());
        EXPECT_TRUE(on_foot_key_has_row(k.code));
    }
}

TEST_F(OnFootKeys, ACodeWithoutARowLeavesTheLoopButNotTheFrame) {
    // F7 has no row on foot: the queued slash waits, the frame's commands act.
    command(82);
    press({65, 53});
    EXPECT_TRUE(radar_calls.empty());
    EXPECT_EQ(person_calls(), (lines{"player_fp_reload"}));
    on_foot_key_dispatch();
    EXPECT_EQ(radar_calls, (lines{"ahead"}));
    // P leaves even without a target; Alt+Shift+S leaves with the log closed.
    for (int code : {25, 331, 425}) {
        SCOPED_TRACE(code);
        radar_calls.clear();
        press({code, 53});
        EXPECT_TRUE(radar_calls.empty());
        on_foot_key_dispatch();
        EXPECT_EQ(radar_calls, (lines{"ahead"}));
    }
    EXPECT_FALSE(tacops_hold);
    EXPECT_FALSE(on_foot_key_has_row(65));
}

TEST_F(OnFootKeys, TheUseKeyAndTheMuzzleTeleport) {
    // The station and the jump pad ask their question on the radio, with
    // its kind as the priority.
    world_import.radio_message_post = radio_message_post;
    const std::pair<int, lines> uses[] = {{0, {}}, {1, {}}, {2, {"FP_USE_STATION"}}, {3, {"FP_USE_DJP"}}};
    for (const auto& [ahead, expected] : uses) {
        radar_interactive = ahead;
        radio_posts.clear();
        press({22});
        lines said;
        for (const radio_post& p : radio_posts) said.push_back(p.text);
        EXPECT_EQ(said, expected) << ahead;
        if (!radio_posts.empty()) EXPECT_EQ(radio_posts[0].kind, 14 + ahead);
        EXPECT_TRUE(person_calls().empty());
    }
    world_import.radio_message_post = nullptr;
    // Craft 4 stands in the body's line of fire.
    craft_record& ahead = *craft_record_at(4);
    ahead.flags |= object_is_dynamic | object_placed;
    ahead.life = life_active;
    ahead.radius = 3;
    body().region = ahead.region = region_handle(0);
    ahead.set_position(vec3d_add(body().position, obj_transform_rotate(vec3d(20, 0, 1.2), body().transform)));
    regions[0].add_dynamic(&ahead, nullptr);
    press({232, 53});
    EXPECT_EQ(person_calls(), (lines{"fp_weapon_muzzle", "player_teleport_to_target"}));
    EXPECT_TRUE(body().craft_target == head_handle(craft_record_at(4)));
    regions[0].remove_dynamic(&ahead, false);
    EXPECT_EQ(radar_calls, (lines{"interactive_ahead", "interactive_ahead", "interactive_ahead", "interactive_ahead"}));
}

// ---- the configured commands ----

struct command_case {
    const char* name;
    int id;
    std::function<void()> setup;
    lines first;  // the calls of the first frame
    int timer;    // the repeat timer it starts, -1 none
    float seconds;
};

TEST_F(OnFootKeys, CommandsActOncePerTimerPeriod) {
    auto none = [] {};
    auto posture = [](int p) {
        return [p] {
            craft_record_at(body_slot)->posture = uint8_t(p);
            last_posture = p;
        };
    };
    auto afloat = [] { craft_record_at(body_slot)->maneuver = 8; };
    auto die = [](int vision) {
        return [vision] {
            craft_record_at(body_slot)->foot_view_mode = 1;
            craft_record_at(body_slot)->vision_mode = uint8_t(vision);
        };
    };
    const command_case cases[] = {
        {"FireWeapon", 32, none, {"fp_throw_item 0"}, -1, 0},
        {"FireWeapon worn item", 32, [] { qvtest::hold_item(body(), 26); }, {}, -1, 0},
        {"FireWeapon menu click", 32, [] { popup_pending_click = true; }, {}, -1, 0},
        {"Crouch", 45, none, {"posture 1"}, 1, 1.0f},
        {"Crouch up", 45, posture(1), {"posture 0"}, 1, 1.0f},
        {"Crouch afloat", 45, afloat, {}, 1, 1.0f},
        {"Jump", 46, none, {"posture 3"}, 3, 1.0f},
        {"Prone", 47, none, {"posture 2"}, 2, 1.0f},
        {"Prone up", 47, posture(2), {"posture 0"}, 2, 1.0f},
        {"RunWalkToggle", 49, none, {}, 5, 1.0f},
        // The gestures and treatments are the body's own (ai/gestures,
        // ai/foot_health): nothing recorded, no timer.
        {"Salute", 52, none, {}, -1, 0},
        {"Wave", 53, none, {}, -1, 0},
        {"FollowMe", 54, none, {}, -1, 0},
        {"HoldPosition", 55, none, {}, -1, 0},
        {"HolsterWeapon", 70, none, {"fp_select_item -1 -1"}, -1, 0},
        {"HolsterWeapon DIE", 70, die(1), {}, 8, 0.5f},
        {"Medkit", 80, none, {}, 6, 1.0f},
        {"Medkit DIE vision 1", 80, die(1), {}, -1, 0},
        {"Medkit DIE vision 2", 80, die(2), {}, 6, 1.0f},
        {"Toolkit", 81, none, {}, 7, 1.0f},
        {"ReloadWeapon", 82, none, {"player_fp_reload"}, -1, 0},
        {"TDU/WDU", 91, none, {"fp_select_item 32 0"}, 8, 0.5f},
        {"TDU/WDU afloat", 91, afloat, {}, -1, 0},
        {"WeaponMode", 93, none, {}, 0, 1.0f},
        {"ProneDive", 94, none, {"posture 8"}, 4, 1.0f},
        {"GrenadeFrag draws", 77, [] { carry({24}); }, {"fp_select_item 24 -1"}, 9, 1.0f},
        {"APM draws", 75, none, {"fp_select_item 28 -1"}, 9, 1.0f},
        {"grenade afloat", 78, afloat, {}, -1, 0},
        {"grenade dead", 76, [] { body().life = 5; }, {}, -1, 0},
        {"unknown id", 33, none, {}, -1, 0},
    };
    for (const command_case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        k.setup();
        standin_calls.clear();
        const uint8_t run = body().foot_value_1586;
        command(k.id);
        on_foot_key_dispatch();
        EXPECT_EQ(person_calls(), k.first);
        if (k.id == 49) {
            EXPECT_NE(body().foot_value_1586, run);
        }
        for (int t = 0; t < command_timer_count; ++t)
            EXPECT_FLOAT_EQ(command_timers[t], t == k.timer ? k.seconds : 0.0f) << "timer " << t;
        // The same command in the next frame: with a timer running nothing,
        // else the same again (a drawn grenade waits for its own timer).
        command(k.id);
        on_foot_key_dispatch();
        if (k.timer >= 0) {
            EXPECT_TRUE(person_calls().empty());
        }
    }
}

// The mode key steps the held item's fire mode through its manager (mode
// count 4 wraps to 0), once a second; an item still being drawn keeps its mode.
TEST_F(OnFootKeys, TheModeKeyStepsTheHeldItemsFireMode) {
    zrItemMgr& m = qvtest::hold_item(body(), 5, 2);
    std::vector<int> modes;
    for (int press = 0; press < 3; ++press) {
        command(93);
        on_foot_key_dispatch();
        modes.push_back(m.current_item_state());
        command(93);  // within the second: nothing
        on_foot_key_dispatch();
        EXPECT_EQ(m.current_item_state(), modes.back());
        command_timers[0] = 0;
    }
    EXPECT_EQ(modes, (std::vector<int>{3, 0, 1}));
    m.set_ready(false);
    command(93);
    on_foot_key_dispatch();
    EXPECT_EQ(m.current_item_state(), 1);
}

TEST_F(OnFootKeys, ARunningTimerEndsTheFramesCommands) {
    command_timers[1] = 0.5f;
    command(45);  // Crouch, its timer running
    command(82);  // Reload, read after it
    on_foot_key_dispatch();
    EXPECT_TRUE(person_calls().empty());
    command_timers[1] = 0;
    on_foot_key_dispatch();  // the reload still held acts now
    EXPECT_EQ(person_calls(), (lines{"player_fp_reload"}));
}

TEST_F(OnFootKeys, AGrenadeInHandIsArmedWhileHeldAndThrownWhenLetGo) {
    qvtest::hold_item(body(), 24, 0, 0, 3);
    for (int frame = 0; frame < 2; ++frame) {
        command(77);
        on_foot_key_dispatch();
        EXPECT_EQ(body().item_selection, 24);
        EXPECT_EQ(body().fuse_time, 5000);
        EXPECT_TRUE(person_calls().empty());  // the throw waits while held
    }
    on_foot_key_dispatch();
    EXPECT_EQ(person_calls(), (lines{"fp_throw_item 1"}));
    EXPECT_EQ(body().fuse_time, 0);
    // Not ready: nothing is armed.
    // Not ready: the grenade is only taken again, its fuse not started.
    item_manager_of(body())->set_ready(false);
    command(77);
    on_foot_key_dispatch();
    EXPECT_EQ(body().fuse_time, 0);
}

TEST_F(OnFootKeys, HeldKeysFireAndChangePosture) {
    hold(28);
    on_foot_key_dispatch();
    EXPECT_EQ(person_calls(), (lines{"fp_throw_item 0"}));
    qvtest::hold_item(body(), 25);
    on_foot_key_dispatch();
    EXPECT_TRUE(person_calls().empty());
    release(28);

    hold(74);  // keypad minus: prone, and up again once the timer ran out
    on_foot_key_dispatch();
    on_foot_key_dispatch();
    EXPECT_EQ(person_calls(), (lines{"posture 2"}));
    command_timers[2] = 0;
    on_foot_key_dispatch();
    EXPECT_EQ(person_calls(), (lines{"posture 0"}));
    release(74);
    hold(55);  // keypad *: jump, even afloat
    body().maneuver = 8;
    on_foot_key_dispatch();
    EXPECT_EQ(person_calls(), (lines{"posture 3"}));
    release(55);
    // Off the ground, or in another view, the keypad keys do nothing.
    command_timers[1] = 0;
    hold(78);
    body().landed = 0;
    on_foot_key_dispatch();
    body().landed = 1;
    view_mode = 1;
    on_foot_key_dispatch();
    EXPECT_TRUE(person_calls().empty());
}

TEST_F(OnFootKeys, TheWheelIsKeptUnlessTheRightOrMiddleButtonIsHeld) {
    config.devices.mouse_caps.axes = 3;
    config.devices.mouse.z = 120;
    on_foot_key_dispatch();
    EXPECT_EQ(foot_mouse_wheel, 120);
    config.devices.mouse.buttons[2] = 0x80;
    on_foot_key_dispatch();
    EXPECT_EQ(foot_mouse_wheel, 0);
    config.devices.mouse = {};
    config.devices.mouse_caps = {};
}

TEST_F(OnFootKeys, TestModeAltYHitsTheBodyWithTheDamageSwitchRestored) {
    body().armour = 1000;
    press({221});
    EXPECT_EQ(int32_t(body().armour), 1000);  // not in test mode
    test_mode = true;
    damage_off_switch = true;
    press({221});
    EXPECT_LT(int32_t(body().armour), 1000);
    EXPECT_TRUE(damage_off_switch);
    // With a target the target takes it.
    craft_record& t = target(2);
    t.armour = 1000;
    const int32_t mine = body().armour;
    press({221});
    EXPECT_LT(int32_t(t.armour), 1000);
    EXPECT_EQ(int32_t(body().armour), mine);
}

// ---- rows shared with the craft dispatcher ----

struct shared_case {
    const char* name;
    int craft_code;
    int foot_code;
    std::function<void()> setup;
    std::function<bool()> effect;
};

TEST_F(OnFootKeys, SharedRowsActAlikeInACraftAndOnFoot) {
    auto none = [] {};
    auto log_on = [] { qvtest::start_log(); };
    auto as_client = [] {
        multiplayer_program = true;
        network_client = 1;
    };
    auto posted = [](const char* text, int kind) {
        for (const radio_post& p : radio_posts)
            if (p.text == text && p.kind == kind) return true;
        return false;
    };
    const shared_case cases[] = {
        {"Esc", 1, 1, [] { target(2); }, [] { return chat_state == 12; }},
        {"Tab", 15, 15, none, [] { return target_list_timer == 4000; }},
        {"slash", 53, 53, none, [] { return radar_calls == lines{"ahead"}; }},
        {"F2", 60, 60, [] { view_mode = -1; }, [] { return view_mode != -1; }},
        {"F9", 67, 67, [] { view_mode = -1; }, [] { return view_mode != -1; }},
        {"NumLock", 69, 69, none, [posted] { return posted("MAINLOOP_PAUSED", 2); }},
        {"NumLock client", 69, 69, as_client, [posted] { return !posted("MAINLOOP_PAUSED", 2); }},
        {"keypad 5", 76, 76, [] { camera_distance = 9.0f; }, [] { return camera_distance == 2.0f; }},
        {"markers H / Shift+H", 35, 135, [] { hud_label_flags = 7; }, [] { return hud_label_flags == 0; }},
        {"Shift+Esc client", 101, 101, as_client, [] { return online_lists_opened == 1; }},
        {"Alt+Q", 216, 216, none, [posted] { return posted("MAINLOOP_QUIT?", 18); }},
        {"Alt+O", 224, 224, [] { fe_screens_run.clear(); },
         [] { return fe_screens_run == std::vector<int>{7, 20} && active_screen == 20 && return_screen == 7; }},
        {"input centre", 636, 236, [] { input_state.controller = 1; }, [posted] { return posted("SYS_JOYSTICK_CENTERED", 4); }},
        {"Ctrl+Q", 416, 416,
         [] {
             qvtest::start_log();
             log_level = 2;
             saves_before = save_game_calls;
             player_state_hooks.save_game_image = save_game_take;
         },
         [] { return save_game_calls == saves_before + 1; }},
        {"Ctrl+Q no log", 416, 416, [] { saves_before = save_game_calls; }, [] { return save_game_calls == saves_before; }},
        {"eject", 618, 418, none, [posted] { return posted("SYS_CONFIRM_EJECT", 8); }},
        {"Ctrl+P", 425, 425, [] { target(2); },
         [] {
             return designated_target == head_handle(craft_record_at(2)) &&
                    designation_timer_of(*craft_record_at(2)) == 300000;
         }},
        {"Ctrl+P no target", 425, 425, none, [] { return !designated_target; }},
        {"Ctrl+H", 435, 435, [] { key_hud.hud_display_mode = 7; }, [] { return key_hud.hud_display_mode == 0; }},
        {"Ctrl+K", 437, 437, log_on, [] { return key_hud.debug_display == 6; }},
        {"Ctrl+K client", 437, 437, [] { qvtest::start_log(); multiplayer_program = true; network_client = 1; },
         [] { return key_hud.debug_display == 0; }},
        {"Ctrl+L", 438, 438, log_on, [] { return key_hud.debug_display == 1; }},
        {"Ctrl+V", 447, 447, [] { fps_display = 1; }, [] { return fps_display == 0; }},
        {"Ctrl+N", 449, 449, none, [] { return key_hud.region_detail == 1; }},
        {"Alt+W", 217, 217, [] { qvtest::start_log(); target(2).armour = 1000; },
         [] { return craft_record_at(2)->armour < 1000; }},
        {"tow flag client", 620, 620, as_client, [] { return standin_count("tow_request_flag") == 1; }},
        {"Alt+X test mode", 245, 245, [] { test_mode = true; target(2).life = life_vanished; craft_record_at(2)->region = {}; },
         [] { return standin_count("repair") == 1; }},
    };
    for (const shared_case& k : cases) {
        for (const bool foot : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (foot ? " on foot" : " in a craft"));
            TearDown();
            SetUp();
            if (!foot) use(1);
            k.setup();
            standin_calls.clear();
            radio_posts.clear();
            radar_calls.clear();
            key_inject(foot ? k.foot_code : k.craft_code);
            if (foot) on_foot_key_dispatch();
            else craft_key_dispatch();
            EXPECT_TRUE(k.effect());
            EXPECT_TRUE(foot ? on_foot_key_has_row(k.foot_code) : craft_key_has_row(k.craft_code));
            if (program_log) qvtest::stop_log();
            log_level = 0;
            multiplayer_program = false;
            network_client = 0;
            input_state.controller = 0;
        }
    }
}

}  // namespace
