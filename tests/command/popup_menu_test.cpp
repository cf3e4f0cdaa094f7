// The popup menu engine on the recording device: the text language, sorting,
// placement, drawing, scrolling, the mouse and the keys, submenus, the view
// check and the two text helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "command/command.h"
#include "dynamics/dynamics.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/recording_gfx.h"

namespace {

int menu_w = 640, menu_h = 480, menu_frame_ms = 100, menu_mx = 0, menu_my = 0, menu_buttons = 0;
std::vector<std::pair<int, int>> menu_handler_calls;
dynamic* menu_player = nullptr;

popup_menu* menu_record_handler(popup_menu* m, int n) {
    menu_handler_calls.emplace_back(m ? 1 : 0, n);
    return m;
}

class PopupMenu : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gfx;
        gfx = &rec;
        popup_menus_reset();
        scene_host_hooks = {};
        menu_w = 640;
        menu_h = 480;
        menu_frame_ms = 100;
        menu_mx = menu_my = menu_buttons = 0;
        scene_host_hooks.screen_width = &menu_w;
        scene_host_hooks.screen_height = &menu_h;
        scene_host_hooks.frame_ms = &menu_frame_ms;
        scene_host_hooks.mouse_x = &menu_mx;
        scene_host_hooks.mouse_y = &menu_my;
        scene_host_hooks.mouse_buttons = &menu_buttons;
        menu_handler_calls.clear();
        menu_player = nullptr;
        saved_player = dynamics_import.player_craft;
        dynamics_import.player_craft = [] { return menu_player; };
        g2d_set_clip(0, 0, 639, 479);
        hud_hidden = 0;
        // Until a draw makes the fonts a character measures 8 pixels (10
        // after, on this device).
        g2d_fonts_shutdown();
        for (g2d_font_slot& f : g2d_fonts) f = {};
        frame2d_reset();
        g2d_kinds_reset();
        palette_load(0);
    }
    void TearDown() override {
        popup_menus_reset();
        scene_host_hooks = {};
        disable_font_display = 0;
        hud_hidden = 0;
        dynamics_import.player_craft = saved_player;
        gfx = saved;
    }
    static popup_menu* open(const char* text, int x = 100, int y = 300, uint32_t flags = 1, bool sort = false,
                            int32_t* slot = nullptr) {
        popup_menu* m = popup_menu_new(flags);
        popup_menu_open(slot, m, text, x, y, true, sort);
        m->handler = menu_record_handler;
        return m;
    }
    static std::vector<std::string> texts(const popup_menu* m) {
        std::vector<std::string> out;
        for (int i = 0; i < m->count; ++i) {
            const popup_menu_item& r = m->rows[size_t(i)];
            out.push_back(r.kind == popup_menu_item::kind_separator ? "-" : r.text);
        }
        return out;
    }
    // Press and release of button 1 at a point, through the mouse and the
    // release as the frame service runs them.
    static void click(int x, int y) {
        for (int b : {1, 0}) {
            const int before = popup_menu_buttons;
            if (popup_menu_chain && !popup_menu_chain->mouse(x, y, b, before)) popup_menu_close_all();
            popup_menu_buttons = b;
            if (popup_menu_current) popup_menu_current->release(b);
        }
    }
    static void centre_of(const popup_menu_item& r, int& x, int& y) {
        x = (r.rect[0] + r.rect[2]) / 2;
        y = (r.rect[1] + r.rect[3]) / 2;
    }
    // Colours of the drawn vertices.
    std::vector<uint32_t> colours() const {
        std::vector<uint32_t> out;
        for (size_t i = 0; i < rec.draws.size(); ++i)
            for (const GFXVERTEXT& v : rec.drawn<GFXVERTEXT>(i)) out.push_back(v.colour);
        return out;
    }

    RecordingGfx rec;
    Gfx* saved = nullptr;
    dynamic* (*saved_player)() = nullptr;
};

TEST_F(PopupMenu, TheTextLanguage) {
    struct text_case {
        const char* name;
        const char* text;
        uint32_t flags;
        std::vector<std::string> rows;  // "-" a separator
        std::vector<int> values;
    };
    const text_case cases[] = {
        {"orders",
         "Command Craft Orders|-|Resume Waypoints|Fly To@|Jump At@|Escort@|Defend@|Attack@|Tow@|-|Search and "
         "Destroy|Patrol|Minelay|Minesweep|Halt",
         1,
         {"COMMAND CRAFT ORDERS", "-", "RESUME WAYPOINTS", "FLY TO", "JUMP AT", "ESCORT", "DEFEND", "ATTACK", "TOW",
          "-", "SEARCH AND DESTROY", "PATROL", "MINELAY", "MINESWEEP", "HALT"},
         {0, 0, 1, 2, 3, 4, 5, 6, 7, 0, 8, 9, 10, 11, 12}},
        {"0xDD without a bar", "T\xDD" "a\xDD" "b", 1, {"T", "A", "B"}, {0, 1, 2}},
        {"bars first, 0xDD in the last piece", "T|a\xDD" "b|c\xDD" "d", 1, {"T", "A\xDD" "B", "C", "D"}, {0, 1, 2, 3}},
        {"keep case", "Online|Ann", 3, {"Online", "Ann"}, {0, 1}},
        {"a leading separator keeps the title", "-|Title|row", 1, {"-", "TITLE", "ROW"}, {0, 0, 1}},
        {"accented capitals", "caf\xE9|\xFF\x9A", 1, {"CAF\xC9", "\x9F\x8A"}, {0, 1}},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.name);
        popup_menus_reset();
        popup_menu* m = open(c.text, 100, 300, c.flags);
        EXPECT_EQ(texts(m), c.rows);
        std::vector<int> values;
        for (int i = 0; i < m->count; ++i) values.push_back(m->rows[size_t(i)].value);
        EXPECT_EQ(values, c.values);
    }
}

TEST_F(PopupMenu, MarkersColoursAndColumns) {
    popup_menu* m = open("T|Fly To@|Space Objects ~*|Lost *~|\x1b" "cOIncoming @|\x1b" "c\xC8high|%d \tx %s ~|a\tb@\tc");
    const popup_menu_item* r = &m->rows[1];
    EXPECT_TRUE(r[0].submenu_mark);
    EXPECT_TRUE(r[1].toggle && r[1].check_mark);
    EXPECT_EQ(r[1].text, "SPACE OBJECTS ");
    EXPECT_TRUE(r[2].check_mark);
    EXPECT_FALSE(r[2].toggle);  // a '~' after the '*' is lost
    EXPECT_EQ(r[3].colour, 79);
    EXPECT_EQ(r[3].text, "INCOMING ");
    EXPECT_EQ(r[4].colour, 200);  // read unsigned
    const std::pair<int, int> map[] = {{0, 0},    {2, 103},  {14, 90},  {15, 15},  {16, 7},   {63, 7},   {64, 79},
                                       {79, 79},  {80, 90},  {95, 90},  {96, 103}, {103, 103}, {104, 9},  {111, 9},
                                       {112, 127}, {127, 127}, {128, 7}, {143, 7},  {144, 15},  {159, 15}, {160, 7},
                                       {200, 7},  {255, 7}};
    for (auto [code, index] : map) EXPECT_EQ(popup_menu_colour_map[code], index) << code;
    EXPECT_EQ(r[4].text, "HIGH");
    EXPECT_EQ(r[5].columns, (std::vector<std::string>{"%D ", "X %S "}));  // upper-cased by layout
    EXPECT_TRUE(r[5].toggle);
    EXPECT_EQ(r[6].columns, (std::vector<std::string>{"A", "B"}));  // the cut text has one TAB
    // Columns align at the widest column plus 8; the toggle's box fits behind
    // the last one (8 pixels a character without fonts).
    ASSERT_EQ(m->column_x.size(), 3u);
    EXPECT_EQ(m->column_x[0], 6);  // opening right
    EXPECT_EQ(m->column_x[1], 6 + 24 + 8);
    EXPECT_EQ(m->column_x[2], 38 + 40 + 8 + 18 - 4);
}

TEST_F(PopupMenu, SortingComparesNumbersAfterEqualPrefixes) {
    struct cmp_case {
        const char* a;
        const char* b;
        int sign;
    };
    const cmp_case cases[] = {
        {"FC2", "FC10", -1}, {"FC", "FC1", -1}, {"FC10", "FC2", 1}, {"alpha", "BETA", -1},
        {"ab1", "AB2", -1},  // prefixes differ in case: whole texts, case-blind
        {"same", "SAME", 0}, {"X9 long text beyond thirty-nine characters a", "X9 long text beyond thirty-nine characters b", -1},
    };
    popup_menu* m = popup_menu_new(3);
    for (const cmp_case& c : cases) {
        popup_menu_item a, b;
        a.style = b.style = 3;
        a.set(m, popup_menu_item::kind_row, c.a, 1, false);
        b.set(m, popup_menu_item::kind_row, c.b, 2, false);
        const int got = popup_menu_item_compare(a, b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
    popup_menu_item title, sep, row, free_slot;
    title.kind = popup_menu_item::kind_title;
    sep.kind = popup_menu_item::kind_separator;
    row.kind = popup_menu_item::kind_row;
    EXPECT_LT(popup_menu_item_compare(title, sep), 0);
    EXPECT_LT(popup_menu_item_compare(sep, row), 0);
    EXPECT_LT(popup_menu_item_compare(row, free_slot), 0);
    EXPECT_EQ(popup_menu_item_compare(sep, sep), 0);
    m->current = nullptr;
}

TEST_F(PopupMenu, ASortedMenuAnswersWithValuesAndTheSlotWithPositions) {
    int32_t slot = 0;
    popup_menu* m = open("Craft|FC10|FC2|FC", 100, 300, 1, true, &slot);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"CRAFT", "FC", "FC2", "FC10"}));
    EXPECT_TRUE(m->sorted);
    m->draw();
    int x, y;
    centre_of(m->rows[3], x, y);
    click(x, y);  // the press that follows the opening only arms
    EXPECT_TRUE(menu_handler_calls.empty());
    click(x, y);
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(menu_handler_calls, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(menu_anchor_x, m->frame[2] + 5);
    EXPECT_EQ(menu_anchor_y, m->frame[3]);
    // A press on the title chooses nothing.
    centre_of(m->rows[0], x, y);
    click(x, y);
    EXPECT_EQ(menu_handler_calls.size(), 1u);
}

TEST_F(PopupMenu, PlacementKeepsTheMenuOnScreen) {
    const int R = 480 * 12 / 480 + 1;  // 13
    struct place_case {
        const char* name;
        int w, h, x, y;
        bool right;
        int x0, y0;  // expected frame corner
    };
    // "T|a|b": 3 rows, 8 pixels a character + 12: width 20; height 3R + 2.
    const place_case cases[] = {
        {"left half opens right, above the anchor", 640, 480, 100, 300, true, 99, 300 - 3 * R},
        {"right half opens left", 640, 480, 500, 300, false, 500 - 21, 300 - 3 * R},
        {"kept below the top", 640, 480, 100, 40, true, 99, 36},
        {"kept inside the bottom", 640, 480, 100, 479 + 3 * R, true, 99, 480 - 6 - (3 * R + 2)},
        {"kept inside the left edge", 640, 480, 0, 300, true, 0, 300 - 3 * R},
        {"kept inside the right edge", 800, 600, 799, 300, false, 800 - 6 - (8 + 15), 0},
    };
    for (const place_case& c : cases) {
        SCOPED_TRACE(c.name);
        popup_menus_reset();
        menu_w = c.w;
        menu_h = c.h;
        popup_menu* m = open("T|a|b", c.x, c.y);
        EXPECT_EQ(popup_menu_opens_right, c.right);
        EXPECT_EQ(m->frame[0], c.x0);
        if (c.y0) EXPECT_EQ(m->frame[1], c.y0);
        EXPECT_EQ(m->frame[2] - m->frame[0], 8 + 12 * c.w / 640);
        EXPECT_EQ(m->rows[1].rect[1], m->frame[1] + m->rows[0].height() + 1);
    }
    // center: both axes, and the anchor's triangle goes.
    popup_menus_reset();
    menu_w = 640;
    menu_h = 480;
    popup_menu* m = open("T|a|b");
    m->center(false, false);
    EXPECT_LE(std::abs(m->frame[0] + m->frame[2] - 640), 1);
    EXPECT_LE(std::abs(m->frame[1] + m->frame[3] - 480), 1);
    EXPECT_FALSE(m->anchor_arrow);
}

TEST_F(PopupMenu, KeysMoveChooseAndToggle) {
    int32_t slot = 0;
    popup_menu* m = open("T|one|two ~*|three", 100, 300, 1, false, &slot);
    m->focus = true;
    const popup_menu_item* one = &m->rows[1];
    const popup_menu_item* two = &m->rows[2];
    const popup_menu_item* three = &m->rows[3];
    struct key_case {
        int code;
        bool used;
        const popup_menu_item* current;
    };
    const key_case cases[] = {
        {72, true, three},  // Up on the first wraps to the last
        {80, true, one},    // Down on the last wraps to the first
        {80, true, two},    {16, false, two},
    };
    EXPECT_EQ(m->current, one);
    for (const key_case& c : cases) {
        EXPECT_EQ(m->key(c.code), c.used) << c.code;
        EXPECT_EQ(m->current, c.current) << c.code;
    }
    // Space on the ticked toggle: the handler gets its position, the slot nothing.
    EXPECT_TRUE(m->key(57));
    EXPECT_EQ(menu_handler_calls, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(slot, 0);
    m->toggle_current();
    EXPECT_EQ(m->current_check_state(), 0);
    // Enter on a toggle chooses the first non-toggle row.
    EXPECT_TRUE(m->key(28));
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(menu_handler_calls.back(), (std::pair<int, int>{1, 1}));
    // Without focus nothing.
    m->focus = false;
    EXPECT_FALSE(m->key(80));
    m->set_all_checks(true);
    EXPECT_TRUE(two->check_mark);
    EXPECT_FALSE(three->check_mark);
}

TEST_F(PopupMenu, ScrollingByButtonTrackThumbAndRepeat) {
    std::string text = "Long";
    for (int i = 1; i <= 60; ++i) text += "|row " + std::to_string(i);
    popup_menu* m = open(text.c_str(), 100, 470);
    const int R = 13;
    ASSERT_TRUE(m->scrollable);
    EXPECT_LT(m->visible_rows, 40);
    m->draw();
    EXPECT_EQ(m->header_rows, 1);
    EXPECT_GT(m->visible_scroll_rows, 0);
    const int bx = (m->bar[0] + m->bar[1]) / 2;
    const int down_y = (m->bar[6] + m->bar[7]) / 2;
    // A press on the down button scrolls one row; held, it repeats after
    // 500 ms and then every 50 ms.
    EXPECT_TRUE(m->mouse(bx, down_y, 1, 0));
    EXPECT_EQ(m->scroll_px, R);
    EXPECT_EQ(m->pressed_part, 5);
    menu_frame_ms = 100;
    for (int i = 0; i < 4; ++i) m->mouse(bx, down_y, 1, 1);
    EXPECT_EQ(m->scroll_px, R);
    m->mouse(bx, down_y, 1, 1);  // 500 ms
    EXPECT_EQ(m->scroll_px, 2 * R);
    menu_frame_ms = 50;
    m->mouse(bx, down_y, 1, 1);
    EXPECT_EQ(m->scroll_px, 3 * R);
    m->mouse(bx, down_y, 0, 1);
    EXPECT_EQ(m->pressed_part, 0);
    // Up button and a page down on the track below the thumb.
    m->draw();
    m->mouse(bx, (m->bar[2] + m->bar[3]) / 2, 1, 0);
    EXPECT_EQ(m->scroll_px, 2 * R);
    m->mouse(bx, 0, 0, 1);
    m->draw();
    const int page = m->visible_scroll_rows;
    m->mouse(bx, (m->bar[5] + m->bar[6]) / 2, 1, 0);
    // A page, but never past the last row at the bottom (the thumb would
    // leave its track).
    EXPECT_EQ(m->scroll_px, std::min(2 + page, m->scroll_rows - page) * R);
    m->mouse(bx, 0, 0, 1);
    // Dragging the thumb never passes the first or last scrolling row.
    m->draw();
    const int thumb = (m->bar[4] + m->bar[5]) / 2;
    m->mouse(bx, thumb, 1, 0);
    EXPECT_EQ(m->pressed_part, 3);
    m->mouse(bx, m->frame[3] - 1, 1, 1);  // drags stay inside the frame
    EXPECT_EQ(m->scroll_px, (m->scroll_rows - m->visible_scroll_rows) * R);
    m->mouse(bx, m->frame[1], 1, 1);
    EXPECT_EQ(m->scroll_px, 0);
    // Rows follow the scroll: the first scrolling row is back under the header.
    EXPECT_EQ(m->rows[1].rect[1], m->rows[0].rect[3] + 1);
}

TEST_F(PopupMenu, ScrolledOutRowsAreNotHit) {
    std::string text = "Long";
    for (int i = 1; i <= 60; ++i) text += "|row " + std::to_string(i);
    popup_menu* m = open(text.c_str(), 100, 470);
    m->draw();
    const int bx = (m->bar[0] + m->bar[1]) / 2;
    m->mouse(bx, (m->bar[6] + m->bar[7]) / 2, 1, 0);  // row 1 goes under the title
    m->mouse(bx, 0, 0, 1);
    const popup_menu_item* shown = m->current;
    int x, y;
    centre_of(m->rows[0], x, y);
    m->mouse(x, y, 1, 0);
    EXPECT_EQ(m->current, shown);
    EXPECT_EQ(m->chosen_value, 0);
}

TEST_F(PopupMenu, SubmenusCollapseTheParentAndAPressOutsideClosesThem) {
    popup_menu* parent = open("Orders|Fly To@|Halt");
    parent->rows[1].make_current();
    parent->draw();
    popup_menu* child = open("Targets|Alpha|Beta", menu_anchor_x, menu_anchor_y);
    ASSERT_EQ(parent->child, child);
    EXPECT_EQ(child->parent, parent);
    EXPECT_EQ(popup_menu_current, child);
    parent->draw();
    EXPECT_TRUE(parent->collapsed);
    EXPECT_EQ(popup_menu_current, parent);  // collapsing makes it current
    // The box shows the current row: its text width + 24.
    EXPECT_EQ(parent->box[2] - parent->box[0], 10 * 6 + 24);
    parent->draw();
    EXPECT_EQ(child->frame[0], parent->box[2] + 8);  // beside the box
    EXPECT_EQ(child->frame[3], parent->box[3]);
    // destroy hands the current menu back to the parent.
    popup_menu_current = child;
    // A press outside the submenu but on the parent's box closes the
    // submenu and expands the parent.
    const int bx = (parent->box[0] + parent->box[2]) / 2, by = (parent->box[1] + parent->box[3]) / 2;
    EXPECT_TRUE(parent->mouse(bx, by, 1, 0));
    EXPECT_EQ(parent->child, nullptr);
    EXPECT_FALSE(parent->collapsed);
    EXPECT_EQ(popup_menu_current, parent);
    // A press outside every menu asks the caller to close the chain.
    EXPECT_TRUE(parent->mouse(630, 470, 0, 1));
    EXPECT_FALSE(parent->mouse(630, 470, 1, 0));
    popup_menu_close_all();
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_EQ(popup_menu_current, nullptr);
}

TEST_F(PopupMenu, DrawingPutsFrameFillAndBarColours) {
    std::string text = "Long|-";
    for (int i = 1; i <= 60; ++i) text += "|row " + std::to_string(i) + " ~*";
    popup_menu* m = open(text.c_str(), 100, 470);
    disable_font_display = 1;
    m->draw();
    EXPECT_EQ(disable_font_display, 1);  // restored after drawing
    const std::vector<uint32_t> c = colours();
    const auto has = [&](uint32_t colour) { return std::find(c.begin(), c.end(), colour) != c.end(); };
    EXPECT_TRUE(has(0xFFFFC000u));  // row frames, bar light
    EXPECT_TRUE(has(0xFF916D00u));  // bar fill
    EXPECT_TRUE(has(0xFF523D00u));  // bar dark
    const palette_colour& p20 = base_palette[20];
    EXPECT_TRUE(has(0xA0000000u | uint32_t(p20.r) * 4 << 16 | uint32_t(p20.g) * 4 << 8 | uint32_t(p20.b) * 4));
    // The texts drew although the HUD's text was off; scrolled rows are
    // clipped to the scrolling part.
    ASSERT_FALSE(rec.texts.empty());
    EXPECT_EQ(rec.texts[0].text, "LONG");
}

TEST_F(PopupMenu, TheViewCheckSkipsAFrameAfterAChangeAndWaitsOnBusyCraft) {
    auto owned = std::make_unique<dynamic>();
    dynamic& craft = *owned;
    int32_t slot = 0;
    popup_menu* m = open("T|a", 100, 300, 1, false, &slot);
    const int x = (m->rows[1].rect[0] + m->rows[1].rect[2]) / 2, y = (m->rows[1].rect[1] + m->rows[1].rect[3]) / 2;
    menu_mx = x;
    menu_my = y;
    struct frame_case {
        const char* name;
        int key;
        uint8_t hidden;
        uint8_t state;
        int station_ms;
        bool served;
    };
    const frame_case cases[] = {
        {"first frame: a change", 1, 0, 0, 0, false}, {"same view", 1, 0, 0, 0, true},
        {"a new view skips", 2, 0, 0, 0, false},       {"then serves", 2, 0, 0, 0, true},
        {"beaming up", 2, 0, 12, 0, false},            {"at a station", 2, 0, 0, 500, false},
        {"hidden HUD is key 30", 2, 1, 0, 0, false},   {"and stays", 2, 1, 0, 0, true},
    };
    menu_player = &craft;
    for (const frame_case& c : cases) {
        SCOPED_TRACE(c.name);
        craft.state = c.state;
        craft.station_use = c.station_ms;  // a station visit running
        hud_hidden = c.hidden;
        popup_view_key = c.key;
        menu_anchor_x = menu_anchor_y = -1;
        popup_menu_view_check();
        EXPECT_EQ(menu_anchor_x == x, c.served);
    }
    craft.state = 0;
    craft.station_use = 0;
    // The service chooses after a release: the opening press never does.
    popup_menu_armed = false;
    menu_buttons = 1;
    popup_menu_view_check();
    menu_buttons = 0;
    popup_menu_view_check();
    menu_buttons = 1;
    popup_menu_view_check();
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(menu_handler_calls.size(), 1u);
    // A tactical-map reset of the remembered key skips one frame again.
    popup_view_last = -1;
    menu_anchor_x = -1;
    popup_menu_view_check();
    EXPECT_EQ(menu_anchor_x, -1);
    hud_hidden = 0;
}

TEST_F(PopupMenu, AnAllocationFailureEndsTheProgram) {
    popup_menu_fail_allocations = 1;
    EXPECT_EXIT(open("T|a"), testing::ExitedWithCode(10), "");
    popup_menu_fail_allocations = 0;
}

TEST_F(PopupMenu, RelayoutAndDestroyLeaveNothing) {
    popup_menu* m = open("T|a\tb|c\td ~");
    for (int i = 0; i < 3; ++i) m->layout(200, 200, 479);
    ASSERT_EQ(m->column_x.size(), 3u);
    for (int i = 0; i < 25; ++i) m->add_item(popup_menu_item::kind_row, "more", 10 + i, false);
    EXPECT_EQ(m->capacity, 30);
    EXPECT_EQ(m->count, 28);
    open("Sub|x");
    popup_menu_close_all();  // LeakSanitizer checks the rest
    EXPECT_EQ(popup_menu_chain, nullptr);
}

TEST(PopupText, PlainDropsTheLanguagesBytes) {
    EXPECT_EQ(popup_text_plain("A|n\xDDn@*~\t\x1b" "cX"), "AnncX");
    EXPECT_EQ(popup_text_plain("Zed (Zulu)"), "Zed (Zulu)");
}

TEST(PopupText, FillTakesValuesInOrderAndShowsOtherPercents) {
    struct fill_case {
        const char* pattern;
        std::vector<std::string> values;
        const char* out;
    };
    const fill_case cases[] = {
        {"ORDERS TO %s", {"Ann"}, "ORDERS TO Ann"},
        {"%d \tx %s", {"3", "FC"}, "3 \tx FC"},
        {"100%% sure", {}, "100% sure"},
        {"%s %s %n", {"a"}, "a %s %n"},
        {"[%-4s][%4s]", {"ab", "cd"}, "[ab  ][  cd]"},
        {"end %", {}, "end %"},
    };
    for (const fill_case& c : cases) {
        std::string out;
        switch (c.values.size()) {
            case 0: out = popup_text_fill(c.pattern, {}); break;
            case 1: out = popup_text_fill(c.pattern, {c.values[0]}); break;
            default: out = popup_text_fill(c.pattern, {c.values[0], c.values[1]}); break;
        }
        EXPECT_EQ(out, c.out) << c.pattern;
    }
    // A width pads to at most 1,000, however many digits it has.
    EXPECT_EQ(popup_text_fill("[%99999s]", {"a"}), "[" + std::string(999, ' ') + "a]");
    EXPECT_EQ(popup_text_fill("[%-9999d]", {"7"}), "[7" + std::string(999, ' ') + "]");
}

}  // namespace
