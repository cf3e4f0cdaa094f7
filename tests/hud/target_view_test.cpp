// The target view's decisions as tables: the camera basis (general,
// vertical, the y-less direction), the depth planes by kind, the health
// fields by mask, the rebuild and ETA texts and their blink, the state
// word's order, the gauges' clamps written back, the capture reticle's
// three forms, the manifest's paging and the missile telemetry.
#include <gtest/gtest.h>

#include "hud/target_view.h"

namespace {

// In each row the expected u is the cross product f x s, and for the three directions that aren't
// vertical s is z x f brought to unit length. For f = (0,1,0), z x f is (-1,0,0) and f x s is then
// (0,0,1). Straight up or down z x f is zero and can't be normalised, so both vertical rows expect
// s = (0,-1,0). A new row has to keep this handedness.
TEST(TargetView, CameraBasisGeneralVerticalAndLevel) {
    struct basis_case {
        zrVector f;
        zrVector s, u;
    };
    // Makes (r, 0, r) a unit vector, since r*r + r*r is 1.
    const float r = 1.0f / std::sqrt(2.0f);
    const basis_case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},        // level along x: the y-less direction
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},       // level along y
        {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},       // straight up: the second basis
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},     // straight down
        {{r, 0, r}, {0, 1, 0}, {-r, 0, r}},
    };
    for (const basis_case& c : cases) {
        const target_view_basis b = hud_target_view_basis(c.f);
        SCOPED_TRACE(testing::Message() << c.f.x << "," << c.f.y << "," << c.f.z);
        EXPECT_NEAR(b.s.x, c.s.x, 1e-5);
        EXPECT_NEAR(b.s.y, c.s.y, 1e-5);
        EXPECT_NEAR(b.s.z, c.s.z, 1e-5);
        // Every row is a unit vector at right angles to the others.
        EXPECT_NEAR(b.s.length(), 1.0f, 1e-5);
        EXPECT_NEAR(b.u.length(), 1.0f, 1e-5);
        // The right angles are measured against the f held in the returned basis, so its three
        // vectors are tested together.
        EXPECT_NEAR(b.s.dot(b.f), 0.0f, 1e-5);
        EXPECT_NEAR(b.u.dot(b.f), 0.0f, 1e-5);
        EXPECT_NEAR(b.s.dot(b.u), 0.0f, 1e-5);
        EXPECT_NEAR(b.u.x, c.u.x, 1e-5);
        EXPECT_NEAR(b.u.y, c.u.y, 1e-5);
        EXPECT_NEAR(b.u.z, c.u.z, 1e-5);
    }
}

TEST(TargetView, PlanesByKind) {
    struct planes_case {
        const char* kind;
        float radius;
        bool map_location;
        float near_z, far_z;
    };
    const planes_case cases[] = {
        {"fighter", 12.5f, false, 2.5f, 50.0f},
        {"carrier", 400.0f, false, 80.0f, 1600.0f},
        {"map location", 6000.0f, true, 9.1552734f, 600000.0f},  // whatever its radius
    };
    for (const planes_case& c : cases) {
        SCOPED_TRACE(c.kind);
        const target_view_planes p = hud_target_view_planes(c.radius, c.map_location);
        EXPECT_FLOAT_EQ(p.near_z, c.near_z);
        EXPECT_FLOAT_EQ(p.far_z, c.far_z);
    }
}

TEST(TargetView, HealthFieldsByMask) {
    const uint8_t health[4] = {11, 22, 33, 75};
    struct mask_case {
        int mask;
        const char* text;
    };
    // Health entry 3 is printed first, ahead of entries 0, 1 and 2. Bit 0x8 opens that first field
    // and bit 0x1 the last, and a closed field prints dashes of the same width. Bit 0x10 selects
    // another form, entry 3 alone with a trailing space, and outranks the low bits, as 0x1F shows.
    const mask_case cases[] = {{0x10, "075 "},           {0x1F, "075 "},          {0, "--- --- --- ---"},
                               {0xF, "075 011 022 033"}, {0x1, "--- --- --- 033"}, {0x8, "075 --- --- ---"}};
    for (const mask_case& c : cases) EXPECT_EQ(hud_health_fields(c.mask, health), c.text) << c.mask;
}

// Times are in milliseconds and cut down to whole seconds: 3723000 is 3723 s, which is 1 h 2 min 3
// s, and 59999 still reads 59 s.
TEST(TargetView, RebuildAndEtaTextsWithTheirBlink) {
    EXPECT_EQ(hud_rebuild_text(0), "");
    EXPECT_EQ(hud_rebuild_text(-5), "");
    // The largest 32-bit value gives no text, like zero and negative times; formatted, it would
    // read as about 596 hours.
    EXPECT_EQ(hud_rebuild_text(0x7FFFFFFF), "");
    EXPECT_EQ(hud_rebuild_text(3723000), " REBUILD 1:02:03 ");
    EXPECT_EQ(hud_rebuild_text(59999), " REBUILD 0:00:59 ");
    EXPECT_EQ(hud_eta_text(3723000, false), "  ETA: 1:02:03  ");
    // The blink puts a space in place of each colon, so the text keeps its length.
    EXPECT_EQ(hud_eta_text(3723000, true), "  ETA: 1 02 03  ");
    // A negative ETA is still shown, held at zero, where a negative rebuild time gives an empty
    // text.
    EXPECT_EQ(hud_eta_text(-1000, false), "  ETA: 0:00:00  ");
}

TEST(TargetView, StateWordFirstThatHolds) {
    struct word_case {
        const char* name;
        target_state s;
        const char* word;
    };
    // Starts from a default state so that a row sets just the fields it is about. The last table
    // row shows that this default gives no word, which means its order can't be 0, the code for
    // RTB.
    auto with = [](auto set) {
        target_state s;
        set(s);
        return s;
    };
    // Many rows set a second condition that would give a word further down, and so pin the order:
    // beached beats towed, towed beats transit, transit beats orbit, orbit beats navigation, and
    // navigation beats order 0. Order 1 needs a goal to give its word.
    const word_case cases[] = {
        {"listing", with([](target_state& s) { s.afloat = true, s.maneuver = 9, s.towed = true; }), " LISTING "},
        {"sinking afloat", with([](target_state& s) { s.afloat = true, s.maneuver = 10; }), " SINKING "},
        {"floating", with([](target_state& s) { s.afloat = true, s.maneuver = 8; }), " FLOATING "},
        {"under water", with([](target_state& s) { s.under_water = true; }), " SINKING "},
        {"beached and towed", with([](target_state& s) { s.aground = true, s.towed = true; }), " BEACHED "},
        {"towed in transit", with([](target_state& s) { s.towed = true, s.in_transit = true; }), " TOWED "},
        {"transit", with([](target_state& s) { s.in_transit = true, s.orbiting = true; }), " HJ "},
        {"orbit", with([](target_state& s) { s.orbiting = true, s.navigating = true; }), " ORBIT "},
        {"nav", with([](target_state& s) { s.navigating = true, s.order = 0; }), " NAV "},
        {"rtb", with([](target_state& s) { s.order = 0; }), " RTB "},
        {"flee", with([](target_state& s) { s.order = 26; }), " FLEE "},
        {"strike", with([](target_state& s) { s.order = 1, s.has_goal = true; }), " STRIKE/INTERCEPT "},
        {"strike without goal", with([](target_state& s) { s.order = 1; }), ""},
        {"escort", with([](target_state& s) { s.order = 3, s.escorting = true; }), " ESCORT "},
        {"patrol", with([](target_state& s) { s.order = 8, s.waypoint_order = true, s.free_order = true; }), " PATROL "},
        {"sad", with([](target_state& s) { s.order = 5, s.free_order = true; }), " SAD "},
        {"none", target_state{}, ""},
    };
    for (const word_case& c : cases) EXPECT_STREQ(hud_state_word(c.s), c.word) << c.name;
}

// A maximum of 1 or 0 hides the gauge and leaves the points alone, even at -5. With a maximum of
// 200 the points are brought into 0 to 200.
TEST(TargetView, GaugeClampsWrittenBack) {
    struct clamp_case {
        int32_t points, maximum;
        bool shown;
        int32_t after;
    };
    const clamp_case cases[] = {{-5, 200, true, 0}, {250, 200, true, 200}, {120, 200, true, 120},
                                {-5, 1, false, -5}, {7, 0, false, 7}};
    for (const clamp_case& c : cases) {
        // The function changes its argument, so it works on a copy of the constant row.
        int32_t points = c.points;
        EXPECT_EQ(hud_clamp_gauge_points(points, c.maximum), c.shown) << c.points << "/" << c.maximum;
        EXPECT_EQ(points, c.after) << c.points << "/" << c.maximum;
    }
}

// The first argument outranks the others: both rows that set it are hooked. With it false, the
// second hides the reticle even when the third is set, and the third then chooses between box and
// cross.
TEST(TargetView, CaptureReticleForms) {
    EXPECT_EQ(hud_capture_form(true, true, false), capture_form::hooked);
    EXPECT_EQ(hud_capture_form(true, false, true), capture_form::hooked);
    EXPECT_EQ(hud_capture_form(false, true, true), capture_form::hidden);
    EXPECT_EQ(hud_capture_form(false, false, true), capture_form::box);
    EXPECT_EQ(hud_capture_form(false, false, false), capture_form::cross);
}

TEST(TargetView, ManifestPaging) {
    struct paging_case {
        int count, rows, stored, pages, page;
    };
    // Pages are rounded up, so 25 entries in rows of 10 need 3 and 20 need 2. A stored page is
    // clamped, not wrapped: 7 of 3 pages becomes 2, where a wrap would give 1. No entries or no
    // rows give 0 pages and page -1, and the zero row count must not be divided by.
    const paging_case cases[] = {{25, 10, 7, 3, 2},  {25, 10, -1, 3, 0}, {25, 10, 1, 3, 1}, {20, 10, 5, 2, 1},
                                 {0, 10, 0, 0, -1},  {0, 10, -3, 0, -1}, {5, 0, 2, 0, -1}, {1, 1, 0, 1, 0}};
    for (const paging_case& c : cases) {
        const manifest_paging p = hud_manifest_paging(c.count, c.rows, c.stored);
        EXPECT_EQ(p.pages, c.pages) << c.count << "/" << c.rows << " page " << c.stored;
        EXPECT_EQ(p.page, c.page) << c.count << "/" << c.rows << " page " << c.stored;
    }
}

TEST(TargetView, MissileTelemetry) {
    // Burn time is cut to whole seconds and padded to two places, so 7999 prints 7 behind an extra
    // space and the line keeps its length.
    EXPECT_EQ(hud_missile_burn_text(7999), "HUD_MC_BURN:  7");
    EXPECT_EQ(hud_missile_burn_text(12000), "HUD_MC_BURN: 12");
    EXPECT_EQ(hud_missile_speed_text(1234.5), "HUD_MC_SPEED: 1.234500");
}

}  // namespace
