// The flight HUD on the recording device: the velocity marker and the
// ladder's origin, the ground chevrons and their alarm, the boresight and
// the ready tone, the ladder's rungs, slant and roll, the dashes, both
// tapes, the envelope cue's conditions, the heading and the steering row.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "tests/hud/weapons_fixture.h"

namespace {

using Segment = std::array<int, 4>;

// Puts the HUD on a 640 x 480 screen with its centre at (320, 240) and checks what the recording
// device was given. A test places a craft, sets a blink phase, calls one draw function and then
// reads `rec` through segments(), has() and texts(). Records pile up across draws, so a test that
// draws repeatedly calls clear_records() in between, or else counts cumulatively.
class FlightHud : public weaponstest::WeaponsFixture {
protected:
    void SetUp() override {
        WeaponsFixture::SetUp();
        // The table is built only once per process; later tests find it ready and skip the work.
        if (!sine_table_ready()) sine_table_build();
        hud_center_y = 240;
        hud_flight_reset();
        hud_flight_symbols_reset();
        cockpit_calls_reset();
        // Sounds reach the tests only as entries in `cockpit_calls`, so recording has to be on
        // before the first draw that may play one.
        cockpit_call_recording = true;
        // These texts stand in for the message file, so tests can look for "UP" at the zenith of
        // the ladder.
        msgtree_read_buffer("HUD_PL_UP UP\nHUD_PL_DOWN DOWN\nHUD_FPP FPP\n");
        // The clip is smaller than the screen: lines outside x 190 to 450 and y 110 to 325 can be
        // cut or dropped, so expected pixels have to lie within it.
        g2d_set_clip(190, 110, 450, 325);
        regions[surface].surface_flag = 1;
    }
    // Undoes the globals that SetUp and set_blink() change before the base fixture goes down, so
    // that neither the raised centre nor the blink hook reaches the next test.
    void TearDown() override {
        cockpit_call_recording = false;
        cockpit_calls_reset();
        hud_flight_reset();
        hud_center_y = 0;
        scene_host_hooks.hud_blink = nullptr;
        WeaponsFixture::TearDown();
    }
    // Every line drawn, as its end pixels; with `palette` only that colour's.
    std::set<Segment> segments(int palette = -1) const {
        // A set drops duplicates and ignores draw order, so a line drawn twice counts once when a
        // test checks the size or compares whole sets.
        std::set<Segment> out;
        for (size_t i = 0; i < rec.draws.size(); ++i) {
            // Only line lists are read, two vertices to a line; other primitives are left out of
            // the result.
            if (rec.draws[i].primitiveType != GFX_LINE_LIST) continue;
            auto v = rec.drawn<GFXVERTEXT>(i);
            for (size_t k = 0; k + 1 < v.size(); k += 2) {
                // The colour is taken from the first vertex of the pair alone.
                if (palette >= 0 && v[k].colour != hud_palette_argb(palette)) continue;
                // Adding 0.5 before the cast rounds to the nearest pixel for coordinates that are
                // not negative. The ends keep the order they were drawn in, which the slanted tick
                // check in the altitude test relies on.
                out.insert({int(v[k].x + 0.5f), int(v[k].y + 0.5f), int(v[k + 1].x + 0.5f), int(v[k + 1].y + 0.5f)});
            }
        }
        return out;
    }
    bool has(const Segment& s, int palette = -1) const {
        const std::set<Segment> all = segments(palette);
        // A line matches whichever end was drawn first, so expectations need not know the drawing
        // direction.
        return all.count(s) || all.count({s[2], s[3], s[0], s[1]});
    }
    // The texts drawn, without the shadow copies (one pixel right and down,
    // drawn first).
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < rec.texts.size(); ++i) {
            const RecordingGfx::Text& t = rec.texts[i];
            if (i + 1 < rec.texts.size()) {
                const RecordingGfx::Text& n = rec.texts[i + 1];
                // A text is taken for a shadow when the very next one has the same characters and
                // sits one pixel left and up. For example, "5" at (101, 51) followed by "5" at
                // (100, 50) counts as one "5". The test looks only at the neighbouring entry, so a
                // shadow must come directly before its text.
                if (n.text == t.text && n.x == t.x - 1 && n.y == t.y - 1) continue;
            }
            out.push_back(t.text);
        }
        return out;
    }
    int count_text(const std::string& s) const {
        const std::vector<std::string> all = texts();
        return int(std::count(all.begin(), all.end(), s));
    }
    // Counts entries equal to "sound " plus the name since `cockpit_calls` was last emptied.
    // clear_records() does not empty that list.
    int sounds(const std::string& name) const {
        return int(std::count(cockpit_calls.begin(), cockpit_calls.end(), "sound " + name));
    }
    void clear_records() {
        rec.draws.clear();
        rec.texts.clear();
    }
    // Sets both phases: `fast` is returned by the hud_blink hook, `slow` goes to the radar
    // fixture's variable. The value sits in a static member because the lambda must capture
    // nothing to serve as a plain function pointer.
    static void set_blink(int fast, int slow) {
        fast_blink = fast;
        radartest::blink = slow;
        scene_host_hooks.hud_blink = [] { return fast_blink; };
    }
    // Another fighter (slot 2), for a second region in one test.
    static craft_record& second_fighter(int where) {
        craft_record& c = board(2, fighter, where);
        c.owner_slot = 2;
        // An engaged craft in space has no ladder, so a ladder drawn for this one comes from its
        // region being a planet surface.
        engaged(c) = 1;
        return c;
    }
    static inline int fast_blink = 0;
};

// The marker's place is the velocity projected with a scale of 320 pixels. {10, 5, 100} gives 320
// + 10 / 100 * 320 = 352 across and 240 - 5 / 100 * 320 = 224 down, since screen y grows
// downwards. The ladder takes the same point as its origin, unless the marker is too far out or
// there is no forward part.
TEST_F(FlightHud, VelocityMarkerThresholdsAndLadderOrigin) {
    struct marker_case {
        const char* name;
        vec3d velocity;  // world: the nose is +z, lateral +x, up +y
        bool marker;
        hud_point origin;
    };
    const marker_case cases[] = {
        {"straight ahead", {0, 0, 100}, true, {320, 240}},
        {"right and up", {10, 5, 100}, true, {352, 224}},
        {"backwards", {0, 0, -100}, true, {320, 240}},
        {"far aside: drawn clipped, ladder centred", {100, 0, 1}, true, {320, 240}},
        {"no forward part", {0, 100, 0}, false, {320, 240}},
    };
    craft_record& craft = fly_fighter();
    // In space the ladder shows only while the craft is not engaged.
    engaged(craft) = 0;
    for (const marker_case& c : cases) {
        SCOPED_TRACE(c.name);
        craft.velocity = c.velocity;
        craft.attitude_cos_roll = 1 << 30;
        clear_records();
        // Cleared before each draw so that an origin left by the previous case cannot satisfy the
        // check.
        hud_rotation_center = {};
        hud_draw_flight(241, 140, 402, 317);
        EXPECT_EQ(hud_rotation_center.x, c.origin.x);
        EXPECT_EQ(hud_rotation_center.y, c.origin.y);
        // The right arm runs from 4 to 10 pixels beside the origin. It is checked only where the
        // origin has moved; at the centre, and in the far aside case, only the origin is compared.
        if (c.marker && c.origin.x != 320) EXPECT_TRUE(has({c.origin.x + 4, c.origin.y, c.origin.x + 10, c.origin.y}, hud_color()));
        if (!c.marker) EXPECT_FALSE(has({324, 240, 330, 240}, hud_color()));
    }
    // Nearly sideways on a wide screen the marker runs far off it, and the
    // ladder stays centred.
    static int wide[2] = {4096, 3072};
    scene_host_hooks.screen_width = &wide[0];
    scene_host_hooks.screen_height = &wide[1];
    hud_center_y = 1536;
    for (double up : {1.0, -1.0}) {
        // The ratio is 1 / 6e-7, about 1.7 million; times half the screen width, 2048, that is
        // about 3.4 billion, more than a 32-bit integer holds. Both signs are tried, so an
        // overflow in either direction would show as a moved ladder.
        craft.velocity = {0, up, 6e-7};
        hud_draw_flight(0, 0, 4095, 3071);
        EXPECT_EQ(hud_rotation_center.y, 1536) << up;
    }
    // The hooks point at a static array with the wide size; they are cleared and the centre put
    // back to 240 before the rover is drawn.
    scene_host_hooks.screen_width = scene_host_hooks.screen_height = nullptr;
    hud_center_y = 240;
    // A ground vehicle draws no marker (and no ladder).
    craft_record& rover = drive_vehicle();
    rover.velocity = {0, 0, 100};
    clear_records();
    hud_draw_flight(241, 140, 402, 317);
    EXPECT_FALSE(has({324, 240, 330, 240}));
}

// The offset k fits half of what the clearance lacks to 100: 100 gives 0, 20 gives 40 and 102
// gives -1. The right chevron starts at x = 320 + k and is 9 pixels in size, or 18 for k = -1. A
// clearance of -300 is expected to look like k = -1 as well, and 0 means there is nothing to show.
TEST_F(FlightHud, ChevronsAndAlarmSpacing) {
    struct chevron_case {
        float clearance;
        int fast_blink, timer_before;
        Segment upper_right;  // empty when nothing is drawn
        int alarms, timer_after;
    };
    const chevron_case cases[] = {
        {0, 1, 0, {}, 0, 0},
        {100, 0, 0, {}, 0, 0},                            // k = 0 shows only in the blink
        {100, 1, 0, {320, 240, 329, 231}, 0, 0},          // size 9 at the centre
        {20, 0, 0, {360, 240, 369, 231}, 0, 0},           // k = 40
        {102, 0, 0, {319, 240, 337, 222}, 1, 500},        // k = -1: large, alarm
        {102, 0, 300, {319, 240, 337, 222}, 0, 200},      // within 500 ms: no alarm
        {-300, 0, 50, {319, 240, 337, 222}, 1, 500},
    };
    fly_fighter();
    for (const chevron_case& c : cases) {
        SCOPED_TRACE(c.clearance);
        set_blink(c.fast_blink, 0);
        // Each draw takes 100 off the timer here: 300 becomes 200 and stays silent, while 50 runs
        // out, so the alarm sounds and the timer starts again at 500. Without a large chevron a
        // timer of 0 stays 0.
        ground_alarm_timer = c.timer_before;
        hud_ground_clearance = c.clearance;
        cockpit_calls.clear();
        clear_records();
        hud_draw_flight(241, 140, 402, 317);
        // An all-zero segment marks the cases without a chevron; the two small positions used in
        // this table are then checked to be empty.
        if (c.upper_right == Segment{}) EXPECT_FALSE(has({320, 240, 329, 231}) || has({360, 240, 369, 231}));
        else EXPECT_TRUE(has(c.upper_right, hud_color()));
        EXPECT_EQ(sounds("ZRV15.WAV"), c.alarms);
        EXPECT_EQ(ground_alarm_timer, c.timer_after);
        EXPECT_EQ(hud_ground_clearance, 0.0f);  // each value is shown once
    }
}

// The boresight changes colour with the energy available for a shot, and the ready tone belongs to
// the carrier alone.
TEST_F(FlightHud, BoresightColourAndReadyToneEdges) {
    // A fighter without weapon energy: the boresight in colour 4.
    craft_record& flyer = fly_fighter();
    flyer.engines_on = 1;
    flyer.weapon_power = 5;
    flyer.weapon_energy = 0;
    hud_draw_flight(241, 140, 402, 317);
    EXPECT_TRUE(has({317, 240, 318, 240}, 4));
    flyer.weapon_energy = 30000;
    clear_records();
    hud_draw_flight(241, 140, 402, 317);
    EXPECT_TRUE(has({317, 240, 318, 240}, hud_color()));
    EXPECT_EQ(sounds("BEEP09.WAV"), 0);  // a fighter never sounds the tone
    // The carrier with the sight on: once per rising edge.
    craft_record& carrier = command_carrier();
    carrier.reactor_on = 1;
    carrier.weapon_power = 5;
    gamer->power[size_t(gamer->power_index_of(7))] = 10;
    // Starting from "not ready" makes the first step a rising edge, so it sounds the tone.
    gun_ready_last = 0;
    struct tone_step {
        int32_t energy;
        uint8_t sight;
        int tones;
    };
    // The tone counts are running totals, as the sound record is not cleared between steps. Energy
    // and sight must both be there: step two stays ready and is silent, the next three are not
    // ready, and the last becomes ready again and brings the total to 2.
    const tone_step steps[] = {{30000, 1, 1}, {30000, 1, 1}, {0, 1, 1}, {30000, 0, 1}, {0, 0, 1}, {30000, 1, 2}};
    for (const tone_step& s : steps) {
        carrier.weapon_energy = s.energy;
        gun_sight_on(carrier) = s.sight;
        hud_draw_flight(241, 140, 402, 317);
        EXPECT_EQ(sounds("BEEP09.WAV"), s.tones) << s.energy << " " << int{s.sight};
    }
}

TEST_F(FlightHud, LadderRungsLabelsSlantAndRollOffset) {
    craft_record& craft = fly_fighter();
    engaged(craft) = 0;
    craft.velocity = {0, 0, 100};
    craft.attitude_cos_roll = 1 << 30;
    // Nose up 110 degrees: the rungs past 90 read 180 less their angle.
    craft.attitude_pitch = 182 * 110;
    hud_draw_flight(241, 140, 402, 317);
    EXPECT_EQ(count_text("70"), 2);
    EXPECT_EQ(count_text("80"), 2);
    EXPECT_EQ(count_text("60"), 2);
    // Rung -100 sits 59 below the centre, slants by t = 12 and ticks up.
    EXPECT_TRUE(has({340, 287, 364, 299}, hud_color()));
    // The outer end is at 240 + 59 = 299 and the inner end 12 higher at 287; the tick rises 8
    // pixels from the outer end, to 291.
    EXPECT_TRUE(has({364, 299, 364, 291}, hud_color()));
    // Nose up 90: the zenith with its text on both sides, solid.
    clear_records();
    craft.attitude_pitch = 182 * 90;
    hud_draw_flight(241, 140, 402, 317);
    EXPECT_EQ(count_text("UP"), 2);
    // The zenith line spans 44 pixels to either side of x = 320 without a break; a dashed line
    // would not give this single segment.
    EXPECT_TRUE(has({364, 240, 276, 240}, hud_color()));
    // In space while engaged there is no ladder; on a planet surface there is.
    clear_records();
    engaged(craft) = 1;
    hud_draw_flight(241, 140, 402, 317);
    EXPECT_EQ(count_text("UP"), 0);
    craft_record& low = second_fighter(surface);
    low.velocity = {0, 0, 100};
    low.attitude_cos_roll = 1 << 30;
    low.attitude_pitch = 182 * 90;
    clear_records();
    hud_draw_flight(241, 140, 402, 317);
    EXPECT_EQ(count_text("UP"), 2);
    // The marker 16 above the centre: the offset keeps the horizon in place.
    low.attitude_pitch = 0;
    // An upward speed of 16 / 320 * 100 = 5 against 100 forward projects to 16 pixels, so the
    // origin moves to y = 224. The horizon rung must still be at y = 240, which holds only if the
    // ladder adds those 16 pixels back.
    low.velocity = {0, 16.0 / 320 * 100, 100};
    clear_records();
    hud_draw_flight(241, 140, 402, 317);
    EXPECT_LT(hud_rotation_center.y, 230);
    EXPECT_TRUE(has({340, 240, 364, 240}, hud_color()));
}

// Line ends are offsets from `hud_rotation_center`, and the cosine and sine are fixed point with 1
// << 30 as 1.0. A quarter turn takes (20, 0) to (0, 20), which is (320, 260) on screen. Dashes are
// 4 pixels on and 4 off with a half dash at each end: 2 + 4 * 7 + 2 makes the 32 pixels. The
// culled line lies at y 40 to 90, above the clip's top of 140.
TEST_F(FlightHud, LadderLinesTurnCullAndDash) {
    hud_rotation_center = {320, 240};
    g2d_set_clip(241, 140, 402, 317);
    struct line_case {
        const char* name;
        Segment in;
        int32_t cos, sin;
        bool dashed;
        std::vector<Segment> out;
    };
    const line_case cases[] = {
        {"level", {20, 0, 44, 0}, 1 << 30, 0, false, {{340, 240, 364, 240}}},
        {"a quarter turn", {20, 0, 44, 0}, 0, 1 << 30, false, {{320, 260, 320, 284}}},
        {"dashed in five", {0, 0, 32, 0}, 1 << 30, 0, true,
         {{320, 240, 322, 240}, {326, 240, 330, 240}, {334, 240, 338, 240}, {342, 240, 346, 240}, {350, 240, 352, 240}}},
        {"both ends above the clip", {0, -200, 10, -150}, 1 << 30, 0, false, {}},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_records();
        hud_ladder_line(c.in[0], c.in[1], c.in[2], c.in[3], c.cos, c.sin, c.dashed);
        // Whole sets are compared, so an extra or missing piece fails as well as a misplaced one.
        EXPECT_EQ(segments(), std::set<Segment>(c.out.begin(), c.out.end()));
    }
}

// The read-out drops the fraction (250.7 shows 250), shows a backward speed without its sign and
// stops at 99999. Values that had to be altered this way, negative or too large, vanish in the
// slow blink phase, while a normal one stays.
TEST_F(FlightHud, SpeedTapeClampsAndBlinksBadValues) {
    struct speed_case {
        double forward;
        int slow_blink;
        const char* shown;  // null: hidden
    };
    const speed_case cases[] = {
        {250.7, 1, "250"}, {-5, 0, "5"}, {-5, 1, nullptr}, {150000, 0, "99999"}, {150000, 1, nullptr},
    };
    craft_record& craft = fly_fighter();
    for (const speed_case& c : cases) {
        SCOPED_TRACE(c.forward);
        craft.velocity = {0, 0, c.forward};
        set_blink(0, c.slow_blink);
        clear_records();
        hud_draw_speed(200, 219, 80, true);
        if (c.shown) EXPECT_EQ(count_text(c.shown), 1);
        else EXPECT_EQ(rec.texts.empty() || count_text("5") + count_text("99999") == 0, true);
    }
    // The commanded-speed marker blinks at 5 percent and holds at 6.
    craft.velocity = {0, 0, 100};
    craft.current_speed = 1000;
    for (int percent : {5, 6}) {
        craft.throttle_percent = percent;
        set_blink(0, 1);
        clear_records();
        hud_draw_speed(200, 219, 80, false);
        // With the last argument false the marker is the one thing that reaches `rec.draws`, so an
        // empty record means the marker is in its hidden phase.
        EXPECT_EQ(rec.draws.empty(), percent == 5) << percent;
    }
}

TEST_F(FlightHud, AltitudeTapeBelowGroundAndItsMarkers) {
    craft_record& craft = fly_fighter(surface);
    // 500 ft under the sea: slanted ticks and no label below the zero band.
    craft.set_position({0, 0, -500 * 0.3048});
    craft.cruise_altitude = 305.0f;
    hud_draw_altitude(440, 240, 80, false);
    const std::vector<std::string> all = texts();
    EXPECT_EQ(count_text("0"), 2);  // above and below the read-out box
    EXPECT_EQ(count_text("-1"), 0);
    EXPECT_EQ(count_text("H 1000"), 1);
    bool slanted = false;
    // Looks for a tick whose second end is 3 pixels left of and 3 below its first. The comparison
    // is signed, so it depends on the order in which the tick's ends are drawn.
    for (const Segment& s : segments(hud_color())) slanted |= s[3] - s[1] == 3 && s[0] - s[2] == 3;
    EXPECT_TRUE(slanted);
    // The ceiling: the commander's career marks it; another career does not.
    gamer->career = 0;
    clear_records();
    hud_draw_altitude(440, 240, 80, true);
    EXPECT_EQ(count_text("O "), 1);
    gamer->career = 1;
    clear_records();
    hud_draw_altitude(440, 240, 80, true);
    EXPECT_EQ(count_text("O "), 0);
    // In space nothing.
    second_fighter(sol);
    clear_records();
    hud_draw_altitude(440, 240, 80, true);
    EXPECT_TRUE(rec.texts.empty());
}

// The heights and ranges come from the target's class, here the tank, while the flags come from
// the class of the craft itself. Each case after the first spoils at most one condition, so a
// failure points at a single comparison. At short sensors a quarter of the maximum range counts,
// 8000 / 4 = 2000, and the craft at (2000, 600) is about 2088 away and so outside; long sensors
// reach it.
TEST_F(FlightHud, EnvelopeConditions) {
    craft_record& craft = fly_fighter(surface);
    dynamic* tank_target = make(tank, {0, 0, 0}, hostile, surface);
    objdef& def = objdef_table[size_t(tank)];
    def.height_low = 100;
    def.height_high = 1000;
    def.min_range = 4000;
    def.max_range = 8000;
    struct envelope_case {
        const char* name;
        vec3d position;
        uint32_t own_flags;
        int sensor;
        hud_envelope_state expected;
    };
    const envelope_case cases[] = {
        {"inside at short sensors", {0, 0, 600}, 0, 1, {true, true, true, true, true}},
        {"too close", {0, 0, 100}, 0, 2, {true, true, false, true, true}},
        {"beyond the quarter reach", {0, 2000, 600}, 0, 1, {true, false, true, true, true}},
        {"long sensors reach it", {0, 2000, 600}, 0, 2, {true, true, true, true, true}},
        {"below the target", {0, 3000, -50}, 0, 2, {true, true, true, false, true}},
        {"flyer above the top", {0, 3000, 1500}, 8, 2, {true, true, true, true, false}},
        {"flyer inside the slope", {0, 3000, 550}, 8, 2, {true, true, true, true, true}},
    };
    for (const envelope_case& c : cases) {
        SCOPED_TRACE(c.name);
        craft.set_position(c.position);
        objdef_table[size_t(fighter)].class_flags = c.own_flags;
        const hud_envelope_state e = hud_envelope_of(craft, *tank_target, c.sensor);
        EXPECT_EQ(e.checked, c.expected.checked);
        EXPECT_EQ(e.inside, c.expected.inside);
        EXPECT_EQ(e.near, c.expected.near);
        EXPECT_EQ(e.above, c.expected.above);
        EXPECT_EQ(e.below_top, c.expected.below_top);
    }
    // The class table is shared by all craft of the type, so the flag set by the last case is
    // taken out again.
    objdef_table[size_t(fighter)].class_flags = 0;
    // A class type outside the list gets no cue.
    EXPECT_FALSE(hud_envelope_of(craft, *make(fighter, {0, 0, 0}, hostile, surface), 2).checked);
}

// Rounds to the nearest degree at about 182 units each and wraps into 0 to 359. -91 is just under
// half a degree and gives 0; -92 is just over and gives 359 rather than -1. 16384 is a quarter
// turn, 90 degrees.
TEST_F(FlightHud, HeadingDegrees) {
    const std::pair<int, int> cases[] = {{0, 0}, {-91, 0}, {-92, 359}, {-32768, 180}, {16384, 90}, {90, 0}, {92, 1}};
    for (auto [heading, degrees] : cases) EXPECT_EQ(hud_heading_degrees(heading), degrees) << heading;
}

// The values have 16 fraction bits, so 0x8000 is one half and 0x18000 is 1.5. The two extremes
// show that rounding must not overflow: adding a half to 0x7FFFFFFF in 32 bits would wrap instead
// of giving 32768.
TEST_F(FlightHud, FixedRoundHalvesAwayFromZero) {
    const std::pair<int32_t, int> cases[] = {{0, 0},        {0x8000, 1},    {0x7FFF, 0},     {-0x8000, -1},
                                             {-0x7FFF, 0},  {0x18000, 2},   {-0x18000, -2},  {-0x17FFF, -1},
                                             {0x7FFFFFFF, 32768}, {int32_t(-0x7FFFFFFF - 1), -32768}};
    for (auto [value, rounded] : cases) EXPECT_EQ(hud_fixed_round(value), rounded) << value;
}

// The turn cursor on the 640 x 480 screen: the pointer's offset from the
// middle turns the arrowhead about the centre (320, 240), 0 pointing up.
TEST_F(FlightHud, TurnCursorAngles) {
    struct arrow_case {
        int pointer_x;
        turn_cursor_arrow arrow;
    };
    const arrow_case cases[] = {
        {320, {320, 228, 318, 232, 322, 232}},  // straight up
        {640, {332, 240, 328, 238, 328, 242}},  // the right edge: a quarter turn right
        {0, {308, 240, 312, 242, 312, 238}},    // the left edge: a quarter turn left
        {480, {328, 232, 324, 233, 327, 236}},  // halfway out: an eighth of a turn
    };
    for (const arrow_case& c : cases) {
        SCOPED_TRACE(c.pointer_x);
        const turn_cursor_arrow a = hud_turn_cursor_arrow(c.pointer_x, 640, 480);
        EXPECT_EQ(a.tip_x, c.arrow.tip_x);
        EXPECT_EQ(a.tip_y, c.arrow.tip_y);
        EXPECT_EQ(a.left_x, c.arrow.left_x);
        EXPECT_EQ(a.left_y, c.arrow.left_y);
        EXPECT_EQ(a.right_x, c.arrow.right_x);
        EXPECT_EQ(a.right_y, c.arrow.right_y);
    }
}

// The bearing comes from the forward and lateral parts only; the vertical 0.5 in the second case
// changes nothing. Ten degrees gives the 32 pixels passed as the scale. A direction behind is
// pinned to the end of the strip, plus or minus 100, on the side of its lateral sign, and is
// hidden in the slow blink phase.
TEST_F(FlightHud, StripMarkerBearingAndPinning) {
    struct strip_case {
        const char* name;
        vec3d direction;  // forward, lateral, vertical
        int slow_blink;
        bool shown;
        int offset;
    };
    const strip_case cases[] = {
        {"ahead", {1, 0, 0}, 0, true, 0},
        {"ten degrees aside", {0.98481, 0.17365, 0.5}, 0, true, 32},
        {"ten degrees the other way", {0.98481, -0.17365, 0}, 0, true, -32},
        {"behind, right end", {-1, 0.01, 0}, 0, true, 100},
        {"behind, left end", {-1, -0.01, 0}, 0, true, -100},
        {"behind while blinking", {-1, 0.01, 0}, 1, false, 0},
    };
    for (const strip_case& c : cases) {
        SCOPED_TRACE(c.name);
        set_blink(0, c.slow_blink);
        int offset = 0;
        EXPECT_EQ(hud_strip_offset(c.direction, 100, 32, offset), c.shown);
        // One pixel of tolerance leaves room for how the angle is rounded.
        if (c.shown) EXPECT_NEAR(offset, c.offset, 1);
    }
}

}  // namespace

namespace {

// Every condition must hold at once: an engaged carrier, and a slot other than 0 with both a
// target and a store. Store 0 is a real launcher; 255 marks none, so a test for nonzero would be
// wrong here.
TEST_F(FlightHud, FatalNeedsAnEngagedCarrierWithAFireControlTarget) {
    craft_record& carrier = command_carrier();
    dynamic* raider = make(fighter, {0, 0, 5000}, hostile);
    struct fatal_case {
        const char* name;
        size_t slot;
        uint8_t store;
        bool target, engaged;
        bool fatal;
    };
    const fatal_case cases[] = {
        {"fire-control slot 1 with launcher 3", 1, 3, true, true, true},
        {"launcher 0 counts too", 8, 0, true, true, true},
        {"the current weapon's slot 0 is no fire control", 0, 3, true, true, false},
        {"no target", 2, 3, false, true, false},
        {"no store", 2, 255, true, true, false},
        {"not engaged", 1, 3, true, false, false},
    };
    for (const fatal_case& c : cases) {
        SCOPED_TRACE(c.name);
        // All slots are emptied first, as one filled by an earlier case could raise the warning by
        // itself.
        for (target_slot& t : carrier.targets()) t.clear();
        target_slot& t = carrier.targets()[c.slot];
        t.store_slot = c.store;
        if (c.target) t.target = head_handle(raider);
        engaged(carrier) = c.engaged;
        EXPECT_EQ(hud_fatal_warning(carrier), c.fatal);
    }
    for (target_slot& t : carrier.targets()) t.clear();
    // A fighter never shows it.
    craft_record& flyer = fly_fighter();
    flyer.targets()[0].store_slot = 1;
    flyer.targets()[0].target = head_handle(raider);
    EXPECT_FALSE(hud_fatal_warning(flyer));
}

TEST_F(FlightHud, PatrolZoneTagBlinksOffWithTheSlowPhase) {
    craft_record& carrier = *craft_record_at(0);
    // The list holds 16-bit region numbers in an allocated block that the carrier's record refers
    // to by handle. The fighter is checked against the carrier's list, not one of its own.
    const int16_t list[2] = {int16_t(vega), int16_t(sol)};
    carrier.patrol_regions = block_alloc(sizeof list, "test", 0);
    std::memcpy(block_bytes(carrier.patrol_regions).data(), list, sizeof list);
    carrier.patrol_region_count = 2;
    craft_record& flyer = fly_fighter();
    EXPECT_TRUE(hud_in_patrol_zone(flyer));
    for (int slow : {0, 1}) {
        set_blink(0, slow);
        clear_records();
        hud_draw_flight_symbols(camera_frame);
        EXPECT_EQ(count_text("PZ"), slow == 0 ? 1 : 0);
    }
    // Shortening the count is enough to take Sol out: entries past it are ignored although they
    // are still in the block.
    carrier.patrol_region_count = 1;  // Vega only
    EXPECT_FALSE(hud_in_patrol_zone(flyer));
    // The block was allocated by this test, so it is freed here and the count set to 0, leaving no
    // region to look up in it.
    block_free(carrier.patrol_regions);
    carrier.patrol_region_count = 0;
}

// The depth must be greater than 0, and even 1e-6 passes. The vertical limit lies between 1.3 and
// 1.4 times the depth (13000 is in and 14000 out at 10000), while there is no such limit sideways:
// 90000 still counts.
TEST_F(FlightHud, AimCrossSkipsPointsOffTheView) {
    struct aim_case {
        const char* name;
        vec3d point;  // camera space: z the depth, y up
        bool drawn;
    };
    const aim_case cases[] = {
        {"ahead", {0, 0, 10000}, true},
        {"behind the camera", {0, 0, -10000}, false},
        {"on the view plane", {0, 0, 0}, false},
        {"just in front", {0, 0, 1e-6}, true},
        {"above the view", {0, 14000, 10000}, false},
        {"below the view", {0, -14000, 10000}, false},
        {"high but within", {0, 13000, 10000}, true},
        {"far aside still counts", {90000, 0, 10000}, true},
    };
    for (const aim_case& c : cases) EXPECT_EQ(hud_aim_point_in_view(c.point), c.drawn) << c.name;
    // The cross: three pixels thick, a gap of 4 at its centre.
    clear_records();
    {
        // The inner block ends the life of `poly` before the records are read.
        g2d_poly poly;
        poly.set_palette_color(4, 255);
        hud_draw_aim_cross(poly, 320, 240, 12);
    }
    const std::set<Segment> got = segments(4);
    // Four arms of three lines each make 12. The middle line of an arm starts 4 pixels from the
    // centre and the outer ones 5, so the left arm begins at 316 and 315; all of them end 12
    // pixels out, at 308.
    EXPECT_EQ(got.size(), 12u);
    EXPECT_TRUE(has({316, 240, 308, 240}, 4));
    EXPECT_TRUE(has({315, 239, 308, 239}, 4));
    EXPECT_TRUE(has({320, 236, 320, 228}, 4));
    EXPECT_TRUE(has({321, 245, 321, 252}, 4));
}

TEST_F(FlightHud, TargetListRowsAndTheCurrentTargetsMarks) {
    craft_record& flyer = fly_fighter();
    dynamic* raider = make(fighter, {0, 0, 5000}, hostile);
    dynamic* buoy_object = make(buoy, {0, 3000, 0}, neutral);
    // Full identification is set so that the rows can show the objects' full names.
    raider->identification = buoy_object->identification = 0x7fffffff;
    auto* shot = new object_core;
    shot->flags = object_placed;
    shot->position = {0, 0, 2000};
    shot->life = life_active;
    target(flyer, raider);
    // The buoy is pushed first, yet the raider leads the list as the current target and appears
    // again in its own priority row. Ranges are in thousands: 5000 away reads 5.00.
    target_list_push(list_priority_targets, buoy_object);
    target_list_push(list_priority_targets, raider);
    // Nothing while the timer is 0.
    hud_draw_target_list();
    EXPECT_TRUE(rec.texts.empty());
    target_list_timer = 4000;
    hud_draw_target_list();
    const std::vector<std::string> all = texts();
    // The current target first, then the two priority rows: the raider twice.
    EXPECT_EQ(count_text(full_name(raider)), 2);
    EXPECT_EQ(count_text(full_name(buoy_object)), 1);
    EXPECT_EQ(count_text("\tRNG:5.00"), 2);
    EXPECT_EQ(count_text("\tRNG:3.00"), 1);
    // The raider's priority row is marked on both sides (palette 14).
    int marks = 0;
    // Counts vertices in the mark's colour, not marks, so the check asks only that there are some.
    for (size_t i = 0; i < rec.draws.size(); ++i)
        for (const GFXVERTEXT& v : rec.drawn<GFXVERTEXT>(i)) marks += v.colour == hud_palette_argb(14);
    EXPECT_GT(marks, 0);
    // A shot shows only its name and range.
    command_lists_clear();
    target(flyer, shot);
    clear_records();
    hud_draw_target_list();
    EXPECT_EQ(count_text("\tRNG:2.00"), 1);
    EXPECT_EQ(int(texts().size()), 2);
    // The target is cleared before the shot is deleted, so the fighter does not keep a pointer to
    // freed memory.
    target(flyer, nullptr);
    delete shot;
    target_list_timer = 0;
}

// Only a count of exactly 1 takes the singular; 0 is plural.
TEST_F(FlightHud, ChatHeaderAndItsPlural) {
    char text[64];
    const std::pair<int, const char*> cases[] = {{1, "1 MESSAGE (0 UNREAD)"}, {2, "2 MESSAGES (0 UNREAD)"},
                                                {0, "0 MESSAGES (0 UNREAD)"}};
    for (auto [lines, expected] : cases) {
        hud_chat_header_text(text, sizeof text, lines, 0);
        EXPECT_STREQ(text, expected);
    }
    // With no lines the empty text; the target list hides the panel.
    msgtree_read_buffer("MP_CHATLOG_EMPTY empty\n");
    multiplayer_program = true;  // the single-player program keeps no lines
    chat_delete_all();
    hud_draw_chat_log();
    EXPECT_EQ(count_text("empty"), 1);
    clear_records();
    chat_add_line(0, 0, "hello");
    chat_add_line(0, 0, "again");
    hud_draw_chat_log();
    EXPECT_EQ(count_text("2 MESSAGES (2 UNREAD)"), 1);
    EXPECT_EQ(count_text("hello"), 1);
    clear_records();
    // A running target list timer suppresses the chat panel completely, even with two lines
    // waiting.
    target_list_timer = 4000;
    hud_draw_chat_log();
    EXPECT_TRUE(rec.texts.empty());
    target_list_timer = 0;
    chat_delete_all();
}

}  // namespace

namespace {

// Half feet show that the figure is cut, not rounded: 12345.5 reads 12345, and -20.5 reads -20.
// Thousands apply only to large values, so 800 stays whole with the flag set. Below ground the
// text changes to MSL even though ground level was asked for.
TEST_F(FlightHud, AltitudeTextsAndTheCeilingByClass) {
    craft_record& craft = fly_fighter(surface);
    char text[32];
    struct altitude_case {
        double feet;
        bool unit, sea_level, thousands;
        const char* expected;
    };
    const altitude_case cases[] = {
        {12345.5, true, true, true, "12.3 MSL"},
        {12345.5, false, false, true, "12.3"},
        {12345.5, true, false, false, "12345 AGL"},
        {800.5, true, false, true, "800 AGL"},
        {-20.5, true, false, true, "-20 MSL"},  // under the ground: above sea level
    };
    for (const altitude_case& c : cases) {
        craft.set_position({0, 0, c.feet * 0.3048});
        craft.altitude_text(text, c.unit, c.sea_level, c.thousands);
        EXPECT_STREQ(text, c.expected) << c.feet;
    }
    struct ceiling_case {
        int16_t type;
        float height;
        float ceiling;
    };
    // The ceiling is 85 percent of the class's upper height, 10000 giving 8500, or else a fixed
    // 4267.2 m, which is 14000 ft. Type 21 gets the fixed value whatever its 10000, and so does
    // type 22 at 3000. The last case gives 4250, below the fixed value, so the rule is not simply
    // the larger of the two.
    const ceiling_case ceilings[] = {{22, 10000, 8500}, {21, 10000, 4267.2f}, {22, 3000, 4267.2f}, {24, 5000, 4250}};
    objdef& def = objdef_table[size_t(fighter)];
    for (const ceiling_case& c : ceilings) {
        def.class_type = c.type;
        def.height_high = c.height;
        EXPECT_FLOAT_EQ(craft.max_altitude(), c.ceiling) << c.type << " " << c.height;
    }
}

}  // namespace

namespace {

// The waypoint shown is the one after `current`: -1 leads to entry 0, shown as "WP 1", and 0 leads
// to entry 1, shown as "WP 2". In the craft's own region its distance is given, elsewhere the
// region's name, in brackets for deep space.
TEST_F(FlightHud, NextWaypointDistanceOrRegionAndNumber) {
    craft_record& flyer = fly_fighter();
    waypoint_set& set = *waypoint_sets(1);
    set.kinds[0] = set.kinds[1] = waypoint_point;
    set.orders[0] = set.orders[1] = order_proceed;
    // The craft is 5000 from this point on the level, which reads as "R:5.00".
    set.points[0] = {0, 5000, 0};  // a point waypoint is at the craft's height
    set.points[1] = {8000, 0, 0};
    struct waypoint_case {
        const char* name;
        int8_t current;
        int region;
        std::vector<std::string> shown;
    };
    const waypoint_case cases[] = {
        {"the first, here", -1, sol, {"R:5.00", "WP 1"}},
        {"the second, in deep space", 0, vega, {" (Vega) ", "WP 2"}},
        {"on a planet surface: its plain name", 0, surface, {"Sol surface", "WP 2"}},
    };
    for (const waypoint_case& c : cases) {
        SCOPED_TRACE(c.name);
        set.current = c.current;
        set.regions[size_t(c.current + 1)] = region_handle(c.region);
        clear_records();
        hud_draw_flight_path(320, 123, 100, 0, 1);
        std::vector<std::string> got = texts();
        // The heading is drawn before the waypoint texts, so the first entry is dropped; a change
        // in drawing order would break this comparison.
        got.erase(got.begin());  // the heading
        EXPECT_EQ(got, c.shown);
    }
    // The clip is the full screen after the call.
    EXPECT_EQ(g2d_clip.right, 639);
    EXPECT_EQ(g2d_clip.top, 0);
    waypoints_clear_set(1);
    (void)flyer;
}

}  // namespace

namespace {

// The distance is measured from the hull: 3000 to the landing point less the radius of 10 gives
// 2990. Once the hook is set its value is used instead, 42 here.
TEST_F(FlightHud, LandingApproachDistanceFromTheHullUntilTheLandingKeepsOne) {
    craft_record& flyer = fly_fighter(surface);
    flyer.radius = 10;
    flyer.landing_point = {0, 3000, 0};
    EXPECT_FLOAT_EQ(object_landing_approach_distance(flyer), 2990.0f);
    hud_object_fields.landing_approach_distance = [](const dynamic&) { return 42.0f; };
    EXPECT_FLOAT_EQ(object_landing_approach_distance(flyer), 42.0f);
    // The hook is global, so it is cleared to keep the fixed 42 out of later tests.
    hud_object_fields.landing_approach_distance = nullptr;
}

}  // namespace
