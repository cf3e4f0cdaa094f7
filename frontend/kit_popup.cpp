// The kit's framed pop-up lists, its transition effects and the helpers
// the logistics and tactical screens share.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "frontend/kit_text.h"
#include "frontend/shell.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"

// Runs modal pop-up lists on top of the current screen, plays the transitions between bitmaps and
// answers questions about the player's craft. A list saves the screen under it, draws its rows
// from one blank band, then loops until a pick or until the mouse leaves, and puts the saved
// picture back. Picks come back as indices into the caller's own array, with -1 for none. The
// transitions also hold the caller until they are done. Several craft helpers read
// fe_ship_kind_cache and fe_craft_index_cache, so those must be current before the call.
fe_hotspot logistix_tab_spots[3] = {
    {427, 52, 459, 107, 1, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {427, 108, 459, 163, 2, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {427, 164, 459, 219, 3, nullptr, nullptr, 0, nullptr, 0, nullptr},
};
fe_bitmap logistix_deck_bitmaps[4];
fe_bitmap logistix_tab_marker;

namespace {

constexpr uint32_t fe_popup_grey = 0xffaaaaaau, fe_popup_yellow = 0xffffff00u, fe_popup_frame = 0xffd88a01u;

void fe_popup_sound(const char* file) { sound_play(file, nullptr, nullptr, 0.0f, 0.8f, 0); }

void fe_popup_present() {
    if (scene_host_hooks.present_frame) scene_host_hooks.present_frame();
}

// The lists call this once a pass, which holds them to about 50 passes a second. A host hook, when
// set, replaces the platform's sleep.
void fe_popup_sleep() {
    if (fe_host.sleep_ms)
        fe_host.sleep_ms(20);
    else
        platform::sleep_ms(20);
}

uint32_t fe_popup_clock() { return fe_host.clock_ms ? fe_host.clock_ms() : elapsed_ms(); }

}  // namespace

// The lists wait here so that one press is not counted twice, once by the list and once by
// whatever reads the button next.
void fe_wait_button_up() {
    int x = 0, y = 0;
    // Bounded by the pump: without one (no window) nothing can change.
    while (fe_host.pump_and_tick && fe_mouse_button() != 0) fe_mouse_position(&x, &y);
}

namespace {

int fe_first_text_height(const char* text) {
    return gfx && text ? gfx->getTextHeight(text, int(std::strlen(text))) : 0;
}

// The indices of the entries with a text, at most 256 of them.
std::vector<int> fe_visible_entries(int count, const char* (*text_of)(const void*, int), const void* list) {
    // Maps a row on screen to the caller's index, since blank texts take no row: {"A", "", "C"}
    // gives {0, 2}, and a pick of the second row must answer 2.
    std::vector<int> shown;
    for (int i = 0; i < count && int(shown.size()) < fe_popup_max_entries; ++i) {
        const char* t = text_of(list, i);
        if (t && *t) shown.push_back(i);
    }
    return shown;
}

int fe_widest(const std::vector<int>& shown, const char* (*text_of)(const void*, int), const void* list) {
    int w = 0;
    for (int i : shown) w = std::max(w, fe_text_width(text_of(list, i)));
    return w;
}

// These two accessors share a signature so that the filter and the width scan serve both kinds of
// list. The list pointer must be of the type its accessor casts to, as nothing checks it.
const char* fe_plain_text(const void* list, int i) { return static_cast<const char* const*>(list)[i]; }
const char* fe_tree_text(const void* list, int i) { return static_cast<const fe_tree_item*>(list)[i].text; }

// The frame of one column: blank bands with the corners at top and bottom
// and the four lines; the rows between are the caller's.
void fe_popup_edges(const fe_bitmap& band, int top, int left, int width, int bottom) {
    // The blank bands go down first, unkeyed, and the corners are keyed over them, so the band
    // shows through a corner's transparent pixels. The side lines leave out the corners' height at
    // both ends.
    const int corner = fe_corners[0].height;
    const int right_corner = fe_corners[1].width;
    band.blit_part(0, 0, std::min(band.height, corner), band.width, top, left + 1, false);
    fe_corners[0].blit(top, left, true);
    fe_corners[1].blit(top, left + width - right_corner, true);
    band.blit_part(0, 0, std::min(band.height, corner), band.width, bottom - corner, left + 1, false);
    fe_corners[2].blit(bottom - corner, left, true);
    fe_corners[3].blit(bottom - corner, left + width - right_corner, true);
    if (!gfx) return;
    const int line = int(fe_popup_frame);
    gfx->drawLine2D(float(left), float(top), float(left + width - 1), float(top), line);
    gfx->drawLine2D(float(left), float(bottom - 1), float(left + width - 1), float(bottom - 1), line);
    gfx->drawLine2D(float(left), float(top + corner), float(left), float(bottom - corner), line);
    gfx->drawLine2D(float(left + width - 1), float(top + corner), float(left + width - 1), float(bottom - corner),
                    line);
}

void fe_popup_row(const fe_bitmap& band, int row_top, int left, const char* text, uint32_t colour) {
    // The band wipes the old text before the new one is drawn, so a row can change colour in
    // place. It starts one pixel in and is two narrower than the column, which spares the frame
    // lines; the text's inset of 10 is half of the 20 added to the widest text.
    band.blit(row_top, left + 1, false);
    fe_draw_text(text, left + 10, row_top, colour, 0, 0);
}

// A list's end: the button let go, the screen under it back, its work
// pictures released.
void fe_popup_close(fe_bitmap& under, fe_bitmap& band, int y, int x) {
    // The button is waited for while the list still shows, and pending text is flushed before the
    // saved picture covers it. The picture has to be drawn before it is released.
    fe_wait_button_up();
    if (gfx) gfx->flushText();
    under.blit(y, x, false);
    under.release();
    band.release();
    fe_popup_present();
}

}  // namespace

// ---- pop-up lists ----

void fe_popup_layout(int entries, int h, int y, int corner, int* rows, int* columns) {
    // One column serves while the list ends within 480 lines, and a height of zero or less also
    // ends here, before the division. Otherwise, with y 300, h 16, corner 8 and 20 entries, 148
    // lines are left, so there are 9 rows and 20 / 9 + 1 = 3 columns holding 9, 9 and 2.
    if (y + entries * h + 4 * corner < 481 || h <= 0) {
        *rows = entries;
        *columns = 1;
        return;
    }
    // At least one row a column, however low the list opens.
    *rows = std::max(1, (480 - y - 4 * corner) / h);
    *columns = entries / *rows + 1;
}

// Returns the index in texts of the picked entry, or -1 when nothing can be shown or the mouse
// leaves the list. With align 1, x is the right edge and the list is moved left by its whole
// width; a width of -1 fits the widest text.
int fe_popup_text_list(const char* const* texts, int count, int y, int x, int align, int width) {
    if (!texts || count <= 0) return -1;
    const std::vector<int> shown = fe_visible_entries(count, fe_plain_text, texts);
    if (shown.empty()) return -1;
    // The two extra lines also keep h above zero when there is no gfx and the text height is 0, so
    // the divisions by h below hold.
    const int h = fe_first_text_height(texts[shown[0]]) + 2;
    const int w = width == -1 ? fe_widest(shown, fe_plain_text, texts) + 20 : width;
    const int corner = fe_corners[0].height;
    const int entries = int(shown.size());
    int rows = 0, columns = 0;
    fe_popup_layout(entries, h, y, corner, &rows, &columns);
    if (align == 1) x -= (w + 2) * columns;
    const int list_height = rows * h + 4 * corner;
    fe_bitmap under, band;
    under.grab_screen(y, x, list_height, (w + 2) * columns);
    fe_bitmap::create(band, nullptr, h, w - 2);
    const int first_row = y + corner;
    const int bottom = first_row + rows * h + 2 * corner;
    for (int c = 0; c < columns; ++c) {
        // Columns are w + 1 apart and w wide, which leaves one pixel between neighbours. The hit
        // test below divides by the same w + 1, so the two must change together.
        const int left = x + (w + 1) * c;
        for (int r = 0; r < rows && c * rows + r < entries; ++r)
            fe_popup_row(band, first_row + r * h, left, texts[shown[size_t(c * rows + r)]], fe_popup_grey);
        fe_popup_edges(band, y, left, w, bottom);
    }
    // The press that opened the list may still be held; without this wait it would pick the entry
    // under the mouse at once.
    fe_wait_button_up();
    int answer = -1, marked = -1;
    for (;;) {
        int mx = 0, my = 0;
        fe_mouse_position(&mx, &my);
        if (fe_idle_callback) fe_idle_callback();
        const int button = fe_mouse_button();
        if (!fe_point_in_rect(my, mx, y, x, bottom, x + (w + 1) * columns)) break;
        // The frame above and below the rows counts as the nearest row, hence the clamp. The
        // rectangle includes its right edge, where the division would give one column too many,
        // hence the minimum.
        const int row = std::clamp((my - y - corner) / h, 0, rows - 1);
        const int column = std::min((mx - x) / (w + 1), columns - 1);
        // Entries run down the columns: with 9 rows, column 2 and row 1 make entry 19. In a last
        // column that is not full the result can lie past the end, such as 23 of 20, so each use
        // of marked checks it against entries.
        const int entry = column * rows + row;
        if (entry != marked) {
            // The old row goes back to grey from its number alone: entry 19 with 9 rows sits in
            // column 2, row 1.
            if (marked >= 0 && marked < entries)
                fe_popup_row(band, first_row + (marked % rows) * h, x + (w + 1) * (marked / rows),
                             texts[shown[size_t(marked)]], fe_popup_grey);
            marked = entry;
            if (marked < entries) {
                fe_popup_sound("fe01.wav");
                fe_popup_row(band, first_row + row * h, x + (w + 1) * column, texts[shown[size_t(marked)]],
                             fe_popup_yellow);
            }
        }
        fe_popup_present();
        // A press over an empty place of the last column is ignored and the list stays open.
        if (button != 0 && marked >= 0 && marked < entries) {
            answer = shown[size_t(marked)];
            break;
        }
        fe_popup_sleep();
    }
    fe_popup_close(under, band, y, x);
    return answer;
}

// Shows a scrolling list with an arrow row above and below the entries, and opens an entry's
// sub-list by calling itself. It returns the index in items of the picked entry at this level, or
// -1; a pick in a sub-list is left in that item's chosen, so the caller follows chosen downwards
// to find the whole path.
int fe_popup_tree_list(fe_tree_item* items, int count, int rows, int y, int x, int align, int width) {
    if (!items || count <= 0) return -1;
    const std::vector<int> shown = fe_visible_entries(count, fe_tree_text, items);
    if (shown.empty()) return -1;
    const int h = fe_first_text_height(items[shown[0]].text) + 2;
    const int w = width == -1 ? fe_widest(shown, fe_tree_text, items) + 20 : width;
    const int corner = fe_corners[0].height;
    const int entries = int(shown.size());
    if (y + rows * h + 4 * corner > 480) rows = (480 - y - 4 * corner) / h;
    rows = std::clamp(rows, 1, entries);
    if (align == 1) x -= w + 2;
    const int list_height = (rows + 2) * h + 4 * corner;
    const int bottom = y + list_height;
    fe_bitmap under, band;
    under.grab_screen(y, x, list_height, w + 2);
    fe_bitmap::create(band, nullptr, h, w - 2);
    const int first_row = y + corner + h;  // below the up arrow's row
    // drawn_offset starts at a value offset never takes, which forces the first full draw. offset
    // and marked count visible entries, not the caller's items.
    int offset = 0, drawn_offset = -1, marked = -1, answer = -1;
    bool rested = false;
    int pass = 0;
    auto draw_entry = [&](int entry, uint32_t colour) {
        // A marked entry may have been scrolled out of view; drawing it then would paint over the
        // arrows or the frame, so it is skipped.
        if (entry < offset || entry >= offset + rows) return;
        fe_popup_row(band, first_row + (entry - offset) * h, x, items[shown[size_t(entry)]].text, colour);
    };
    for (;;) {
        int mx = 0, my = 0;
        fe_mouse_position(&mx, &my);
        const int button = fe_mouse_button();
        if (fe_idle_callback) fe_idle_callback();
        // Scrolling only changes offset; the next pass sees the difference and redraws every row,
        // keeping the marked one yellow if it is still in view.
        if (offset != drawn_offset) {
            drawn_offset = offset;
            const fe_bitmap& up = fe_arrows[0][1];
            const fe_bitmap& down = fe_arrows[1][1];
            band.blit(y + corner, x + 1, false);
            up.blit(y + corner + (h - up.height) / 2, x + (w - up.width) / 2, true);
            for (int r = 0; r < rows; ++r) draw_entry(offset + r, offset + r == marked ? fe_popup_yellow : fe_popup_grey);
            band.blit(first_row + rows * h, x + 1, false);
            down.blit(first_row + rows * h + (h - down.height) / 2, x + (w - down.width) / 2, true);
            fe_popup_edges(band, y, x, w, bottom);
        }
        // Unlike the plain list, this one tolerates the mouse about 10 pixels outside its frame
        // before it closes.
        if (!fe_point_in_rect(my, mx, y - 10, x - 10, bottom + 10, x + w + 11)) break;
        ++pass;
        const bool over_up = my >= y && my <= y + corner + h;
        const bool over_down = my >= bottom - corner - h && my <= bottom;
        if (over_up || over_down) {
            // One step every second pass while the mouse rests there.
            if (rested && pass % 2 == 0) {
                // The limits keep offset between 0 and entries - rows, so the window stays filled.
                // With 12 entries and 8 rows the last offset is 4, showing entries 4 to 11.
                if (over_up && offset > 0) --offset;
                if (over_down && offset + rows < entries) ++offset;
                rested = false;
            } else {
                rested = true;
            }
        } else {
            // With first_row 130, h 16 and offset 3, a mouse at 170 gives row 2 and entry 5. In
            // the margin outside the frame the clamp takes the first or last row in view.
            const int entry = std::clamp((my - first_row) / h, 0, rows - 1) + offset;
            if (entry != marked) {
                if (marked >= 0) draw_entry(marked, fe_popup_grey);
                fe_popup_sound("fe01.wav");
                marked = entry;
                draw_entry(marked, fe_popup_yellow);
                fe_tree_item& item = items[shown[size_t(marked)]];
                // Resting on such an entry is enough to open its sub-list, no press is needed. A
                // button still held is waited out first, or it would pick from the sub-list at
                // once.
                if (item.has_children && item.sub) {
                    fe_wait_button_up();
                    const int chosen = fe_popup_tree_list(item.sub, item.sub_count, 10, first_row + (marked - offset) * h,
                                                          x + 10, 0, -1);
                    // A choice below closes this level as well, so one pick unwinds the whole
                    // chain. With -1 this list carries on, and as marked is unchanged the sub-list
                    // does not reopen until another entry has been marked.
                    if (chosen >= 0) {
                        item.chosen = chosen;
                        answer = shown[size_t(marked)];
                        break;
                    }
                    drawn_offset = -1;  // the sub-list took its part of the screen back
                    fe_popup_present();
                    fe_popup_sleep();
                    continue;
                }
            }
            // An entry with children can be picked itself too; its chosen then keeps whatever
            // value it had.
            if (button != 0 && marked >= 0) {
                answer = shown[size_t(marked)];
                break;
            }
        }
        fe_popup_present();
        fe_popup_sleep();
    }
    fe_popup_close(under, band, y, x);
    return answer;
}

// ---- effects ----

void fe_bitmap_slide(const fe_bitmap& from, const fe_bitmap& to, int y, int x, int direction) {
    // Slides one bitmap out while the other follows, to the left for a direction of 0 or more,
    // else to the right. Both should have the same size, because the width and the background
    // piece are taken from the outgoing one.
    fe_popup_sound("fe09.wav");
    fe_bitmap base, work;
    fe_bitmap::extract(fe_background, base, y, x, from.height, from.width);
    fe_bitmap::create(work, &base, 0, 0);
    const int width = from.width;
    const fe_bitmap& first = direction >= 0 ? from : to;
    const fe_bitmap& second = direction >= 0 ? to : from;
    int moved = 0;
    uint32_t last = fe_popup_clock();
    while (moved < width) {
        // o is the split between the two pictures. At width 200 and moved 60, a left slide shows
        // columns 60 to 199 of the old one, then 0 to 59 of the new; a right slide has o 140 and
        // shows columns 140 to 199 of the new one, then 0 to 139 of the old.
        const int o = direction >= 0 ? moved : width - moved;
        if (width - o > 0) fe_bitmap::copy_part(work, first, 0, o, first.height, width - o, 0, 0, false);
        if (o > 0) fe_bitmap::copy_part(work, second, 0, 0, second.height, o, 0, width - o, false);
        work.blit(y, x, false);
        // work starts each frame as plain background again. The final keyed copy relies on this,
        // since the background must show through the new picture's transparent pixels.
        fe_bitmap::copy_part(work, base, 0, 0, base.height, base.width, 0, 0, false);
        fe_popup_present();
        const uint32_t now = fe_popup_clock();
        // At least one pixel a frame, so a stopped clock still ends the slide.
        moved += std::max(1, int(2 * (now - last)));
        // The speed is two pixels a millisecond, so a frame of 5 ms moves 10. The unsigned
        // difference stays right when the clock wraps.
        last = now;
    }
    fe_bitmap::copy_part(work, to, 0, 0, to.height, to.width, 0, 0, true);
    work.blit(y, x, false);
    fe_popup_present();
    work.release();
    base.release();
    sound_stop_all();
}

// Reveals a bitmap in interleaved lines. A negative step draws rows straight to the screen, a
// positive one builds columns in a copy of the screen, and 0 draws nothing. With step 4 the first
// pass brings columns 0, 4, 8 and so on, the second 1, 5, 9.
void fe_bitmap_blinds(const fe_bitmap& bitmap, int y, int x, bool keyed, int step, bool wait) {
    auto next_tick = [] {
        const int now = fe_ticks();
        // The guard ends the wait after about four seconds of sleep, so a tick that stands still
        // cannot hang the effect.
        for (int guard = 0; guard < 1000 && fe_ticks() == now; ++guard) {
            if (fe_host.sleep_ms)
                fe_host.sleep_ms(4);
            else
                platform::sleep_ms(4);
        }
    };
    if (step < 0) {
        for (int i = 0; i <= -step; ++i) {
            for (int row = i; row < bitmap.height; row += -step) bitmap.blit_part(row, 0, 1, bitmap.width, y + row, x, keyed);
            fe_popup_present();
            if (wait) next_tick();
        }
        return;
    }
    fe_bitmap work;
    work.grab_screen(y, x, bitmap.height, bitmap.width);
    for (int i = 0; i < step; ++i) {
        for (int column = i; column < bitmap.width; column += step)
            fe_bitmap::copy_part(work, bitmap, 0, column, bitmap.height, 1, 0, column, keyed);
        work.blit(y, x, false);
        fe_popup_present();
        if (wait) next_tick();
    }
    work.release();
    if (fe_host.pump_and_tick) fe_host.pump_and_tick();
    fe_popup_present();
}

// Scales each channel by one and a half and caps it at 31. Green is handled as its upper five
// bits, and its lowest bit comes out as 0: 0x8410 holds 16, 16, 16 and becomes 24, 24, 24, which
// is 0xc618.
uint16_t fe_brighten_565(uint16_t texel) {
    const int red = std::min(31, (texel >> 11) * 3 / 2);
    const int green = std::min(31, ((texel >> 6) & 31) * 3 / 2);
    const int blue = std::min(31, (texel & 31) * 3 / 2);
    return uint16_t(red << 11 | green << 6 | blue);
}

// Brightens the texture in place, so a second call brightens it further: a byte of 100 becomes
// 150, then 225. Bitmaps with owned set or without a texture are left alone.
void fe_bitmap::brighten(fe_bitmap& bitmap) {
    if (bitmap.owned || !gfx || bitmap.texture < 0) return;
    int format = 0, pitch = 0;
    auto* bytes = static_cast<uint8_t*>(gfx->lockTexture(bitmap.texture, &format, &pitch));
    if (!bytes) return;
    for (int row = 0; row < bitmap.height; ++row) {
        // Rows are found through the pitch, which may be larger than the pixels of a row need.
        uint8_t* line = bytes + size_t(row) * size_t(pitch);
        for (int column = 0; column < bitmap.width; ++column) {
            if (format == 23) {
                uint16_t texel = 0;
                std::memcpy(&texel, line + 2 * column, 2);
                texel = fe_brighten_565(texel);
                std::memcpy(line + 2 * column, &texel, 2);
            } else if (format == 20 || format == 21 || format == 22) {
                // Three bytes are scaled in either layout; the fourth byte of a four-byte texel
                // stays as it is. A format not named here passes through unchanged but is still
                // unlocked.
                uint8_t* t = line + (format == 20 ? 3 : 4) * column;
                for (int k = 0; k < 3; ++k) t[k] = uint8_t(std::min(255, t[k] * 3 / 2));
            }
        }
    }
    gfx->unlockTexture(bitmap.texture, 0);
}

// ---- helpers of the logistics and tactical screens ----

bool fe_caste_is_service() { return gamer && (gamer->caste == 0 || gamer->caste == 1 || gamer->caste == 2); }

bool fe_caste_is_service_or_police() { return fe_caste_is_service() || (gamer && gamer->caste == 6); }

// Types 1 to 3 select from the asset's own craft lists, and other types give the asset itself. The
// index is clamped, so 7 in a list of 3 gives the last one; an empty list gives null, which
// callers must check.
const AssetClass* logistix_craft_class(int type, int index) {
    const AssetClass* asset = player_asset_class();
    if (!asset || type < 1 || type > 3) return asset;
    const int count = type == 1 ? asset->fc_count() : type == 2 ? asset->sc_count() : asset->oc_count();
    if (count <= 0) return nullptr;
    index = std::clamp(index, 0, count - 1);
    return type == 1 ? asset->fc_at(index) : type == 2 ? asset->sc_at(index) : asset->oc_at(index);
}

namespace {

bool fe_asset_is_capital(const AssetClass& a) {
    return platform::equal_nocase(a.type_name, "cruiser") || platform::equal_nocase(a.type_name, "carrier") ||
           platform::equal_nocase(a.type_name, "transport");
}

// The cargo bay of the player's small craft: its class's with a capital
// asset, else the asset's own.
int fe_craft_cargo_capacity(int type) {
    const AssetClass* asset = player_asset_class();
    if (!asset) return 0;
    if (!fe_asset_is_capital(*asset)) return asset->cargo_bay_capacity();
    const AssetClass* craft = logistix_craft_class(type, fe_craft_index_cache);
    return craft ? craft->cargo_bay_capacity() : 0;
}

}  // namespace

// Stacks the pictures of each state into one tall strip, item i starting at row i * item_height:
// item 3 of height 20 is at row 60. The caller releases both strips.
void fe_strip_build(fe_bitmap strip[2], const fe_bitmap (*pairs)[2], int count, int item_height, int width) {
    for (int state = 0; state < 2; ++state) {
        fe_bitmap::create(strip[state], nullptr, item_height * count, width);
        for (int i = 0; i < count; ++i) {
            const fe_bitmap& b = pairs[i][state];
            fe_bitmap::copy_part(strip[state], b, 0, 0, b.height, b.width, i * item_height, 0, false);
        }
    }
}

int bay_capacity_of(int bay) {
    const AssetClass* asset = player_asset_class();
    if (!asset) return 0;
    if (bay == 0 || bay == 1)
        return bay < asset->cargo_bay_count() ? asset->cargo_bay_capacity() / asset->cargo_bay_count() : 0;
    if (bay == 2 || bay == 3)
        return bay - 2 < asset->weapon_bay_count() ? asset->weapon_bay_capacity() / asset->weapon_bay_count() : 0;
    return 0;
}

// Bay numbers mean different things by ship kind, taken from the cache: kind 0 uses the asset's
// four bay numbers, kinds 2 and 3 just bays 0 and 1. Anything else has no room.
int fe_bay_capacity(int bay) {
    const AssetClass* asset = player_asset_class();
    if (!asset) return 0;
    switch (fe_ship_kind_cache) {
        case 0: return bay_capacity_of(bay);
        case 2:
            if (bay == 0) return fe_craft_cargo_capacity(2);
            if (bay == 1) {
                const int i = fe_craft_index_cache;
                // The index is checked against 16 before sc is read, and a drone value of 99 gives
                // no capacity.
                return gamer && i >= 0 && i < 16 && gamer->sc[i].drone != 99 ? 1000 : 0;
            }
            return 0;
        case 3:
            if (bay == 0) return fe_craft_cargo_capacity(3);
            return bay == 1 ? 10 : 0;
        default: return 0;
    }
}

int fe_craft_class_count(int kind) {
    const AssetClass* asset = player_asset_class();
    switch (kind) {
        case 0: return 4;
        case 1: return asset ? asset->fc_count() : 0;
        case 2: return asset ? asset->sc_count() : 0;
        case 3: return asset ? asset->oc_count() : 0;
        default: return 0;
    }
}

void fe_draw_deck_tabs() {
    const int kind = fe_ship_type();
    // first is the lowest tab to blank: 1 for kind 1, 2 for kinds such as 2 and 3, and 3 for kinds
    // 0 and 4, which skips the loop.
    const int first = kind == 0 || kind == 4 ? 3 : kind == 1 ? 1 : 2;
    for (int tab = first; tab <= 2; ++tab) {
        const fe_hotspot& t = logistix_tab_spots[tab];
        fe_bitmap blank;
        fe_bitmap::create(blank, nullptr, t.bottom - t.top + 5, t.right - t.left + 2);
        blank.blit(t.top, t.left, false);
        blank.release();
    }
    if (first > 2) return;
    // The tabs follow fe_ship_type() while the class comes from the cached kind and index, so the
    // caches must match the ship on show.
    const AssetClass* craft = logistix_craft_class(fe_ship_kind_cache, fe_craft_index_cache);
    const bool marked = craft && ((kind == 1 && craft->has_system(5)) || (kind == 3 && craft->has_system(4)));
    if (marked) logistix_tab_marker.blit(logistix_tab_spots[first].top + 3, logistix_tab_spots[first].left, false);
}

// The shared background goes too, so it must be loaded again before anything such as
// fe_bitmap_slide takes a piece of it.
void fe_release_deck_bitmaps() {
    for (fe_bitmap& deck : logistix_deck_bitmaps) deck.release();
    fe_background.release();
}
