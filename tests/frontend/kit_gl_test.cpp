// The kit on the OpenGL device with the demo art: keyed buttons drawn 1:1,
// a masked panel, the hover frame and the screen menu's strip with its
// highlighted item, read back from the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core.h"
#include "frontend/frontend.h"
#include "player/player.h"
#include "scene/scene.h"
#include "tests/support/kit_gl_fixture.h"

TEST_F(KitGl, PlainAndKeyedLoadsOfOneFileStayApart) {
    fe_bitmap plain, keyed;
    plain.load("RESLIB1A", "srb01.bmp");
    keyed.load_keyed("RESLIB1A", "srb01.bmp");
    EXPECT_NE(plain.texture, keyed.texture);
    // The keyed load's release of its own plain load leaves the first record's texture.
    EXPECT_EQ(gfx->getTextureWidth(plain.texture), 80);
    EXPECT_EQ(gfx->getTextureWidth(keyed.texture), 80);
    plain.release();
    keyed.release();
}

TEST_F(KitGl, KeyedButtonIsDrawnOneToOne) {
    fe_bitmap yes;
    yes.load_keyed("RESLIB1A", "srb01.bmp");
    yes.blit(100, 50, true);
    EXPECT_TRUE(qvgl::channels_near(backPixel(50, 100), gl_ground, 0));  // a keyed corner
    EXPECT_TRUE(qvgl::channels_near(backPixel(51, 101), 0xff7acc9a, 0));  // the bevel's lit edge
    EXPECT_TRUE(qvgl::channels_near(backPixel(55, 124), 0xff1c3c2c, 0));  // the face
    EXPECT_TRUE(qvgl::channels_near(backPixel(130, 100), gl_ground, 0));  // one past the width
    yes.release();
}

TEST_F(KitGl, MaskedPanelShowsTheBackgroundWhereItsAlphaIsZero) {
    // A texture the device can sample (a plain surface, as `create` makes,
    // cannot be drawn from).
    fe_bitmap panel;
    panel.height = 16, panel.width = 32;
    panel.texture = gfx->createTexture(32, 16, nullptr, 21, GFX_TEX_NO_MIPMAPS);
    std::vector<uint32_t> texels(32 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) texels[size_t(y * 32 + x)] = x < 16 ? 0x00ff0000u : 0xff00ff00u;
    writeTexture(panel.texture, texels);
    panel.blit_part_masked(0, 0, 16, 32, 200, 300);
    gfx->flushStates();
    EXPECT_TRUE(qvgl::channels_near(backPixel(305, 205), gl_ground, 0));
    EXPECT_TRUE(qvgl::channels_near(backPixel(320, 205), 0xff00ff00u, 0));
    EXPECT_TRUE(qvgl::channels_near(backPixel(331, 215), 0xff00ff00u, 0));
    EXPECT_TRUE(qvgl::channels_near(backPixel(332, 215), gl_ground, 0));
    panel.release();
}

TEST_F(KitGl, HoverFrameBrightensItsSpot) {
    fe_bitmap no;
    no.load_keyed("RESLIB1A", "srb11.bmp");
    fe_bitmap_button(&no, 300, 200, 1, -1, nullptr);
    const uint32_t before = backPixel(210, 310);
    gl_mouse_x = 210, gl_mouse_y = 310;
    fe_run_loop(fe_loop_one_pass);
    gfx->flushStates();
    const uint32_t after = backPixel(210, 310);
    for (int shift : {16, 8}) EXPECT_GT(int(after >> shift & 255), int(before >> shift & 255)) << shift;
    no.release();
}

TEST_F(KitGl, StripShowsItsHighlightedItem) {
    fe_bitmap pair[2];
    pair[0].load_keyed("RESLIB1A", "imenu0.bmp");
    pair[1].load_keyed("RESLIB1A", "imenu1.bmp");
    // The mouse on item 2; each present reads a pixel of its band and of item 0's.
    gl_mouse_x = 470, gl_mouse_y = 50 + 11 + 19 * 2 + 9;
    static KitGl* self = nullptr;
    self = this;
    gl_read_pixel = [](int x, int y) { return self->pixel(x, y); };
    gl_band_pixels.clear();
    scene_host_hooks.present_frame = [] {
        gl_band_pixels.push_back(gl_read_pixel(468, 50 + 11 + 19 * 2 + 3));
        gl_band_pixels.push_back(gl_read_pixel(468, 50 + 11 + 3));
    };
    // Click once the strip is open, let go after.
    fe_host.pump_and_tick = [] {
        ++gl_pumps;
        if (gl_band_pixels.size() >= 2 * 400) gl_buttons = gl_buttons ? 0 : 1;
    };
    int tick = 0;
    static int* clock = nullptr;
    clock = &tick;
    fe_host.clock_ms = [] { return uint32_t(*clock += 1); };
    EXPECT_EQ(fe_popup_strip(pair, 50, 466, 8, 11, 19, 20, 466, 50 + pair[0].height, 620), 2);
    ASSERT_GE(gl_band_pixels.size(), 4u);
    const uint32_t lit = gl_band_pixels[gl_band_pixels.size() - 2], plain = gl_band_pixels.back();
    EXPECT_GT(int(lit >> 16 & 255) + int(lit >> 8 & 255) + int(lit & 255),
              int(plain >> 16 & 255) + int(plain >> 8 & 255) + int(plain & 255) + 30);
    // Closed again: the grabbed screen is back.
    EXPECT_TRUE(qvgl::channels_near(backPixel(470, 80), gl_ground, 2));
    pair[0].release();
    pair[1].release();
}

TEST_F(KitGl, ScreenshotKeyHeldOverManyPassesSavesOnePicture) {
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd(dir.path());
    std::vector<uint8_t> gamer_bytes(sizeof(GAMER_CLASS));
    gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.data());
    platform::input_script_enable(true);
    ASSERT_TRUE(config.openDevices(nullptr, platform::input_interface_create()));
    config.key_map[34][modifier_column(false, true, false)] = 10;  // Ctrl+G
    platform::input_script_key(29, true);
    platform::input_script_key(34, true);
    // Let go after many pumps.
    fe_host.pump_and_tick = [] {
        if (++gl_pumps == 60) platform::input_script_key(34, false), platform::input_script_key(29, false);
    };
    gl_mouse_x = gl_mouse_y = 5;
    for (int pass = 0; pass < 80; ++pass) fe_run_loop(fe_loop_one_pass);
    EXPECT_GE(gl_pumps, 60);
    int pictures = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "SHOTS")) pictures += e.is_regular_file();
    EXPECT_EQ(pictures, 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "SHOTS" / "PHOTO000.png"));
    config.key_map[34][modifier_column(false, true, false)] = 0;
    config.closeDevices();
    platform::input_script_enable(false);
    gamer = nullptr;
}

TEST_F(KitGl, ExitDialogOverTheScreenAndItsYesButton) {
    fe_load_background(fe_default_background(), nullptr);
    // The player waits a few passes, then clicks yes.
    fe_host.pump_and_tick = [] {
        if (++gl_pumps > 6) gl_mouse_x = 200, gl_mouse_y = 270, gl_buttons = 1;
    };
    EXPECT_TRUE(fe_exit_dialog());
    gfx->flushStates();
    // The dialog centred: its lit edge and its face over the background.
    const uint32_t lit_edge = backPixel(121, 161);
    const uint32_t face = backPixel(320, 200);
    EXPECT_TRUE(qvgl::channels_near(lit_edge, 0xff7aaacc, 0)) << std::hex << lit_edge;
    EXPECT_FALSE(qvgl::channels_near(face, gl_ground, 8)) << std::hex << face;
    EXPECT_EQ(fe_layers[1], nullptr);
    fe_background.release();
}

namespace {

// Pixels of a band where text of a colour was drawn: red, green and blue
// each within 40 of it, counted over the rectangle.
int gl_text_pixels(KitGl& t, int top, int left, int bottom, int right, uint32_t colour) {
    int found = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) found += qvgl::channels_near(t.pixel(x, y), colour, 40);
    return found;
}

// A player of zero bytes flying the carrier in open space (the screen
// menu's first row), the condition line at the given level.
struct KitGlPlayer {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(sizeof(GAMER_CLASS));
    explicit KitGlPlayer(int condition) {
        gamer = reinterpret_cast<GAMER_CLASS*>(bytes.data());
        std::snprintf(gamer->asset_name, sizeof gamer->asset_name, "Carrier");
        gamer->carrier_status = int16_t(condition);
    }
    ~KitGlPlayer() { gamer = nullptr; }
};

KitGl* gl_self = nullptr;
int gl_presents = 0;
std::vector<int> gl_counts;  // what a present hook counted

}  // namespace

TEST_F(KitGl, PanelConditionLineAndUnrolledScreenMenu) {
    KitGlPlayer player(3);
    Initialize_System();
    active_screen = 18;
    // The keyed panel over the background, and the red condition line.
    fe_load_background(fe_default_background(), "srb01.bmp");
    fe_set_colour(0xffffffffu);
    fe_draw_condition(450, 470);
    gfx->flushText();
    gfx->flushStates();
    EXPECT_TRUE(qvgl::channels_near(backPixel(0, 0), 0xff101c2a, 2)) << std::hex << backPixel(0, 0);  // keyed
    EXPECT_TRUE(qvgl::channels_near(backPixel(5, 20), 0xff1c3c2c, 2)) << std::hex << backPixel(5, 20);
    const int red_before = gl_text_pixels(*this, 445, 330, 470, 610, 0xffaa0000u);
    EXPECT_GT(red_before, 20);
    // The mouse on the MENU box unrolls the first row's strip; each present
    // counts the lit pixels of item 2's band.
    gl_self = this;
    gl_counts.clear();
    gl_mouse_x = 596, gl_mouse_y = 35;
    scene_host_hooks.present_frame = [] {
        ::gfx->flushText();
        ::gfx->flushStates();
        const int band = 50 + 11 + 19 * 2;
        int lit = 0;
        for (int x = 470; x < 610; x += 2) {
            const uint32_t p = gl_self->pixel(x, band + 9);
            lit += int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255) > 200;  // the lit band, not the plain
        }
        gl_counts.push_back(lit);
    };
    int tick = 0;
    static int* clock = nullptr;
    clock = &tick;
    fe_host.clock_ms = [] { return uint32_t(*clock += 1); };
    // Down onto item 2 once the strip is out, click, let go.
    fe_host.pump_and_tick = [] {
        ++gl_pumps;
        if (gl_counts.size() == 50) gl_mouse_x = 540, gl_mouse_y = 50 + 11 + 19 * 2 + 9;
        if (gl_counts.size() >= 400) gl_buttons = gl_buttons ? 0 : 1;
    };
    EXPECT_EQ(fe_run_loop(fe_loop_screen_menu), fe_allowed_screens[0][2]);
    ASSERT_GE(gl_counts.size(), 400u);
    EXPECT_EQ(gl_counts.front(), 0) << "the strip starts rolled up";
    EXPECT_GT(*std::max_element(gl_counts.begin(), gl_counts.end()), 10) << "item 2 lit under the mouse";
    // Rolled up again: the panel and the condition line are back as they were.
    gfx->flushStates();
    EXPECT_EQ(gl_text_pixels(*this, 445, 330, 470, 610, 0xffaa0000u), red_before);
    EXPECT_TRUE(qvgl::channels_near(backPixel(5, 20), 0xff1c3c2c, 2));
    fe_release_shared_bitmaps();
    fe_release_system();
}

TEST_F(KitGl, TwoColumnListPicksFromItsSecondColumn) {
    Initialize_System();
    fe_font_select(&fe_font);
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("ENTRY " + std::to_string(i));
    std::vector<const char*> texts;
    for (const std::string& n : names) texts.push_back(n.c_str());
    const int y = 150, x = 100;
    const int h = gfx->getTextHeight(texts[0], int(std::strlen(texts[0]))) + 2;
    const int corner = fe_corners[0].height;
    int w = 0;
    for (const char* t : texts) w = std::max(w, fe_text_width(t));
    w += 20;
    int rows = 0, columns = 0;
    fe_popup_layout(20, h, y, corner, &rows, &columns);
    ASSERT_EQ(columns, 2) << rows;
    // The mouse on the second column's second row; each present counts the
    // yellow text of that row and the grey of the first column's first row.
    static int row_top = 0, column2 = 0, band_w = 0, band_h = 0, first_row_top = 0;
    first_row_top = y + corner;
    row_top = first_row_top + h;
    column2 = x + w + 1;
    band_w = w, band_h = h;
    gl_self = this;
    gl_counts.clear();
    gl_mouse_x = column2 + w / 2, gl_mouse_y = row_top + h / 2;
    scene_host_hooks.present_frame = [] {
        ::gfx->flushText();
        ::gfx->flushStates();
        gl_counts.push_back(gl_text_pixels(*gl_self, row_top, column2, row_top + band_h, column2 + band_w, 0xffffff00u));
        gl_counts.push_back(gl_text_pixels(*gl_self, first_row_top, 100, first_row_top + band_h, 100 + band_w,
                                           0xffaaaaaau));
    };
    fe_host.pump_and_tick = [] {
        if (gl_counts.size() >= 2 * 5) gl_buttons = gl_buttons ? 0 : 1;
    };
    EXPECT_EQ(fe_popup_text_list(texts.data(), 20, y, x, 0, -1), rows + 1);
    // The last present shows the screen restored; the one before it the list.
    ASSERT_GE(gl_counts.size(), 4u);
    EXPECT_GT(gl_counts[gl_counts.size() - 4], 5) << "the marked row in yellow";
    EXPECT_GT(gl_counts[gl_counts.size() - 3], 5) << "the first column's rows in grey";
    EXPECT_EQ(gl_counts[gl_counts.size() - 2], 0);
    // Closed: the screen under the list is back.
    gfx->flushStates();
    EXPECT_TRUE(qvgl::channels_near(backPixel(column2 + 4, row_top + 2), gl_ground, 2));
    EXPECT_TRUE(qvgl::channels_near(backPixel(x + 4, first_row_top + 2), gl_ground, 2));
    fe_release_system();
}

TEST_F(KitGl, TreeListOpensItsSubListBesideTheMarkedItem) {
    Initialize_System();
    fe_font_select(&fe_font);
    fe_tree_item weapons[3] = {{0, "LASER"}, {0, "PLASMA"}, {0, "MISSILE"}};
    fe_tree_item items[3] = {{0, "SHIELDS"}, {1, "WEAPONS", weapons, 3}, {0, "ENGINES"}};
    const int y = 100, x = 200;
    const int h = gfx->getTextHeight("SHIELDS", 7) + 2;
    const int corner = fe_corners[0].height;
    // The parent's rows begin below its up-arrow row; WEAPONS is row 1, and
    // its sub-list opens at that row, ten pixels in, with rows of its own.
    static int sub_top = 0, sub_row2 = 0, parent_row1 = 0, list_x = 0, row_h = 0;
    parent_row1 = y + corner + h + h;
    sub_top = parent_row1;
    sub_row2 = sub_top + corner + h + 2 * h;
    list_x = x;
    row_h = h;
    gl_self = this;
    gl_counts.clear();
    gl_presents = 0;
    gl_mouse_x = x + 30, gl_mouse_y = parent_row1 + h / 2;
    scene_host_hooks.present_frame = [] {
        ::gfx->flushText();
        ::gfx->flushStates();
        ++gl_presents;
        // Yellow in the sub-list's third row (the mouse's) and in the parent's WEAPONS row left of it.
        gl_counts.push_back(gl_text_pixels(*gl_self, sub_row2, list_x + 20, sub_row2 + row_h, list_x + 90, 0xffffff00u));
        gl_counts.push_back(gl_text_pixels(*gl_self, parent_row1, list_x + 1, parent_row1 + row_h, list_x + 10,
                                           0xffaaaaaau));
    };
    fe_host.pump_and_tick = [] {
        if (gl_presents == 5) gl_mouse_x = list_x + 40, gl_mouse_y = sub_row2 + row_h / 2;
        if (gl_presents >= 12) gl_buttons = gl_buttons ? 0 : 1;
    };
    EXPECT_EQ(fe_popup_tree_list(items, 3, 10, y, x, 0, -1), 1);
    EXPECT_EQ(items[1].chosen, 2);
    int marked_in_sub = 0;
    for (size_t i = 0; i < gl_counts.size(); i += 2) marked_in_sub = std::max(marked_in_sub, gl_counts[i]);
    EXPECT_GT(marked_in_sub, 5) << "MISSILE marked in the open sub-list";
    // Closed: nothing of either list is left.
    gfx->flushStates();
    EXPECT_TRUE(qvgl::channels_near(backPixel(x + 4, parent_row1 + 2), gl_ground, 2));
    EXPECT_TRUE(qvgl::channels_near(backPixel(x + 50, sub_row2 + 2), gl_ground, 2));
    fe_release_system();
}

TEST_F(KitGl, ToolTipShowsAndGoesAfterNinetyTicks) {
    Initialize_System();
    fe_font_select(&fe_font);
    int ms = 0;
    static int* clock = nullptr;
    clock = &ms;
    fe_host.clock_ms = [] { return uint32_t(*clock); };
    fe_ticks();
    ms = 320;  // tick 10: a tool tip shown at tick 0 would read as none
    fe_set_colour(0xffffffffu);
    fe_tooltip_show(300, 100, "LAUNCH CONTROL");
    gfx->flushText();
    gfx->flushStates();
    const int right = 100 + fe_text_width("LAUNCH CONTROL");
    EXPECT_GT(gl_text_pixels(*this, 300, 100, 314, right, 0xffffffffu), 20);
    // A tick is 32 ms: at 90 ticks it stays, past them the screen comes back.
    ms += 90 * 32;
    fe_idle();
    gfx->flushStates();
    EXPECT_GT(gl_text_pixels(*this, 300, 100, 314, right, 0xffffffffu), 20);
    ms += 32;
    fe_idle();
    gfx->flushStates();
    EXPECT_EQ(gl_text_pixels(*this, 300, 100, 314, right, 0xffffffffu), 0);
    EXPECT_EQ(fe_tooltip_tick(), 0);
    fe_release_system();
}
