// NAVITRON: the map's polling (drag and arrow scrolling, the click that
// picks a destination), the destination block below the map and the chart
// look-ups the set-up step shares.
#include "frontend/navitron.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/core.h"
#include "frontend/kit_text.h"
#include "frontend/shell.h"
#include "frontend/stand_ins.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"

// Runs a scrolling chart on which a click sets the player's next destination. navitron_screen
// drives the steps: set-up once, polling while the answer is 2, then closing. A poll either drags
// the map or goes on to the screen menu, the arrow keys and the click, which is turned into a
// chart region, stored on the player and shown below the map. The scroll position, the map bitmap
// and the last label made are shared by these functions, and both ways of scrolling pass through
// the clamp before the map is drawn.
float navitron_scroll_x = 0, navitron_scroll_y = 0;
fe_bitmap navitron_map;
int16_t navitron_state = 1;
int16_t navitron_info_drawn = 0;
std::string navitron_prev_destination;
int32_t navitron_next_screen = 0;
int (*navitron_setup_hook)() = navitron_setup_none;

namespace {

constexpr uint32_t nv_green = 0xff55ff55u, nv_red = 0xffff0000u;
constexpr int nv_vk_left = 37, nv_vk_up = 38, nv_vk_right = 39, nv_vk_down = 40;
constexpr int nv_navigations_officer = 4;
constexpr int nv_trained = 34;
constexpr int nv_autopilot_item = 435;

// The mouse position in the first poll that found button bit 2 down. It stays fixed until a poll
// finds the bit clear, so the direction is measured from the start of the drag and not from the
// previous poll.
struct nv_drag {
    int x = 0, y = 0;
    bool down = false;
};
struct nv_arrow {
    // A change of key restarts `since`, the clock reading from which the step of a held key grows.
    int key = 0;  // the held key of the axis, 0 none
    uint32_t since = 0;
};

nv_drag nv_anchor;
nv_arrow nv_horizontal, nv_vertical;
// The buttons as the last comparing poll saw them. Only a change from up to down counts as a
// press, so a button held over many polls picks once.
int nv_last_buttons = 0;
std::string nv_label;

uint32_t nv_clock() { return fe_host.clock_ms ? fe_host.clock_ms() : elapsed_ms(); }
bool nv_key_held(int vk) { return (platform::get_async_key_state(vk) & 0x8000) != 0; }

int nv_sign(int d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// The label of a fixed text field of the player (upper-cased in place).
template <size_t N>
std::string nv_label_of(char (&field)[N]) {
    // The label code walks the text up to its zero byte, so the last byte is forced to zero to
    // keep that walk inside the field.
    field[N - 1] = 0;
    return navitron_region_label(field);
}

}  // namespace

int navitron_setup_none() { return 4; }

int navitron_screen() {
    if (fe_stand_in_player) return fe_stand_in_player(screen_navigation);
    // Without a renderer, or on the text console, nobody sees the screen.
    if (!gfx || console_mode) return screen_3d_view;
    // The polling runs even when the set-up drew nothing (the multiplayer
    // program): the hot keys and the screen menu still lead on.
    navitron_step(1);
    int answer = 2;
    while (answer == 2) answer = navitron_step(2);
    // Only -1 means that `navitron_next_screen` was filled in. Leaving by Alt+Q ends the loop with
    // 4 and answers 0, active_screen having been set in the poll.
    const bool chose = answer == -1;
    // After Alt+Q this is the second close in a row, because the poll has already called
    // navitron_close. Whatever is added to the close must bear being run twice.
    navitron_step(3);
    fe_background.release();
    return chose ? navitron_next_screen : 0;
}

int navitron_step(int step) {
    switch (step) {
        case 1: return navitron_setup_hook ? navitron_setup_hook() : navitron_setup_none();
        case 2: return navitron_poll();
        case 3: return navitron_close();
        default: return 4;
    }
}

int navitron_poll() {
    int mx = 0, my = 0;
    fe_mouse_position(&mx, &my);
    fe_sleep(2);
    const int buttons = fe_mouse_button();
    if (buttons & 2) {
        if (!nv_anchor.down) nv_anchor = {mx, my, true};
        // One pixel per poll towards the side the mouse went, however far.
        navitron_scroll_x += float(nv_sign(mx - nv_anchor.x));
        navitron_scroll_y += float(nv_sign(my - nv_anchor.y));
        navitron_clamp_scroll();
        navitron_draw_map();
        fe_present();
        // A dragging poll ends here, so the menu, the arrow keys and picking wait until the button
        // is up.
        return 2;
    }
    nv_anchor.down = false;
    const int id = fe_run_loop(fe_loop_one_pass | fe_loop_screen_menu);
    if (id >= 0) {
        navitron_next_screen = id;
        return -1;
    }
    navitron_arrow_keys();
    int key = fe_read_key();
    // A button that went down in this poll stands for its key. A key read
    // while the buttons stay as they were still counts, so Alt+Q closes the
    // screen without a click.
    const int now = fe_mouse_button();
    if (now != nv_last_buttons) {
        // From 0 to 1 this gives 1 and the key becomes 13; while the button stays down nothing
        // differs. On release, 1 to 0, it gives 0 and the key that was read stands.
        const int went_down = now & ~nv_last_buttons;
        nv_last_buttons = now;
        if (went_down & 1) key = 13;
        else if (went_down & 2) key = 32;
    }
    if (key == 13 && navitron_state != 3) {
        // Where the click landed.
        fe_mouse_position(&fe_click_x, &fe_click_y);
        navitron_pick_destination();
    }
    if (key != 0x200 + 'Q') return 2;
    active_screen = return_screen;
    return navitron_close();
}

int navitron_close() {
    fe_font_delete(fe_screen_font);
    navitron_map.release();
    return 4;
}

void navitron_draw_map() {
    navitron_map.blit_part(int(navitron_scroll_y), int(navitron_scroll_x), navitron_view_h, navitron_view_w,
                           navitron_view_y, navitron_view_x, false);
}

// The largest offset is the map's size less the view's: on a map 1000 wide it is 1000 - 590 = 410,
// so a scroll of 415 comes back as 410.
void navitron_clamp_scroll() {
    if (navitron_scroll_x < 0) navitron_scroll_x = 0;
    else if (float(navitron_map.width) < navitron_scroll_x + navitron_view_w)
        navitron_scroll_x = float(navitron_map.width - navitron_view_w);
    if (navitron_scroll_y < 0) navitron_scroll_y = 0;
    else if (float(navitron_map.height) < navitron_scroll_y + navitron_view_h)
        navitron_scroll_y = float(navitron_map.height - navitron_view_h);
}

// Grows with the time held: 1 pixel at first, 2 after 500 ms, 5 after 2000 ms.
float navitron_arrow_step(uint32_t held_ms) { return 1.0f + 0.002f * float(held_ms); }

void navitron_arrow_keys() {
    const uint32_t now = nv_clock();
    bool any = false;
    auto axis = [&](nv_arrow& state, int minus, int plus, float& scroll) {
        // With both keys of an axis held, left wins over right and up over down.
        int held = nv_key_held(minus) ? minus : nv_key_held(plus) ? plus : 0;
        if (held == 0) {
            state.key = 0;
            return;
        }
        any = true;
        if (held != state.key) state = {held, now};
        // Unsigned subtraction, so the time held stays right when the millisecond clock wraps
        // round.
        const float step = navitron_arrow_step(now - state.since);
        scroll += held == minus ? -step : step;
    };
    axis(nv_horizontal, nv_vk_left, nv_vk_right, navitron_scroll_x);
    axis(nv_vertical, nv_vk_up, nv_vk_down, navitron_scroll_y);
    navitron_clamp_scroll();
    if (any) navitron_draw_map();
}

// Does nothing unless the skill look-up for officer 4 gives at least 0 and the career is 0, 2 or
// 9. These tests come first, so a refused click draws no random number.
int navitron_pick_destination() {
    if (!gamer || gamer->officer_skill_on_station(nv_navigations_officer) < 0) return 0;
    if (gamer->career != 0 && gamer->career != 2 && gamer->career != 9) return 0;
    const std::string r = navitron_region_at_click();
    // The region the player is already in cannot be picked; this comparison is case-sensitive.
    if (r.empty() || r == fe_field(gamer->nav_name)) return 0;
    gamer->set_nav_second(r.c_str());
    // The autopilot item in use also sets the course of a commander of the carrier.
    if (gamer->get_item_count(nv_autopilot_item) > 0 && fe_ship_type() == 0 &&
        gamer->special_item_state(nv_autopilot_item) == 2)
        gamer->set_nav_target(r.c_str());
    navitron_draw_destinations();
    return 0;
}

// A region at x 100 answers to 91 through 109. Where two regions overlap, the earlier one in the
// table wins.
std::string navitron_region_near(int map_x, int map_y) {
    for (const nav_region& r : nav_regions) {
        const int x = navitron_region_x(r), y = navitron_region_y(r);
        if (x - 10 < map_x && map_x < x + 10 && y - 10 < map_y && map_y < y + 10) return std::string(fe_field(r.name));
    }
    return {};
}

// Training above 34 always reads the click itself, and then no random number is drawn. Otherwise
// one roll in five slips, even for a click on empty chart. A click at (120, 160) with the scroll
// at (300, 50) is map point (400, 150).
std::string navitron_region_at_click() {
    const int training = gamer ? gamer->officer_skill_on_station(nv_navigations_officer) : 0;
    if (training > nv_trained || crt::rand() % 5 > 0) {
        return navitron_region_near(int(float(fe_click_x - navitron_view_x) + navitron_scroll_x),
                                    int(float(fe_click_y - navitron_view_y) + navitron_scroll_y));
    }
    // An untrained officer's slip: any region of the chart, none from an empty one.
    if (nav_regions.empty()) return {};
    const nav_region& r = nav_regions[size_t(crt::rand()) % nav_regions.size()];
    return std::string(fe_field(r.name));
}

void navitron_draw_destinations() {
    if (navitron_state == 3) {
        if (gamer && gamer->instant_action) {
            fe_set_colour(nv_green);
            fe_text_xy(msgtree_lookup("NAVITRON_UNCHARTED"), 285, 215);
        } else {
            fe_set_colour(nv_red);
            fe_text_xy(msgtree_lookup("NAVITRON_WARNING3"), 285, 430);
        }
        return;
    }
    fe_set_colour(nv_green);
    // The fixed lines are drawn once; later calls wipe and redraw only the current destination.
    // The set-up of a newly drawn screen needs the flag at 0 to get them back.
    if (navitron_info_drawn == 0) {
        fe_text_xy(msgtree_lookup("NAVITRON_LOCATION"), 285, 415);
        if (gamer) fe_text_xy(nv_label_of(gamer->nav_name).c_str(), 435, 415);
        fe_text_xy(msgtree_lookup("NAVITRON_PREVDESTINATION"), 285, 433);
        if (navitron_prev_destination.empty()) {
            fe_text_xy("- - - - -", 435, 433);
        } else {
            // A copy, because making the label upper-cases its argument and would change the
            // stored destination.
            std::string previous = navitron_prev_destination;
            fe_text_xy(navitron_region_label(previous.data()).c_str(), 435, 433);
        }
        fe_text_xy(msgtree_lookup("NAVITRON_CURDESTINATION"), 285, 451);
        navitron_info_drawn = 1;
    } else {
        fe_restore_background(448, 430, 20, 180);
        fe_set_colour(nv_green);
    }
    // A second destination equal to the previous one, ignoring case, counts as none chosen and
    // shows dashes.
    if (!gamer || platform::equal_nocase(fe_field(gamer->nav_second), navitron_prev_destination)) {
        fe_text_xy("- - - - -", 435, 451);
    } else {
        fe_text_xy(nv_label_of(gamer->nav_second).c_str(), 435, 451);
    }
}

const nav_region* navitron_region_by_name(const char* name) {
    if (!name) return nullptr;
    for (const nav_region& r : nav_regions)
        if (platform::equal_nocase(fe_field(r.name), name)) return &r;
    return nullptr;
}

const nav_system* navitron_system_of(const char* name) {
    const nav_region* r = navitron_region_by_name(name);
    if (!r) return nullptr;
    for (const nav_system& s : nav_systems)
        if (platform::equal_nocase(fe_field(s.name), fe_field(r->system))) return &s;
    return nullptr;
}

// The result refers to one shared buffer that the next matching call overwrites, so copy it to
// keep it. The comparison after upper-casing is exact, so only chart names stored in upper case
// can match.
const std::string& navitron_region_label(char* text) {
    if (!text) return nv_label;
    for (char* c = text; *c; ++c) *c = platform::upper_ascii(*c);
    for (const nav_region& r : nav_regions) {
        if (fe_field(r.name) != text) continue;
        for (const nav_system& s : nav_systems)
            if (fe_field(s.name) == fe_field(r.system))
                nv_label = std::string(fe_field(r.name)) + "/" + std::string(fe_field(s.name));
    }
    return nv_label;
}

int navitron_region_x(const nav_region& region) { return region.map_x; }
int navitron_region_y(const nav_region& region) { return region.map_y; }

// The close comes first, so the font and the map are released before the state that describes them
// is put back.
void navitron_reset() {
    navitron_close();
    navitron_map.reset();
    navitron_scroll_x = navitron_scroll_y = 0;
    navitron_state = 1;
    navitron_info_drawn = 0;
    navitron_prev_destination.clear();
    navitron_next_screen = 0;
    navitron_setup_hook = navitron_setup_none;
    nv_anchor = {};
    nv_horizontal = nv_vertical = {};
    nv_last_buttons = 0;
    nv_label.clear();
}
