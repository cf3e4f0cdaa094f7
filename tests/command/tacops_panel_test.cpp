// The tactical map's panel on fixture states: which buttons may be used by
// role, game, slot readiness, waypoints, transporter load and weapon state;
// the bar's visible buttons, labels and colours by mode; the status column;
// the lamp rows; the orbital weapon's countdown and its voice; the video
// window's place and camera; the hover list's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/command/tacops_fixture.h"

namespace {

using namespace tacops_test;

// Name handed out by the mp_owner_text hook that object_label installs. The hook's lambda captures
// nothing and ignores the object it is given, so it reads this variable at the time of the call.
// One name therefore applies to whichever object is asked about, and the last one set wins.
const char* peer_name = nullptr;

// Fixture with a small world around the panel: three regions, static craft and waypoint records, a
// zeroed player record and one shared asset class. SetUp fills globals that outlive the test
// object, so whatever it adds there needs a matching step in TearDown. Some tests also call the
// pair themselves to start again from the same state.
class TacopsPanel : public TacopsMap {
protected:
    // These values index both the descriptor list given to connect_read and the global regions
    // array, so their order must match in both. region_total comes last because it is the size of
    // the list.
    enum : int { orrin, orrin_surface, nulspace, region_total };

    void SetUp() override {
        TacopsMap::SetUp();
        std::vector<connect_region_desc> list(region_total);
        // The stored name ends in a z that the status column does not show: the test there expects
        // "LOCATION:Orrin". "Orrin Prime" comes out whole.
        list[orrin].names = {"Orrinz", "", "", "", ""};
        list[orrin_surface].names = {"Orrin Prime", "", "", "", ""};
        list[orrin_surface].surface_kind = 3;
        list[orrin_surface].surface_flag = 1;
        // The parent link ties the surface to the region the carrier flies in. The cases about the
        // surface below the carrier need it together with the carrier's own region set further
        // down.
        list[orrin_surface].parent = orrin;
        list[nulspace].names = {"NulSpace", "", "", "", ""};
        std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        // Marks the regions as loaded by hand: each gets a new group, stores that group's handle
        // and joins the loaded list. TearDown undoes this with region_unload_all and the flushing
        // of groups, before connect_free.
        for (int r = 0; r < region_total; ++r) {
            object_group* g = group_create(std::string(regions[r].name()) + ".3DC");
            group_link(g);
            regions[r].group = g->handle;
            regions[r].loaded = 1;
            loaded_regions_append(&regions[r]);
        }
        ASSERT_EQ(craft_records_static_build(), 0);
        ASSERT_EQ(waypoints_static_build(), 0);
        // Runs after the static build, since it reads craft_record_count and touches the records
        // themselves.
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        // The player record is laid over raw zeroed bytes. gamer_bytes owns them and gamer only
        // points in, so gamer has to be cleared before the fixture goes away. Fields that no line
        // sets, such as the fighters' status and the transporter stock, start at 0.
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        // One asset serves for each craft class, so only the lengths of the lists differ: 3, 2 and
        // 1. The 3 agrees with the three FC lamps counted in the lamp test.
        asset.fc_classes.assign(3, &asset);
        asset.sc_classes.assign(2, &asset);
        asset.oc_classes.assign(1, &asset);
        gamer->asset_cache = asset_class_handles.insert(&asset);
        gamer->career = 0;
        // Zero is a mission of its own: for slot 1 the profile label reads HUD_STRIKE with mission
        // 0 but HUD_DEF with -1. Without this loop the zeroed record would put the fighters on
        // strike.
        for (int i = 0; i < 16; ++i) gamer->fc[i].mission = -1;
        // The player commands from the carrier, which is in space over Orrin.
        craft_record& c = carrier();
        c.flags = object_placed | object_is_dynamic;
        c.region = region_handle(orrin);
        c.slot_state = slot_in_space;
        c.radius = 100;
        player = &c;
        tacops_region = &regions[orrin];
        tacops_craft_slot = 1;
        network_client = 0;
        ots_missile = nullptr;
        hotspot_tables_reset();
        hotspot_dispatch_reset();
        std::memset(craft_availability, 0, sizeof craft_availability);
        sound_effects_enabled = 1;
        clock_catch_up = 0;
    }
    void TearDown() override {
        clock_catch_up = 0;
        // Takes each entry off the head before deleting it, so the queue never points at freed
        // memory. Leftover voices would otherwise be counted by the next test or table case.
        while (voice_entry* e = sound_voice_queue) {
            sound_voice_queue = e->next;
            delete e;
        }
        sound_effects_enabled = 0;
        item_table.clear();
        hotspot_dispatch_reset();
        // The handle is read out of the player record, so it must be erased before gamer is
        // cleared. The asset is a member of the fixture, and a handle left in the table would
        // point at a dead object.
        if (gamer) asset_class_handles.erase(gamer->asset_cache);
        gamer = nullptr;
        ots_missile = nullptr;
        network_client = 0;
        tacops_region = nullptr;
        // Targets are freed while the records that hold them still exist; the static tear-down
        // follows.
        craft_records_free_targets();
        craft_records_static_tear_down();
        waypoints_static_tear_down();
        region_unload_all();
        // Flushes one group per call until none is reported, after the regions that held the group
        // handles are unloaded.
        while (group_flush_one()) {
        }
        connect_free();
        TacopsMap::TearDown();
    }

public:
    // Record 0 is the carrier. The reference is good only between the static build in SetUp and
    // the static tear-down.
    static craft_record& carrier() { return *craft_record_at(0); }
    // Copies the queued voice texts from head to tail without taking them off, so a later call
    // still sees the earlier voices. The countdown test relies on this to show that a second one
    // was not added.
    static std::vector<std::string> voices() {
        std::vector<std::string> out;
        for (voice_entry* e = sound_voice_queue; e; e = e->next) out.push_back(e->text);
        return out;
    }
    // The map on the surface below the carrier, zoomed in past the overview.
    void on_orrin_surface(int detail) {
        // The region is set after on_planet so that this one holds whatever that call leaves
        // behind. Detail 1 is the overview; the tests use 2 and 3 for closer views.
        on_planet(detail);
        tacops_region = &regions[orrin_surface];
    }
    // Changes two separate things: the craft the player sits in, record 1, and his career, which
    // is 0 for the commander. The carrier stays in space. Record 1 is also craft slot 1, the slot
    // that the panel then falls back to.
    void fly_fighter() {
        craft_record& f = *craft_record_at(1);
        f.flags = object_placed | object_is_dynamic;
        f.region = region_handle(orrin);
        player = &f;
        gamer->career = 1;
    }
    // A waypoint set for FC1 with n position waypoints, the last current.
    static void waypoints_for_fc1(int n) {
        // Each insertion adds a waypoint to slot 1 and makes it the current one. With 7 the ADD
        // button (21) is still usable, with 8 it is not.
        for (int i = 0; i < n; ++i) waypoints_insert(1);
    }

protected:
    std::unique_ptr<uint8_t[]> gamer_bytes;
    // Registered in asset_class_handles by address, so it must live until TearDown has erased the
    // handle. As a member it does.
    AssetClass asset;
};

// Each case starts from a fresh fixture, applies one setup and checks button ids in both
// directions. The first case covers ids 1 to 33 completely; the others name just the buttons that
// matter to them, so an id missing from both lists is unchecked there.
TEST_F(TacopsPanel, ButtonAvailabilityByRoleGameSlotAndState) {
    struct availability_case {
        const char* name;
        // Takes the base fixture by reference, so the non-static helpers it calls must be public:
        // a derived test class may not reach protected members through a reference to its base.
        std::function<void(TacopsPanel&)> setup;
        std::vector<int> on, off;
    };
    const availability_case cases[] = {
        {"commander in the carrier",
         [](TacopsPanel&) {},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 21, 30, 31},
         {18, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 32, 33}},
        {"a client commander", [](TacopsPanel&) { network_client = 1; }, {5, 6, 8, 9, 11, 17}, {7, 12, 13}},
        {"not in game", [](TacopsPanel&) { in_game = 0; }, {1, 2, 10, 30}, {5, 6, 7, 8, 9, 11, 12, 13, 17, 21}},
        {"a pilot in a fighter", [](TacopsPanel& t) { t.fly_fighter(); }, {6, 11}, {5, 7, 8, 9, 12, 13, 17}},
        {"on foot without a carrier",
         [](TacopsPanel&) {
             // Differs from the fighter case in two ways: the player is a person in record 66, and
             // the carrier is no longer in space. Button 11, usable from the fighter, is off here,
             // while 6 stays on.
             craft_record& body = *craft_record_at(66);
             player = &body;
             gamer->career = 1;
             carrier().slot_state = slot_aboard;
         },
         {6},
         {11, 12, 17}},
        {"a ready fighter slot",
         [](TacopsPanel&) {
             // Both conditions are needed, as the next case shows by leaving the status out. Mind
             // the two index bases: craft_availability goes by slot, gamer->fc by slot - 1, so
             // slot 1 uses entries 1 and 0.
             craft_availability[1] = 1;
             gamer->fc[0].status = 6;
         },
         {18, 19},
         {}},
        {"an available fighter not yet ready", [](TacopsPanel&) { craft_availability[1] = 1; }, {}, {18, 19}},
        {"seven waypoints", [](TacopsPanel&) { waypoints_for_fc1(7); }, {20, 21, 22, 23, 25}, {24}},
        {"eight waypoints", [](TacopsPanel&) { waypoints_for_fc1(8); }, {20, 22, 25}, {21}},
        {"waypoints in the planet overview",
         [](TacopsPanel& t) {
             // The two waypoints exist, so it is the overview alone that switches the editing
             // buttons off.
             waypoints_for_fc1(2);
             t.on_orrin_surface(1);
         },
         {},
         {20, 21, 22, 23, 25}},
        {"no craft slot", [](TacopsPanel&) { tacops_craft_slot = -1; }, {}, {18, 19, 20, 21, 22, 25}},
        {"weapon on the surface below the carrier",
         [](TacopsPanel& t) {
             // The weapon is chosen but its state is not 2, so 26 and 27 work and the launch
             // button 28 does not.
             t.on_orrin_surface(2);
             tacops_ots_weapon = 3;
         },
         {26, 27},
         {28}},
        {"weapon ready",
         [](TacopsPanel& t) {
             t.on_orrin_surface(2);
             tacops_ots_weapon = 3;
             tacops_ots_state = 2;
         },
         {26, 27, 28},
         {}},
        {"weapon ready in the overview",
         [](TacopsPanel& t) {
             // Same weapon and state as the case before with detail 1 in place of 2: choosing the
             // weapon (26) stays possible, while 27 and 28 go off.
             t.on_orrin_surface(1);
             tacops_ots_weapon = 3;
             tacops_ots_state = 2;
         },
         {26},
         {27, 28}},
        {"weapon in flight",
         [](TacopsPanel& t) {
             t.on_orrin_surface(2);
             tacops_ots_weapon = 3;
             tacops_ots_state = 2;
             // A missile in flight blocks 27 and 28 even though the state still says ready.
             ots_missile = craft_record_at(2);
         },
         {26},
         {27, 28}},
        {"weapon in space", [](TacopsPanel&) { tacops_ots_weapon = 3; }, {}, {26, 27, 28}},
    };
    for (const availability_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has already run SetUp once, so each round tears down first and then
        // builds again. The last round leaves a built fixture for the framework's own TearDown.
        TearDown();
        SetUp();
        c.setup(*this);
        for (int id : c.on) EXPECT_TRUE(tacops_button_enabled(id)) << id;
        for (int id : c.off) EXPECT_FALSE(tacops_button_enabled(id)) << id;
    }
}

// Asking whether a button is enabled can also write tacops_craft_slot. For the commander the
// chosen slot 5 stays; for the pilot of record 1 the same call moves it to 1. The returned value
// is of no interest here, only this side effect.
TEST_F(TacopsPanel, AnyoneButTheCommanderOrdersHisOwnCraftsSlot) {
    tacops_craft_slot = 5;
    tacops_button_enabled(1);
    EXPECT_EQ(tacops_craft_slot, 5);
    fly_fighter();
    tacops_button_enabled(1);
    EXPECT_EQ(tacops_craft_slot, 1);
}

TEST_F(TacopsPanel, TheTransporterAndEvacuationActOnlyOnTheSurfaceBelowTheCarrier) {
    // Item 7 has unit size 3 and 4 of them are in stock, so the load is 3 * 4 = 12 and button 31
    // reads "12 / 1500". Having something loaded is also what makes the position button 29 usable;
    // with an empty transporter it is drawn as unavailable.
    item_table.assign(462, item_entry{});
    item_table[7].unit_size_ = 3;
    gamer->transporter_stock[7] = 4;
    on_orrin_surface(3);
    EXPECT_TRUE(tacops_surface_ops_ready());
    EXPECT_TRUE(tacops_button_enabled(29));
    EXPECT_EQ(tacops_button_label(31), "12 / 1500");
    EXPECT_EQ(tacops_button_label(30), "0");
    EXPECT_FALSE(tacops_button_enabled(32));  // no position set yet
    tacops_transporter_set = true;
    EXPECT_TRUE(tacops_button_enabled(32));
    // Button 32 needs a position that is set and not being picked again, so an open pick blocks it
    // although tacops_transporter_set is still true.
    tacops_pick = tacops_pick_transporter;
    EXPECT_FALSE(tacops_button_enabled(32));
    tacops_pick = tacops_pick_none;

    // Evacuation needs a person of the map's region sent home.
    EXPECT_FALSE(tacops_button_enabled(33));
    // A local object that the region's list points to while the test runs. It must be removed from
    // the region at the end, before it goes out of scope.
    dynamic marine;
    marine.flags = object_placed | object_is_dynamic | object_evacuate;
    marine.person_id = 40;
    marine.region = region_handle(orrin_surface);
    regions[orrin_surface].add_dynamic(&marine, nullptr);
    EXPECT_TRUE(tacops_button_enabled(33));
    // The evacuate flag alone is not enough: with person_id -1 the object is not a person and does
    // not count.
    marine.person_id = -1;
    EXPECT_FALSE(tacops_button_enabled(33));
    marine.person_id = 40;

    // Cloaked, jumping, in the overview, or over another planet: no.
    const std::vector<std::pair<const char*, std::function<void(bool)>>> blockers = {
        {"cloak", [](bool on) { carrier().cloak_state = on ? 1 : 0; }},
        {"overview", [](bool on) { tacops_detail = on ? 1 : 3; }},
        {"carrier elsewhere",
         [](bool on) { carrier().region = on ? platform::handle32{} : region_handle(orrin); }},
    };
    // Each blocker is switched on alone and then undone by the same function, so a blocker that
    // failed to restore its state would spoil the next one. The check after the loop confirms that
    // the starting state is back.
    for (const auto& [name, set] : blockers) {
        set(true);
        EXPECT_FALSE(tacops_surface_ops_ready()) << name;
        EXPECT_FALSE(tacops_button_enabled(29)) << name;
        EXPECT_FALSE(tacops_button_enabled(33)) << name;
        set(false);
    }
    EXPECT_TRUE(tacops_button_enabled(33));
    // Not the commander: nothing is counted.
    gamer->career = 2;
    // The stock and the marine are still there; the change of career alone turns both figures into
    // dashes.
    EXPECT_EQ(tacops_button_label(30), "---");
    EXPECT_EQ(tacops_button_label(31), "---");
    EXPECT_FALSE(tacops_button_enabled(29));
    regions[orrin_surface].remove_dynamic(&marine, false);
}

TEST_F(TacopsPanel, TheBarShowsItsButtonsByModeWithLabelsAndColours) {
    struct mode_case {
        int mode;
        std::vector<int> shown;
    };
    // Button 1 shows in each mode, and 2 to 10 join it once the bar is open. Past those, the modes
    // own separate groups: 11 to 13; 14 and 17 to 25; 15 and 29 to 33; 16 and 26 to 28. Together
    // they use each id from 11 to 33 exactly once.
    const mode_case cases[] = {
        {0, {1}},
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
        {3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 29, 30, 31, 32, 33}},
        {4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 26, 27, 28}},
    };
    for (const mode_case& c : cases) {
        tacops_mode = c.mode;
        std::vector<int> shown;
        for (int id = 1; id <= 33; ++id)
            if (tacops_button_visible(id)) shown.push_back(id);
        EXPECT_EQ(shown, c.shown) << c.mode;
    }

    // Waypoint mode as drawn: FC1 with two waypoints, the second current.
    waypoints_for_fc1(2);
    tacops_mode = 2;
    rec.texts.clear();
    tacops_draw_buttons();
    std::vector<std::string> labels;
    for (const RecordingGfx::Text& t : rec.texts)
        if (t.colour != int(0xFF000000u)) labels.push_back(t.text);  // not the black shadows
    // One label per button shown in mode 2, in id order: 1 to 10, 14, then 17 to 25, which makes
    // 20. HUD_DEF comes from the mission of -1 set in SetUp, "0" is the crew of button 19 and "2"
    // the waypoint of button 20.
    const std::vector<std::string> expected = {"MENU",     "VIDEO",    "TACOPS_GRID", "TACOPS_HOLD",   "PERSCAN",
                                               "COMMLINK", "NAVITRON", "LOGISTIX",    "TACTICAL",      "TACOPS_BRIDGE",
                                               "WAYPOINT", "FC1",      "HUD_DEF",        "0",             "2",
                                               "ADD",      "DEL",      "SETPOS",      "TARGET",        "INFO_WS_PROCEED"};
    EXPECT_EQ(labels, expected);
    // Centred on the button: 640 x 480 keeps the layout's units.
    ASSERT_GE(rec.texts.size(), 2u);
    // Index 1 is the first label itself, since index 0 is its shadow. For a button 12 high
    // starting at 466 the middle is (932 + 12) / 2 = 472, and the text is placed one below, at
    // 473.
    EXPECT_EQ(rec.texts[1].y, (2 * 466 + 12) / 2 + 1);

    // Colours: toggles lit while on, unavailable buttons grey.
    struct colour_case {
        const char* name;
        std::function<void()> setup;
        int id, colour;
    };
    // Three colours are in play: 90 for lit or usable, 83 for a toggle that is off, 79 for
    // unavailable. Button 29 is asked about while mode 2 is open, so the colour does not depend on
    // the button being visible. The waypoints inserted above are still there and make ADD usable.
    const colour_case colours[] = {
        {"video off", [] {}, 2, 83},
        {"video on", [] { tacops_display_flags |= tacops_flag_video; }, 2, 90},
        {"grid on", [] { tacops_display_flags |= tacops_flag_grid; }, 3, 90},
        {"hold off", [] {}, 4, 83},
        {"perscan for the commander", [] {}, 5, 90},
        {"perscan for a pilot", [] { gamer->career = 1; }, 5, 83},
        {"add available", [] {}, 21, 90},
        {"target without an object order", [] {}, 24, 79},
        {"setpos on the transporter, nothing loaded", [] {}, 29, 79},
        {"close", [] {}, 14, 90},
    };
    for (const colour_case& c : colours) {
        // Flags and career are reset for each row because the setups only ever add to them.
        tacops_display_flags = 0;
        gamer->career = 0;
        c.setup();
        EXPECT_EQ(tacops_button_colour(c.id), c.colour) << c.name;
    }
}

TEST_F(TacopsPanel, LabelsOfLeaveProfileWaypointWeaponAndLaunch) {
    // Leave: the bridge from the carrier, exit from a fighter, space from a
    // surface the craft is not on.
    EXPECT_EQ(tacops_button_label(10), "TACOPS_BRIDGE");
    fly_fighter();
    EXPECT_EQ(tacops_button_label(10), "TACOPS_EXIT");
    on_orrin_surface(2);
    // The player is still in the fighter, but the map now shows a surface he is not on, and that
    // takes precedence over TACOPS_EXIT.
    EXPECT_EQ(tacops_button_label(10), "TACOPS_SPACE");
    tacops_region = &regions[orrin];

    struct profile_case {
        int slot, mission;
        const char* label;
    };
    // Only slots 1 to 16 have a mission to set, stored at slot - 1: slot 3 with mission 9 writes
    // fc[2]. For the other slots the mission column has no effect. Slots 0, 17 and 48 read "NONE",
    // while 49 gives an empty label.
    const profile_case profiles[] = {{0, 0, "NONE"},       {1, 0, "HUD_STRIKE"}, {3, 9, "HUD_ESCORT2"},
                                     {16, 6, "HUD_CAP"},   {2, 10, "HUD_DEF"},   {2, -1, "HUD_DEF"},
                                     {17, 0, "NONE"},      {48, 0, "NONE"},          {49, 0, ""}};
    for (const profile_case& p : profiles) {
        tacops_craft_slot = p.slot;
        if (p.slot >= 1 && p.slot <= 16) gamer->fc[p.slot - 1].mission = int16_t(p.mission);
        EXPECT_EQ(tacops_button_label(18), p.label) << p.slot << " " << p.mission;
    }
    tacops_craft_slot = 0;
    EXPECT_EQ(tacops_button_label(19), "");
    EXPECT_EQ(tacops_button_label(20), "NONE");
    tacops_craft_slot = 2;
    EXPECT_EQ(tacops_button_label(19), "0");  // nobody in its cabin
    EXPECT_EQ(tacops_button_label(17), "FC2");

    EXPECT_EQ(tacops_button_label(26), "NONE");
    // The launch button shows what the frame's countdown step wrote.
    tacops_ots_state = 1;
    // One step takes off 100 ms: 12445 becomes 12345, shown as 12 seconds and 34 hundredths. The
    // last digit is cut, not rounded. The label is text stored by the step, so the step has to run
    // before the label is read.
    tacops_ots_countdown = 12445;
    tacops_countdown_step();
    EXPECT_EQ(tacops_button_label(28), "012.34");
    tacops_ots_state = 2;
    tacops_countdown_step();
    EXPECT_EQ(tacops_button_label(28), "TACOPS_LAUNCH");
}

// The countdown is driven purely by calls to tacops_countdown_step, 100 ms each, which lets the
// test hit the exact frame at which the weapon becomes ready.
TEST_F(TacopsPanel, TheCountdownRunsOncePerFrameAndSpeaksWhenReady) {
    tacops_ots_state = 1;
    tacops_pick = tacops_pick_detonation;
    // Forty steps are worth 4000 ms, more than the 3000 set here, so without the open pick the
    // weapon would have become ready.
    tacops_ots_countdown = 3000;
    // While the point is still being chosen it never becomes ready.
    for (int i = 0; i < 40; ++i) tacops_countdown_step();
    EXPECT_EQ(tacops_ots_state, 1);
    EXPECT_TRUE(voices().empty());

    tacops_pick = tacops_pick_none;
    tacops_ots_countdown = 3000;
    // 29 steps leave 3000 - 2900 = 100 ms, shown as "000.10". The thirtieth reaches 0 and in that
    // same step changes the state, writes the launch text and queues the voice.
    for (int i = 0; i < 29; ++i) tacops_countdown_step();
    EXPECT_EQ(tacops_ots_state, 1);
    EXPECT_STREQ(tacops_launch_text, "000.10");
    tacops_countdown_step();
    EXPECT_EQ(tacops_ots_state, 2);
    EXPECT_EQ(tacops_ots_countdown, 0);
    EXPECT_STREQ(tacops_launch_text, "TACOPS_LAUNCH");
    EXPECT_EQ(voices(), std::vector<std::string>{"ZRV5.WAV"});
    // In state 2 the step still runs each frame but must not speak again, so the queue keeps its
    // single entry.
    tacops_countdown_step();
    EXPECT_EQ(voices().size(), 1u);

    tacops_ots_state = 1;
    tacops_ots_countdown = 12445;
    tacops_countdown_step();
    EXPECT_STREQ(tacops_launch_text, "012.34");
}

TEST_F(TacopsPanel, TheStatusColumnInSpaceAndOnASurface) {
    std::snprintf(tacops_title, sizeof tacops_title, "%s", "TacLink local");
    std::vector<tacops_status_line> lines = tacops_status_lines();
    // The column has seven lines whatever there is to say, with empty texts as place holders, so
    // callers can rely on the index: position, location, clock, date, title, tracking, locator
    // sign.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].text, "");
    EXPECT_EQ(lines[1].text, "LOCATION:Orrin");
    // The clock and date are checked by length and separator only, since the test does not fix the
    // time.
    EXPECT_EQ(lines[2].text.size(), 8u);  // hh:mm:ss
    EXPECT_EQ(lines[3].text.size(), 10u);  // MM/DD/YYYY
    EXPECT_EQ(lines[3].text[2], '/');
    EXPECT_EQ(lines[4].text, "TacLink local");
    EXPECT_EQ(lines[5].text, "");
    EXPECT_EQ(lines[6].text, "");
    EXPECT_EQ(lines[1].colour, hud_color());

    // The clock lags: shown in 79 only with the debug log open.
    clock_catch_up = 400;
    // Colour 79 needs a large lag and an open log together. A lag of 400 shows it and 250 does
    // not, so the limit lies between the two.
    EXPECT_EQ(tacops_status_lines()[2].colour, hud_color());
    log_is_open = true;
    EXPECT_EQ(tacops_status_lines()[2].colour, 79);
    clock_catch_up = 250;
    EXPECT_NE(tacops_status_lines()[2].colour, 79);

    // Tracking, and the support locator's sign while the blink is off.
    tacops_tracked = &craft;
    carrier().radar_mode = 3;
    lines = tacops_status_lines();
    EXPECT_EQ(lines[5].text.rfind("TACOPS_TRACKING:", 0), 0u) << lines[5].text;
    EXPECT_EQ(lines[5].colour, 15);
    EXPECT_EQ(lines[6].text, "SUL");
    tacops_tracked = nullptr;

    // On the surface: kilometres north or south, east or west of the middle.
    on_orrin_surface(2);
    struct position_case {
        double x, y;
        const char* text;
    };
    // Map x gives north and south, map y east and west: -12500 is 12 km south, 3400 is 3 km east.
    // Fractions are cut, and zero counts as north and west. The values of 1e15 must be found out
    // of range before any conversion to int, which could not hold them.
    const position_case positions[] = {
        {-12500, 3400, "00000012 HUD_L_SOUTH 00000003 HUD_L_EAST "},
        {12500, -3400, "00000012 HUD_L_NORTH 00000003 HUD_L_WEST "},
        {0, 0, "00000000 HUD_L_NORTH 00000000 HUD_L_WEST "},
        {900000, 0, ""},    // beyond the planet's side
        {1e15, -1e15, ""},  // panned far off: no wrapped int
    };
    for (const position_case& p : positions) {
        tacops_cursor = vec3d(p.x, p.y, 0);
        EXPECT_EQ(tacops_status_lines()[0].text, p.text) << p.x;
    }
    // In a focused map zone the position is metres from the zone's corner.
    tacops_mzone = &zone_a;
    tacops_mzone_focused = true;
    // The axes swap here: X is cursor y minus origin y, -1500 + 2000 = 500, and Y is origin x
    // minus cursor x, 1000 - 400 = 600.
    tacops_mzone_origin_x = 1000, tacops_mzone_origin_y = -2000;
    tacops_cursor = vec3d(400, -1500, 0);
    EXPECT_EQ(tacops_status_lines()[0].text, "MZ X: 500 m,Y: 600 m");
    lines = tacops_status_lines();
    EXPECT_EQ(lines[1].text.rfind("LOCATION:Orrin Prime/", 0), 0u) << lines[1].text;
    EXPECT_NE(lines[2].text.find("( "), std::string::npos) << lines[2].text;
    // The overview leaves the zone texts out.
    tacops_detail = 1;
    EXPECT_EQ(tacops_status_lines()[1].text, "LOCATION:Orrin Prime");
}

// The first argument selects the lamp row and the second the lamp within it. Row 3 holds the
// probes; rows 0, 1 and 2 map to craft slots starting at 1, 17 and 33, so lamp 2 of row 1 is slot
// 19.
TEST_F(TacopsPanel, LampColoursOfProbesAndCraftSlots) {
    craft_record& c = carrier();
    c.probes[0].state = 0;
    c.probes[1].state = 1;
    c.probes[2].state = 2;  // navigating, its probe gone
    EXPECT_EQ(tacops_lamp_colour(3, 0), 4);
    EXPECT_EQ(tacops_lamp_colour(3, 1), 10);
    EXPECT_EQ(tacops_lamp_colour(3, 2), 15);
    dynamic probe, buoy;
    probe.flags = buoy.flags = object_placed | object_is_dynamic;
    probe.region = buoy.region = region_handle(orrin);
    regions[orrin].add_dynamic(&probe, nullptr);
    regions[orrin].add_dynamic(&buoy, nullptr);
    // The probe now has an object, but one without a target, so the colour stays 15 until it is
    // given the buoy to steer at.
    c.probes[2].object = head_handle(&probe);
    EXPECT_EQ(tacops_lamp_colour(3, 2), 15);
    // Steering at another object.
    buoy.life = life_active;
    probe.target = head_handle(&buoy);
    EXPECT_EQ(tacops_lamp_colour(3, 2), 14);
    for (int slot : {0, 5, 15})
        EXPECT_EQ(tacops_lamp_colour(0, slot), hud_status_color(slot + 1)) << slot;
    EXPECT_EQ(tacops_lamp_colour(1, 2), hud_status_color(19));
    EXPECT_EQ(tacops_lamp_colour(2, 0), hud_status_color(33));

    // Drawn rows: the FC row (three lamps) and the probes (ten) by the mask.
    hud_strip_flags(c) = 0x9;
    rec.texts.clear();
    tacops_panel_draw();
    int numbers = 0;
    // Lamp numbers are the black texts made up of digits alone. The test for empty is needed
    // because find_first_not_of returns npos for an empty string too. Three FC lamps and ten
    // probes make 13.
    for (const RecordingGfx::Text& t : rec.texts)
        if (t.colour == int(0xFF000000u) && !t.text.empty() && t.text.find_first_not_of("0123456789") == std::string::npos)
            ++numbers;
    EXPECT_EQ(numbers, 13);
    regions[orrin].remove_dynamic(&probe, false);
    regions[orrin].remove_dynamic(&buoy, false);
}

TEST_F(TacopsPanel, TheVideoWindowSitsRightOfTheOpenBarAndLooksAlongItsAngles) {
    // The order is both x values and then both y values, the same order in which tacops_video_rect
    // fills them.
    int x1, x2, y1, y2;
    tacops_mode = 0;
    tacops_video_rect(x1, x2, y1, y2);
    EXPECT_EQ(std::vector<int>({x1, x2, y1, y2}), std::vector<int>({1, 195, 340, 463}));
    tacops_mode = 2;
    tacops_video_rect(x1, x2, y1, y2);
    // Opening the bar moves the window 62 to the right and keeps its width: 1 to 195 becomes 63 to
    // 257.
    EXPECT_EQ(std::vector<int>({x1, x2, y1, y2}), std::vector<int>({63, 257, 340, 463}));
    screen_w = 800, screen_h = 600;
    tacops_video_rect(x1, x2, y1, y2);
    // 800 x 600 is 1.25 times the layout size, so for example the top goes from 340 to 425.
    EXPECT_EQ(std::vector<int>({x1, x2, y1, y2}), std::vector<int>({78, 321, 425, 579}));
    screen_w = 640, screen_h = 480;

    // The pointer counts only while the window shows, edges included.
    tacops_mouse_x = 63, tacops_mouse_y = 463;
    EXPECT_FALSE(tacops_mouse_in_video());
    tacops_display_flags = tacops_flag_video;
    EXPECT_TRUE(tacops_mouse_in_video());
    tacops_mouse_x = 62;
    EXPECT_FALSE(tacops_mouse_in_video());
    tacops_mouse_x = 257, tacops_mouse_y = 464;
    EXPECT_FALSE(tacops_mouse_in_video());

    // The object stands d = 2 r zoom ahead whatever its own heading, and
    // the view's first axis follows the video yaw.
    dynamic ship;
    // With radius 50 and zoom 3 the distance is 2 * 50 * 3 = 300. The far-off position must leave
    // no trace in the origin, which is relative to the viewer.
    ship.radius = 50;
    ship.set_position(vec3d(1e9, -3e8, 7));
    tacops_video_zoom = 3;
    tacops_video_yaw = tacops_video_pitch = tacops_video_roll = 0;
    obj_transform t = tacops_video_transform(ship);
    vec3d origin = t.origin;  // the record is packed: no references into it
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    EXPECT_EQ(origin.z, 300);
    // Identity angles: the map's x axis (the object's forward) is the depth.
    EXPECT_NEAR(t.r[6], 1, 1e-6);
    EXPECT_NEAR(t.r[0], 0, 1e-6);
    tacops_video_yaw = int32_t(bam_90_degrees);
    t = tacops_video_transform(ship);
    // Looking along map +y now: the object's forward (map +x) lies across.
    EXPECT_NEAR(t.r[6], 0, 1e-6);
    EXPECT_NEAR(std::fabs(t.r[0]), 1, 1e-6);
    origin = t.origin;
    EXPECT_EQ(origin.z, 300);
}

// An object selected in a region other than the map's is deselected by the drawing itself, which
// then writes the message centred in the window: (1 + 195) / 2 = 98.
TEST_F(TacopsPanel, AVideoWindowWithoutItsObjectSaysSoAndDropsAnOutsider) {
    tacops_display_flags = tacops_flag_video;
    dynamic elsewhere;
    elsewhere.region = region_handle(orrin_surface);
    tacops_selected = &elsewhere;
    rec.texts.clear();
    tacops_draw_video();
    EXPECT_EQ(tacops_selected, nullptr);
    ASSERT_EQ(rec.texts.size(), 2u);  // with its shadow
    EXPECT_EQ(rec.texts[1].text, "HUD_NO_TARGET");
    EXPECT_EQ(rec.texts[1].x, (1 + 195) / 2);
    // The clip comes back as it was.
    g2d_set_clip(10, 20, 30, 40);
    tacops_draw_video();
    EXPECT_EQ(g2d_clip.left, 10);
    EXPECT_EQ(g2d_clip.bottom, 40);
}

// The window's second state (status lines) shows the selected object's
// lines paged through the map's line byte; the first shows its read-outs.
TEST_F(TacopsPanel, TheVideoWindowsStatusLinesFollowTheirFlagAndTheMapsLineByte) {
    dynamic c;
    c.flags = object_placed | object_is_dynamic;
    c.owner_slot = -1;  // not the carrier, whose hold is the stores
    // Must be the map's own region, or drawing would drop the selection as in the test above.
    c.region = region_handle(orrin);
    c.radius = 40;
    c.group = regions[orrin].group;  // a picture to draw
    c.script_id_main = 5;            // a mission object shows its hold to anyone
    tacops_selected = &c;
    const auto drawn = [this](const char* text) {
        for (const RecordingGfx::Text& t : rec.texts)
            if (t.text == text) return true;
        return false;
    };
    struct video_case {
        const char* name;
        int32_t flags;
        bool lines;
    } cases[] = {{"picture and read-outs", tacops_flag_video, false},
                 {"with status lines", tacops_flag_video | tacops_flag_video_lines, true}};
    for (const video_case& v : cases) {
        SCOPED_TRACE(v.name);
        tacops_display_flags = v.flags;
        // Set again for each case, as drawing with status lines overwrites it. The corrected -1 is
        // kept in a byte and so reads back as 255.
        tacops_video_line = 7;
        rec.texts.clear();
        tacops_draw_video();
        EXPECT_EQ(tacops_selected, &c);
        EXPECT_EQ(drawn("HUD_CARGO_MANIFEST"), v.lines);
        EXPECT_EQ(drawn("HUD_NO_TARGET"), false);
        // The lines correct the byte to a page that exists (none for an
        // empty hold: -1); the read-outs leave it alone.
        EXPECT_EQ(tacops_video_line, v.lines ? 255 : 7);
    }
    // c is local to this test, so the global pointer must not keep its address.
    tacops_selected = nullptr;
}

// Adds labels that sit under the pointer. SetUp parks the pointer at (300, 200), the point
// object_label uses, so each object labelled this way counts as hovered.
class TacopsHover : public TacopsPanel {
protected:
    // An object label under the pointer at (300, 200).
    dynamic& object_label(int index, const char* name = nullptr) {
        // The index serves both as the contact's place in contact_buffer and as the label's ref,
        // which is how the hover list finds its way back from label to object. The objects lie 10
        // apart in the world, but their labels share one screen point.
        dynamic& d = contact(index, vec3d(double(index) * 10, 0, 0), 5);
        d.region = region_handle(orrin);
        d.race = 1;
        d.caste = 2;
        d.shield = 40;
        d.condition = 70;
        d.systems_condition = 90;
        contact_buffer[index].colour = 12;
        if (name) {
            // A multiplayer peer names its own craft.
            peer_name = name;
            dynamics_import.mp_owner_text = [](const dynamic*) { return peer_name; };
        }
        tacops_add_label(300, 200, index, 0, tacops_label_object, index * 10, 0, 0);
        return d;
    }
    static std::vector<std::string> texts(const std::vector<tacops_hover_line>& lines) {
        std::vector<std::string> out;
        for (const tacops_hover_line& l : lines) out.push_back(l.text);
        return out;
    }
    void SetUp() override {
        TacopsPanel::SetUp();
        tacops_mouse_x = 300, tacops_mouse_y = 200;
    }
    void TearDown() override {
        // The hook is a global, so without this a later test would still get its object names from
        // here.
        dynamics_import.mp_owner_text = nullptr;
        peer_name = nullptr;
        TacopsPanel::TearDown();
    }
};

TEST_F(TacopsHover, OneObjectListsItWithZoomToAndItsConditions) {
    EXPECT_TRUE(tacops_hover_lines().empty());
    object_label(0);
    const std::vector<tacops_hover_line> lines = tacops_hover_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].value, 1);
    const std::string& t = lines[0].text;
    // The line opens with a three-byte colour code whose last byte is the contact's colour, 12.
    // The zoom text follows with its trailing space, 15 characters in all, which gives the offsets
    // used below.
    EXPECT_EQ(t.substr(0, 3), std::string("\33c\x0c"));
    EXPECT_EQ(t.substr(3, 15), "TACOPS_ZOOM_TO ");
    EXPECT_NE(t.find("\tSHE:40\tHUL:70\tINT:90"), std::string::npos) << t;
    EXPECT_EQ(t.find("RNG:"), std::string::npos);  // the range only on a client
    network_client = 1;
    EXPECT_NE(tacops_hover_lines()[0].text.find("\tRNG:"), std::string::npos);
}

// Only the object lines are capped. The title, 26 objects, the notice that more exist, and then
// the waypoint and the zone make 30 lines, with 4 of the 30 objects left out.
TEST_F(TacopsHover, ThirtyObjectsStopAtTheLimitAndOtherKindsStillList) {
    for (int i = 0; i < 30; ++i) object_label(i);
    // A waypoint of FC2 and a map zone under the pointer too.
    waypoints_insert(2);
    // The labels at 301 and 299 show that a label one pixel off the pointer still counts. The
    // third argument names the slot, FC2, and the fourth the waypoint from 0, shown as "Waypoint
    // 1".
    tacops_add_label(301, 200, 2, 0, tacops_label_position_waypoint, 0, 0, 0);
    // Zone 7 does not resolve to a name here, so the list shows question marks in place of one.
    tacops_add_label(299, 200, 7, 0, tacops_label_mzone, 0, 0, 0);
    const std::vector<std::string> lines = texts(tacops_hover_lines());
    ASSERT_EQ(lines.size(), 1u + 26 + 1 + 2);
    EXPECT_EQ(lines[0], "TACOPS_ZOOM_TO");
    EXPECT_EQ(lines[27], "TACOPS_MORE_NOT_SHOWN");
    EXPECT_EQ(lines[28].rfind("FC2\tWaypoint 1:\t", 0), 0u) << lines[28];
    EXPECT_EQ(lines[29], "\t\tMZONE: ???");
    // Several labels: no line opens with the zoom text.
    EXPECT_EQ(lines[1].find("TACOPS_ZOOM_TO"), std::string::npos);
}

// The form of the list follows the number of labels, not of objects found: two labels give the
// separate title even though just one object line remains under it.
TEST_F(TacopsHover, AMissingObjectCountsButAddsNoLine) {
    object_label(0);
    object_label(1);
    contact_buffer[0].object = nullptr;
    const std::vector<std::string> lines = texts(tacops_hover_lines());
    ASSERT_EQ(lines.size(), 2u);  // the title and the one present
    EXPECT_EQ(lines[0], "TACOPS_ZOOM_TO");
}

TEST_F(TacopsHover, NamesCannotForgeRowsOrColours) {
    object_label(0, "Raider|Evil\33c\x04@*~\tX");
    const std::string line = tacops_hover_lines()[0].text;
    // Skips the line's own colour code, whose escape character is legitimate. The tab is not among
    // the characters searched for, because the line separates its columns with tabs.
    const std::string after_escape = line.substr(3);
    for (char bad : {'|', '\33', '@', '*', '~'})
        EXPECT_EQ(after_escape.find(bad), std::string::npos) << int(bad) << " in " << line;
    // The bar is dropped, not replaced, so the two halves of the name join.
    EXPECT_NE(line.find("RaiderEvil"), std::string::npos) << line;
}

TEST_F(TacopsHover, MapZonesAndSitesAreUpperCased) {
    on_orrin_surface(2);
    std::snprintf(zone_a.name, sizeof zone_a.name, "%s", "North|reach");
    tacops_add_label(300, 200, 0, 0, tacops_label_mzone, 0, 0, 0);
    EXPECT_EQ(texts(tacops_hover_lines()), std::vector<std::string>{"\t\tMZONE: NORTHREACH"});
    // Clears the zone's label so that the second list holds the site alone.
    tacops_label_count = 0;
    tacops_add_label(300, 200, 3, 0, tacops_label_site, 0, 0, 0);
    EXPECT_EQ(texts(tacops_hover_lines()), std::vector<std::string>{"\t\tSCENE: 3"});
}

// Two objects are needed for the title to stand as a text of its own; with one, it is part of the
// object's line. The menu chain must be empty again after the call, as the list is built anew for
// each frame.
TEST_F(TacopsHover, TheListIsDrawnAndFreedInOneFrame) {
    object_label(0);
    object_label(1);
    rec.texts.clear();
    tacops_draw_hover_list();
    EXPECT_EQ(popup_menu_chain, nullptr);
    bool titled = false;
    for (const RecordingGfx::Text& t : rec.texts) titled |= t.text == "TACOPS_ZOOM_TO";
    EXPECT_TRUE(titled);
}

}  // namespace
