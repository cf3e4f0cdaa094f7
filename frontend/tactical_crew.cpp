// The crew tab's rules apart from drawing: the crew-group and column
// tables, the row texts by group and view, the pages, the duties a person
// may take and the pop-ups' lists, and the crew's preparation when play
// starts from the computer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "frontend/kit_text.h"
#include "frontend/logistix.h"
#include "frontend/shell.h"
#include "frontend/tactical.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"

// Holds the crew tab's tables and turns a group number into slots, row texts and duty choices,
// reading the people from gamer. A group's layout gives its first slot, row count, rows per page
// and column list, and paging, table width and cells all follow from it. crew_next_duty steps
// through the duty codes and asks the allow tests about them, and crew_duty_choices repeats that
// until the cycle closes. Both also depend on the crew_group global, so it has to match the
// person's group before they are called. tactical_launch_step stands apart: it settles the crew
// once, when play starts.
const crew_group_layout crew_groups[crew_group_count + 1] = {
    {0, 0, 1, 20, 90, 0, {}},
    {0, 9, 9, 20, 90, 7, {0, 2, 3, 4, 5, 10, 13}},
    {9, 8, 8, 20, 90, 7, {1, 2, 3, 4, 5, 10, 13}},
    {17, 20, 20, 15, 69, 7, {11, 2, 3, 4, 5, 10, 13}},
    {37, 20, 20, 15, 69, 7, {11, 2, 3, 4, 5, 10, 13}},
    {57, 20, 20, 15, 69, 7, {11, 2, 3, 4, 5, 10, 13}},
    {77, 40, 20, 15, 69, 8, {11, 2, 3, 4, 5, 10, 12, 13}},
    {117, 40, 10, 20, 90, 7, {1, 2, 3, 4, 5, 10, 13}},
    {157, 40, 20, 15, 69, 7, {11, 2, 3, 4, 5, 10, 13}},
};

// An entry's position is the column number used in crew_groups, in the switch of crew_row_texts
// and in crew_cell_shown, so entries cannot be reordered on their own. The last entry has a null
// second heading, which code that prints headings has to test for.
const crew_column crew_columns[crew_column_count] = {
    {"", "TITLE", 120, 0},          {"", "NAME", 120, 0},
    {"LIFE", "FACTOR", 55, 2},      {"FATIGUE", "FACTOR", 55, 2},
    {"ARTIFICIAL", "INTELLIGENCE", 80, 2}, {"HUNGER", "FACTOR", 50, 2},
    {"DOG", "FIGHTING", 64, 2},     {"BOMBING", "ACCURACY", 66, 2},
    {"COMBAT", "MISSIONS", 60, 2},  {"COMBAT", "KILLS", 55, 2},
    {"", "STATUS", 55, 1},          {"", "", 20, 1},
    {"MARINE", "TYPE", 55, 1},      {"", nullptr, 130, 1},
};

int crew_group = 1;
int crew_page = 0;
int crew_view = 0;
int crew_hovered_row = -1;
int tactical_launch_steps = 0;

namespace {

constexpr uint32_t tcr_grey = 0xffaaaaaau, tcr_green = 0xff55ff55u;
constexpr int tcr_transporter_component = 6;

// Indexed by officer slot. Entry 0 is null because tactical_officer_title answers slot 0 with the
// player's rank before it gets to the table.
const char* const tcr_officer_titles[9] = {nullptr,           "CHIEF ENGINEER", "FLIGHT OFFICER",
                                             "COMMS. OFFICER",  "NAVIGATIONS OFF.", "COMBAT OFFICER",
                                             "MEDICAL OFFICER", "RESEARCH ENG.",  "TACTICAL OFF."};
const char* const tcr_marine_types[8] = {nullptr, "EFM", "MIM", "SFM", "AFM", "RFM", "ECM", "MCM"};

// Entry 0 of crew_groups is a placeholder without rows or columns, so valid groups run from 1 to
// crew_group_count inclusive and the table is one entry longer than the count.
bool tcr_valid_group(int group) { return group >= 1 && group <= crew_group_count; }

struct tcr_counts {
    int fc = 0, sc = 0, oc = 0;
};
// Without an asset class the counts are all zero, so the "n < count" tests below fail and no craft
// duty is offered.
tcr_counts tcr_asset_counts() {
    const AssetClass* a = player_asset_class();
    return a ? tcr_counts{a->fc_count(), a->sc_count(), a->oc_count()} : tcr_counts{};
}

// A shuttle of the asset carrying ground vehicle o is away from the carrier.
bool tcr_carrier_shuttle_away(const GAMER_CLASS& g, int o, int sc_count) {
    for (int s = 0; s < sc_count && s < 16; ++s)
        if (g.sc[s].oc == o && !g.sc[s].is_aboard()) return true;
    return false;
}

// Craft duties come in blocks of 16 codes, one per craft, and the offset in the block is the
// craft's index: first + 3 gives 3, first + 16 is refused. *n is written only on success, so one
// variable can serve a whole chain of tests.
bool tcr_in_range(int duty, int first, int* n) {
    if (duty < first || duty >= first + 16) return false;
    *n = duty - first;
    return true;
}

// The present duty may not be changed (the person is away with a craft, or
// on a duty only the game ends).
bool tcr_duty_locked(const GAMER_CLASS& g, const PERSON_CLASS& p, int duty, const tcr_counts& c) {
    // Each craft is also a location: fighters start at 59, shuttles at 75 and vehicles at 91. A
    // crew duty locks only while the person is at that craft's location, so the pilot of fighter
    // index 2 who is not at location 61 can still be given another duty.
    int n = 0;
    if (tcr_in_range(duty, duty_code::pilot_first, &n) || tcr_in_range(duty, duty_code::copilot_first, &n))
        return !g.fc[n].is_aboard() && p.location_id == 59 + n && n < c.fc;
    // Unlike the crew duties, the pod codes, and the hijacked shuttle codes below, lock without a
    // look at the craft's status or the person's location.
    if (tcr_in_range(duty, duty_code::evacuation_pod_first, &n)) return n < c.fc;
    if (tcr_in_range(duty, duty_code::shuttle_crew_first, &n))
        return g.sc[n].status == craft_deployed && p.location_id == 75 + n && n < c.sc;
    if (tcr_in_range(duty, duty_code::hijacked_shuttle_first, &n)) return n < c.sc;
    // A vehicle can be away by itself or inside a shuttle that has left, so both cases are tested.
    if (tcr_in_range(duty, duty_code::vehicle_crew_first, &n))
        return n < c.oc && p.location_id == 91 + n &&
               (g.oc[n].status == craft_deployed || tcr_carrier_shuttle_away(g, n, c.sc));
    return duty == duty_code::away_at_site || duty == duty_code::escaped || duty == duty_code::awaiting_extraction;
}

int tcr_step(int duty, int direction) {
    if (direction >= 0) {
        // Going up, a code below 743 enters the cycle at 743, codes then rise one by one to 899,
        // and the step after that gives none, from which the cycle begins again. Codes that nobody
        // may take are passed over by the allow tests, not here.
        if (duty == duty_code::none || duty < 743) return 743;
        return duty < 899 ? duty + 1 : duty_code::none;
    }
    if (duty < 743) return duty_code::none;
    if (duty == duty_code::none) return 899;
    return duty - 1;
}

// A lookup result of 255 means the seat is empty. Pilots come from group 2, and in group 1 only
// slot 0, the player, may fly.
bool tcr_pilot_allowed(const GAMER_CLASS& g, int n, int group, int slot, const tcr_counts& c) {
    return n < c.fc && g.fc[n].is_aboard() && g.find_fc_pilot(n) == 255 &&
           (group == 2 || (group == 1 && slot == 0));
}
bool tcr_copilot_allowed(const GAMER_CLASS& g, int n, int group, const tcr_counts& c) {
    return n < c.fc && g.fc[n].is_aboard() && g.find_fc_copilot(n) == 255 && group == 2;
}
bool tcr_transporter_allowed(const GAMER_CLASS& g) {
    return !g.components[tcr_transporter_component].is_destroyed() && g.find_transporter_crew(9) == 255;
}
// The crew is looked up by position, so an empty position 19 means there is still room among 20
// places, the same number launch_crew_count goes through.
bool tcr_shuttle_allowed(const GAMER_CLASS& g, int n, const tcr_counts& c) {
    const int status = g.sc[n].status;
    return n < c.sc && status != craft_destroyed && status != craft_deployed && g.find_sc_crew(n, 19) == 255;
}
// Room is judged as for shuttles, but with 4 places. A vehicle riding in a shuttle that has left
// cannot be reached, so it is refused even if its own status would pass.
bool tcr_vehicle_allowed(const GAMER_CLASS& g, int n, const tcr_counts& c) {
    const int status = g.oc[n].status;
    return n < c.oc && status != craft_destroyed && status != craft_deployed && g.find_oc_crew(n, 3) == 255 &&
           !tcr_carrier_shuttle_away(g, n, c.sc);
}

// The duties a ship in critical condition still lets a person take.
bool tcr_critical_allows(const GAMER_CLASS& g, int slot, int d, int group, const tcr_counts& c) {
    // On station, medibay, readying a fighter, searching and preparing for combat are missing here
    // on purpose of the narrower list. Detention and none pass unconditionally, which gives the
    // search a place to stop.
    int n = 0;
    if (tcr_in_range(d, duty_code::pilot_first, &n)) return tcr_pilot_allowed(g, n, group, slot, c);
    if (tcr_in_range(d, duty_code::copilot_first, &n)) return tcr_copilot_allowed(g, n, group, c);
    if (d == duty_code::transporter) return tcr_transporter_allowed(g);
    if (tcr_in_range(d, duty_code::shuttle_crew_first, &n)) return tcr_shuttle_allowed(g, n, c);
    if (tcr_in_range(d, duty_code::vehicle_crew_first, &n)) return tcr_vehicle_allowed(g, n, c);
    return d == duty_code::detention || d == duty_code::none;
}

bool tcr_normal_allows(const GAMER_CLASS& g, const PERSON_CLASS& p, int slot, int d, int group, const tcr_counts& c) {
    int n = 0;
    if (d == duty_code::on_station) return true;
    if (tcr_in_range(d, duty_code::pilot_first, &n)) return tcr_pilot_allowed(g, n, group, slot, c);
    if (tcr_in_range(d, duty_code::copilot_first, &n)) {
        const int status = g.fc[n].status;
        return tcr_copilot_allowed(g, n, group, c) && status != craft_destroyed && status != craft_deployed;
    }
    // Position 1 being empty means fewer than two engineers are on the fighter;
    // launch_engineer_step keeps the same limit of two.
    if (tcr_in_range(d, duty_code::readying_first, &n))
        return n < c.fc && g.fc[n].is_aboard() && g.find_fc_engineer(n, 1) == 255 && group == 4;
    if (d == duty_code::transporter) return tcr_transporter_allowed(g);
    if (tcr_in_range(d, duty_code::shuttle_crew_first, &n)) return tcr_shuttle_allowed(g, n, c);
    if (tcr_in_range(d, duty_code::vehicle_crew_first, &n)) return tcr_vehicle_allowed(g, n, c);
    if (d == duty_code::searching) return group == 6;
    if (d == duty_code::preparing_for_combat) return group == 6 && !(p.flags() & person_ready);
    return d == duty_code::medibay || d == duty_code::detention || d == duty_code::none;
}

// What the assignment column shows for the person's present duty.
std::string tcr_duty_text(const GAMER_CLASS& g, int slot, const PERSON_CLASS& p) {
    // Someone off duty whose location is -1 still gets person_status_text; the plain "OFF DUTY" is
    // for those who have a location.
    if (p.duty != duty_code::none || p.location_id == -1) return g.person_status_text(slot);
    return "OFF DUTY";
}

std::string tcr_number(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

}  // namespace

const char* tactical_officer_title(int officer) {
    if (officer == 0) return gamer ? gamer->rank_title() : "";
    return officer > 0 && officer < 9 ? tcr_officer_titles[officer] : "";
}

bool duty_choice_less(const duty_choice& a, const duty_choice& b) { return a.duty < b.duty; }

int crew_table_width(int group) {
    if (!tcr_valid_group(group)) return 0;
    int width = 0;
    const crew_group_layout& l = crew_groups[group];
    for (int c = 0; c < l.column_count; ++c) width += crew_columns[l.columns[c]].width;
    return width;
}

// Centres the table on x 310. Group 3's columns add up to 445, so its table starts at 310 - 222 =
// 88.
int crew_table_left(int group) { return 310 - crew_table_width(group) / 2; }

// Pages are cut by row index, not by the number of people found. Page 1 of group 6 covers indices
// 20 to 39, slots 97 to 116, and page 2 stops at once and comes back empty. Persons who are not
// real are left out, so a page can hold fewer slots than rows_per_page.
std::vector<int> crew_page_slots(int group, int page) {
    std::vector<int> slots;
    if (!tcr_valid_group(group) || !gamer || page < 0) return slots;
    const crew_group_layout& l = crew_groups[group];
    for (int i = 0; i < l.rows_per_page; ++i) {
        const int index = page * l.rows_per_page + i;
        if (index >= l.total_rows) break;
        const PERSON_CLASS* p = gamer->person(l.first_slot + index);
        if (p && p->is_real()) slots.push_back(l.first_slot + index);
    }
    return slots;
}

bool crew_page_has_next(int group, int page) {
    if (!tcr_valid_group(group)) return false;
    const crew_group_layout& l = crew_groups[group];
    // Group 7 has 40 rows at 10 a page: page 2 gives 30 < 40 and has a next page, page 3 gives 40
    // < 40 and is the last.
    return (page + 1) * l.rows_per_page < l.total_rows;
}

// The "--" test has to come first, or a dead person's health would read "--%". Hunger, column 5,
// is held in minutes and so gets no percent sign.
std::string crew_cell_shown(int column, const std::string& text) {
    if (text == "--") return "N/A";
    if (column == 2 || column == 3 || column == 4) return text + "%";
    return text;
}

// The index counts from the group's first slot, not from the top of the page: the third row of
// page 2 in group 7 is index 22, slot 139. With a bad group, no gamer or no person the row comes
// back as constructed.
crew_row crew_row_texts(int group, int index, int view) {
    crew_row row;
    if (!tcr_valid_group(group) || !gamer) return row;
    const crew_group_layout& l = crew_groups[group];
    const int slot = l.first_slot + index;
    const PERSON_CLASS* p = gamer->person(slot);
    if (!p) return row;
    const int state = p->flags();
    // Dead, vacant and cloning people have no meaningful figures, so their number cells become
    // "--" and the row is inactive.
    const bool gone = (state & (person_dead | person_vacant | person_cloning)) != 0;
    row.active = !gone && view == 0;
    for (int c = 0; c < l.column_count; ++c) {
        crew_row_cell& cell = row.cells[c];
        auto set = [&cell](std::string text, uint32_t colour) {
            cell.text = std::move(text);
            cell.colour = colour;
            cell.coloured = true;
        };
        switch (l.columns[c]) {
            // Officer titles follow the 445 inventory items in the item name list, so row 3 reads
            // name 448.
            case 0: set(index == 0 ? tactical_officer_title(0) : logistix_item_name(445 + index), tcr_grey); break;
            case 1: set(gamer->person_name(slot), tcr_grey); break;
            case 11: set(tcr_number(index + 1) + ".", tcr_grey); break;
            case 2: set(gone ? "--" : tcr_number(p->health), p->health_colour()); break;
            case 3: set(gone ? "--" : tcr_number(p->fatigue), p->fatigue_colour()); break;
            case 4: set(gone ? "--" : tcr_number(p->skill), p->status_colour()); break;
            case 5: set(gone ? "--" : tcr_number(p->hunger_minutes), p->status_colour()); break;
            case 10: set(p->status_text(), p->status_colour()); break;
            // Only the text is set here, without a colour. A person who is not a MARINE_CLASS, or
            // a type outside 1 to 7, leaves the cell empty.
            case 12: {
                const auto* marine = dynamic_cast<const MARINE_CLASS*>(p);
                const int type = marine ? marine->marine_type() : 0;
                if (type >= 1 && type <= 7) cell.text = tcr_marine_types[type];
                break;
            }
            case 13:
                if (view == 1) {
                    const LOCATION* where = p->get_location();
                    set(where ? where->name() : "--", tcr_green);
                } else if (view == 0) {
                    if (p->duty != duty_code::none || p->location_id == -1) set(tcr_duty_text(*gamer, slot, *p), p->duty_colour());
                    else set("OFF DUTY", tcr_grey);
                }
                break;
            default: break;
        }
    }
    return row;
}

// Returns the next duty this person may take, or the same duty if there is no such person or the
// duty is locked. The lock is judged on the duty passed in, not on the one the person holds.
int16_t crew_next_duty(int slot, int duty, int direction) {
    PERSON_CLASS* p = gamer ? gamer->person(slot) : nullptr;
    if (!p) return int16_t(duty);
    const GAMER_CLASS& g = *gamer;
    const tcr_counts c = tcr_asset_counts();
    if (tcr_duty_locked(g, *p, duty, c)) return int16_t(duty);
    const bool critical = g.carrier_status == 4;
    int d = duty;
    // The cycle 743..899 and none holds none, which both tables pass.
    for (;;) {
        d = tcr_step(d, direction);
        if (critical) {
            // This changes the person although the call is only a search; crew_duty_choices saves
            // and restores the state for that reason.
            p->add_flags(person_ordered);
            if (tcr_critical_allows(g, slot, d, crew_group, c)) return int16_t(d);
        } else if (tcr_normal_allows(g, *p, slot, d, crew_group, c)) {
            return int16_t(d);
        }
    }
}

std::vector<duty_choice> crew_duty_choices(int slot) {
    std::vector<duty_choice> choices;
    PERSON_CLASS* p = gamer ? gamer->person(slot) : nullptr;
    if (!p) return choices;
    const int16_t old_duty = p->duty, old_previous = p->previous_duty, old_earlier = p->earlier_duty;
    const int16_t old_state = p->state;  // the search marks him ordered in critical condition
    int d = crew_next_duty(slot, old_duty, 1);
    for (;;) {
        // The search runs in a cycle, so the first duty seen twice means the list is complete. A
        // locked duty is returned unchanged, which ends the loop with that single choice.
        if (std::any_of(choices.begin(), choices.end(), [d](const duty_choice& k) { return k.duty == d; })) break;
        // The duty is held for a moment so that the status text and the
        // next search follow it; only the field: the person is not sent
        // anywhere and no officer reports a duty merely offered.
        p->duty = int16_t(d);
        p->previous_duty = p->earlier_duty = -1;
        duty_choice k{d, {}};
        const std::string text = d != duty_code::none || p->location_id == -1 ? gamer->person_status_text(slot) : "OFF DUTY";
        std::snprintf(k.text, sizeof k.text, "%s", text.c_str());
        choices.push_back(k);
        d = crew_next_duty(slot, d, 1);
    }
    std::sort(choices.begin(), choices.end(), duty_choice_less);
    // The person as he was: his duty, the duties he would go back to and
    // his flags.
    p->state = old_state;
    p->duty = old_duty;
    p->previous_duty = old_previous;
    p->earlier_duty = old_earlier;
    return choices;
}

std::vector<std::string> crew_inventory_lines(int slot) {
    std::vector<std::string> lines;
    const PERSON_CLASS* p = gamer ? gamer->person(slot) : nullptr;
    if (!p || !p->is_real() || (p->flags() & person_vacant)) return lines;
    // Only the 445 inventory items are gone through, and entries of zero or less are skipped.
    // Three of an item gives "3x" and its name, cut to fit the 64-byte buffer.
    for (int item = 0; item < 445; ++item) {
        if (p->items[item] <= 0) continue;
        char line[64];
        std::snprintf(line, sizeof line, "%dx %s", int{p->items[item]}, logistix_item_name(item));
        lines.push_back(line);
    }
    return lines;
}

// ---- the launch step ----

int tactical_launch_step() {
    ++tactical_launch_steps;
    if (gfx) gfx->clear(GFX_CLEAR_TARGET);
    fe_clear_layers(1, true);
    if (!gamer) return 0;
    GAMER_CLASS& g = *gamer;
    auto engineer = [&g](int i) { return person_handles.resolve(g.system_engineers[i]); };
    // Coming from the 3D view leads through the full preparation and on to the logistix screen.
    // Any other return screen skips it and only settles the spare engineers' repairs.
    if (return_screen == screen_3d_view) {
        const AssetClass* a = player_asset_class();
        const crew_quota* quota = a ? a->slot(2) : nullptr;
        const int carried = quota ? quota->carried : 0;
        object_list<LOCATION>* places = g.location_list();
        for (int i = 0; i < 30; ++i) {
            PERSON_CLASS* p = engineer(i);
            if (!p) continue;
            if (i >= 20) {
                // The spare engineers start afresh at their first home.
                p->kill();
                // The spare engineers at indices 20 to 29 are reset with numbers 17 to 26.
                reset_person(p, i - 3);
                if (LOCATION* home = places ? places->item_at(p->home_location(0)) : nullptr) p->enter_location(home);
            }
            // Engineers below the carried quota and the ten spares start off duty; those between
            // the quota and index 19 keep the duty they had.
            if (i < carried || i >= 20) p->set_duty(duty_code::none);
        }
        for (int slot = 197; slot < 237; ++slot)
            if (PERSON_CLASS* p = g.person(slot); p && p->is_alive()) p->kill();
        for (int slot = 157; slot < 197; ++slot) {
            PERSON_CLASS* p = g.person(slot);
            if (!p) continue;
            p->kill();
            // The flags are read after kill(), so a slot is vacated only if that call left the
            // person marked dead.
            if (p->flags() & person_dead) p->vacate();
        }
        fe_enter(screen_logistix);
        return 0;
    }
    // Play goes on without the base: the spare engineers' work with a
    // replacement part is given up, the part lost with the system.
    for (int i = 20; i < 30; ++i) {
        PERSON_CLASS* p = engineer(i);
        if (!p) continue;
        // The duty is read before kill() so that the component being repaired is known whatever
        // happens to the person. For a repairing engineer the duty code is the component's number.
        const int duty = p->duty;
        p->kill();
        if (duty < 0 || duty > duty_code::repair_component_last) continue;
        component_record* part = g.component(duty);
        if (!part || part->repair_kind != 2) continue;
        // The negative of the present count takes all the remaining spare engineers off this part.
        g.assign_more_spare_engineers(duty, -g.count_spare_engineers_on(duty));
        // Damage equal to the whole condition uses the part up. A suspended part is then set to
        // destroyed explicitly.
        part->damage(part->condition);
        if (part->state == component_suspended) part->set_state(component_destroyed);
    }
    return 0;
}
