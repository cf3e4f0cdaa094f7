// The HUD of a person on foot (see on_foot.h).
#include "hud/on_foot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/flight_symbols.h"
#include "hud/gauges.h"
#include "hud/helpers.h"
#include "hud/contacts.h"
#include "render/render.h"
#include "hud/nav_display.h"
#include "hud/markers.h"
#include "hud/radar_display.h"
#include "hud/status_line.h"
#include "hud/vdd.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

// Draws what a player on foot sees over the world: the readouts along the bottom, the weapon
// reticle with its lock-on, the weapon zoom and the vision overlay. Each drawing entry gets the
// person from foot_player_body, and those that show the held item read it through foot_hand_of.
// Small functions of plain values make the digits, texts and layouts, which the drawing code then
// scales to the screen. Two things last between frames: this icon state, which is taken, drawn and
// then advanced, and the lock handle and countdown in the person's state, which the reticle steps
// once a frame.
foot_icon_state foot_icon;

namespace on_foot_detail {

constexpr int fuel_full_ms = 60000;
constexpr int jetpack_item = 296, backpack_item = 294;
constexpr int text_palette = 95, strip_palette = 14;

// Kept between frames (see bitmap_names.h).
bitmap* icon_bitmap(const std::string& name) {
    // Allocated on first use and never deleted, so no static destructor releases bitmaps at
    // program exit.
    static bitmap_name_cache* const kept = new bitmap_name_cache(BITMAP_TGA, BITMAP_FORMAT_8888, BITMAP_PURGEABLE);
    return name.empty() ? nullptr : kept->get(name.c_str());
}

// A length of 640 x 480 units scaled by the screen height.
int by_height(int n) { return int(int64_t(n) * scene_screen_height() / 480); }

// `step` runs from one character's left edge to the next, so it must exceed `w` to leave a gap; a
// single digit can pass 0.
void segment_text(const std::string& digits, int x, int y, int step, int w, int h, int t) {
    for (size_t i = 0; i < digits.size(); ++i) hud_draw_segment_char(x + int(i) * step, y, w, h, t, digits[i]);
}

// Boxed in the HUD colour with text colour 0.
void boxed(const char* text, int x, int y, int flags) {
    // The colour word holds the box's palette index in its high 16 bits and the text's in its low
    // 16, here 0.
    g2d_text_pal(text, x, y, flags | g2d_text_background, 0, uint32_t(hud_color()) << 16, true);
}

const char* region_name_of(const dynamic& body) {
    // A handle that resolves to no region gives an empty name, so the strip can always append the
    // result.
    const region* r = region_from_handle(body.region);
    return r ? region_display_name(r->name()) : "";
}

PERSON_CLASS* own_person() { return gamer ? gamer->person(0) : nullptr; }

}  // namespace on_foot_detail

// ---- the person ----

dynamic* foot_player_body() {
    dynamic* body = dynamics_player_craft();
    // Null also when the player's craft is not a person, which is how every drawing entry here
    // tells walking from driving or flying.
    const craft_record* c = craft_record_of(body);
    return c && c->kind_body ? body : nullptr;
}

// Clears `hand` first, so a caller that goes on after false reads defaults, as the readouts do
// with the item. True means only that the body has an item manager: with a negative current item
// the state and counts keep their defaults.
bool foot_hand_of(const dynamic& body, foot_hand& hand) {
    hand = {};
    if (const zrItemMgr* m = item_manager_of(body)) {
        hand.item = m->current_item();
        if (hand.item >= 0) {
            hand.state = m->current_item_state();
            hand.loaded = m->item_count(hand.item, hand.state);
            hand.left = m->magazines_left(hand.item, hand.state);
        }
        return true;
    }
    return false;
}

bool foot_vision_on(const dynamic& body) { return fp_die_mode(body); }
int foot_vision_mode(const dynamic& body) { return body.vision_mode; }
bool foot_mouse_turn_active(const dynamic& body) { return person_state(body).mouse_turn_active; }

// ---- the item table ----

const foot_item_entry* foot_item(int item) {
    // name, icon, fire mode, count, rounds, small
    static const foot_item_entry table[foot_item_count] = {
        {"WRISTLASER", "wristlaserico.tga", false, false, false, false},
        {"SCAT1", "scat1ico.tga", false, false, true, false},
        {"SCAT2", "scat2ico.tga", false, false, true, false},
        {"M310", "m310ico.tga", false, false, true, false},
        {"SP911", "sp911ico.tga", false, false, true, false},
        {"ZS10", "zs10ico.tga", true, false, true, false},
        {"ZS12", "zs12ico.tga", true, false, true, false},
        {"FG45", "fg45ico.tga", false, false, true, false},
        {"TL22", "tl22ico.tga", true, false, true, false},
        {"XN32", "xn32ico.tga", true, false, true, false},
        {"GPMG", "gpmgico.tga", false, false, true, false},
        {"PX42", "px42ico.tga", false, false, true, false},
        {"BMP9", "bmp9ico.tga", false, false, true, false},
        {"DTR4A", "dtr4aico.tga", false, false, true, false},
        {"PL12", "pl12ico.tga", false, false, true, false},
        {"HD4SG", "hd4sgico.tga", false, false, true, false},
        {"RT41", "rt41ico.tga", false, false, true, false},
        {"HK900", "hk900ico.tga", false, false, true, false},
        {"LR12", "lr12ico.tga", false, false, true, false},
        {"HORNET", "hornetico.tga", false, false, true, false},
        {"KLMP", "klmpico.tga", false, false, true, false},
        {"GLE22", "gle22ico.tga", true, false, true, false},
        {"A9MAG", "a9magico.tga", false, false, true, false},
        {"SABRE", "sabreico.tga", true, false, true, false},
        {"FGRENADE", "grenadeico.tga", false, true, false, true},
        {"SGRENADE", "grenadeico.tga", false, true, false, true},
        {"PGRENADE", "grenadeico.tga", false, true, false, true},
        {"BGRENADE", "grenadeico.tga", false, true, false, true},
        {"APM", "apmico.tga", false, true, false, true},
        {"", nullptr, false, false, true, false},
        {"", nullptr, false, false, true, false},
        {"DIE", nullptr, false, false, true, false},
        {"TDU", nullptr, false, false, true, false},
        {"WDU", nullptr, false, false, true, false},
        {"PSU", nullptr, false, false, true, false},
        {"PRL", nullptr, false, false, true, false},
        {"PSS", nullptr, false, false, true, false},
    };
    // The item number is the row's index, and foot_item_has_reticle, foot_item_locks_on and
    // foot_zoom_ammo_text test the same numbers as literals. A row inserted in the middle would
    // shift them all. Numbers outside the table, such as the jet pack's 296, give null.
    return item >= 0 && item < foot_item_count ? &table[item] : nullptr;
}

// ---- the icon ----

void foot_icon_take(foot_icon_state& s, int item, int state, int rounds, int magazines) {
    // Called each frame while the person has an item manager. An item with an icon resets the
    // slide to 0, so the slide only grows while the hand holds nothing that can be shown.
    const foot_item_entry* e = foot_item(item);
    if (!e || !e->icon) return;  // the stored icon slides away
    // After more than half a second without an icon the old one has left, so the new one rises
    // from below over 250 ms. A quicker swap replaces the picture in place.
    if (s.slide_ms > 500) s.drop_ms = 250;
    s.slide_ms = 0;
    s.icon = e->icon;
    s.rounds = rounds;
    s.magazines = magazines;
    // The state counts from 0 and the readout from 1.
    s.fire_mode = state + 1;
    s.fire_mode_flag = e->fire_mode;
    s.count_flag = e->count;
    s.rounds_flag = e->rounds;
    s.small = e->small;
}

// Must follow draw_icon in the frame: foot_icon_take has just zeroed the slide, and advancing
// before the draw would shift a held icon left by one frame's time.
void foot_icon_advance(foot_icon_state& s, int frame_ms) {
    const int ms = std::max(0, frame_ms);
    // Held well past the screen's width so a long walk cannot overflow it.
    s.slide_ms = std::min(s.slide_ms + ms, 1 << 24);
    s.drop_ms = std::max(0, s.drop_ms - ms);
}

// Always exactly `count` characters, filled from the right with leading zeros. A negative value
// counts as 0 and a value too long keeps its low digits: 7 in two digits is "07", 123 is "23".
// Callers index the result without checking because of this fixed length.
std::string hud_digits(int value, int count) {
    std::string out(size_t(std::max(0, count)), '0');
    int v = std::max(0, value);
    for (int i = count - 1; i >= 0; --i, v /= 10) out[size_t(i)] = char('0' + v % 10);
    return out;
}

// Two digits up to 99 and three above: 7 gives "07", 120 gives "120". draw_packs picks its
// starting position by this length.
std::string foot_armour_digits(int armour) { return hud_digits(armour, armour > 99 ? 3 : 2); }

// 45000 ms of the full 60000 gives 75. The product is taken in 64 bits because fuel_ms * 100 would
// overflow an int above about 21 million.
int foot_fuel_percent(int fuel_ms) { return std::clamp(int(int64_t(fuel_ms) * 100 / on_foot_detail::fuel_full_ms), 0, 100); }

void foot_stat_values(const PERSON_CLASS* person, int& t, int& m, int& n) {
    t = person ? person->skill : 0;
    m = person ? person->health : 0;
    n = person ? person->fatigue : 0;
}

// A negative figure means that none is drawn, which is how the N row goes without one. The other
// rows fall under the same rule: T at 20 with an armour byte of 30 shows 50, but with a byte of 90
// it comes to -10 and is left out.
void foot_stat_rows(int t, int m, int n, int armour_byte, int medical_byte, foot_stat_row out[3]) {
    out[0] = {'T', t, t * 4 - armour_byte};
    out[1] = {'M', m, m * 2 - medical_byte};
    out[2] = {'N', n, -1};
}

// A jet pack wins over a backpack: (1, 3) gives 1, (0, 3) gives 2 and (0, 0) gives 0.
int foot_pack_kind(int jetpacks, int backpacks) {
    if (jetpacks < 1 && backpacks > 0) return 2;
    return jetpacks > 0 ? 1 : 0;
}

std::string foot_rank_line(const char* rank, const char* name, int points, int item) {
    const foot_item_entry* e = foot_item(item);
    char text[160];
    // Null strings and unknown items become empty text, and a line beyond 159 characters is cut to
    // fit the buffer.
    std::snprintf(text, sizeof text, "%s %s ( %d ) %s", rank ? rank : "", name ? name : "", points, e ? e->name : "");
    return text;
}

namespace on_foot_detail {

void draw_icon(foot_icon_state& s) {
    if (s.icon.empty()) return;
    const int height = scene_screen_height();
    const int iw = s.small ? 48 : 128, ih = s.small ? 48 : 64;
    // Moves the icon right to leave room for the fire mode digit at the left edge.
    const int offset = s.fire_mode_flag ? w_units(16) : 0;
    if (bitmap* b = icon_bitmap(s.icon)) {
        const int left = offset - s.slide_ms, right = offset + by_height(iw - s.slide_ms);
        // The drop time serves as a distance, one unit a millisecond. On a 480-line screen a drop
        // of 250 puts a 64-high icon at 664 to 730, wholly below the edge, and at 0 it rests at
        // 414 to 480.
        const int bottom = height + h_units(s.drop_ms), top = height - h_units(ih - s.drop_ms) - 2;
        g2d_draw_bitmap(top, bottom, left, right, b, 3, 0xFFFFFFFFu);
    }
    if (s.fire_mode_flag)
        segment_text(hud_digits(s.fire_mode, 1), w_units(4) - s.slide_ms / 3, h_units(440 + s.drop_ms), 0, w_units(8),
                     h_units(8), 1);
    // The numbers move sideways at a third of the slide, so they trail behind the icon as it
    // leaves.
    if (s.rounds_flag) {
        const int x = by_height(iw - s.slide_ms / 3) + offset, y = h_units(430 + s.drop_ms);
        segment_text(hud_digits(s.rounds, 2), x, y, w_units(20), w_units(12), h_units(12), 2);
        // The magazines go in smaller digits under the rounds; above 99 only the last two digits
        // show.
        hud_draw_segment_char(x + w_units(6), y + h_units(30), w_units(8), h_units(7), 1,
                              hud_digits(s.magazines, 2)[0]);
        hud_draw_segment_char(x + w_units(18), y + h_units(30), w_units(8), h_units(7), 1,
                              hud_digits(s.magazines, 2)[1]);
    }
    // Thrown items have no magazines, so `rounds` alone is their count. No table row sets both
    // this flag and the rounds flag, so the two readouts never overlap.
    if (s.count_flag) {
        const int x = by_height(iw + 12 - s.slide_ms / 3) + offset;
        segment_text(hud_digits(s.rounds, 2), x, h_units(435 + s.drop_ms), w_units(20), w_units(12), h_units(12), 2);
    }
}

void draw_packs(const dynamic& body) {
    PERSON_CLASS* person = own_person();
    const int jetpacks = person ? person->items[jetpack_item] : 0;
    const int backpacks = person ? person->items[backpack_item] : 0;
    const int bottom = scene_screen_height() - 2, top = bottom - h_units(50);
    const int kind = foot_pack_kind(jetpacks, backpacks);
    if (kind == 2) {
        if (bitmap* b = icon_bitmap("backpackico.tga")) g2d_draw_bitmap(top - 2, bottom - 2, w_units(298), w_units(346), b, 3, 0xFFFFFFFFu);
    } else if (kind == 1) {
        if (bitmap* b = icon_bitmap("jetpackico.tga")) g2d_draw_bitmap(top, bottom, w_units(298), w_units(346), b, 3, 0xFFFFFFFFu);
        // For a person the fuel is read from the body's stamina field, in milliseconds. The same
        // percentage fills a bar on either side of the icon.
        const int percent = foot_fuel_percent(body.stamina);
        hud_draw_vbar_gauge(w_units(290), bottom - h_units(2), w_units(296), top, percent, percent, 1, true);
        hud_draw_vbar_gauge(w_units(344), bottom - h_units(2), w_units(350), top, percent, percent, 1, true);
    }
    // Armour.
    if (bitmap* b = icon_bitmap("armorico.tga")) g2d_draw_bitmap(top, bottom, w_units(410), w_units(458), b, 3, 0xFFFFFFFFu);
    const int height = scene_screen_height();
    const int y = height - h_units(52) + h_units(10);
    const std::string armour = foot_armour_digits(body.armour);
    // Keeps the last digit in one place beside the armour icon: two digits start at 374 and 394,
    // three at 354, 374 and 394.
    const int first = armour.size() == 3 ? 105 : 85;
    for (size_t i = 0; i < armour.size(); ++i)
        hud_draw_segment_char(w_units(459 - first + 20 * int(i)), y, w_units(12), h_units(12), 2, armour[i]);
}

void draw_stats(const person_foot_state& p) {
    int t = 0, m = 0, n = 0;
    foot_stat_values(own_person(), t, m, n);
    foot_stat_row rows[3];
    foot_stat_rows(t, m, n, p.armour_byte, p.medical_byte, rows);
    const int x = w_units(459);
    for (int k = 0; k < 3; ++k) {
        const int y = scene_screen_height() - h_units(52) + h_units(16 * k);
        hud_draw_segment_char(x, y, w_units(9), h_units(6), 1, rows[k].letter);
        const std::string value = hud_digits(rows[k].value, 2);
        hud_draw_segment_char(x + w_units(15), y, w_units(6), h_units(6), 1, value[0]);
        hud_draw_segment_char(x + w_units(23), y, w_units(6), h_units(6), 1, value[1]);
        // A negative figure is the mark from foot_stat_rows for a row without one.
        if (rows[k].figure < 0) continue;
        const std::string figure = hud_digits(rows[k].figure, 3);
        for (int i = 0; i < 3; ++i)
            hud_draw_segment_char(x + w_units(34 + 8 * i), y, w_units(6), h_units(6), 1, figure[size_t(i)]);
    }
}

void draw_strip(dynamic& body, const person_foot_state& p, int item) {
    // Text still queued is put out before the strip's background is filled, so it cannot come out
    // on top of the strip afterwards.
    if (gfx) gfx->flushText();
    const int y = h_units(415);
    // The palette colour's own alpha is masked off and replaced by 0x40, about a quarter opaque.
    // The strip is 18 pixels high at any resolution, while its position scales.
    g2d_fill_rect(0, y - 10, scene_screen_width() - 1, y + 8,
                  0x40000000u | (hud_palette_argb(strip_palette) & 0xFFFFFFu), false);
    std::string location;
    if (craft_record* c = craft_record_of(&body); c && hud_sos_lamp(*c) == lamp_lit) location = "SOS ";
    location += region_name_of(body);
    g2d_text_pal(location.c_str(), w_units(637), y, 5, 0, text_palette, false);
    // The name may fill its array with no terminator, so the length is bounded by the array's
    // size.
    const std::string name = gamer ? std::string(gamer->name, strnlen(gamer->name, sizeof gamer->name)) : "";
    std::string rank = foot_rank_line(gamer ? player_rank_title() : "", name.c_str(),
                                      gamer ? gamer->points : 0, item);
    // The multiplayer program's debug aid: how old the person's record is.
    if (multiplayer_program && program_log) rank += " " + std::to_string(scene_frame_clock_ms() - int32_t{body.stamp});
    g2d_text_pal(rank.c_str(), w_units(3), y, 1, 0, text_palette, false);
    if (!p.movement_text.empty()) {
        if (body.foot_value_1586) {  // the run lock
            const std::string text = " " + p.movement_text + " ";
            g2d_text_pal(text.c_str(), w_units(480), y, 9 | g2d_text_background, 0, uint32_t(text_palette) << 16,
                         false);
        } else {
            g2d_text_pal(p.movement_text.c_str(), w_units(480), y, 9, 0, text_palette, false);
        }
    }
}

}  // namespace on_foot_detail

void hud_draw_on_foot_readouts() {
    using namespace on_foot_detail;
    cockpit_call_record("hud_draw_on_foot_readouts");
    dynamic* body = foot_player_body();
    if (!body) return;
    person_foot_state& p = person_state(*body);
    foot_hand hand;
    // Without an item manager the icon is neither drawn nor advanced and keeps its state; the
    // packs, stats and strip are drawn all the same.
    const bool carries = foot_hand_of(*body, hand);
    const int item = hand.item;
    if (carries) {
        foot_icon_take(foot_icon, item, hand.state, hand.loaded, hand.left);
        draw_icon(foot_icon);
        foot_icon_advance(foot_icon, scene_frame_ms());
    }
    draw_packs(*body);
    draw_stats(p);
    draw_strip(*body, p, item);
}

// ---- the reticle ----

bool foot_item_has_reticle(int item) { return (item >= 1 && item <= 23) || item == 32; }
// Each of these must also pass foot_item_has_reticle, since the reticle returns before the lock
// step for an item that does not.
bool foot_item_locks_on(int item) { return item == 18 || item == 19 || item == 20 || item == 23 || item == 32; }

// Returns true just once per lock, on the frame the countdown runs out. With 200 ms frames a new
// target goes 500, 300, 100 and then 0, so the third call returns true.
bool foot_lock_step(platform::handle32& lock, int& countdown_ms, platform::handle32 candidate, int frame_ms,
                    bool debug_log) {
    // Losing the target counts as a change too: the null handle is stored and the countdown
    // refilled, so finding the same target again starts over.
    if (candidate.raw != lock.raw) {
        lock = candidate;
        countdown_ms = debug_log ? 100 : 500;
    }
    // A countdown of 0 with the target unchanged means the lock is already made; without this test
    // the sound would play every frame.
    if (countdown_ms == 0 || candidate.raw == 0) return false;
    countdown_ms -= std::max(0, frame_ms);
    if (countdown_ms >= 1) return false;
    countdown_ms = 0;
    return true;
}

std::string foot_lock_countdown_text(int ms) {
    ms = std::max(0, ms);
    char text[32];
    // Seconds and hundredths, rounded down: 1234 ms gives " 1:23 ".
    std::snprintf(text, sizeof text, " %d:%02d ", ms / 1000, ms % 1000 / 10);
    return text;
}

std::string foot_timer_text(int ms) {
    const int s = std::max(0, ms) / 1000;
    char text[32];
    // Minutes and seconds, rounded down: 125000 ms gives " 2:05 ".
    std::snprintf(text, sizeof text, " %d:%02d ", s / 60, s % 60);
    return text;
}

// Both points are in the body's frame. Their difference is turned into the world and then into the
// view by rotation alone, so the positions of body and camera play no part. On false `sx` and `sy`
// are left untouched, and the caller relies on that.
bool foot_muzzle_screen_point(const obj_transform& view, const obj_transform& body, const vec3d& from,
                              const vec3d& to, int& sx, int& sy) {
    const vec3d along = vec3d_sub(to, from);
    const double length = vec3d_length(along);
    // Written as a negated comparison so that a NaN length is refused along with zero.
    if (!(length > 0)) return false;
    // Scaled to length 1 so that the z found below is the cosine of the angle to the view
    // direction; the cosine of 80 degrees is about 0.17.
    const vec3d world = obj_transform_rotate(vec3d_scale(along, float(1 / length)), body);
    const vec3d seen = obj_transform_rotate(world, view);
    const double x = seen.x, y = seen.y, z = seen.z;
    // A direction has no distance: it is projected as a point far along it,
    // where the projection's near-plane offset no longer moves it. Pointing
    // 80 degrees or more from the view it would land far off the screen.
    if (z < 0.17) return false;
    constexpr double far_along = 1000;
    g2d_project(x * far_along, y * far_along, z * far_along, sx, sy);
    return true;
}

void hud_draw_weapon_reticle() {
    using namespace on_foot_detail;
    cockpit_call_record("hud_draw_weapon_reticle");
    dynamic* body = foot_player_body();
    foot_hand hand;
    if (!body || !foot_hand_of(*body, hand)) return;
    // Drawn before the reticle test, so the markers also show with an item that has no reticle.
    hud_draw_object_markers(camera_frame);
    const int item = hand.item;
    if (!foot_item_has_reticle(item)) return;
    person_foot_state& p = person_state(*body);
    // The reticle marks where the held item's muzzle points; an item
    // without a muzzle aims where the view does, at the screen's centre.
    int cx = scene_screen_width() / 2, cy = scene_screen_height() / 2;
    vec3d muzzle, ahead;
    // The result can be ignored: when the muzzle points too far from the view, cx and cy keep the
    // screen's centre.
    if (fp_held_item_muzzle(*body, muzzle, ahead))
        foot_muzzle_screen_point(camera_frame, body->transform, muzzle, ahead, cx, cy);
    object_core* candidate = nullptr;
    if (foot_item_locks_on(item)) {
        candidate = fp_weapon_muzzle(*body);
        // With no target the zero handle is still passed on, which is what makes foot_lock_step
        // drop the old lock.
        const platform::handle32 h = candidate ? head_handle(candidate) : platform::handle32{};
        if (foot_lock_step(p.lock_object, p.lock_countdown_ms, h, scene_frame_ms(), program_log)) {
            cockpit_call_record("sound MENU_SELECT.WAV");
            sound_play("MENU_SELECT.WAV", nullptr, body, 0.0f, 1.0f, 0);
        }
    }
    const int colour = program_log && candidate ? 4 : hud_color();
    {
        g2d_poly poly;
        poly.set_palette_color(colour, 255);
        hud_draw_aim_cross(poly, cx, cy, 12);
    }
    if (item == 32) {
        boxed(" TDU ", cx - w_units(12), cy, 1 | 4);
        boxed(" TDU ", cx + w_units(12), cy, 1);
    }
    if (!candidate) return;
    // The box blinks while the countdown runs and stays steady once locked. Two outlines one pixel
    // apart make it two pixels thick.
    if (p.lock_countdown_ms == 0 || scene_hud_blink()) {
        const int d = w_units(8);
        g2d_box_pal(cx - d, cy - d, cx + d, cy + d, colour, false);
        g2d_box_pal(cx - d - 1, cy - d - 1, cx + d + 1, cy + d + 1, colour, false);
    }
    // Shows the time left until the lock, then the target's name.
    const std::string below = p.lock_countdown_ms ? foot_lock_countdown_text(p.lock_countdown_ms)
                                                  : " " + std::string(full_name(candidate)) + " ";
    boxed(below.c_str(), cx, cy + h_units(12), 8);
    if (item == 32) {
        const int timer = designation_timer_of(*candidate);
        if (timer != 0) boxed(foot_timer_text(timer).c_str(), cx, cy - h_units(12), 8 | 2);
    }
}

// ---- the optics ----

std::string foot_zoom_ammo_text(int item, int state, int rounds, int magazines) {
    char text[64];
    // Items 5 to 9 put their fire mode in front: item 5 in state 1 with 30 rounds and 4 magazines
    // reads " 2:30/4 ".
    if (item >= 5 && item <= 9) std::snprintf(text, sizeof text, " %d:%d/%d ", state + 1, rounds, magazines);
    else std::snprintf(text, sizeof text, " %d/%d ", rounds, magazines);
    return text;
}

std::string foot_zoom_text(float zoom) {
    char text[32];
    // Two decimals, so 2.5 reads " X2.50 "; the width of 3 never pads, as the shortest number
    // already has four characters.
    std::snprintf(text, sizeof text, " X%3.2f ", double(zoom));
    return text;
}

namespace on_foot_detail {

// Texture-stage state COLORARG2 and its vertex-colour argument.
constexpr int tss_colorarg2 = 3, ta_diffuse = 0;

// A quarter mask four times, mirrored about the screen's centre.
void draw_mask(const char* name, uint32_t colour) {
    bitmap* b = icon_bitmap(name);
    if (!b) return;
    const int w = scene_screen_width(), cx = w / 2, cy = scene_screen_height() / 2;
    // The four quarters form a square as wide as the screen, so a round opening stays round. On
    // 1920 by 1080 it runs from y -420 to 1500 and the excess falls off the screen. Each call
    // names the outer edges first and the centre second, and that swapped order does the
    // mirroring.
    g2d_draw_bitmap(cy - w / 2, cy, 0, cx, b, 2, colour);
    g2d_draw_bitmap(cy - w / 2, cy, w, cx, b, 2, colour);
    g2d_draw_bitmap(cy + w / 2, cy, 0, cx, b, 2, colour);
    g2d_draw_bitmap(cy + w / 2, cy, w, cx, b, 2, colour);
}

}  // namespace on_foot_detail

void hud_draw_weapon_zoom() {
    using namespace on_foot_detail;
    cockpit_call_record("hud_draw_weapon_zoom");
    hud_draw_object_markers(camera_frame);
    const int w = scene_screen_width(), cx = w / 2, cy = scene_screen_height() / 2;
    // 29 percent of the width, so 1920 pixels give a radius of 556; the inner circle has half of
    // that.
    const int r = w * 29 / 100, colour = hud_color();
    g2d_circle(cx, cy, r, colour, 255);
    g2d_circle(cx, cy, r / 2, colour, 255);
    {
        g2d_poly poly;
        poly.set_palette_color(colour, 255);
        poly.setClip(false);
        // The four hairs stop 8 units short of the centre, leaving the aiming point clear.
        poly.line(cx, cy - r, cx, cy - w_units(8));
        poly.line(cx, cy + w_units(8), cx, cy + r);
        poly.line(cx + r, cy, cx + w_units(8), cy);
        poly.line(cx - r, cy, cx - w_units(8), cy);
    }
    boxed(foot_zoom_text(weapon_zoom).c_str(), cx - r + 4, cy - h_units(2), 2);
    dynamic* body = foot_player_body();
    // Without a person or an item manager only the ammunition line is missing; the scope itself is
    // still drawn.
    if (foot_hand hand; body && foot_hand_of(*body, hand)) {
        const std::string ammo = foot_zoom_ammo_text(hand.item, hand.state, hand.loaded, hand.left);
        boxed(ammo.c_str(), cx - r + 4, cy + h_units(2), 0);
    }
    // Comes after the markers and hairs so that its black covers whatever was drawn outside the
    // opening.
    draw_mask("mask01.tga", 0xFF000000u);
}

// Lays three panels side by side between margins of a twelfth of the width, centred vertically. At
// 1200 by 900, a is 100, e is 1100, b is (1200 - 100 - 100 - 4) / 3 = 332, top is 284 and bottom
// is 616. The 4 stands for two gaps of 2 pixels between the panels.
foot_vision_layout foot_vision_layout_of(int width, int height) {
    foot_vision_layout l{};
    l.a = width / 12;
    l.e = width - width / 12;
    l.b = (width - width / 12 - l.a - 4) / 3;
    l.top = (height - l.b) / 2;
    l.bottom = (height + l.b) / 2;
    return l;
}

// Every mode other than 2 and 3 reads as TVM, including the 0 used when there is no person.
const char* foot_vision_text(int mode) { return mode == 2 ? " EVM " : mode == 3 ? " IVM " : " TVM "; }
const char* foot_vision_mask(int mode) { return mode == 3 ? "mask04.tga" : "mask03.tga"; }

void hud_draw_vision_overlay() {
    using namespace on_foot_detail;
    cockpit_call_record("hud_draw_vision_overlay");
    dynamic* body = foot_player_body();
    const int mode = body ? foot_vision_mode(*body) : 0;
    // Alpha testing could reject faint mask pixels outright, so it goes off before the mask is
    // drawn.
    g2d_device_state(g2d_rs_alphatestenable, 0);
    const int w = scene_screen_width(), h = scene_screen_height();
    const foot_vision_layout l = foot_vision_layout_of(w, h);
    // A loaded mask takes its colour's second argument from the vertex colour
    // (mode 3's green tint), whatever an earlier draw left on the stage.
    if (gfx && icon_bitmap(foot_vision_mask(mode))) gfx->setTextureStageState(0, tss_colorarg2, ta_diffuse);
    draw_mask(foot_vision_mask(mode), mode == 3 ? 0x0080F000u : 0xFF000000u);
    craft_record* c = craft_record_of(body);
    // Only mode 1 with a craft record gets the three panels; every other case shows the object
    // markers instead.
    if (mode == 1 && c) {
        // The switches are set in the record itself on every frame, so a display turned off
        // elsewhere comes back on in this mode, and nothing here turns it off again afterwards.
        radar_display_on(*c) = 1;
        nav_display_on(*c) = 1;
        vdd_display_on(*c) = 1;
        g2d_poly_alpha batch;
        // The argument orders differ: the radar takes left, right, top, bottom, the other two
        // left, top, right, bottom. At 1200 by 900 the navigation display spans 100 to 430, the
        // radar 432 to 768 and the last panel 770 to 1100.
        hud_draw_radar_display(batch, l.a + l.b, l.e - l.b, l.top, l.bottom, camera_frame);
        hud_draw_nav_display(l.a, l.top, l.a + l.b - 2, l.bottom, camera_frame);
        hud_draw_vdd(l.e - l.b + 2, l.top, l.e, l.bottom);
    } else {
        hud_draw_object_markers(camera_frame);
    }
    boxed(foot_vision_text(mode), l.a, h / 2 - h_units(120), 0);
    boxed(foot_zoom_text(weapon_zoom).c_str(), l.a, h / 2 + h_units(120), 2);
}

// Clears only the icon; the lock handle and countdown belong to the person's state and are not
// touched.
void hud_on_foot_reset() { foot_icon = {}; }
