// The Crew Status Display page of the carrier's visual data display: the
// nine officer stations or the eight pilots with their posts, a selection
// bar and the selected person's portrait. The readings come through the
// carrier's tactical computer: a weak one makes the page flicker, garbles
// the post codes and covers the page with static.
#include <cstdio>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/flight_symbols.h"
#include "hud/vdd.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

// Turns the player's craft's stored list and row bytes into a cursor that is back in range, then
// draws the people of that list and marks the chosen one. The page function settles the signal
// first and passes it to each station line, which may alter the post code before it is turned into
// text. The cursor is written back to the craft before drawing, so bar, portrait and the next step
// agree. Officer rows follow this table's order, not the ids: row 2 is person 4, so a row must go
// through the table to reach a person.
const crew_officer_row crew_officer_rows[9] = {
    {0, "HUD_OFF_SELF"},   {2, "HUD_OFF_FLIGHT"},  {4, "HUD_OFF_NAVIGATOR"}, {3, "HUD_OFF_COMMS"},
    {5, "HUD_OFF_COMBAT"}, {8, "HUD_OFF_TACTICAL"}, {6, "HUD_OFF_MEDICAL"},  {7, "HUD_OFF_RESEARCH"},
    {1, "HUD_OFF_CHIEF_ENG"}};

namespace crew_page_detail {

constexpr int tactical_computer = 12;
// Pilots take ids 9 to 16, directly after the officers' 0 to 8.
constexpr int pilots_first_id = 9;

// The condition of the carrier's tactical computer; 0 without a command state.
int tactical_signal() { return gamer ? gamer->components[tactical_computer].condition : 0; }

// The carrier's asset names crew of some kind.
bool has_crew_list(const craft_record& carrier) {
    const AssetClass* asset = craft_record::asset_class(carrier);
    if (!asset) return false;
    // One positive quota is enough; with none, the cursor stays within the officers.
    for (const crew_quota& q : asset->crew)
        if (q.count > 0) return true;
    return false;
}

}  // namespace crew_page_detail

// The list is settled before the row, because the row's limit depends on it: 8 for officers, 7 for
// pilots. With pilots, (0, 9) becomes (1, 0) and (0, -1) becomes (1, 7); without them, (0, -1)
// becomes (0, 8).
crew_cursor hud_crew_row_walk(int list, int row, bool has_pilots) {
    const int hc = has_pilots ? 1 : 0;
    const int last_of_other = hc ? 7 : 8;
    if (list < 0) {
        list = hc, row = last_of_other;
    } else if (list > hc) {
        list = 0, row = 0;
    }
    if (row < 0) {
        if (list == 1) list = 0, row = 8;
        else list = hc, row = last_of_other;
    }
    if (list == 0) {
        if (row > 8) list = hc, row = 0;
    } else if (row > 7) {
        list = 0, row = 0;
    }
    return {list, row};
}

crew_post hud_crew_post(int code) {
    struct span {
        int first, last;
        const char* key;    // text of the key, or
        const char* label;  // a numbered label from `first_number`
        int first_number;
        int colour;
    };
    // Numbering restarts in each span: 750 gives 750 - 745 + 1, so FC6, and 766 in the next span
    // gives FC6 too.
    static constexpr span table[] = {
        {744, 744, "HUD_ON_STATION", nullptr, 0, 95}, {745, 760, nullptr, "FC", 1, 95},
        {761, 776, nullptr, "FC", 1, 95},              {777, 792, "HUD_ESCAPE_POD", nullptr, 0, 95},
        {841, 841, "HUD_TRANSPORTER", nullptr, 0, 95}, {842, 857, nullptr, "SC", 1, 95},
        {859, 859, "HUD_DEPLOYED", nullptr, 0, 95},    {860, 860, "HUD_MEDIBAY", nullptr, 0, 9},
        {861, 861, "HUD_BRIG", nullptr, 0, 95},        {862, 862, "HUD_ESCAPED", nullptr, 0, 95},
        {883, 898, nullptr, "OC", 1, 95},              {32767, 32767, "HUD_QUARTERS", nullptr, 0, 2},
    };
    for (const span& s : table) {
        if (code < s.first || code > s.last) continue;
        if (s.key) return {msgtree_lookup(s.key), s.colour};
        return {std::string(s.label) + std::to_string(code - s.first + s.first_number), s.colour};
    }
    // A code in a gap between the spans, such as 858, lands here, and a garbled code can do so as
    // well.
    return {msgtree_lookup("HUD_IN_TRANSIT"), 2};
}

// The order of the tests is the priority: someone flagged both dead and cloning reads as dead.
crew_post hud_crew_state(bool present, int flags, int code) {
    if (!present) return {"ABSENT", 8};
    if (flags & person_dead) return {msgtree_lookup("HUD_DEAD"), 8};
    if (flags & person_cloning) return {msgtree_lookup("HUD_CLONING"), 8};
    if (flags & person_cloning_suspended) return {msgtree_lookup("HUD_SUSPENDED"), 8};
    return hud_crew_post(code);
}

int hud_crew_garble(int code, int signal) {
    // At 60 the code survives draws 0 to 60; from 90 up no draw is made.
    if (signal >= 90 || signal >= crt::rand() % 100) return code;
    const int g = crt::rand();
    // The added 1 lets the remainder reach the full error: at 60, k is 11 and the offset 0 to 10.
    const int k = (100 - signal) / 4 + 1;
    return (g & 1) ? code + g % k : code - g % k;
}

void hud_crew_station_line(int id, const char* label, int x, int y, int signal) {
    // The page passes 0 for a frame whose reading failed, which blanks label and state together.
    if (signal == 0) return;
    const PERSON_CLASS* q = person_by_id(id);
    const bool present = q && q->is_real();
    // The record keeps no gag state, so a present person's label is lit.
    g2d_text_pal(label ? label : "", x, y, 0, 0, !q || present ? 15 : 8, false);
    int code = present ? q->duty : duty_code::none;
    const int flags = present ? q->flags() : person_dead;
    code = hud_crew_garble(code, signal);
    const crew_post state = hud_crew_state(present, flags, code);
    g2d_text_pal(state.text.c_str(), x + 85, y, 0, 0, uint32_t(state.colour), false);
}

void hud_page_officers(int left, int right, int top, int bottom) {
    using namespace crew_page_detail;
    craft_record* c = craft_record_of(dynamics_player_craft());
    if (!c) return;
    int rh = h_units(12);
    int y = (top + bottom - 10 * rh) / 2;
    const int x = left + 1;
    int s = tactical_signal();
    // The limit is drawn from 10 to 24 each frame: below 10 the text is gone, from 24 it is
    // steady, and 17 passes 8 draws in 15.
    if (s < crt::rand() % 15 + 10) s = 0;
    // The signed casts let a stored 255 count as -1, a step above the first entry.
    const crew_cursor cursor = hud_crew_row_walk(int8_t(crew_page_class(*c)), int8_t(crew_page_member(*c)),
                                                 has_crew_list(*c));
    crew_page_class(*c) = uint8_t(cursor.list);
    crew_page_member(*c) = uint8_t(cursor.row);
    const bool portraits = crew_portraits_on(*c) && target_list_timer == 0;
    if (cursor.list == 0) {
        for (const crew_officer_row& row : crew_officer_rows) {
            hud_crew_station_line(row.id, msgtree_lookup(row.key), x, y, s);
            y += rh;
        }
        if (portraits && active_display(*c) == 2)
            crew_portrait_draw(crew_officer_rows[cursor.row].id, 1, 0, 0, 0, 32, 8, -1, 15);
    } else {
        // The pilots' wider row pitch also feeds the bar position below.
        rh = h_units(12) + h_units(2);
        for (int id = pilots_first_id; id < pilots_first_id + 8; ++id) {
            hud_crew_station_line(id, person_call_sign(id), x, y, s);
            y += rh;
        }
        if (portraits) crew_portrait_draw(cursor.row + pilots_first_id, 1, 0, 0, 0, 32, 8, -1, 15);
    }
    const int bar = top + cursor.row * rh + h_units(19);
    // The bar value is the lower edge; the box reaches 12 units up from it.
    g2d_box_pal(left, bar, right - 1, bar - h_units(12), 7, false);
    if (s < 90) g2d_noise(left, top, right, bottom);
}
