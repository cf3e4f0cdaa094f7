// The kit's font and aligned text, the shared background and panel, the
// condition line and tool tips.
#include "frontend/kit_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/core.h"
#include "frontend/shell.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"

// Draws the text, backgrounds, condition line and tool tips of the front-end screens. The text
// helpers end in fe_draw_text with the current fe_colour, so font and colour must be set before
// they are called. fe_load_background fills the two shared pictures, and fe_restore_background
// later copies rectangles of them back to the screen, which is how old text is erased before new
// text is drawn. A tool tip works differently: it saves the pixels it covers and puts those back
// when it goes.
fe_font_record fe_font;
fe_font_record fe_screen_font;
fe_bitmap fe_panel;
const char* fe_line_input_mask = nullptr;
int fe_line_input_x = 0, fe_line_input_y = 0;

namespace {

// The pixels under the tip, where they belong and when the tip appeared. A texture below 0 in the
// bitmap means there is nothing to put back.
struct fe_tooltip_state {
    fe_bitmap under;
    int y = 0, x = 0;
    int shown_tick = 0;
};
fe_tooltip_state fe_tip;

struct fe_condition_look {
    const char* word;
    uint32_t colour;
};
// Indexed by carrier_status - 1, so status 1 is GREEN and 4 is EVACUATE. The words are message
// keys too, looked up before they are drawn.
constexpr fe_condition_look fe_conditions[4] = {
    {"GREEN", 0xff00aa00u}, {"YELLOW", 0xffffff00u}, {"RED", 0xffaa0000u}, {"EVACUATE", 0xffaa0000u}};

int fe_text_height(const char* text) {
    // Without a renderer or text the height is 0, and a text button's spot is then just its
    // margins, 4 rows high.
    return gfx && text ? gfx->getTextHeight(text, int(std::strlen(text))) : 0;
}

}  // namespace

// ---- fonts ----

bool fe_font_create(fe_font_record& font) {
    const char* face = config.zrfeFontName();
    // The old handle is overwritten, not deleted, so a record that already holds a font needs
    // fe_font_delete first.
    font.handle = gfx ? gfx->createFontSized(face ? face : "", config.zrfeFontSize(), config.zrfeFontFlags()) : -1;
    return font.handle >= 0;
}

void fe_font_delete(fe_font_record& font) {
    if (font.handle >= 0 && gfx) gfx->deleteFont(font.handle);
    // With the handle back at -1 a second delete does nothing, and selecting this record falls
    // back to handle 1.
    font.handle = -1;
}

void fe_font_select(const fe_font_record* font) {
    if (!font) font = &fe_font;
    if (gfx) gfx->selectFont(font->handle >= 0 ? font->handle : 1);
}

// ---- text ----

int fe_align_x(int x, int align, const char* text) {
    // For x 320 and a text 101 wide, align 1 starts at 219 and align 2 at 270, since half the
    // width is cut to 50.
    if (align == 1) return x - fe_text_width(text);
    if (align == 2) return x - fe_text_width(text) / 2;
    return x;
}

void fe_text(int y, int x, int align, const char* text) {
    // The start column is worked out here, so fe_draw_text gets alignment 0. fe_text_xy_right and
    // fe_text_xy_centre pass 1 and 2 on instead.
    fe_draw_text(text, fe_align_x(x, align, text), y, fe_colour, 0, 0);
}

void fe_text_left(int y, int x, const char* text) { fe_text(y, x, 0, text); }
void fe_text_centre(int y, int x, const char* text) { fe_text(y, x, 2, text); }
void fe_text_right(int y, int x, const char* text) { fe_text(y, x, 1, text); }
void fe_text_left_at(const char* text, int y, int x) { fe_text(y, x, 0, text); }
void fe_text_centre_at(const char* text, int y, int x) { fe_text(y, x, 2, text); }
void fe_text_right_at(const char* text, int y, int x) { fe_text(y, x, 1, text); }
void fe_text_xy(const char* text, int x, int y) { fe_draw_text(text, x, y, fe_colour, 0, 0); }
void fe_text_xy_right(const char* text, int x, int y) { fe_draw_text(text, x, y, fe_colour, 1, 0); }
void fe_text_xy_centre(const char* text, int x, int y) { fe_draw_text(text, x, y, fe_colour, 2, 0); }

fe_hotspot* fe_text_button(int layer, int y, int x, int align, const char* text, int value, fe_callback callback) {
    // Empties the queue of typed characters before the button appears.
    while (fe_next_char() != 0) {
    }
    fe_text(y, x, align, text);
    // The same alignment as the drawing above, so the spot lies on the text. A text 60 wide and 14
    // high, centred at row 100 and column 320, starts at 290 and gets rows 98 to 116 and columns
    // 288 to 352.
    const int left = fe_align_x(x, align, text);
    return fe_hotspot_push(layer, y - 2, left - 2, y + fe_text_height(text) + 2, left + fe_text_width(text) + 2,
                           value, nullptr, callback);
}

fe_hotspot* fe_text_button_left(int y, int x, const char* text, int layer, int value, fe_callback callback) {
    return fe_text_button(layer, y, x, 0, text, value, callback);
}
fe_hotspot* fe_text_button_centre(int y, int x, const char* text, int layer, int value, fe_callback callback) {
    return fe_text_button(layer, y, x, 2, text, value, callback);
}
fe_hotspot* fe_text_button_right(int y, int x, const char* text, int layer, int value, fe_callback callback) {
    return fe_text_button(layer, y, x, 1, text, value, callback);
}

void fe_draw_alert(const char* text) {
    // A bounded copy: a longer text is cut, never written past the buffer.
    char copy[260];
    std::snprintf(copy, sizeof copy, "%s", text ? text : "");
    for (char* c = copy; *c; ++c) *c = platform::upper_ascii(*c);
    fe_font_select(&fe_font);
    fe_set_colour(0xffaa0000u);
    fe_text_centre(240, 320, copy);
}

void fe_line_input_begin(const char* mask, int x, int y) {
    // Just the pointer is kept, so the mask must outlive the input. A string literal does.
    fe_line_input_mask = mask;
    fe_line_input_x = x;
    fe_line_input_y = y;
    fe_text_xy("_", x, y);
}

void fe_name_entry_begin(int row) {
    fe_set_colour(0xffffffffu);
    // Rows are 31 pixels apart: row 2 starts at y 150. The column comes first in this call.
    fe_line_input_begin("XXXXXXXXXXXXX", 110, 88 + 31 * row);
}

// ---- background and panel ----

const char* fe_default_background() { return "locbak.bmp"; }

void fe_load_background(const char* background, const char* panel) {
    // The tip goes without putting its pixels back, since they show the old picture and the new
    // one is about to be drawn.
    fe_tooltip_hide(true, false);
    fe_background.release();
    fe_background.load(nullptr, background);
    // Released even when no new panel follows, so that fe_restore_background does not draw the
    // previous screen's panel.
    fe_panel.release();
    if (panel) {
        fe_panel.load_keyed(nullptr, panel);
        if (gfx) gfx->clear(GFX_CLEAR_TARGET);
        fe_background.blit(0, 0, false);
        fe_panel.blit_part_masked(0, 0, fe_panel.height, fe_panel.width, 0, 0);
    } else {
        fe_background.blit(0, 0, false);
    }
}

void fe_load_panel(const char* panel) { fe_load_background(fe_default_background(), panel); }

void fe_screen_begin(const char* panel) {
    fe_tooltip_hide(true, false);
    fe_load_panel(panel);
    fe_font_select(&fe_font);
    // These screens return before the condition line is drawn.
    switch (active_screen) {
        case screen_options: case screen_mission: case screen_commlink: case screen_roster: case screen_navigation:
            return;
        default: break;
    }
    if (gamer && fe_ship_type() == 0) fe_draw_condition(450, 470);
}

void fe_restore_background(int y, int x, int h, int w) {
    // Both pictures are drawn with their corner at 0, 0, so a screen rectangle has the same
    // coordinates inside them. The masked panel must come second, or the background would cover
    // it.
    if (fe_background.texture >= 0) fe_background.blit_part(y, x, h, w, y, x, false);
    if (fe_panel.texture >= 0) fe_panel.blit_part_masked(y, x, h, w, y, x);
}

void fe_release_shared_bitmaps() {
    fe_background.release();
    fe_panel.release();
}

// ---- the condition line ----

void fe_draw_condition(int y, int x) {
    if (!gamer) return;
    const int level = gamer->carrier_status;
    // This also keeps the index into fe_conditions within 0 to 3.
    if (level < 1 || level > 4) return;
    // One erase covers both lines, the condition at y and the repair end 12 rows higher, so an old
    // repair line vanishes once no repair is running. For 450, 470 it clears rows 435 to 465 and
    // columns 320 to 620.
    fe_restore_background(y - 15, x - 150, 30, 300);
    const fe_condition_look& look = fe_conditions[level - 1];
    fe_set_colour(look.colour);
    std::string line = msgtree_lookup("LOGISTIX_CONDITION");
    line += ' ';
    line += msgtree_lookup(look.word);
    line += "  ";
    line += format_game_date(gamer->clock_minutes);
    fe_text_centre(y, x, line.c_str());
    // The latest end among the repairs the ten spare engineers work on.
    int32_t latest = 0;
    bool working = false;
    for (int i = 0; i < 10; ++i) {
        const platform::handle32* slot = gamer->spare_engineer_slot(i);
        const PERSON_CLASS* p = slot ? person_handles.resolve(*slot) : nullptr;
        // A duty of 0 to 64 is the number of the component under repair. Empty slots and other
        // duties do not count.
        if (!p || p->duty < 0 || p->duty >= 65) continue;
        working = true;
        latest = std::max(latest, gamer->component_repair_time(p->duty));
    }
    if (!working) return;
    std::string end = msgtree_lookup("LOGISTIX_REPAIRENDTIME");
    end += ' ';
    end += format_game_date(latest);
    fe_text_centre(y - 12, x, end.c_str());
}

// ---- tool tips ----

void fe_tooltip_show(int y, int x, const char* text) {
    // The old tip must be gone before the grab below, or its text could be saved as background.
    fe_tooltip_hide(true, true);
    if (!text || !*text) return;
    // Saved before the text is drawn, in a strip 14 rows high and as wide as the text.
    fe_tip.under.grab_screen(y, x, 14, fe_text_width(text));
    fe_text_left(y, x, text);
    fe_tip.shown_tick = fe_ticks();
    fe_tip.y = y;
    fe_tip.x = x;
}

void fe_tooltip_hide(bool force, bool restore) {
    // A tip shown at tick 1000 stays through tick 1090 and goes at 1091, unless forced.
    if (!force && fe_ticks() <= fe_tip.shown_tick + 90) return;
    if (restore && fe_tip.under.texture >= 0) fe_tip.under.blit(fe_tip.y, fe_tip.x, false);
    fe_tip.under.release();
    fe_tip.shown_tick = 0;
}

// Takes down an expired tip and repairs the picture under it; a fresh tip stays.
void fe_idle() { fe_tooltip_hide(false, true); }

int fe_tooltip_tick() { return fe_tip.shown_tick; }
