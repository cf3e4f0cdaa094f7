// The personnel scanner on a new game of the demo carrier, drawn on the
// recording device: sections and columns at the screen sizes the layout
// depends on, the heading box and centring, person lines and their
// columns, assignment texts, markers, title and strip drags, hover picks
// and the mouse states through EXIT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/demo_game_fixture.h"
#include "tests/support/demo_tables.h"
#include "tests/support/recording_gfx.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace {

int scan_w = 800, scan_h = 600;
int pointer_x = 0, pointer_y = 0, pointer_buttons = 0;

perscan_section& section(int i) { return perscan_sections[i]; }

class Perscan : public qvtest::DemoGameFixture<::testing::Test> {
protected:
    void SetUp() override {
        start_demo_game();
        if (HasFatalFailure()) return;
        in_game = 1;
        console_mode = 0;
        saved_gfx = ::gfx;
        ::gfx = &rec;
        scene_host_hooks = {};
        scene_host_hooks.screen_width = &scan_w;
        scene_host_hooks.screen_height = &scan_h;
        scene_host_hooks.mouse_x = &pointer_x;
        scene_host_hooks.mouse_y = &pointer_y;
        scene_host_hooks.mouse_buttons = &pointer_buttons;
        size(800, 600);
        palette_load(0);
        pointer_x = pointer_y = pointer_buttons = 0;
        perscan_init_sections();
        perscan_shown = 1;
    }
    void TearDown() override {
        perscan_init_sections();
        perscan_shown = 0;
        msgtree_free();
        g2d_fonts_shutdown();
        ::gfx = saved_gfx;
        scene_host_hooks = {};
        end_demo_game();
        craft_records_free_targets();
        craft_records_static_tear_down();
        qvtest::demo_tables_reset();
        program_mode_reset();
    }
    void size(int w, int h) {
        scan_w = rec.width = w;
        scan_h = rec.height = h;
    }
    // One frame with the pointer at (x, y) and these buttons.
    void frame(int x, int y, int buttons = 0) {
        pointer_x = x;
        pointer_y = y;
        pointer_buttons = buttons;
        rec.texts.clear();
        rec.draws.clear();
        perscan_draw();
    }
    void open() {
        perscan_open();
        frame(-1, -1);
    }
    // The texts drawn, without their black shadow copies.
    std::vector<RecordingGfx::Text> texts() const {
        std::vector<RecordingGfx::Text> out;
        for (const RecordingGfx::Text& t : rec.texts)
            if ((t.colour & 0xFFFFFF) != 0) out.push_back(t);
        return out;
    }
    const RecordingGfx::Text* text(const std::string& s) const {
        for (const RecordingGfx::Text& t : rec.texts)
            if (t.text == s && (t.colour & 0xFFFFFF) != 0) return &t;
        return nullptr;
    }
    // The texts of the line at y in the column from x0, left to right.
    std::vector<std::string> line_at(int x0, int y) const {
        std::vector<RecordingGfx::Text> on;
        for (const RecordingGfx::Text& t : texts())
            if (t.y == y && t.x >= x0 && t.x < x0 + w_units(320)) on.push_back(t);
        std::stable_sort(on.begin(), on.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
        std::vector<std::string> out;
        for (const auto& t : on) out.push_back(t.text);
        return out;
    }
    // The y of a section's person line n (from 0) in its first strip.
    static int line_y(int index, int n) { return section(index).strip[0][1] + h_units(12) + 9 * n; }
    // The texts of a section's person line n in its first strip.
    std::vector<std::string> line(int index, int n) const { return line_at(section(index).strip[0][0], line_y(index, n)); }
    PERSON_CLASS* person(int id) { return state->person(id); }
    // Makes visitors of a kind alive (guests, prisoners, intruders).
    void visitors(int first, int n) {
        for (int id = first; id < first + n; ++id) {
            PERSON_CLASS* p = person(id);
            ASSERT_NE(p, nullptr) << id;
            p->state = int16_t((p->state | person_active) & ~person_vacant);
            p->duty = duty_code::none;
        }
    }

    RecordingGfx rec;
    Gfx* saved_gfx = nullptr;
};

TEST_F(Perscan, OpeningCountsTheCarriersCrewAndNarrowsTheCrewRanges) {
    perscan_open();
    EXPECT_TRUE(perscan_active());
    struct expect {
        int index, count, first, end;  // count -1: counted among the living at the draw
    };
    const expect rows[] = {
        {perscan_officers, 9, 0, 9},           {perscan_pilots, 4, 9, 13},
        {perscan_medics, 3, 57, 60},           {perscan_system_engineers, 6, 17, 23},
        {perscan_flight_engineers, 4, 37, 41}, {perscan_marines, 40, 77, 117},
        {perscan_guests, -1, 117, 157},        {perscan_prisoners, -1, 157, 197},
        {perscan_intruders, -1, 197, 237},
    };
    for (const expect& e : rows) {
        SCOPED_TRACE(section(e.index).title);
        if (e.count >= 0) EXPECT_EQ(section(e.index).count, e.count);
        EXPECT_EQ(section(e.index).first_id, e.first);
        EXPECT_EQ(section(e.index).end_id, e.end);
    }
    // The restart's set-up forgets the opening.
    perscan_init_sections();
    EXPECT_FALSE(perscan_active());
    EXPECT_EQ(section(perscan_pilots).end_id, 17);
    // Without a player object every crew section is empty.
    gamer = nullptr;
    perscan_open();
    EXPECT_EQ(section(perscan_marines).count, 0);
    frame(-1, -1);
    EXPECT_NE(text("END OF LOG"), nullptr);
    EXPECT_EQ(section(perscan_intruders).count, 0);
}

// The demo crew (66 lines) at the sizes where the layout changes: which
// column the marines break into, where END OF LOG falls, the heading box.
TEST_F(Perscan, SectionsFlowDownColumnsByScreenSize) {
    struct layout_case {
        int w, h;
        int marines_first_column;  // marine lines in the first column
        int end_of_log_column;     // 0 or 1
        bool heading;
    };
    const layout_case cases[] = {
        {640, 480, 14, 1, false},
        {800, 600, 25, 1, false},
        {1024, 768, 40, 1, false},  // the marines fit; END OF LOG does not
        {640, 240, 0, 2, true},     // T = 6: three columns or more
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.w);
        size(c.w, c.h);
        perscan_init_sections();
        open();
        const int T = h_units(12);
        const perscan_section& m = section(perscan_marines);
        // Sections without persons have no title.
        for (int index : {perscan_guests, perscan_prisoners, perscan_intruders}) EXPECT_EQ(section(index).rows, 0);
        EXPECT_EQ(text("GUESTS (0)"), nullptr);
        const perscan_section& end = section(perscan_end_of_log);
        EXPECT_EQ(end.title_rect[0], 4 + c.end_of_log_column * w_units(320));
        EXPECT_EQ(text(msgtree_lookup("PERSCAN_HEADING")) != nullptr, c.heading);
        EXPECT_NE(text("PERSCAN_EXIT"), nullptr);  // a missing text shows its key
        EXPECT_EQ(m.rows, 40);
        if (c.marines_first_column == 0) continue;
        EXPECT_EQ(perscan_state.strip_lines[perscan_marines][0], c.marines_first_column);
        if (c.marines_first_column < 40) {
            ASSERT_EQ(m.strip_count, 2);
            // The first strip reaches the bottom; the second begins at the
            // top of the next column under the repeated title.
            EXPECT_EQ(m.strip[0][3], c.h - T - 4);
            EXPECT_EQ(m.strip[1][0], 4 + w_units(320));
            EXPECT_EQ(m.strip[1][1], 4);
            EXPECT_NE(text("MARINES (40) (MORE)"), nullptr);
            EXPECT_EQ(perscan_state.strip_lines[perscan_marines][1], 40 - c.marines_first_column);
            // END OF LOG follows the marines in the second column.
            EXPECT_EQ(end.title_rect[1], m.strip[1][3] + 1);
        } else {
            EXPECT_EQ(m.strip_count, 1);
            EXPECT_EQ(end.title_rect[1], 4);
        }
    }
}

TEST_F(Perscan, AThirdColumnOfOneSectionKeepsTwoStrips) {
    size(640, 150);  // 12 lines a column
    open();
    const perscan_section& m = section(perscan_marines);
    EXPECT_EQ(m.strip_count, 2);
    EXPECT_EQ(m.rows, 40);
    EXPECT_NE(text(msgtree_lookup("PERSCAN_HEADING")), nullptr);
    frame(m.strip[1][0] + 10, m.strip[1][3] - 2);  // a hover pick over the second strip stays in range
    EXPECT_GE(m.selected_id, 77);
    EXPECT_LT(m.selected_id, 117);
}

TEST_F(Perscan, VisitorsAppearWhenAliveAndEndOfLogFollowsTheLast) {
    visitors(117, 2);
    visitors(197, 1);
    open();
    EXPECT_EQ(section(perscan_guests).count, 2);
    EXPECT_EQ(section(perscan_prisoners).count, 0);
    EXPECT_EQ(section(perscan_intruders).count, 1);
    EXPECT_NE(text("GUESTS (2)"), nullptr);
    EXPECT_EQ(text("PRISONERS (0)"), nullptr);
    EXPECT_NE(text("INTRUDERS (1)"), nullptr);
    const perscan_section& intruders = section(perscan_intruders);
    EXPECT_EQ(section(perscan_end_of_log).title_rect[1], intruders.strip[0][3] + 1);
    // Guests show their names; intruders have no name column.
    const auto guest = line(perscan_guests, 0);
    ASSERT_FALSE(guest.empty());
    EXPECT_EQ(guest[0], state->person_name(117));
    const auto intruder = line(perscan_intruders, 0);
    ASSERT_FALSE(intruder.empty());
    EXPECT_EQ(intruder[0], "000") << "the health value comes first";
    // A visitor who leaves is gone at the next draw, no stray (MORE) title.
    person(118)->state = int16_t(person(118)->state & ~person_active);
    frame(-1, -1);
    EXPECT_EQ(section(perscan_guests).count, 1);
    for (const auto& t : texts()) EXPECT_EQ(t.text.find("GUESTS (1) (MORE)"), std::string::npos);
    // When the last guest leaves, a press where the guests' title was does
    // not grab the hidden section.
    const int gx = section(perscan_guests).title_rect[0] + 100, gy = section(perscan_guests).title_rect[1] + 3;
    person(117)->state = int16_t(person(117)->state & ~person_active);
    frame(-1, -1);
    ASSERT_EQ(section(perscan_guests).count, 0);
    frame(gx, gy, 1);
    EXPECT_EQ(perscan_state.mouse_state, perscan_mouse_dragging);
    EXPECT_NE(perscan_state.grabbed_title, perscan_guests);
}

TEST_F(Perscan, ASingleColumnIsCentredAfterTheMeasuringPass) {
    size(1280, 1024);
    open();
    const int T = h_units(12);
    EXPECT_EQ(perscan_state.origin_x, w_units(160));
    const perscan_section& end = section(perscan_end_of_log);
    // Measured: from the top to below END OF LOG's title.
    const int used = end.title_rect[3] - perscan_state.origin_y;
    EXPECT_EQ(perscan_state.origin_y, ((1024 - T - 2) - (10 + used)) / 2);
    EXPECT_EQ(section(perscan_officers).title_rect[0], w_units(160));
    EXPECT_EQ(section(perscan_officers).title_rect[1], perscan_state.origin_y);
    EXPECT_EQ(text(msgtree_lookup("PERSCAN_HEADING")), nullptr);
    // The column titles on the first title line only.
    const auto titles = line_at(w_units(160), section(perscan_officers).title_rect[1] + T / 2);
    EXPECT_EQ(titles, (std::vector<std::string>{"OFFICERS (9)", "LF", "FF", "AI", "HF", "PERSCAN_CREW_LOCATION",
                                                 "PERSCAN_CREW_ASSIGNMENT"}));
    EXPECT_EQ(line_at(w_units(160), section(perscan_pilots).title_rect[1] + T / 2),
              std::vector<std::string>{"PILOTS (4)"});
}

TEST_F(Perscan, PersonLinesByKindAndState) {
    // Officer 2 dead: no line; medic 58 and marine 80 dead, marine 81
    // dying (health left): greyed; engineer 18 off duty; the CE's duty
    // abbreviated.
    person(2)->state = int16_t(person(2)->state & ~person_active);
    for (int id : {58, 80, 81}) person(id)->state = int16_t(person(id)->state & ~person_active);
    person(58)->health = 0;
    person(80)->health = 0;
    person(81)->health = 30;
    person(18)->duty = duty_code::none;
    person(1)->duty = duty_code::preparing_for_combat;
    msgtree_read_buffer("PAPI_PREPFORCOMBAT \"PREP FOR COMBAT\"\n");
    person(1)->health = 7;
    open();
    const perscan_section& officers = section(perscan_officers);
    EXPECT_EQ(officers.rows, 8);
    struct line_case {
        const char* what;
        int index, n;
        std::vector<std::string> shown;  // name, LF FF AI HF, location, assignment
    };
    const PERSON_CLASS* ce = person(1);
    const std::string ce_place = ce->get_location() ? ce->get_location()->name() : "";
    char v[4][8];
    std::snprintf(v[0], 8, "%03d", int(ce->health));
    std::snprintf(v[1], 8, "%03d", int(ce->fatigue));
    std::snprintf(v[2], 8, "%03d", int(ce->skill));
    std::snprintf(v[3], 8, "%03d", int(ce->hunger_minutes));
    const std::string ce_duty = perscan_assignment_text(state->person_status_text(1), 800);
    const line_case cases[] = {
        {"the CE by station code", perscan_officers, 1, {"CE", v[0], v[1], v[2], v[3], ce_place, ce_duty}},
        {"the dead FO has no line: the CMO follows", perscan_officers, 2, {"CMO"}},
        {"a pilot by name", perscan_pilots, 0, {state->person_name(9)}},
        {"a dead medic greyed", perscan_medics, 1, {"2", "-----", "-----", "-----", "-----", "DEAD", "DEAD"}},
        {"a dying marine greyed, no DEAD", perscan_marines, 4, {"5", "-----", "-----", "-----", "-----", "", ""}},
        {"an engineer off duty", perscan_system_engineers, 1, {"2"}},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto drawn = line(c.index, c.n);
        ASSERT_GE(drawn.size(), c.shown.size());
        for (size_t i = 0; i < c.shown.size(); ++i) EXPECT_EQ(drawn[i], c.shown[i]) << i;
    }
    EXPECT_EQ(ce_duty, "COMBAT PREP");
    // Colours: greyed values and texts grey, off duty grey, location white.
    const auto at = [&](int index, int n, const std::string& s) -> const RecordingGfx::Text* {
        for (const auto& t : rec.texts)
            if (t.y == line_y(index, n) && t.x < w_units(320) && t.text == s && (t.colour & 0xFFFFFF)) return &t;
        return nullptr;
    };
    ASSERT_NE(at(perscan_medics, 1, "DEAD"), nullptr);
    EXPECT_EQ(uint32_t(at(perscan_medics, 1, "DEAD")->colour), 0xFF808080u);
    ASSERT_NE(at(perscan_system_engineers, 1, "OFF DUTY"), nullptr);
    EXPECT_EQ(uint32_t(at(perscan_system_engineers, 1, "OFF DUTY")->colour), 0xFF808080u);
    if (!ce_place.empty()) {
        ASSERT_NE(at(perscan_officers, 1, ce_place), nullptr);
        EXPECT_EQ(uint32_t(at(perscan_officers, 1, ce_place)->colour), 0xFFFFFFFFu);
    }
    // Every line is clipped to its column.
    for (const auto& t : rec.texts)
        if (t.y == line_y(perscan_officers, 1) && t.x < w_units(320)) {
            EXPECT_TRUE(t.clipped) << t.text;
            EXPECT_EQ(t.clip.right - t.clip.left, w_units(316));
        }
    // The name column ends at the value columns; values 2 pixels in, 16 units apart.
    const auto& ce_code = *at(perscan_officers, 1, "CE");
    EXPECT_EQ(ce_code.x, officers.title_rect[0] + w_units(70));
    EXPECT_EQ(ce_code.hAlign, 1);
    EXPECT_EQ(at(perscan_officers, 1, v[0])->x, officers.title_rect[0] + w_units(70) + 2);
    EXPECT_EQ(line(perscan_officers, 1).at(1), v[0]);
    // A missing person is skipped.
    const platform::handle32 kept = *state->person_slot(3);
    *state->person_slot(3) = {};
    frame(-1, -1);
    EXPECT_EQ(line(perscan_officers, 2).at(0), "NO");
    *state->person_slot(3) = kept;
}

TEST(PerscanAssignment, AbbreviationsAndCorridorsByScreenWidth) {
    struct assignment_case {
        const char* status;
        int width;
        const char* shown;
    };
    const assignment_case cases[] = {
        {"PREP FOR COMBAT", 800, "COMBAT PREP"},
        {"ready to deploy", 800, "DEPLOY READY"},
        {"Personnel Qtrs 1", 640, "QUARTERS 1"},
        {"PERSONNEL QTRS 2", 640, "QUARTERS 2"},
        {"DETENTION HOLD", 1024, "DETENTION"},
        {"TROOP DEPLOYMENT BAY", 800, "DEPLOY BAY"},
        {"REPAIRS ON DECK 1", 800, "REPAIRS DECK1"},
        {"REPAIRS ON DECK 2", 800, "REPAIRS DECK2"},
        {"REPAIRS ON DECK 3", 800, "REPAIRS DECK3"},
        {"REPAIRS ON SUB DECK", 800, "REPAIRS SDECK"},
        {"DECK 2 MID CORRIDOR", 800, "DECK 2 MID CRDR"},
        {"DECK 2 MID CORRIDOR", 1023, "DECK 2 MID CRDR"},
        {"DECK 2 MID CORRIDOR", 640, "DECK 2 MID "},
        {"DECK 2 MID CORRIDOR", 799, "DECK 2 MID "},
        {"DECK 2 MID CORRIDOR", 1024, "DECK 2 MID CORRIDOR"},
        {"CORRIDOR WATCH", 640, "CORRIDOR WATCH"},  // only after the first character
        {"ON STATION", 640, "ON STATION"},
        {"", 640, ""},
        {nullptr, 640, ""},
    };
    for (const assignment_case& c : cases)
        EXPECT_EQ(perscan_assignment_text(c.status, c.width), c.shown) << (c.status ? c.status : "null") << c.width;
}

// The markers of a section that hides lines: palette 90 triangles at the
// title's right end, up when lines are hidden above, down below.
TEST_F(Perscan, MarkersShowHiddenLines) {
    open();
    const perscan_section& m = section(perscan_marines);
    const palette_colour& p = palette[90];
    const uint32_t marker = 0xFF000000u | uint32_t(p.r << 2) << 16 | uint32_t(p.g << 2) << 8 | uint32_t(p.b << 2);
    const auto marker_rows = [&](const int32_t* r) {
        std::vector<int> ys;
        for (size_t i = 0; i < rec.draws.size(); ++i)
            for (const GFXVERTEXT& v : rec.drawn<GFXVERTEXT>(i))
                if (v.colour == marker && int(v.x + 0.5f) == r[2] - 6) ys.push_back(int(v.y + 0.5f));
        std::sort(ys.begin(), ys.end());
        ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
        return ys;
    };
    EXPECT_TRUE(marker_rows(m.title_rect).empty()) << "every line shown";
    section(perscan_marines).rows = 10;
    section(perscan_marines).first_row = 5;
    frame(-1, -1);
    const auto ys = marker_rows(section(perscan_marines).title_rect);
    ASSERT_FALSE(ys.empty());
    EXPECT_EQ(ys.front(), m.title_rect[1] + 1);  // the up marker's point
    EXPECT_EQ(ys.back(), m.title_rect[3] - 2);   // the down marker's point
    section(perscan_marines).first_row = 30;
    frame(-1, -1);
    EXPECT_EQ(marker_rows(section(perscan_marines).title_rect), std::vector<int>{m.title_rect[1] + 1})
        << "no lines below: only the up marker";
}

TEST_F(Perscan, DraggingATitleResizesTheSectionAbove) {
    struct drag_case {
        int dy;  // pointer movement, negative up
        int rows, first_row;
    };
    const drag_case cases[] = {
        {-27, 3, 0}, {-8, 6, 0}, {-9, 5, 0}, {-200, 0, 0}, {+40, 6, 0},
    };
    for (const drag_case& c : cases) {
        SCOPED_TRACE(c.dy);
        perscan_init_sections();
        open();
        const perscan_section& flt = section(perscan_flight_engineers);
        ASSERT_EQ(section(perscan_system_engineers).rows, 6);
        const int x = flt.title_rect[0] + 100, y = flt.title_rect[1] + 3;
        frame(x, y, 1);
        EXPECT_EQ(perscan_state.mouse_state, perscan_mouse_dragging);
        EXPECT_EQ(perscan_state.grabbed_title, perscan_flight_engineers);
        frame(x, y + c.dy, 1);
        EXPECT_EQ(section(perscan_system_engineers).rows, c.rows);
        EXPECT_EQ(section(perscan_system_engineers).first_row, c.first_row);
        frame(x, y + c.dy, 0);
        EXPECT_EQ(perscan_state.mouse_state, perscan_mouse_released);
        frame(x, y + c.dy, 0);
        EXPECT_EQ(perscan_state.mouse_state, perscan_mouse_idle);
    }
    // A scrolled section that grows again scrolls back.
    perscan_init_sections();
    open();
    section(perscan_system_engineers).rows = 2;
    section(perscan_system_engineers).first_row = 4;
    const int x = section(perscan_flight_engineers).title_rect[0] + 100;
    const int y = section(perscan_flight_engineers).title_rect[1] + 3;
    frame(x, y, 1);
    frame(x, y + 36, 1);
    EXPECT_EQ(section(perscan_system_engineers).rows, 4);
    EXPECT_EQ(section(perscan_system_engineers).first_row, 2);
}

TEST_F(Perscan, DraggingAStripScrollsItsSection) {
    struct scroll_case {
        int dy;
        int first_row;
    };
    const scroll_case cases[] = {{-18, 2}, {-17, 1}, {+50, 0}, {-300, 30}};
    for (const scroll_case& c : cases) {
        SCOPED_TRACE(c.dy);
        perscan_init_sections();
        open();
        section(perscan_marines).rows = 10;
        frame(-1, -1);
        const perscan_section& m = section(perscan_marines);
        const int x = m.strip[0][0] + 30, y = m.strip[0][1] + 40;
        frame(x, y, 1);
        EXPECT_EQ(perscan_state.grabbed_strip, perscan_marines);
        frame(x, y + c.dy, 1);
        EXPECT_EQ(section(perscan_marines).first_row, c.first_row);
    }
    // The drawn lines follow the scroll: the first line is marine 31.
    frame(-1, -1);
    frame(-1, -1);
    EXPECT_EQ(line(perscan_marines, 0).at(0), "31");
}

TEST_F(Perscan, HoverPicksInEachStrip) {
    open();
    const perscan_section& m = section(perscan_marines);
    ASSERT_EQ(m.strip_count, 2);
    const int in_first = perscan_state.strip_lines[perscan_marines][0];
    struct hover_case {
        const char* what;
        int index;
        int x, y;
        int picked;  // 0: nobody
    };
    const perscan_section& officers = section(perscan_officers);
    const perscan_section& pilots = section(perscan_pilots);
    const hover_case cases[] = {
        {"first marine", perscan_marines, m.strip[0][0] + 20, line_y(perscan_marines, 0) + 4, 77},
        {"fifth marine", perscan_marines, m.strip[0][0] + 20, line_y(perscan_marines, 4) + 8, 81},
        {"marine title line", perscan_marines, m.strip[0][0] + 20, m.strip[0][1] + 2, 0},
        {"first of the second strip", perscan_marines, m.strip[1][0] + 20, m.strip[1][1] + h_units(12) + 1,
         77 + in_first},
        {"last marine", perscan_marines, m.strip[1][0] + 20, m.strip[1][3] - 1, 116},
        {"an officer", perscan_officers, officers.strip[0][0] + 20, line_y(perscan_officers, 3) + 4, 3},
        {"a pilot", perscan_pilots, pilots.strip[0][0] + 20, line_y(perscan_pilots, 1) + 4, 10},
        {"outside", perscan_marines, m.strip[1][0] + 20, m.strip[1][3] + 40, 0},
    };
    for (const hover_case& c : cases) {
        SCOPED_TRACE(c.what);
        frame(c.x, c.y);
        const perscan_section& s = section(c.index);
        EXPECT_EQ(s.selected_id, c.picked);
        if (c.picked) {
            EXPECT_FALSE(s.show_names);
            ASSERT_NE(s.picture, nullptr);
            EXPECT_STREQ(s.picture, person_portrait(c.picked));
        } else {
            EXPECT_EQ(s.show_names, c.index != perscan_marines);
            EXPECT_EQ(s.picture, nullptr);
        }
    }
    // The hovered marine's line shows his name, the others their numbers.
    frame(m.strip[0][0] + 20, line_y(perscan_marines, 2) + 4);
    EXPECT_EQ(section(perscan_marines).selected_id, 79);
    EXPECT_EQ(line(perscan_marines, 2).at(0), state->person_name(79));
    EXPECT_EQ(line(perscan_marines, 1).at(0), "2");
    // A hovered officer alone shows his bright code; the others are dim.
    frame(officers.strip[0][0] + 20, line_y(perscan_officers, 3) + 4);
    const auto* cmo = text("CMO");
    const auto* no = text("NO");
    const auto* fo = text("FO");
    ASSERT_TRUE(cmo && no && fo);
    EXPECT_NE(cmo->colour, no->colour);
    EXPECT_EQ(fo->colour, no->colour);
    // A dead officer has no line and is not counted: the pick moves on.
    person(1)->state = int16_t(person(1)->state & ~person_active);
    frame(officers.strip[0][0] + 20, line_y(perscan_officers, 1) + 4);
    EXPECT_EQ(section(perscan_officers).selected_id, 2);
}

TEST_F(Perscan, ExitClosesOnReleaseAndAnyPressElsewhereDrags) {
    open();
    const int T = h_units(12), exit_y = scan_h - T / 2;
    struct step {
        int x, y, buttons;
        int state;
        int shown;
    };
    const step steps[] = {
        {10, exit_y, 1, perscan_mouse_exit, 1},   // pressed on EXIT
        {300, 300, 1, perscan_mouse_exit, 1},     // held, moved away: still pressed
        {300, 300, 0, perscan_mouse_idle, 0},     // released: closed
        {w_units(62), exit_y, 1, perscan_mouse_dragging, 0},  // beside EXIT: a drag
        {w_units(62), exit_y, 2, perscan_mouse_released, 0}, // the right button alone releases
        {w_units(62), exit_y, 0, perscan_mouse_idle, 0},
    };
    for (const step& s : steps) {
        frame(s.x, s.y, s.buttons);
        EXPECT_EQ(perscan_state.mouse_state, s.state) << s.x << "," << s.y << " " << s.buttons;
        EXPECT_EQ(perscan_shown, s.shown);
    }
    // The EXIT box and its text.
    const auto* exit = text("PERSCAN_EXIT");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->x, (4 + w_units(61)) / 2);
}

}  // namespace
