// The Visual Data Display's dispatcher and its pages 0 (System Status),
// 6 (ACM Status) and 7 (Radar Target Mask), with the stand-in of pages 1
// and 2 until the target view lands.
#include "hud/vdd.h"

#include <cstdio>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/helpers.h"
#include "hud/radar_display.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

namespace vdd_detail {

// Draws one page of a display inside a given rectangle, chosen by the player's craft kind and the
// page number kept in the craft record. hud_draw_vdd paints the background, checks power, routes
// the page, stores the corrected number and calls the page's function, then lays noise over it if
// needed. The pages drawn here look up the player's record again or read global mission state
// rather than receive data. Layouts, text lines and mask rows are built by separate functions that
// return plain data, so the page functions only place and draw them. Code that changes the clip
// rectangle has to restore it on every way out.
constexpr uint32_t background_active = 0x80181864u;
constexpr uint32_t background_idle = 0x40181864u;
constexpr int page_acm = 6;

craft_record* player_record() { return craft_record_of(dynamics_player_craft()); }

// The condition of the display component the viewer's kind reads: the
// carrier's system 15; a small craft's lamp of its own record that stands
// for its display. 100 without a command state or a kind.
int display_condition(const craft_record& c) {
    if (!gamer) return 100;
    if (c.kind_carrier) return gamer->components[15].condition;
    // Owner slots are 1-based and split into blocks of 16, one block per craft kind, so each
    // branch subtracts its block's first slot: support slot 20 reads sc[3]. A slot outside the
    // block for its kind falls through to 100 and never indexes an array.
    const int slot = c.owner_slot;
    if (c.kind_fighter && slot >= 1 && slot <= 16) return gamer->fc[slot - 1].components[12].condition;
    if (c.kind_support && slot >= 17 && slot <= 32) return gamer->sc[slot - 17].components[5].condition;
    if (c.kind_vehicle && slot >= 33 && slot <= 48) return gamer->oc[slot - 33].components[7].condition;
    return 100;
}

// The result indexes both the lamp layouts and the table of light functions, so all three must
// keep the same order. -1 means that no lamps are drawn.
int layout_kind(const craft_record& c) {
    if (c.kind_carrier) return 0;
    if (c.kind_fighter) return 1;
    if (c.kind_support) return 2;
    if (c.kind_vehicle) return 3;
    return -1;
}

// Each inner list is an icon followed by its system numbers, and systems[0] holds how many follow.
// {12, 24, 27, 61, 62} becomes icon 12 with systems {4, 24, 27, 61, 62}. A fifth system number
// would be dropped, and an inner list needs at least the icon because the first element is read
// unchecked.
std::vector<vdd_lamp> lamp_row(std::initializer_list<std::initializer_list<int>> lamps) {
    std::vector<vdd_lamp> row;
    for (const auto& l : lamps) {
        vdd_lamp lamp;
        auto it = l.begin();
        lamp.icon = *it++;
        for (; it != l.end() && lamp.systems[0] < 4; ++it) lamp.systems[1 + lamp.systems[0]++] = *it;
        row.push_back(lamp);
    }
    return row;
}

}  // namespace vdd_detail

// The kinds are tested in order and the first match wins, so a record with the carrier kind set
// counts as a carrier whatever else is set.
vdd_viewer hud_vdd_viewer(const craft_record& c) {
    if (c.kind_carrier) return vdd_viewer::carrier;
    if (c.kind_fighter || c.kind_support || c.kind_vehicle) return vdd_viewer::small_craft;
    if (c.kind_body) return vdd_viewer::on_foot;
    return vdd_viewer::none;
}

// Returns the page to draw now and the page to store. A number outside 0 to 7 draws nothing this
// time but stores a valid start page, 1 on foot and 0 otherwise, so the next draw shows something.
// Pages 3 to 5 are kept for carriers: page 4 stays 4 there, while other viewers get page 6.
vdd_route hud_vdd_route(vdd_viewer viewer, int page) {
    const bool on_foot = viewer == vdd_viewer::on_foot;
    if (page < 0 || page > 7) return {-1, uint8_t(on_foot ? 1 : 0)};
    if (viewer == vdd_viewer::carrier) return {page, uint8_t(page)};
    if (on_foot && page == 0) return {1, 1};
    if (page >= 3 && page <= 5) return {vdd_detail::page_acm, vdd_detail::page_acm};
    return {page, uint8_t(page)};
}

void hud_draw_vdd(int left, int top, int right, int bottom) {
    using namespace vdd_detail;
    craft_record* c = player_record();
    if (!c) return;
    // From here on each return has to restore this clip record.
    hud_clip_record saved;
    hud_save_clip(saved);
    hud_clip_full_screen();
    // The two backgrounds share one colour and differ only in the top byte, 0x80 against 0x40, so
    // the box is more opaque while display 2 is active. It is painted before the power check and
    // therefore also backs the malfunction text.
    g2d_fill_box_alpha(left, right, top, bottom, active_display(*c) == 2 ? background_active : background_idle);
    // Insets the contents by 2 pixels; the pages and the noise use the smaller rectangle.
    left += 2, right -= 2, top += 2, bottom -= 2;
    if (!c->ensure_power(4, 5)) {
        g2d_text_pal(msgtree_lookup("MALFUNCTION"), (left + right) / 2, (top + bottom) / 2, 9, 1, 4, false);
        hud_restore_clip(saved);
        return;
    }
    const vdd_route route = hud_vdd_route(hud_vdd_viewer(*c), vdd_page(*c));
    // Writing the routed page back means that a redirected or invalid number is corrected once and
    // stays corrected.
    vdd_page(*c) = route.stored;
    switch (route.page) {
    case 0: hud_page_system_status(left, right, top, bottom); break;
    case 1: hud_page_target_view(left, right, top, bottom, false); break;
    case 2: hud_page_target_view(left, right, top, bottom, true); break;
    case 3: hud_page_power(left, right, top); break;
    case 4: hud_page_officers(left, right, top, bottom); break;
    case 5: hud_page_support_craft(left, right, top, bottom); break;
    case 6: hud_page_acm(left, right, top, bottom); break;
    // Centres a block of ten lines of h_units(12), the step hud_page_radar_mask uses; change both
    // together.
    case 7: hud_page_radar_mask(left + w_units(16), (top + bottom - 10 * h_units(12)) / 2); break;
    default: break;
    }
    // Comes after the page so that the noise covers its contents.
    if ((c->event_bits & 0x80) || (hud_strip_flags(*c) & 0x20)) g2d_noise(left, top, right, bottom);
    hud_restore_clip(saved);
}

// The tables are built on the first call and then shared, so the returned reference stays valid.
// The index is the one layout_kind gives; a kind outside 0 to 3 gets an empty layout, which
// callers can loop over without a check.
const std::vector<std::vector<vdd_lamp>>& hud_lamp_layout(int kind) {
    using vdd_detail::lamp_row;
    static const std::vector<std::vector<vdd_lamp>> layouts[4] = {
        {lamp_row({{0, 51, 50}, {20, 2}, {3, 52}, {8, 14}, {15, 29}, {10, 20}}),
         lamp_row({{1, 53}, {17, 3}, {2, 54}, {9, 5}, {18, 0}, {12, 24, 27, 61, 62}}),
         lamp_row({{19, 12}, {4, 64}, {11, 13}, {13, 26}, {6, 56}}),
         lamp_row({{21, 15}, {5, 63}, {22, 4}, {14, 30}, {7, 59}})},
        {lamp_row({{24, 0}, {0, 6}, {8, 9}, {20, 12}, {29, 1}}),
         lamp_row({{22, 4}, {3, 7}, {17, 10}, {16, 2}, {11, 5}}),
         lamp_row({{4, 8}, {12, 11}, {19, 14}, {5, 15}})},
        {lamp_row({{24, 0}, {22, 2}, {0, 3}, {3, 4}, {20, 5}}),
         lamp_row({{19, 7}, {17, 8}, {8, 9}, {15, 10}, {5, 11}})},
        {lamp_row({{24, 0}, {22, 3}, {0, 5}, {3, 6}, {20, 7}}),
         lamp_row({{19, 10}, {17, 11}, {8, 12}, {12, 8}, {5, 13}})},
    };
    static const std::vector<std::vector<vdd_lamp>> none;
    return kind >= 0 && kind < 4 ? layouts[kind] : none;
}

void hud_page_system_status(int left, int right, int top, int bottom) {
    using namespace vdd_detail;
    craft_record* c = player_record();
    if (!c) return;
    hud_clip_record saved;
    hud_save_clip(saved);
    // Keeps lamps and noise inside the page; both the early return and the normal end must undo
    // it.
    g2d_set_clip(left, top, right, bottom);
    const int w = w_units(24), h = h_units(20), dx = w + 2, dy = h + 2;
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    g2d_untextured_begin();
    const int kind = layout_kind(*c);
    int condition = 100;
    if (kind >= 0) {
        condition = display_condition(*c);
        // The limit is random, from 10 to 24, and drawn afresh on each call, so a damaged display
        // flickers. Below 10 the page is always blank and from 24 up it is always drawn; at 15 it
        // is blank for 9 of the 15 possible values.
        if (condition < crt::rand() % 15 + 10) {
            g2d_untextured_end();
            hud_restore_clip(saved);
            return;
        }
        // Centres the grid for four, three or two rows, matching the number of rows in each
        // layout.
        int y = kind == 0 ? cy - dy - h : kind == 1 ? cy - h - h / 2 : cy - h;
        // Carrier rows hold up to six lamps, the others up to five. With w = 24 and dx = 26 a
        // carrier row starts at cx - 76 and the others at cx - 65. Shorter rows start at the same
        // x and leave their right end open.
        const int x0 = kind == 0 ? cx - w - 2 * dx : cx - 2 * dx - dx / 2;
        using light_fn = void (*)(int, int, int, int, int, const int32_t*);
        // Ordered as layout_kind numbers the kinds.
        static constexpr light_fn lights[4] = {hud_draw_system_light, hud_draw_fighter_light, hud_draw_shuttle_light,
                                               hud_draw_vehicle_light};
        for (const std::vector<vdd_lamp>& row : hud_lamp_layout(kind)) {
            int x = x0;
            for (const vdd_lamp& lamp : row) {
                lights[kind](x, y, w, h, lamp.icon, lamp.systems);
                x += dx;
            }
            y += dy;
        }
    }
    g2d_untextured_end();
    // Noise starts below 90, well before the display begins to blank out. Without a layout the
    // condition stays 100 and no noise is drawn.
    if (condition < 90) g2d_noise(left, top, right, bottom);
    hud_restore_clip(saved);
}

// Splits minutes into days, hours and minutes: 3000 gives "002:02:00". Negative input counts as 0,
// and days above 999 widen the first field instead of wrapping.
void hud_format_ddhhmm(char* out, size_t size, int minutes) {
    if (!out || size == 0) return;
    if (minutes < 0) minutes = 0;
    std::snprintf(out, size, "%03d:%02d:%02d", minutes / 1440, (minutes / 60) % 24, minutes % 60);
}

std::vector<acm_line> hud_acm_lines() {
    const int state = mission_objectives.phase;
    const mission_objective* objective = mission_current_objective();
    // The times are meaningful only with a current objective and a phase in this range; otherwise
    // the theatre and the three time lines show dashes.
    const bool active = objective && state >= objective_running && state <= objective_completed;
    int32_t start = 0, end = 0, next = 0;
    int start_colour = 8, end_colour = 8, next_colour = 8;
    std::string theatre = "--------";
    if (active) {
        start = objective->run_time, end = objective->wrap_up_time, next = objective->pause;
        start_colour = end_colour = next_colour = 95;
        // Minutes left until the next phase change, held at 0 once that time has passed. With
        // next_time 5000 and a clock of 4910 it is 90, shown as "000:01:30". Without a gamer the
        // clock counts as 0.
        int32_t remain = mission_objectives.next_time - (gamer ? gamer->clock_minutes : 0);
        if (remain < 0) remain = 0;
        // One of the three times becomes the countdown, in its own colour. Times of earlier phases
        // go to 0 in colour 8, while later ones keep the objective's planned durations in colour
        // 95.
        if (state == objective_running) {
            start_colour = 79, start = remain;
        } else if (state == objective_ended) {
            start_colour = 8, end_colour = 79, start = 0, end = remain;
        } else {
            start_colour = end_colour = 8, next_colour = 99, start = end = 0, next = remain;
        }
        const region* r = region_from_handle(region_handle(objective->region));
        theatre = region_display_name(r ? r->name() : nullptr);
    }
    auto time_text = [active](int32_t minutes) {
        // The dashes have the same nine characters as a formatted time.
        if (!active) return std::string("---:--:--");
        char text[24];
        hud_format_ddhhmm(text, sizeof text, minutes);
        return std::string(text);
    };
    std::vector<acm_line> lines;
    lines.push_back({"HUD_A_ACM", msgtree_lookup("HUD_STATUS"), 7});
    lines.push_back({"HUD_A_THEATRE", theatre, 7});
    lines.push_back({"HUD_A_START", time_text(start), start_colour});
    lines.push_back({"HUD_A_END", time_text(end), end_colour});
    lines.push_back({"HUD_A_NEXT", time_text(next), next_colour});
    lines.push_back({"HUD_A_VIO", std::to_string(gamer ? int(gamer->violations) : 0), 7});
    lines.push_back({"HUD_A_EXP", std::to_string(gamer ? gamer->points : 0), 7});
    const char* rank = gamer ? player_rank_title() : "";
    // A null title becomes an empty text, because a std::string must not be built from a null
    // pointer.
    lines.push_back({"HUD_A_RANK", rank ? rank : "", 7});
    const char* caste = gamer ? gamer->caste_name() : "";
    lines.push_back({"HUD_A_CAREER", caste ? caste : "", 7});
    return lines;
}

void hud_page_acm(int left, int right, int top, int bottom) {
    const int half = (right - left) >> 1, eighth = (right - left) >> 3;
    // Labels and values share this x, three eighths of the width from the left: 60 pixels in for a
    // width of 160.
    const int x = left + half - eighth;
    const int lh = h_units(12);
    // Ten line heights for nine lines, since the first one takes two. Adding a line to
    // hud_acm_lines means raising this number to keep the block centred.
    int y = (top + bottom - 10 * lh) / 2;
    bool first = true;
    for (const acm_line& line : hud_acm_lines()) {
        g2d_text_pal(msgtree_lookup(line.key), x, y, 4, 0, 7, false);
        g2d_text_pal(line.value.c_str(), first ? x + 3 : x, y, 0, 0, uint32_t(line.colour), false);
        y += first ? 2 * lh : lh;
        first = false;
    }
}

// Mode 3 selects the locator names and every other mode the plain ones; the two tables use
// separate bits of the same mask. A row is lit when at least one of its bits is set, so mask 0x24
// in a plain mode lights HUD_RTM_PERSONNEL and HUD_RTM_CRAFT. Table order is the order on screen.
std::vector<mask_row> hud_radar_mask_rows(int mode, int32_t mask) {
    struct entry {
        const char* key;
        int32_t bits;
    };
    static constexpr entry plain[] = {{"HUD_RTM_PERSONNEL", 0x4},     {"HUD_RTM_CRAFT", 0x20},
                                      {"HUD_RTM_RADAR", 0x100},       {"HUD_RTM_TACTICAL", 0x10},
                                      {"HUD_RTM_STRATEGIC", 0x40},    {"HUD_RTM_FRIENDLY", 0x4000},
                                      {"HUD_RTM_ENEMY", 0x2000},      {"HUD_RTM_MISSILEMINE", 0x200},
                                      {"HUD_RTM_NAVIGATION", 0x8},    {"HUD_RTM_MISC", 0x1}};
    static constexpr entry locator[] = {{"HUD_RTM_COMMAND_CRAFT", 0x10000}, {"HUD_RTM_FIGHTERS", 0x20000},
                                        {"HUD_RTM_SHUTTLES", 0x40000},      {"HUD_RTM_OTHER_CRAFTS", 0x80000},
                                        {"HUD_RTM_PROBES", 0x100000},       {"HUD_RTM_PERSONNEL2", 0x400000},
                                        {"HUD_RTM_MINING_DRONES", 0x200000}, {"HUD_RTM_ALL", 0x7F0000},
                                        {"HUD_RTM_NONE", 0x7F0000}};
    std::vector<mask_row> rows;
    if (mode == 3) {
        for (const entry& e : locator) rows.push_back({e.key, (mask & e.bits) != 0});
    } else {
        for (const entry& e : plain) rows.push_back({e.key, (mask & e.bits) != 0});
    }
    return rows;
}

// Takes x and y as the top of the list and draws downwards without setting a clip of its own.
// Unlit rows are drawn too, in colour 68 instead of 111, so rows keep their places as the mask
// changes.
void hud_page_radar_mask(int x, int y) {
    craft_record* c = vdd_detail::player_record();
    if (!c) return;
    const int step = h_units(12);
    for (const mask_row& row : hud_radar_mask_rows(radar_target_mode(*c), c->radar_mask)) {
        g2d_text_pal(msgtree_lookup(row.key), x, y, 0, 0, row.lit ? 111 : 68, false);
        y += step;
    }
}
