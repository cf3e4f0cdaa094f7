// The kit's hit test, loop, text fields, input helpers, pop-up strip, ticks,
// rows and screenshots against the recording device.
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/kit_fixture.h"
#include "tests/support/test_support.h"

namespace {

// The callbacks record the copies they were given and the tick of the call.
std::vector<fe_hotspot> kit_calls;
// One entry per recorded call, pushed together with the entry in kit_calls, so index k means the
// same call in all three vectors.
std::vector<int> kit_call_ticks;
std::vector<int> kit_call_pumps;
// The number of recorded calls at which kit_record starts answering 77 instead of 0.
int kit_stop_after = 0;

// Copies the spot by value, because the tests look at it after the call is over. On a spot flagged
// fe_spot_result_ends the 77 is what gets a test out of fe_run_loop(0); the zeros before it keep
// the loop running.
int kit_record(fe_hotspot* copy) {
    kit_calls.push_back(*copy);
    kit_call_ticks.push_back(fe_ticks());
    kit_call_pumps.push_back(kit_state().pumps);
    return int(kit_calls.size()) >= kit_stop_after ? 77 : 0;
}

// The records are globals and outlive a test, so this runs before the part that counts calls. A
// large stop_after, such as 100 for one expected call, keeps the answer at 0.
void kit_reset_calls(int stop_after) {
    kit_calls.clear();
    kit_call_ticks.clear();
    kit_call_pumps.clear();
    kit_stop_after = stop_after;
}

}  // namespace

// Powers of two map to themselves and 0 stays 0. The last power given is 65536: 65537 answers 0,
// as does a negative size.
TEST(KitBitmap, NextPowerOfTwo) {
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {255, 256}, {256, 256}, {640, 1024},
                            {65536, 65536}, {65537, 0}, {-5, 0}};
    for (const auto& c : cases) EXPECT_EQ(next_power_of_two(c[0]), c[1]) << c[0];
}

// Two loads are recorded, with flags 10 and then 520, yet one release leaves no live texture, so
// the keyed load must have given up its plain one itself. Handle 0 is a real texture; -1 is the
// mark for none.
TEST_F(KitTest, LoadKeyedLoadsTwiceAndReleaseFreesHandleZero) {
    device.textureSizes["ar00.bmp"] = {24, 20};
    fe_bitmap b;
    b.load_keyed("RESLIB4", "ar00.bmp");
    ASSERT_EQ(device.loadFlags, (std::vector<unsigned>{10, 520}));
    EXPECT_EQ(b.texture, 0);  // the device's first texture
    EXPECT_EQ(b.width, 24);
    EXPECT_EQ(b.height, 20);
    b.release();
    EXPECT_EQ(b.texture, -1);
    EXPECT_EQ(device.liveTextures(), 0);
}

// Positions go row first: blit(7, 9) lands at dx 9, dy 7. For blit_part the order is source top,
// left, height, width, then target top and left, so 1, 2, 3, 4, 5, 6 copies 4 by 3 texels from (2,
// 1) to (6, 5). The key is opaque black when asked for, otherwise 0.
TEST_F(KitTest, BlitsCarryTheBlackKey) {
    device.textureSizes["thebox.bmp"] = {50, 40};
    fe_bitmap b;
    b.load("RESLIB4", "thebox.bmp");
    b.blit(7, 9, true);
    b.blit_part(1, 2, 3, 4, 5, 6, false);
    ASSERT_EQ(device.blits.size(), 2u);
    const RecordingGfx::Blit& keyed = device.blits[0];
    EXPECT_EQ((std::vector<int>{keyed.dx, keyed.dy, keyed.sx, keyed.sy, keyed.w, keyed.h, keyed.key}),
              (std::vector<int>{9, 7, 0, 0, 50, 40, int(0xff000000u)}));
    const RecordingGfx::Blit& part = device.blits[1];
    EXPECT_EQ((std::vector<int>{part.dx, part.dy, part.sx, part.sy, part.w, part.h, part.key}),
              (std::vector<int>{6, 5, 2, 1, 4, 3, 0}));
    b.release();
}

// The grab takes top, left, height and width. Its texture is rounded up, 100 by 30 to 128 by 32,
// while the record keeps the true width of 100. The part cut out by extract gets a texture of its
// exact width, 7.
TEST_F(KitTest, CaptureExtractAndGrab) {
    fe_bitmap capture;
    capture.grab_screen(10, 20, 30, 100);
    ASSERT_EQ(device.created.size(), 1u);
    EXPECT_EQ(device.created[0].width, 128);  // powers of two
    EXPECT_EQ(device.created[0].height, 32);
    EXPECT_EQ(capture.width, 100);
    EXPECT_EQ(capture.owned, 1);
    ASSERT_EQ(device.grabs.size(), 1u);
    EXPECT_EQ((std::vector<int>{device.grabs[0].sx, device.grabs[0].sy, device.grabs[0].w, device.grabs[0].h}),
              (std::vector<int>{20, 10, 100, 30}));
    fe_bitmap part;
    fe_bitmap::extract(capture, part, 4, 5, 6, 7);
    ASSERT_EQ(device.copies.size(), 1u);
    const RecordingGfx::Copy& c = device.copies[0];
    EXPECT_EQ((std::vector<int>{c.dst, c.src, c.dx, c.dy, c.sx, c.sy, c.w, c.h, c.key}),
              (std::vector<int>{part.texture, capture.texture, 0, 0, 5, 4, 7, 6, 0}));
    EXPECT_EQ(device.created[1].width, 7);
    capture.release();
    part.release();
    EXPECT_EQ(device.liveTextures(), 0);
}

// The source starts at row 8, column 16 and is 20 high and 40 wide, so u starts at 16/128 and v
// ends at (8 + 20)/64. On screen x runs from 200 to 240 less half a pixel, which puts texel
// centres on pixel centres; without it a 1:1 copy could blur.
TEST_F(KitTest, MaskedQuadCoversTheTexelsOneToOne) {
    fe_bitmap panel;
    fe_bitmap::create(panel, nullptr, 64, 128);
    panel.blit_part_masked(8, 16, 20, 40, 100, 200);
    ASSERT_EQ(device.draws.size(), 1u);
    // The recorded vertices are read back through this struct, so its field order and sizes must
    // match what the kit draws with.
    struct vertex {
        float x, y, z, rhw;
        uint32_t diffuse;
        float u, v;
    };
    std::vector<vertex> v = device.drawn<vertex>(0);
    ASSERT_GE(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[0].x, 199.5f);
    EXPECT_FLOAT_EQ(v[0].y, 99.5f);
    EXPECT_FLOAT_EQ(v[2].x, 239.5f);
    EXPECT_FLOAT_EQ(v[2].y, 119.5f);
    EXPECT_FLOAT_EQ(v[0].u, 16.0f / 128);
    EXPECT_FLOAT_EQ(v[2].v, 28.0f / 64);
    EXPECT_EQ(device.draws[0].texture0, panel.texture);
    panel.release();
}

TEST_F(KitTest, MissingPictureEndsTheProgram) {
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd(dir.path());
    device.missingFiles.insert("exit.bmp");
    // The exit takes place in the death test's child process, which lets this process go on and
    // read the log left in the shared working directory.
    EXPECT_EXIT(
        {
            fe_bitmap b;
            b.load("RESLIB4", "exit.bmp");
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_NE(qvtest::read_file(dir.path() / "FatalError.log").find("Could not find exit.bmp"), std::string::npos);
}

// The rectangles are top, left, bottom, right, followed by the layer and the value. The
// overlapping pairs are in different layers once and in the same layer once, which tests the two
// covering rules apart from each other.
TEST_F(KitTest, HitTestByEdgesLayersAndPushOrder) {
    fe_hotspot* low = fe_area_button(10, 10, 20, 30, 0, 1, nullptr);
    fe_hotspot* high = fe_area_button(13, 13, 17, 27, 3, 2, nullptr);
    fe_hotspot* first = fe_area_button(100, 100, 110, 110, 1, 3, nullptr);
    fe_hotspot* last = fe_area_button(105, 105, 115, 115, 1, 4, nullptr);
    fe_hotspot* passive = fe_area_button(200, 200, 210, 210, 7, 5, kit_record);
    passive->flags = fe_spot_passive;
    struct {
        int y, x;
        fe_hotspot* expected;
    } cases[] = {
        {10, 10, low},    {20, 30, low},     {10, 30, low}, {20, 10, low},  // every edge holds
        {9, 10, nullptr}, {21, 30, nullptr}, {10, 31, nullptr},
        {15, 20, high},                                                     // a higher layer covers
        {107, 107, last}, {101, 101, first},                                 // the later push covers
        {205, 205, nullptr},                                                // passive: never hit
    };
    for (const auto& c : cases)
        EXPECT_EQ(fe_hotspot_find(c.y, c.x, fe_layers, fe_layer_count, 0), c.expected) << c.y << "," << c.x;
    kit_reset_calls(100);
    // With the last argument 1 the search also calls passive spots. The point (0, 0) is far
    // outside the passive rectangle, so the call does not depend on the mouse being there, and the
    // copy says hover 0.
    EXPECT_EQ(fe_hotspot_find(0, 0, fe_layers, fe_layer_count, 1), nullptr);
    ASSERT_EQ(kit_calls.size(), 1u);
    EXPECT_EQ(kit_calls[0].hover, 0);
    EXPECT_EQ(kit_calls[0].value, 5);
}

// The picture fills rows 100 to 119 and columns 200 to 259. Its spot ends at 100 + 20 and 200 + 60
// with the edges included, so (120, 260) still hits and row 121 does not. Adding the button also
// draws it, keyed.
TEST_F(KitTest, BitmapButtonReachesOnePixelBeyond) {
    device.textureSizes["srb01.bmp"] = {60, 20};
    fe_bitmap yes;
    yes.load("RESLIB4", "srb01.bmp");
    fe_hotspot* spot = fe_bitmap_button(&yes, 100, 200, 1, 1, nullptr);
    EXPECT_EQ(spot->bitmap, &yes);
    EXPECT_EQ(fe_hotspot_find(120, 260, fe_layers, fe_layer_count, 0), spot);
    EXPECT_EQ(fe_hotspot_find(121, 260, fe_layers, fe_layer_count, 0), nullptr);
    ASSERT_EQ(device.blits.size(), 1u);
    EXPECT_EQ(device.blits[0].key, int(0xff000000u));
    yes.release();
}

TEST_F(KitTest, ClearingALayerMovesTheFocusOn) {
    char a[8] = "", b[8] = "";
    fe_hotspot* first = fe_text_field_add(10, 10, "XXX", a, 0, 1, nullptr);
    fe_hotspot* second = fe_text_field_add(30, 10, "XXX", b, 2, 2, nullptr);
    // A newly added field takes the focus. When its layer is cleared the focus must fall back to a
    // field that still exists, or to null when none is left, since it would otherwise point at a
    // removed spot.
    EXPECT_EQ(fe_focus, second);
    fe_clear_layers(2, false);
    EXPECT_EQ(fe_focus, first);
    fe_clear_layers(0, true);
    EXPECT_EQ(fe_focus, nullptr);
    for (fe_hotspot* layer : fe_layers) EXPECT_EQ(layer, nullptr);
}

// An answer of -1 looks the same as the "nothing chosen" of a one-pass loop, so the pump count is
// what proves that the click ended the loop.
TEST_F(KitTest, SpotWithoutCallbackAnswersOnTheFirstPassEvenMinusOne) {
    for (int value : {-1, 42}) {
        fe_clear_layers(0, true);
        fe_area_button(10, 10, 50, 50, 0, value, nullptr);
        mouse(20, 20, 1);
        kit_state().pumps = 0;
        EXPECT_EQ(fe_run_loop(0), value);
        EXPECT_EQ(kit_state().pumps, 1);  // one pass
    }
}

// Holding the button repeats the call, faster as the calls add up. The 62 calls cover each wait in
// the table and then seven gaps, from call 55 on, where no tick has to go by.
TEST_F(KitTest, AutoRepeatWaitsByPressCount) {
    fe_hotspot* spot = fe_area_button(10, 10, 50, 50, 0, 9, kit_record);
    spot->flags = fe_spot_result_ends;
    mouse(20, 20, 1);
    kit_reset_calls(62);
    EXPECT_EQ(fe_run_loop(0), 77);
    ASSERT_EQ(kit_calls.size(), 62u);
    EXPECT_EQ(kit_calls[0].hover, 1);
    EXPECT_EQ(kit_call_pumps[0], 1);  // the first call at once
    for (int k = 1; k < 55; ++k) {
        // After call 3 the wait is 5 ticks and the next call comes 6 ticks later; after call 12
        // the wait is 3 and the gap 4.
        const int wait = k < 5 ? 5 : k < 10 ? 4 : k < 20 ? 3 : k < 30 ? 2 : k < 40 ? 1 : 0;
        // The tick moves at most one step a pass, so the next call comes on
        // the first pass past the wait.
        EXPECT_EQ(kit_call_ticks[size_t(k)] - kit_call_ticks[size_t(k - 1)], wait + 1) << "after call " << k;
    }
    for (size_t k = 55; k < kit_calls.size(); ++k)
        EXPECT_EQ(kit_call_pumps[k] - kit_call_pumps[k - 1], 1) << "call " << k + 1 << " on every pass";
}

TEST_F(KitTest, AnotherSpotStartsTheRepeatAgain) {
    fe_hotspot* a = fe_area_button(10, 10, 50, 50, 0, 1, kit_record);
    fe_hotspot* b = fe_area_button(10, 60, 50, 100, 0, 2, kit_record);
    a->flags = b->flags = fe_spot_result_ends;
    mouse(20, 20, 1);
    // Two passes on a, then over to b with the button still down.
    kit_state().script = [](int pump) {
        // By pump 3 the wait after the first call on a has not run out, so a second call this
        // early can come only from the change of spot.
        if (pump == 3) kit_state().mouse_x = 70;
    };
    kit_reset_calls(3);
    EXPECT_EQ(fe_run_loop(0), 77);
    ASSERT_EQ(kit_calls.size(), 3u);
    EXPECT_EQ(kit_calls[0].value, 1);
    EXPECT_EQ(kit_calls[1].value, 2);
    EXPECT_EQ(kit_call_pumps[1], 3);  // at once on the new spot
    EXPECT_EQ(kit_calls[2].value, 2);
    // The press count began again with b: the wait is the 5 ticks of a first call, plus one to get
    // past it.
    EXPECT_EQ(kit_call_ticks[2] - kit_call_ticks[1], 6);
}

// Each mask letter governs one place: 9 takes digits, A letters, and X also takes a space. A
// refused key does not use up its place: with "AAX" the 1 is dropped and B goes into the second
// place. Enter answers 1, Esc -1, other keys 0.
TEST_F(KitTest, TextFieldMasksAndKeys) {
    struct {
        const char* mask;
        std::vector<int> keys;
        const char* text;
        int last_result;
    } cases[] = {
        {"999", {'1', 'a', '2'}, "12", 0},
        {"999", {'1', '2', '3', '4'}, "123", 0},  // full: the fourth is ignored
        {"999", {8}, "", 0},                      // Backspace on empty
        {"999", {'1', '2', 8}, "1", 0},
        {"AAX", {'a', '1', 'B', ' '}, "aB ", 0},
        {"A?", {'a', 'b'}, "a", 0},               // an unknown mask letter takes nothing
        {"XXX", {'a', 13}, "a", 1},
        {"XXX", {'a', 'b', 27}, "", -1},
    };
    for (const auto& c : cases) {
        char buffer[16] = "";
        fe_text_field state{};
        fe_text_field_init(&state, c.mask, buffer, 100, 50);
        int result = 0;
        // Only the answer to the last key is kept, so a case that tests Enter or Esc must have
        // that key last.
        for (int key : c.keys) result = fe_text_field_key(&state, key);
        EXPECT_STREQ(buffer, c.text) << c.mask;
        EXPECT_EQ(result, c.last_result) << c.mask;
        EXPECT_EQ(state.length, int(std::strlen(c.text)));
    }
}

TEST_F(KitTest, EscEmptiesTheBufferButLeavesTheScreen) {
    char buffer[8] = "";
    fe_text_field state{};
    fe_text_field_init(&state, "XXX", buffer, 100, 50);
    fe_text_field_key(&state, 'a');
    fe_text_field_key(&state, 'b');
    // Forget what was drawn while typing, so that the check below sees just what Esc draws.
    device.texts.clear();
    fe_text_field_key(&state, 27);
    EXPECT_STREQ(buffer, "");
    for (const RecordingGfx::Text& t : device.texts) EXPECT_EQ(t.text, "_");  // only the cursor is hidden
}

// The x lands in b, so the focus starts there. The first Enter moves it to a, which takes the y;
// the second Enter finds no further field and ends the loop with the value of a, 1.
TEST_F(KitTest, EnterInTheLastFieldAnswersItsValue) {
    char a[8] = "", b[8] = "";
    fe_text_field_add(10, 10, "XXX", a, 0, 1, nullptr);
    fe_text_field_add(30, 10, "XXX", b, 0, 2, nullptr);
    fe_text_field_focus_first();
    const fe_hotspot* first_focus = fe_focus;
    qvtest::hold_key(30, true);  // some key down, as the poll asks
    kit_state().typed = {'x', 13, 'y', 13};
    mouse(600, 400, 0);
    EXPECT_EQ(fe_run_loop(0), first_focus == fe_layers[0] ? 1 : 2);
    EXPECT_STREQ(a, "y");
    EXPECT_STREQ(b, "x");
}

// Letters come back as capitals, with 0x100 added for Shift, 0x200 for Alt and 0x400 for Ctrl, so
// Ctrl+Shift+q is 'Q' + 0x500. A modifier held without a letter gives its bit alone. The left
// button reads as Enter (13) and the right one as a space (32).
TEST_F(KitTest, ReadKeyModifiersAndTheClickLatch) {
    struct {
        std::vector<int> held;  // DirectInput codes
        int typed;
        int expected;
    } cases[] = {
        {{}, 'a', 'A'},
        {{42}, 'a', 'A' + 0x100},
        {{56}, 0, 0x200},
        {{29}, 0, 0x400},
        {{29, 42}, 'q', 'Q' + 0x500},
        {{}, 0, 0},
    };
    for (const auto& c : cases) {
        for (int dik : c.held) qvtest::hold_key(dik, true);
        if (c.typed) kit_state().typed.push_back(c.typed);
        EXPECT_EQ(fe_read_key(), c.expected) << c.typed;
        qvtest::release_held_keys();
    }
    mouse(33, 44, 1);
    EXPECT_EQ(fe_read_key(), 13);
    EXPECT_EQ(fe_click_x, 33);
    EXPECT_EQ(fe_click_y, 44);
    EXPECT_EQ(fe_read_key(), 0);  // latched while held
    kit_state().buttons = 0;
    // The release has to be seen by a call before the latch opens, hence this read between the two
    // presses.
    EXPECT_EQ(fe_mouse_click_key(), 0);  // the latch clears
    kit_state().buttons = 2;
    EXPECT_EQ(fe_read_key(), 32);
}

// A tick is 32 ms, so 64 ms reads as 2.
TEST_F(KitTest, TicksNeverGoBack) {
    kit_state().clock = 0;
    int last = fe_ticks();
    EXPECT_EQ(last, 0);
    kit_state().clock = 64;
    EXPECT_EQ(fe_ticks(), 2);
    // Jumps that run the step count round its 32 bits.
    last = fe_ticks();
    for (int i = 0; i < 12; ++i) {
        // In 32 bits, adding 0xF0000000 is the same as stepping back by 0x10000000, so the clock
        // seems to run backwards while the tick count may only stand still or grow.
        kit_state().clock += 0xF0000000u;
        const int now = fe_ticks();
        EXPECT_GE(now, last);
        last = now;
    }
}

// The hot-key row and the menu row come from the same player state but are not interchangeable.
// They part for kind 3 at a location (2 and 3) and for asset "nOnE" at a location (4 and 1); the
// odd spelling shows that its case is ignored. An unknown kind such as 9 falls back to row 0.
TEST_F(KitTest, RowRules) {
    struct {
        int kind;
        const char* location;
        const char* asset;
        int hotkey_row, menu_row;
    } cases[] = {
        {0, "", "Carrier", 0, 0},    {0, "DOCK", "Carrier", 1, 1}, {1, "DOCK", "Carrier", 2, 2},
        {1, "", "Carrier", 4, 4},    {2, "DOCK", "Carrier", 3, 3}, {2, "", "Carrier", 2, 2},
        {3, "DOCK", "Carrier", 2, 3}, {3, "", "Carrier", 2, 2},    {4, "DOCK", "Carrier", 4, 4},
        {0, "DOCK", "nOnE", 4, 1},    {9, "", "Carrier", 0, 0},
    };
    for (const auto& c : cases) {
        player(c.kind, c.location, c.asset);
        EXPECT_EQ(fe_hotkey_row(), c.hotkey_row) << c.kind << c.location << c.asset;
        EXPECT_EQ(fe_menu_row(), c.menu_row) << c.kind << c.location << c.asset;
    }
    player(0, "");
    // In mode 2 the instant_action flag decides which of the two gets row 5: the hot keys when it
    // is set, the menu when it is clear. The other one stays at row 0.
    gamer->mode = 2;
    gamer->instant_action = 1;
    EXPECT_EQ(fe_hotkey_row(), 5);
    EXPECT_EQ(fe_menu_row(), 0);
    gamer->instant_action = 0;
    EXPECT_EQ(fe_hotkey_row(), 0);
    EXPECT_EQ(fe_menu_row(), 5);
    EXPECT_EQ(fe_row_length(0), 8);
    EXPECT_EQ(fe_row_length(5), 1);
}

TEST_F(KitTest, HotKeysThroughTheRows) {
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd(dir.path());
    platform::input_script_enable(true);
    ASSERT_TRUE(config.openDevices(nullptr, platform::input_interface_create()));
    // The first index is the key's DirectInput code, the second the modifier column: 0 for none, 4
    // for Shift. The value is the action number.
    config.key_map[59][0] = 1;   // F1 LOGISTIX
    config.key_map[62][0] = 4;   // F4 TRADCOM
    config.key_map[1][0] = 15;   // ESC quit
    config.key_map[1][4] = 11;   // SHIFT+ESC exit
    config.key_map[74][0] = 14;  // NUM- save
    struct {
        int kind;
        const char* location;
        std::vector<int> keys;
        int active, expected;
    } cases[] = {
        {0, "", {62}, 8, -1},       // TRADCOM needs a location
        {0, "DOCK", {62}, 8, 9},
        {4, "", {59}, 8, -1},       // no ship: no LOGISTIX
        {0, "", {59}, 8, 18},
        {0, "", {59}, 18, -1},      // already there
        {4, "", {1}, 8, 20},        // quit in every row
        {0, "", {42, 1}, 8, -1},    // the exit dialog is not in a row
        {0, "", {74}, 8, -1},
    };
    mouse(600, 400, 0);
    for (const auto& c : cases) {
        player(c.kind, c.location);
        active_screen = int16_t(c.active);
        for (int dik : c.keys) qvtest::hold_key(dik, true);
        // One pass answers the new screen's number, or -1 when the row lacks that screen, the
        // screen is already active or the action is not a screen change.
        EXPECT_EQ(fe_run_loop(fe_loop_one_pass), c.expected) << c.kind << c.location << c.keys.back();
        qvtest::release_held_keys();
        platform::input_script_enable(true);
    }
    config.closeDevices();
    // The configuration is shared by the whole program, so bindings left here would reach later
    // tests.
    config.key_map[59][0] = config.key_map[62][0] = config.key_map[1][0] = config.key_map[1][4] =
        config.key_map[74][0] = 0;
}

TEST_F(KitTest, HoverFrameRoundABitmapButtonOfValueMinusOne) {
    device.textureSizes["srb11.bmp"] = {60, 20};
    fe_bitmap no;
    no.load("RESLIB4", "srb11.bmp");
    fe_bitmap_button(&no, 100, 200, 1, -1, nullptr);
    mouse(230, 110, 0);
    // Drawing the button may already have recorded draws; counting from here leaves just those of
    // the pass.
    const size_t draws = device.draws.size();
    EXPECT_EQ(fe_run_loop(fe_loop_one_pass), -1);
    EXPECT_EQ(fe_highlight_rect.top, 100);
    EXPECT_EQ(fe_highlight_rect.right, 260);
    // Since the button's own value is -1, the frame keeps a mark of its own: 0 while it is shown
    // and -1 when there is none.
    EXPECT_EQ(fe_highlight_rect.value, 0);
    EXPECT_GT(device.draws.size(), draws);  // the brightening box
    EXPECT_EQ(fe_hover.bitmap, &no);
    // Off the button: the button is drawn again unkeyed and the hover forgotten.
    mouse(10, 10, 0);
    device.blits.clear();
    fe_run_loop(fe_loop_one_pass);
    ASSERT_EQ(device.blits.size(), 1u);
    EXPECT_EQ(device.blits[0].key, 0);
    EXPECT_EQ(fe_hover.value, -1);
    EXPECT_EQ(fe_highlight_rect.value, -1);
    no.release();
}

TEST_F(KitTest, PopupStripMapsItemsAndAborts) {
    device.textureSizes["n"] = {154, 170};
    device.textureSizes["h"] = {154, 170};
    fe_bitmap pair[2];
    pair[0].load("", "n");
    pair[1].load("", "h");
    struct {
        int mouse_y;
        int expected;
    } cases[] = {{55, 0}, {61, 0}, {79, 0}, {80, 1}, {118, 3}, {210, 7}, {219, 7}};
    // The items start at 50 + 11 = 61 and are 19 high, so the item is (y - 61) / 19, held within 0
    // to 7. For example 79 gives 0, 80 gives 1 and 118 gives 57 / 19 = 3. Row 55 above the first
    // item still gives 0, and 219 would give 8 but is held at 7.
    for (const auto& c : cases) {
        // Inside the area the whole unroll, then a click on the next pump
        // after it; released a pump later.
        mouse(500, c.mouse_y, 0);
        kit_state().pumps = 0;
        kit_state().script = [](int) {
            kit_world& w = kit_state();
            // The clock starts at 1000, so the press waits 300 ms for the strip to unroll. The
            // clicked flag keeps the script from pressing again after the release.
            if (w.clock >= 1300 && !w.clicked) w.buttons = 1, w.clicked = true;
            else if (w.buttons == 1) w.buttons = 0;
        };
        kit_state().clicked = false;
        kit_state().clock = 1000;
        EXPECT_EQ(fe_popup_strip(pair, 50, 466, 8, 11, 19, 20, 466, 220, 620), c.expected) << c.mouse_y;
    }
    // Leaving the area during the unroll answers -1 at once.
    mouse(500, 100, 0);
    kit_state().pumps = 0;
    kit_state().script = [](int pump) {
        if (pump == 3) kit_state().mouse_x = 100;
    };
    device.blits.clear();
    EXPECT_EQ(fe_popup_strip(pair, 50, 466, 8, 11, 19, 20, 466, 220, 620), -1);
    // The second picture holds the highlighted items; as the strip never finished opening, no part
    // of it may have been drawn.
    for (const RecordingGfx::Blit& b : device.blits) EXPECT_NE(b.handle, pair[1].texture);
    pair[0].release();
    pair[1].release();
}

TEST_F(KitTest, MenuLockRefusesWithoutDrawing) {
    // Setting the lock answers its former value, which is why the unlocking call at the end gives
    // 1. That call also matters for later tests, as the lock is shared state.
    EXPECT_EQ(fe_set_menu_lock(1), 0);
    EXPECT_EQ(fe_screen_menu(), -1);
    EXPECT_TRUE(device.grabs.empty());
    EXPECT_TRUE(device.blits.empty());
    EXPECT_EQ(fe_set_menu_lock(0), 1);
}

TEST_F(KitTest, ScreenshotTakesTheNextFreeNumber) {
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd(dir.path());
    fe_screenshot();  // the folder is made
    ASSERT_EQ(device.screenshots.size(), 1u);
    EXPECT_NE(device.screenshots[0].find("PHOTO000.png"), std::string::npos);
    // Files 000 to 004 are put in place by hand, so the search for a free number has to pass five
    // names and stop at 005.
    for (int n = 0; n < 5; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "SHOTS/PHOTO%03d.png", n);
        dir.write(name, "x");
    }
    fe_screenshot();
    ASSERT_EQ(device.screenshots.size(), 2u);
    EXPECT_NE(device.screenshots[1].find("PHOTO005.png"), std::string::npos);
    // One flush for each picture: text still queued would otherwise be missing from it.
    EXPECT_EQ(device.textFlushes, 2);
}

namespace {
// Kept at namespace scope because the hooks below are lambdas without captures.
int kit_refreshes = 0, kit_steps = 0, kit_conditions = 0;
}  // namespace

// A pass takes 21 ms off the countdown. Going below 0 adds the period instead of starting afresh,
// so the overshoot is kept: 5 - 21 + 12000 = 11984. With a player in multiplayer the countdown
// stands still and campaign_due drives the refresh; the campaign step is not run there.
TEST_F(KitTest, CampaignStepOfTheLoop) {
    struct {
        bool multiplayer, with_player;
        int screen, countdown;
        uint8_t due;
        int refreshes, steps, conditions, countdown_after;
    } cases[] = {
        // single player: the loop runs the step once the countdown passes 0
        {false, true, 18, 5, 0, 1, 1, 1, 5 - 21 + 12000},
        {false, true, 8, 5, 0, 1, 1, 0, 5 - 21 + 12000},       // no condition line on NAVITRON
        {false, false, 18, 5, 0, 0, 0, 0, 5 - 21 + 12000},     // no player: the clock only
        {false, true, 18, 100, 0, 0, 0, 0, 100 - 21},
        // multiplayer: the world tick's flag, or the browser's own 2 s
        {true, true, 9, 100, 1, 1, 0, 1, 100},
        {true, true, 9, 100, 0, 0, 0, 0, 100},
        {true, false, 29, 5, 0, 1, 0, 0, 5 - 21 + 2000},
    };
    fe_refresh_callback = [] { ++kit_refreshes; };
    fe_host.campaign_step = [] { ++kit_steps; };
    fe_host.draw_condition = [] { ++kit_conditions; };
    // This holds for every case, yet in multiplayer the countdown moves only in the last one, on
    // screen 29 without a player, with a period of 2000 ms.
    fe_host.browser_active = [] { return true; };
    mouse(600, 400, 0);
    for (const auto& c : cases) {
        kit_refreshes = kit_steps = kit_conditions = 0;
        multiplayer_program = c.multiplayer;
        if (c.with_player) player(0, "");
        else gamer = nullptr;
        active_screen = int16_t(c.screen);
        campaign_countdown = c.countdown;
        campaign_due = c.due;
        fe_run_loop(fe_loop_one_pass);  // one pump and a 20 ms sleep
        EXPECT_EQ(kit_refreshes, c.refreshes) << c.multiplayer << c.screen;
        EXPECT_EQ(kit_steps, c.steps) << c.multiplayer << c.screen;
        EXPECT_EQ(kit_conditions, c.conditions) << c.multiplayer << c.screen;
        EXPECT_EQ(campaign_countdown, c.countdown_after) << c.multiplayer << c.screen;
        // The flag is used up by the pass; left set, it would cause another refresh on the next
        // one.
        EXPECT_EQ(campaign_due, 0);
    }
    multiplayer_program = false;
}
