// The status blocks, fleet lamps and craft slot colours as contents: each
// block's label, gauge, read-out and disabled form, turret readiness, the
// cloak timer, the lamps per kind with the cheat lamp, the read-out fonts;
// then the blocks drawn from a hotspot table.
#include <gtest/gtest.h>

#include <string>

#include "tests/hud/hud_fixture.h"

namespace {

// Every case starts from a flying carrier, with the remaining fields left at the defaults of
// hud_block_state. A case for another kind has to clear carrier itself, because setting fighter or
// vehicle does not undo it.
hud_block_state carrier_state() {
    hud_block_state s;
    s.carrier = true;
    s.flying = true;
    return s;
}

// Joins the pieces with nothing between them, so the spaces in an expected string have to come
// from the pieces themselves. The colours are lost here and need a check of their own.
std::string readout_text(const hud_block_content& b) {
    std::string out;
    for (const hud_readout_piece& p : b.readout) out += p.text;
    return out;
}

TEST(StatusBlocks, LabelGaugeReadoutAndDisabledForm) {
    struct block_case {
        const char* name;
        int id;
        // A plain function pointer is enough because the lambdas in the table capture nothing; one
        // with a capture would not convert.
        void (*set)(hud_block_state&);
        const char* label;
        bool disabled;
        int gauge;  // -1: no gauge
        // Compared when the block has a gauge; in a row with gauge -1 the 0 is a filler.
        int ramp;
        const char* readout;
        // Colour of the first read-out piece; where the expected read-out is empty, the 0 is a
        // filler and is not compared.
        int colour;
    };
    // The gauges are whole percentages. A shield of 50 out of 200 gives 25, and armour of 30 out
    // of 40 gives 75. The drive counts what is already done: a recharge count of 300 out of 1200
    // leaves 900 done, so 75, and hyperspace progress 1 of 4 also gives 75. A gun charge of 15000
    // gives 50, while the gun read-out shows the power level times ten, so level 7 reads 70%.
    const block_case cases[] = {
        {"reactor on", 39, [](hud_block_state& s) { s.reactor_on = true, s.power_output = 87, s.item71 = 412; },
         "HUD_NREACTOR", false, 87, 1, "PWR:087% RLVL:  412", 10},
        {"reactor off", 39, [](hud_block_state& s) { s.item71 = 5; }, "HUD_NREACTOR", false, 0, 1,
         "PWR:OFF  RLVL:    5", 79},
        {"second reactor", 40, [](hud_block_state& s) { s.sreactor_output = 40; }, "HUD_SREACTOR", false, 40, 1, "",
         0},
        {"shield carrier", 41,
         [](hud_block_state& s) { s.shield = 50, s.shield_max = 200, s.shield_setting = 100, s.item67 = 3; },
         "HUD_SHIELD", false, 25, 1, "PWR:050% PLVL:    3", 79},
        {"shield fighter strong", 41,
         [](hud_block_state& s) {
             // A shield of 150 against a maximum of 100 would be 150 %, so this row pins the cap
             // at 100. It also shows that a fighter's read-out ends after the power figure,
             // without the PLVL part a carrier gets.
             s.carrier = false, s.fighter = true;
             s.shield = 150, s.shield_max = 100, s.shield_setting = 60;
         },
         "HUD_SHIELD", false, 100, 1, "PWR:060%", 10},
        {"shield setting off", 41, [](hud_block_state& s) { s.shield = 90, s.shield_max = 100; }, "HUD_SHIELD", false,
         90, 1, "PWR:000% PLVL:    0", 79},
        {"no shield", 41, [](hud_block_state&) {}, "HUD_SHIELD", true, 0, 1, "PWR:000% PLVL:    0", 79},
        {"armour", 42, [](hud_block_state& s) { s.armour = 30, s.armour_max = 40; }, "HUD_ARMOR", false, 75, 0, "", 0},
        {"no armour", 42, [](hud_block_state&) {}, "HUD_ARMOR", true, 0, 0, "", 0},
        {"hull carrier", 43, [](hud_block_state& s) { s.hull_condition = 64; }, "HULL", false, 64, 0, "", 0},
        {"hull fighter", 43, [](hud_block_state& s) { s.carrier = false, s.fighter = true; }, "HULL", false, -1, 0, "",
         0},
        {"drive recharging", 44, [](hud_block_state& s) { s.recharge_count = 300, s.recharge_period = 1200; },
         "HUD_HDRIVE", false, 75, 1, "HUD_ENGINEOFF", 79},
        {"drive in hyperspace", 44,
         [](hud_block_state& s) { s.in_hyperspace = true, s.hyper_progress = 1, s.hyper_total = 4, s.engines_on = true; },
         "HUD_HDRIVE", false, 75, 1, "HUD_ENGINEON", 10},
        {"engine class 19", 44, [](hud_block_state& s) { s.class_type = 19; }, "HUD_ENGINE", false, 100, 1,
         "HUD_ENGINEOFF", 79},
        {"drive on a rover", 44, [](hud_block_state& s) { s.carrier = false, s.vehicle = true; }, "HUD_HDRIVE", true,
         100, 1, "HUD_ENGINEOFF", 79},
        {"guns engaged", 45,
         [](hud_block_state& s) { s.has_guns = true, s.engaged = true, s.gun_power_level = 7, s.gun_charge = 15000; },
         "HUD_GUNS", false, 50, 1, "PWR:70%", 10},
        {"guns at level 0", 45, [](hud_block_state& s) { s.has_guns = true, s.engaged = true; }, "HUD_GUNS", false, -1,
         0, "PWR:0%", 71},
        {"guns not engaged", 45, [](hud_block_state& s) { s.has_guns = true, s.gun_power_level = 3; }, "HUD_GUNS",
         false, -1, 0, "PWR:30%", 79},
        {"no guns", 45, [](hud_block_state&) {}, "HUD_GUNS", true, -1, 0, "PWR:0%", 71},
        {"missiles", 154, [](hud_block_state& s) { s.has_pods = true; }, "HUD_MISSILES", false, -1, 0, "", 0},
        {"no mines", 155, [](hud_block_state&) {}, "HUD_MINES", true, -1, 0, "", 0},
        {"location", 157, [](hud_block_state&) {}, "HUD_LOCATION", false, -1, 0, "", 0},
    };
    for (const block_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each row, so that nothing set by one case leaks into the next.
        hud_block_state s = carrier_state();
        c.set(s);
        const hud_block_content b = hud_status_block_content(c.id, s);
        EXPECT_TRUE(b.known);
        EXPECT_STREQ(b.label, c.label);
        EXPECT_EQ(b.disabled, c.disabled);
        // Folds the gauge flag and the percentage into one number, so a missing gauge (-1) cannot
        // be mistaken for an empty one (0).
        EXPECT_EQ(b.gauge ? b.gauge_percent : -1, c.gauge);
        if (b.gauge) EXPECT_EQ(b.ramp, c.ramp);
        EXPECT_EQ(readout_text(b), c.readout);
        // The check for an empty read-out has to come first, as front() on an empty container is
        // undefined.
        if (!b.readout.empty()) EXPECT_EQ(b.readout.front().colour, c.colour);
    }
    // Ids without a block (a missile-tube lamp) give nothing.
    for (int id : {0, 110, 129, 35, 158}) EXPECT_FALSE(hud_status_block_content(id, carrier_state()).known) << id;
}

TEST(StatusBlocks, TurretReadinessAndReadout) {
    hud_block_state s = carrier_state();
    s.has_turrets = true;
    // No turrets or no period: 0, without dividing.
    EXPECT_EQ(hud_turret_readiness(s), 0);
    s.turret_count = 3;
    // With three turrets but the period still unset, the result must stay 0; the same reloads give
    // a real figure once the period is 1000.
    s.turret_reloads = {0, 500, 1000};
    EXPECT_EQ(hud_turret_readiness(s), 0);
    s.turret_period = 1000;
    // Each turret adds 100 less its reload as a percentage of the period: reloads of 0, 500 and
    // 1000 add 100, 50 and 0, and the sum of 150 over three turrets is 50.
    EXPECT_EQ(hud_turret_readiness(s), (100 + 50 + 0) / 3);
    // A reload of three periods adds 100 - 300 = -200, so the sum is -200 - 200 + 100 = -300. The
    // single ready turret does not lift the result above 0.
    s.turret_reloads = {3000, 3000, 0};  // a negative sum counts as 0
    EXPECT_EQ(hud_turret_readiness(s), 0);
    s.turret_reloads = {0, 0, 0};
    // The gauge needs engaged, a power level and the arrays on.
    EXPECT_FALSE(hud_status_block_content(46, s).gauge);
    s.engaged = true, s.pta_power_level = 4, s.pta_enabled = true;
    EXPECT_EQ(hud_status_block_content(46, s).gauge_percent, 100);
    // The read-out only with one of the systems fitted; figures below 75
    // and 25 change colour.
    EXPECT_TRUE(hud_status_block_content(46, s).readout.empty());
    // System 1 stays unfitted between two fitted ones, so the read-out has to skip it and not
    // leave a gap.
    s.turret_system[0] = s.turret_system[2] = true;
    // Power 5 at condition 100 reads 100 and power 1 reads 20, so each power step is worth a fifth
    // of the condition.
    s.turret_power[0] = 5, s.turret_condition[0] = 100;  // 100
    s.turret_power[2] = 1, s.turret_condition[2] = 100;  // 20
    const hud_block_content b = hud_status_block_content(46, s);
    EXPECT_TRUE(b.readout_runs);
    // One piece for the power level and one per fitted system. This is an assertion that stops the
    // test, since the lines below index the pieces.
    ASSERT_EQ(b.readout.size(), 3u);
    EXPECT_EQ(b.readout[0].text, "PWR:40%");
    EXPECT_EQ(b.readout[0].colour, 10);
    EXPECT_EQ(b.readout[1].text, " 100 ");
    EXPECT_EQ(b.readout[1].colour, 10);
    EXPECT_EQ(b.readout[2].text, " 020 ");
    EXPECT_EQ(b.readout[2].colour, 79);
    // Dropping engaged turns the power piece to colour 79 although its level is still 4.
    s.engaged = false;
    EXPECT_EQ(hud_status_block_content(46, s).readout[0].colour, 79);
}

TEST(StatusBlocks, CloakTimer) {
    struct cloak_case {
        int item58, time_ms, state;
        // The two blinks do different jobs: hud_blink switches the colons between ':' and a space
        // in the running states 1 and 2, while blink_phase changes the colour in the last ten
        // seconds of state 2.
        bool ready, blink_phase, hud_blink;
        const char* text;
        int colour;
    };
    // The running time is 24 s per item plus the milliseconds left, cut to whole seconds: 150
    // items give 3600 s, shown as 1:00:00, and 9500 ms shows 09. ILVL repeats the item count.
    // State 3 and the row that is not ready keep their colons with hud_blink off, and both use
    // colour 15.
    const cloak_case cases[] = {
        // 2 x 24 s + 12 s = 60 s running, colons blinking off.
        {2, 12000, 2, true, false, false, "HUD_TIMER 0 01 00 ILVL:    2", 79},
        {2, 12000, 2, true, false, true, "HUD_TIMER 0:01:00 ILVL:    2", 79},
        // Not ready: 6 s an item.
        {1, 0, 0, false, false, false, "HUD_TIMER 0:00:06 ILVL:    1", 15},
        // Ten seconds or less outside the blink phase: still seconds.
        {0, 9500, 2, true, false, false, "HUD_TIMER 0 00 09 ILVL:    0", 10},
        {0, 9500, 3, true, false, false, "HUD_TIMER 0:00:09 ILVL:    0", 15},
        {0, 9500, 2, true, true, false, "HUD_TIMER 0 00 09 ILVL:    0", 79},
        // Never below 0; hours roll over.
        {0, -5000, 1, true, false, false, "HUD_TIMER 0 00 00 ILVL:    0", 10},
        {150, 0, 2, true, false, true, "HUD_TIMER 1:00:00 ILVL:  150", 79},
    };
    for (const cloak_case& c : cases) {
        hud_block_state s = carrier_state();
        s.item58 = c.item58, s.cloak_time_ms = c.time_ms, s.cloak_state = c.state, s.cloak_ready = c.ready;
        s.blink_phase = c.blink_phase, s.hud_blink = c.hud_blink;
        const hud_readout_piece t = hud_cloak_timer(s);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.colour, c.colour) << c.text;
    }
    hud_block_state s = carrier_state();
    // A radiation of 200000 fills half the gauge, and the gauge is still there when the block is
    // disabled.
    s.cloak_radiation = 200000;
    hud_block_content b = hud_status_block_content(103, s);
    EXPECT_TRUE(b.disabled);  // a carrier without a cloak
    EXPECT_EQ(b.gauge_percent, 50);
    // The same radiation on a fighter gives an enabled block with neither gauge nor read-out, so a
    // missing gauge does not imply a disabled block.
    s.carrier = false, s.fighter = true;
    b = hud_status_block_content(103, s);
    EXPECT_FALSE(b.disabled);
    EXPECT_FALSE(b.gauge);
    EXPECT_TRUE(b.readout.empty());
}

TEST(StatusBlocks, FleetLampsPerKindAndTheCheatLamp) {
    hud_block_state s = carrier_state();
    // Nothing else is set beyond the carrier state, so lamps 36, 105 and 108 are expected disabled
    // from the defaults alone.
    s.fc_count = 4;
    struct lamp_case {
        int id;
        const char* label;
        bool disabled;
    };
    const lamp_case cases[] = {{35, "HUD_FIGHTERS", false}, {36, "HUD_SHUTTLES", true}, {51, "HUD_COMMAND", false},
                               {109, "HUD_COMMAND", false}, {105, "HUD_VEHICLES", true}, {106, "HUD_CREW", false},
                               {107, "HUD_DRONES", false},  {108, "HUD_CARGO", true}};
    for (const lamp_case& c : cases) {
        const hud_lamp_content l = hud_fleet_lamp_content(c.id, s, false);
        EXPECT_TRUE(l.known) << c.id;
        EXPECT_STREQ(l.label, c.label);
        EXPECT_EQ(l.disabled, c.disabled) << c.id;
    }
    // This flag by itself enables lamp 108, which the table above expects disabled.
    s.not_last_group_slot = true;
    EXPECT_FALSE(hud_fleet_lamp_content(108, s, false).disabled);
    EXPECT_FALSE(hud_fleet_lamp_content(174, s, false).known);
    // Lamp 174 exists only with the last argument set; id 52 stays unknown even then.
    EXPECT_TRUE(hud_fleet_lamp_content(174, s, true).known);
    EXPECT_FALSE(hud_fleet_lamp_content(52, s, true).known);
}

TEST(StatusBlocks, ReadoutFontsAndRequests) {
    // Each row is a screen width, the block font and the lamp font. The block font steps exactly
    // at 800 and 1024. The lamp font is still 2 at 800 and has reached 1 by 1023, so the two must
    // not be merged into one function.
    const int widths[][3] = {{640, 2, 2}, {799, 2, 2}, {800, 1, 2}, {1023, 1, 1}, {1024, 0, 0}, {1600, 0, 0}};
    for (const auto& w : widths) {
        EXPECT_EQ(hud_block_font(w[0]), w[1]) << w[0];
        EXPECT_EQ(hud_lamp_font(w[0]), w[2]) << w[0];
    }
    // The position in this list is the index into hud_readout_request. Id 40 has a block but no
    // read-out slot and gives -1, which must not be used as an index.
    const int ids[] = {39, 41, 44, 45, 46, 103, 109};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(hud_readout_index(ids[i]), i);
    EXPECT_EQ(hud_readout_index(40), -1);
}

TEST(StatusBlocks, SlotStatusColours) {
    // Pairs of status and colour; statuses 0, 1 and 16 share colour 4.
    const int cases[][2] = {{3, 79}, {6, 10}, {7, 95}, {8, 111}, {9, 79}, {10, 15}, {13, 8}, {17, 96}, {0, 4}, {1, 4}, {16, 4}};
    for (const auto& c : cases) EXPECT_EQ(hud_status_color_of(c[0]), c[1]) << c[0];
    // The carrier is always deployed; slots outside 0..48 read 0.
    EXPECT_EQ(craft_slot_status(0), 10);
    // 49 and -1 are the first values outside the range on either side.
    EXPECT_EQ(craft_slot_status(49), 0);
    EXPECT_EQ(craft_slot_status(-1), 0);
}

// The blocks drawn from the fighter's table: a box per known block, labels
// centred, a read-out in place of the gauge while requested (and the
// request used up).
class StatusBlocksDrawn : public qvtest::HudFixture {};

TEST_F(StatusBlocksDrawn, ReadoutReplacesTheGaugeOnce) {
    craft_record& craft = board(1);
    hud_panel_visibility(craft) = 2;
    // Level 0 makes the gun read-out "PWR:0%", the text searched for below.
    gun_power_level(craft) = 0;
    hud_readout_request[hud_readout_index(45)] = 1;
    hud_draw_status_blocks();
    EXPECT_EQ(hud_readout_request[hud_readout_index(45)], 0);
    std::vector<std::string> texts;
    for (const auto& t : rec.texts) texts.push_back(t.text);
    // Holds texts by reference, so the same lambda searches the new list after the refill further
    // down.
    auto has = [&](const char* s) { return std::find(texts.begin(), texts.end(), s) != texts.end(); };
    EXPECT_TRUE(has("HUD_GUNS"));
    EXPECT_TRUE(has("PWR:0%"));
    EXPECT_TRUE(has("HUD_SHIELD"));
    // Without this the second pass would still find the read-out recorded by the first.
    rec.texts.clear();
    hud_draw_status_blocks();
    texts.clear();
    for (const auto& t : rec.texts) texts.push_back(t.text);
    EXPECT_FALSE(has("PWR:0%"));
}

}  // namespace
