// The modal loop every screen runs, the input it reads, the hover frame,
// the pop-up strip of the screen menu, the 32 ms tick and the screenshot.
#include <algorithm>
#include <cctype>
#include <string>

#include "core/core.h"
#include "frontend/kit.h"
#include "frontend/shell.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"

namespace {

// Runs a screen by polling: each pass reads the mouse, offers the screen menu and hot keys, feeds
// the focused text field, serves the hot spot under the pointer, then shows the frame, sleeps and
// advances the campaign countdown. The loop answers with a screen id, a spot's value or a
// callback's result. Focus, hover, the highlight frame and the click latch are global and outlast
// one call, while press and repeat state belong to a single call. Missing host entries are skipped
// or replaced by the platform's clock and sleep.
constexpr int fe_vk_shift = 16, fe_vk_control = 17, fe_vk_alt = 18;
constexpr uint32_t fe_frame_colour = 0x7f7f3f00u;

// The tick state and the screenshot number live as long as the program.
struct fe_tick_state {
    // Without this flag the first call would count the whole clock reading as elapsed time.
    bool started = false;
    uint32_t last_reading = 0;
    uint32_t steps = 0;
    int last_result = 0;
    int base = 0;
};
fe_tick_state fe_tick;
int fe_screenshot_number = 0;
// The button last turned into a key by fe_mouse_click_key; 0 when none is held back.
int fe_click_latch = 0;

uint32_t fe_clock() { return fe_host.clock_ms ? fe_host.clock_ms() : elapsed_ms(); }

void fe_pump() {
    if (fe_host.pump_and_tick) fe_host.pump_and_tick();
}

void fe_idle_once() {
    if (fe_idle_callback) fe_idle_callback();
}

void fe_sound(const char* file) { sound_play(file, nullptr, nullptr, 0.0f, 0.8f, 0); }

// The high bit tells that the key is down at this moment; the low bit of the state is ignored.
bool fe_key_held(int vk) { return (platform::get_async_key_state(vk) & 0x8000) != 0; }

bool fe_same_rect(const fe_hotspot& a, const fe_hotspot& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// fe_hover is a copy, not a pointer into the lists, so sameness is judged field by field.
bool fe_same_spot(const fe_hotspot& a, const fe_hotspot& b) {
    return fe_same_rect(a, b) && a.value == b.value && a.callback == b.callback && a.bitmap == b.bitmap &&
           a.hover == b.hover && a.next == b.next && a.flags == b.flags && a.text_field == b.text_field;
}

// The screen id a hot-key command asks for; `active` when none.
int fe_hotkey_screen(int command, int active) {
    switch (command) {
        case 1: return 18;
        case 2: return 19;
        case 3: return 8;
        case 4: return 9;
        case 5: return 10;
        case 6: return 11;
        case 7: return 17;
        case 8: return 7;
        case 10:
            // Without a host pump the wait below is skipped and the command returns at once.
            fe_screenshot();
            // One press, one picture: wait until the key is let go.
            while (fe_host.pump_and_tick && config.nextCommand() == 10) fe_host.pump_and_tick();
            return active;
        case 11: return 98;
        case 14: gamer_store_profile(); return active;
        // The profile is stored before the loop checks whether the row allows screen 20, so it is
        // written even when the change is refused.
        case 15: gamer_store_profile(); return 20;
        default: return active;
    }
}

bool fe_row_allows(int row, int id) {
    for (int i = 0; i < fe_allowed_columns; ++i) {
        // The first negative entry ends the row; a row that uses all its columns needs no end
        // mark.
        if (fe_allowed_screens[row][i] < 0) break;
        if (fe_allowed_screens[row][i] == id) return true;
    }
    return false;
}

bool fe_shows_condition(int id) { return id == 18 || id == 9 || id == 19; }

void fe_redraw_condition() {
    if (fe_shows_condition(active_screen) && fe_host.draw_condition) fe_host.draw_condition();
}

bool fe_browser_active() { return fe_host.browser_active && fe_host.browser_active(); }

// The campaign step of one pass, `since` the milliseconds since it began.
void fe_campaign_pass(uint32_t since) {
    // This branch only refreshes what is shown, about every 2000 ms on the server browser and
    // elsewhere when campaign_due is set. It never calls the host's campaign step.
    if (multiplayer_program) {
        if (active_screen == screen_server_browser) {
            campaign_countdown -= int(since);
            if (campaign_countdown < 0) {
                campaign_countdown += 2000;
                if (fe_refresh_callback && fe_browser_active()) fe_refresh_callback();
            }
        } else if (campaign_due) {
            // Cleared before the callback, so a flag raised during the refresh is kept for the
            // next pass.
            campaign_due = 0;
            if (fe_refresh_callback && (gamer || fe_browser_active())) fe_refresh_callback();
            fe_redraw_condition();
        }
        return;
    }
    campaign_countdown -= int(since);
    if (campaign_countdown >= 0) return;
    // Adding the period keeps the overshoot: a countdown at -30 waits 11970 ms next, so the
    // average pace holds.
    campaign_countdown += 12000;
    // The countdown is already renewed here, so a turn without a gamer is dropped, not saved up.
    if (!gamer) return;
    if (fe_refresh_callback) fe_refresh_callback();
    if (fe_host.campaign_step) fe_host.campaign_step();
    fe_redraw_condition();
}

void fe_forget_hover() {
    fe_hover = fe_hotspot{};
    // A cleared spot would have the value 0, which a real spot can have; -1 marks none.
    fe_hover.value = -1;
}

}  // namespace

void fe_sleep(uint32_t ms) {
    if (fe_host.sleep_ms)
        fe_host.sleep_ms(ms);
    else
        platform::sleep_ms(ms);
}

void fe_present() {
    if (scene_host_hooks.present_frame) scene_host_hooks.present_frame();
}

// ---- input ----

void fe_mouse_position(int* x, int* y) {
    // Each mouse read pumps the host first, so messages and the multiplayer world keep going in
    // every loop that polls the mouse, the pop-up included.
    fe_pump();
    if (fe_host.window_active && !fe_host.window_active()) {
        *x = *y = 0;
        return;
    }
    int dx = 0, dy = 0;
    if (fe_host.client_offset) fe_host.client_offset(&dx, &dy);
    *x = scene_mouse_x() - dx;
    *y = scene_mouse_y() - dy;
}

// Keeps the two low bits, so the answer is 0 to 3, with 3 for both buttons held.
int fe_mouse_button() { return scene_mouse_buttons() & 3; }

int fe_any_key_down() {
    for (int vk = 0; vk < 256; ++vk) {
        // Leaves out the left and right mouse buttons and Shift, Control and Alt in their general
        // and left/right forms, so a modifier alone is no key press.
        if (vk == 1 || vk == 2 || (vk >= 16 && vk <= 18) || (vk >= 160 && vk <= 165)) continue;
        if (fe_key_held(vk)) return vk;
    }
    return 0;
}

int fe_next_char() { return fe_host.next_typed_char ? fe_host.next_typed_char() : 0; }

void fe_flush_typed_chars() {
    if (fe_host.flush_typed_chars) fe_host.flush_typed_chars();
}

// Turns a press into Enter (13) for button 1 or Space (32) for button 2 and latches it. A call
// that sees the same button again answers 0. A call that sees another state clears the latch but
// still answers 0, so a new press is reported by the next call at the earliest.
int fe_mouse_click_key() {
    fe_mouse_position(&fe_click_x, &fe_click_y);
    const int button = fe_mouse_button();
    if (fe_click_latch) {
        if (button != fe_click_latch) fe_click_latch = 0;
        return 0;
    }
    if (button == 1) return fe_click_latch = 1, 13;
    if (button == 2) return fe_click_latch = 2, 32;
    return 0;
}

int fe_read_key() {
    int c = fe_next_char();
    // std::toupper is defined only for unsigned char values and EOF, so other codes pass
    // unchanged.
    if (c > 0 && c < 256) c = std::toupper(c);
    // A typed character goes before the mouse, and a click carries no modifier bits.
    if (c == 0 && fe_mouse_button() != 0) return fe_mouse_click_key();
    // The modifiers sit above the 8-bit code: Shift with 'A' gives 0x41 + 0x100 = 0x141. A
    // modifier held without a character still gives a non-zero answer.
    if (fe_key_held(fe_vk_alt)) c += 0x200;
    if (fe_key_held(fe_vk_shift)) c += 0x100;
    if (fe_key_held(fe_vk_control)) c += 0x400;
    return c;
}

// ---- ticks and pictures ----

int fe_ticks() {
    // The unsigned difference taken from this reading stays right when the millisecond clock
    // wraps.
    const uint32_t now = fe_clock();
    if (!fe_tick.started) {
        fe_tick.started = true;
        fe_tick.last_reading = now;
    } else if (uint32_t elapsed = now - fe_tick.last_reading; elapsed >= 4) {
        // Readings less than 4 ms apart leave last_reading alone, so short gaps add up instead of
        // being lost. Eight steps make one tick: 64 ms adds 16 steps, or 2 ticks.
        fe_tick.steps += elapsed / 4;
        fe_tick.last_reading = now;
    }
    const int value = int(fe_tick.steps / 8);
    // The step count runs round its 32 bits after half a year: the base
    // grows by at least the drop, so the ticks never go back.
    if (value < fe_tick.last_result) fe_tick.base += std::max(1573041, fe_tick.last_result - value);
    // Kept without the base, because the next drop is measured between raw values.
    fe_tick.last_result = value;
    return value + fe_tick.base;
}

void fe_screenshot() {
    if (!gfx) return;
    gfx->flushText();
    const std::string name = photo_next_free_name(fe_screenshot_number, "png");
    if (!name.empty()) gfx->saveScreenShot(platform::resolve_path(name).c_str());
}

// ---- the hover frame ----

void fe_draw_spot_frame(const fe_rect& r, bool on) {
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    // A rectangle that starts off the screen, or is as wide or as high as the whole screen, gets
    // no frame.
    if (r.left < 0 || r.left > 639 || r.top < 0 || r.top > 479 || w < 0 || w > 639 || h < 0 || h > 479) return;
    if (on)
        g2d_fill_bevel_box(r.left + 1, r.top + 1, r.right, r.bottom, 0, fe_frame_colour);
    else
        fe_restore_background(r.top - 1, r.left - 1, r.bottom - r.top + 2, r.right - r.left + 2);
}

// Keeps at most one frame on the screen by remembering its rectangle, with the value -1 for none.
// The same spot again draws nothing. Null only forgets the rectangle and erases nothing; the loop
// then blits the spot's bitmap itself.
void fe_highlight(const fe_hotspot* spot) {
    if (!spot) {
        fe_highlight_rect = {0, 0, 0, 0, -1};
        return;
    }
    const fe_rect next{spot->top, spot->left, spot->bottom, spot->right, spot->value};
    const fe_rect& old = fe_highlight_rect;
    if (old.top == next.top && old.left == next.left && old.bottom == next.bottom && old.right == next.right &&
        old.value == next.value)
        return;
    // `old` refers to the global itself, so the erasing must come before the assignment below.
    if (old.value != -1) fe_draw_spot_frame(old, false);
    fe_highlight_rect = next;
    if (next.value != -1) fe_draw_spot_frame(next, true);
}

// ---- the screen menu ----

int fe_set_menu_lock(int value) {
    const int old = fe_menu_lock;
    // Held in one byte, so a value of 256 would be stored as 0 and unlock the menu.
    fe_menu_lock = uint8_t(value);
    return old;
}

// Blocks until an item is clicked or the pointer leaves the given rectangle, which answers -1. The
// pixels under the strip are grabbed first and put back on either way out.
int fe_popup_strip(const fe_bitmap* pair, int y, int x, int count, int first_offset, int item_height, int top,
                   int left, int bottom, int right) {
    const fe_bitmap& normal = pair[0];
    const fe_bitmap& lit = pair[1];
    fe_sound("fe04.wav");
    fe_bitmap under;
    under.grab_screen(y, x, normal.height, normal.width);
    int answer = -1;
    bool aborted = false;
    int mx = 0, my = 0;
    uint32_t started = fe_clock();
    for (int shown = 4; shown < normal.height;) {
        under.blit(y, x, false);
        // Draws the lowest `shown` rows at the strip's top edge, so it slides down into view: at
        // height 100 with 30 shown, source rows 70 to 99 appear at y.
        normal.blit_part(normal.height - shown, 0, shown, normal.width, y, x, true);
        fe_mouse_position(&mx, &my);
        fe_idle_once();
        fe_present();
        if (!fe_point_in_rect(my, mx, top, left, bottom, right)) {
            aborted = true;
            break;
        }
        const uint32_t now = fe_clock();
        // One row per millisecond, so the slide takes the same time at any frame rate.
        shown += int(now - started);
        started = now;
    }
    if (!aborted) {
        under.blit(y, x, false);
        normal.blit(y, x, true);
        sound_stop_all();
        // Differs from every real item, so the first pass lights the one nearest the pointer.
        int marked = -1;
        for (;;) {
            fe_mouse_position(&mx, &my);
            const int button = fe_mouse_button();
            fe_present();
            fe_idle_once();
            if (!fe_point_in_rect(my, mx, top, left, bottom, right)) break;
            // With an offset of 11 and items 19 high, a pointer 50 rows below y gives (50 - 11) /
            // 19 = 2, the third item.
            int item = item_height > 0 ? (my - y - first_offset) / item_height : 0;
            if (item < 0 || my - y - first_offset < 0) item = 0;
            // A count of 0 gives -1 here, which equals `marked`, so nothing is lit and a click
            // answers -1.
            if (item > count - 1) item = count - 1;
            if (item != marked) {
                if (marked >= 0)
                    normal.blit_part(first_offset + item_height * marked, 0, item_height, normal.width,
                                     y + first_offset + item_height * marked, x, true);
                fe_sound("fe01.wav");
                marked = item;
                lit.blit_part(first_offset + item_height * marked, 0, item_height, lit.width,
                              y + first_offset + item_height * marked, x, true);
            }
            if (button != 0) {
                answer = marked;
                break;
            }
            fe_sleep(20);
        }
    }
    sound_stop_all();
    under.blit(y, x, false);
    under.release();
    while (fe_mouse_button() != 0 && fe_host.pump_and_tick) fe_pump();
    // With a host pump the button has been let go by now, so the click that chose an item does not
    // also press a spot of the screen below.
    return answer;
}

int fe_screen_menu() {
    if (fe_menu_lock) return -1;
    const int row = fe_menu_row();
    const int count = fe_row_length(row);
    // Strips lie in pairs, normal then highlighted: row 2 uses entries 4 and 5.
    const fe_bitmap* pair = &fe_menu_strips[2 * row];
    // The rectangle to stay in starts at row 20 and so takes in the corner that opens the menu;
    // otherwise the strip would close at once.
    const int item = fe_popup_strip(pair, 50, 466, count, 11, 19, 20, 466, pair[0].height + 50, 620);
    if (item < 0 || item >= count) return -1;
    const int id = fe_allowed_screens[row][item];
    if (multiplayer_program && gamer && gamer->instant_action && id == screen_navigation) return -1;
    return id;
}

// ---- the loop ----

int fe_run_loop(int flags) {
    int result = -1;
    int repeat_count = 0;
    int next_repeat = 0;
    fe_rect pressed{-1, -1, -1, -1, 0};
    bool pressed_known = false;
    for (;;) {
        bool answered = false;
        const uint32_t pass_start = fe_clock();
        fe_idle_once();
        int mx = 0, my = 0;
        fe_mouse_position(&mx, &my);
        int button = fe_mouse_button();
        if ((flags & fe_loop_screen_menu) && fe_point_in_rect(my, mx, 20, 572, 50, 620)) {
            const int id = fe_screen_menu();
            if (id > 0 && id != active_screen) {
                result = id;
                // The rest of the pass still runs, so a field or spot that answers below returns
                // before this result does.
                answered = true;
            } else {
                // The pointer may have moved while the strip was open, so the spots below must be
                // looked up with a fresh reading.
                fe_mouse_position(&mx, &my);
                button = fe_mouse_button();
            }
        }
        fe_pass_button = button;
        if (!answered && gamer && fe_any_key_down()) {
            int wanted = fe_hotkey_screen(config.nextCommand(), active_screen);
            // A screen missing from the hot-key row is turned back into the active one, which
            // means no change.
            if (wanted != active_screen && !fe_row_allows(fe_hotkey_row(), wanted)) wanted = active_screen;
            if (wanted != active_screen) {
                result = wanted;
                answered = true;
            }
        }
        // A finished entry moves the focus to the next field. Only when there is none does the
        // field just left answer, by its callback or, lacking one, its value.
        if (fe_focus && fe_text_field_poll(fe_focus) != 0) {
            fe_hotspot* left_field = fe_focus;
            fe_text_field_cursor(left_field->text_field, false);
            fe_focus = fe_text_field_next();
            if (fe_focus) {
                fe_text_field_cursor(fe_focus->text_field, true);
            } else {
                if (!left_field->callback) return left_field->value;
                fe_hotspot copy = *left_field;
                copy.hover = 0;
                const int r = left_field->callback(&copy);
                if (r != 0 && (left_field->flags & fe_spot_result_ends)) return r;
            }
        }
        fe_hotspot* q = fe_hotspot_find(my, mx, fe_layers, fe_layer_count, 0);
        // Passive spots are told only when no other spot holds the pointer; the search is run for
        // its notices and its result is dropped.
        if (!q) fe_hotspot_find(my, mx, fe_layers, fe_layer_count, 1);
        if (q && q->bitmap && !fe_same_spot(*q, fe_hover)) {
            fe_hotspot shown = *q;
            shown.value = 0;  // the frame shows also round a spot whose value is -1
            fe_highlight(&shown);
            // Redraws the spot left behind, so that it no longer looks highlighted.
            if (fe_hover.bitmap) fe_hover.bitmap->blit(fe_hover.top, fe_hover.left, false);
            fe_hover = *q;
        } else if ((!q || !q->bitmap) && fe_hover.bitmap) {
            fe_highlight(nullptr);
            fe_hover.bitmap->blit(fe_hover.top, fe_hover.left, false);
            fe_forget_hover();
        }
        // Runs on every pass while the pointer rests on the spot, not just on entry, and its
        // answer is ignored.
        if (button == 0 && q && (q->flags & fe_spot_hover_callback) && q->callback) {
            fe_hotspot copy = *q;
            copy.hover = 1;
            q->callback(&copy);
        }
        // A click on a text field only moves the focus; it neither calls back nor repeats.
        if (button != 0 && q && (q->flags & fe_spot_text_field)) {
            if (fe_focus && fe_focus->text_field) fe_text_field_cursor(fe_focus->text_field, false);
            fe_focus = q;
            fe_text_field_cursor(q->text_field, true);
        } else if (button != 0 && q) {
            if (!pressed_known || pressed.top != q->top || pressed.left != q->left || pressed.bottom != q->bottom ||
                pressed.right != q->right) {
                // Sliding onto another spot with the button held counts as a new press and fires
                // at once. Only rectangles are compared, so a spot rebuilt in the same place goes
                // on repeating.
                repeat_count = 0;
                next_repeat = fe_ticks() + 2;
                pressed = {q->top, q->left, q->bottom, q->right, 0};
                pressed_known = true;
            }
            sound_stop_all();
            if (repeat_count == 0) fe_sound("fe03.wav");
            if (repeat_count == 0 || next_repeat < fe_ticks()) {
                repeat_count += 1;
                if (!q->callback) return q->value;
                // The callback may clear the layers and free the spot, so the flags are read from
                // this copy afterwards.
                fe_hotspot copy = *q;
                copy.hover = 1;
                const int r = q->callback(&copy);
                if (r != 0 && (copy.flags & fe_spot_result_ends)) return r;
                if (repeat_count < 55) {
                    // The wait in ticks shrinks as the button stays down. The test above is
                    // strict, so a wait of 5 fires from the sixth tick on. From the 55th call
                    // next_repeat is left in the past and the callback runs on each pass.
                    const int wait = repeat_count < 5    ? 5
                                     : repeat_count < 10 ? 4
                                     : repeat_count < 20 ? 3
                                     : repeat_count < 30 ? 2
                                     : repeat_count < 40 ? 1
                                                         : 0;
                    next_repeat = fe_ticks() + wait;
                }
            }
        } else {
            // With the count at 0 the next press fires without waiting.
            repeat_count = 0;
            next_repeat = fe_ticks() + 2;
        }
        fe_present();
        fe_sleep(20);
        // Measured from the start of the pass, so time in the pop-up menu and the sleep counts
        // too.
        fe_campaign_pass(fe_clock() - pass_start);
        // A single pass returns -1 unless the menu or a hot key chose a screen.
        if (answered || (flags & fe_loop_one_pass)) return result;
    }
}

int fe_run() { return fe_run_loop(fe_loop_screen_menu); }

void fe_kit_reset() {
    // The focus points into the lists, so it is dropped before their spots are freed.
    fe_focus = nullptr;
    for (int layer = 0; layer < fe_layer_count; ++layer) fe_hotspot_list_clear(layer);
    fe_focus = nullptr;
    fe_forget_hover();
    fe_highlight_rect = {0, 0, 0, 0, -1};
    fe_idle_callback = nullptr;
    fe_refresh_callback = nullptr;
    fe_menu_lock = 0;
    fe_pass_button = 0;
    fe_colour = 0xffffffffu;
    fe_text_background = 0;
    fe_click_x = fe_click_y = 0;
    fe_click_latch = 0;
    fe_tick = fe_tick_state{};
    fe_screenshot_number = 0;
    // Only forgets the handles; the textures themselves are not released here.
    for (fe_bitmap& b : fe_menu_strips) b.reset();
    fe_background.reset();
    // From here on the clock and the sleep are the platform's until the table is filled again.
    fe_host = fe_host_table{};
}
