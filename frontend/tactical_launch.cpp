// The tactical computer's launch control: the flight-operations board of
// the carrier's fighters, shuttles and ground vehicles. For the selected
// unit the flight status, its components, the operation average and
// reactor charge, its mission and crew; for a fighter also the flight
// engineers readying it, the auto-arm setting, pilot and copilot, and the
// board of combat pilots to pick them from.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/core.h"
#include "frontend/crew_tabs.h"
#include "frontend/kit_text.h"
#include "frontend/logistix.h"
#include "frontend/shell.h"
#include "frontend/tactical.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"

// Runs the launch control tab around one selected unit, kept as a kind and an index in
// fe_ship_kind_cache and fe_craft_index_cache. launch_control_open loads the pictures, selects the
// first kind that has craft and draws; fe_run then dispatches the button callbacks until the tab
// ends, and launch_control_close releases what was loaded. A callback checks that the unit may be
// changed, calls one of the launch_ functions that alter gamer's records, and redraws only the
// lines affected. Fighters also get the pilot board, whose rows both show a portrait on hover and
// assign a pilot on a press.
fe_bitmap launch_kind_pictures[2];
int launch_hovered_pilot = -1;

namespace {

constexpr uint32_t la_grey = 0xffaaaaaau, la_green = 0xff55ff55u, la_red = 0xffaa0000u, la_cyan = 0xff00aaaau;
// These are the special answers of the crew lookups: 255 for an empty post and 253 for the player,
// who has no pilot number. They must be tested before la_pilot_first_slot is added to an answer.
constexpr int la_no_slot = 255, la_player = 253;
// The same slots as group 4 in crew_groups, 37 to 56. The pilots' first slot below, 9, matches
// group 2.
constexpr int la_first_flight_engineer = 37, la_flight_engineers = 20;
constexpr int la_portrait_x = 427, la_portrait_y = 280;
constexpr int la_auto = 11, la_manual = 12;
constexpr int la_crew_y = 64, la_mission_y = 78, la_auto_arm_y = 92, la_pilot_y = 106, la_copilot_y = 120;
constexpr int la_pilot_first_slot = 9;

// The index must fit both the 16 records of a kind and the number of craft the asset has of that
// kind.
bool la_valid(int kind, int index) { return index >= 0 && index < 16 && index < fe_craft_class_count(kind); }

PERSON_CLASS* la_pilot(int pilot) { return gamer && pilot >= 0 && pilot < 8 ? gamer->pilot(pilot) : nullptr; }

bool la_on_station(const PERSON_CLASS* p) { return p && p->duty == duty_code::on_station; }

// Gives -1 without a gamer, for an index out of range or for an unknown kind, so callers can
// compare the result with status codes without checking first.
int la_status(int kind, int index) {
    if (!gamer || index < 0 || index >= 16) return -1;
    switch (kind) {
        case launch_fighters: return gamer->fc[index].status;
        case launch_shuttles: return gamer->sc[index].status;
        case launch_vehicles: return gamer->oc[index].status;
        case 5: return gamer->drones[index].status;
        default: return -1;
    }
}

// Fighters keep their charge in reactor_charge, shuttles and vehicles in energy. gamer is not
// tested here, so the caller must have done it.
int la_reactor_charge(int kind, int index) {
    switch (kind) {
        case launch_fighters: return gamer->fc[index].reactor_charge;
        case launch_shuttles: return gamer->sc[index].energy;
        case launch_vehicles: return gamer->oc[index].energy;
        default: return 0;
    }
}

// A unit's own buttons are offered only while it is aboard.
bool la_aboard() {
    const int kind = launch_kind(), index = launch_index();
    return la_valid(kind, index) && logistix_craft_aboard(kind, index);
}

std::string la_percent(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", value);
    return text;
}

void la_label(int y, const char* key) { fe_text(y, 25, 0, msgtree_lookup(key)); }

// The text ends at x 240, which is why the redraws below restore background only up to x 241 and
// why times and arrows start to the right of it.
void la_value(int y, const std::string& text) { fe_text(y, 240, 1, text.c_str()); }

// Leaves the nullptr font selected, so a caller that goes on drawing in fe_screen_font has to
// select it again, as flight_status_draw does.
void la_status_line() {
    const int kind = launch_kind(), index = launch_index();
    fe_font_select(nullptr);
    fe_set_colour(la_grey);
    la_label(50, "TACTICAL_FLIGHTSTATUS");
    la_value(50, launch_status_name(kind, index));
    const std::string time = launch_status_time(kind, index);
    if (!time.empty()) {
        fe_font_select(&fe_screen_font);
        fe_text(50, 250, 0, time.c_str());
    }
    fe_font_select(nullptr);
}

// One engineer readying this fighter and seven waiting on station gives "01/07".
std::string la_engineer_count(int fighter) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d", launch_engineers_readying(fighter), launch_engineers_on_station());
    return text;
}

const char* la_auto_arm_text(int fighter) {
    // Any value but la_manual reads as on, which agrees with launch_toggle_auto_arm, where any
    // such value turns to la_manual.
    return msgtree_lookup(gamer->fc[fighter].config_b == la_manual ? "TACTICAL_AUTOARMOFF" : "TACTICAL_AUTOARMON");
}

// The post as the panel first shows it: the texts of the keys.
std::string la_post_shown(int fighter, bool copilot) {
    const int who = copilot ? gamer->find_fc_copilot(fighter) : gamer->find_fc_pilot(fighter);
    if (who == la_no_slot) return msgtree_lookup("TACTICAL_VACANT");
    if (who == la_player) return msgtree_lookup("TACTICAL_CMDR");
    return gamer->person_name(la_pilot_first_slot + who);
}

// Up and down arrows at x 245 on the line.
void la_arrows(int y, fe_callback callback) {
    fe_bitmap_button(&fe_arrows[0][1], y, 245, 2, 1, callback);
    fe_bitmap_button(&fe_arrows[1][1], y, 245 + fe_arrows[0][1].width, 2, -1, callback);
}

void la_draw_head() {
    const int kind = launch_kind(), index = launch_index();
    fe_restore_background(15, 25, 416, 326);
    fe_clear_layers(2, false);
    // The board belongs to fighters only. For other kinds its area is wiped and the hovered pilot
    // forgotten, so that la_board_leave does not later restore a portrait that is no longer shown.
    if (kind == launch_fighters) {
        pilot_board_draw();
    } else {
        fe_clear_layers(3, true);
        fe_restore_background(70, 350, 356, 276);
        launch_hovered_pilot = -1;
    }
    const fe_bitmap& list = launch_kind_pictures[0];
    // The kind menu is set up before the validity test, so another kind can still be chosen when
    // the present selection has no unit to show.
    if (fe_hotspot* s = fe_area_button(15, 25, 38, 25 + list.width, 2, 0, launch_kind_menu))
        s->flags |= fe_spot_hover_callback;
    if (!la_valid(kind, index)) return;
    // The picture holds one row per kind and kinds start at 1, so kind 2 is cut from one row
    // height down.
    launch_kind_pictures[1].blit_part((kind - 1) * launch_kind_row_height, 0, launch_kind_row_height, list.width, 15,
                                      25, true);
    const fe_bitmap& number = launch_unit_bitmaps[index][1];
    int x = 25 + list.width;
    number.blit(15, x, true);
    x += number.width;
    fe_bitmap_button(&fe_arrows[4][1], 15, x, 2, -1, launch_unit_step);
    fe_bitmap_button(&fe_arrows[5][1], 15, x + fe_arrows[4][1].width, 2, 1, launch_unit_step);
}

int la_board_leave(fe_hotspot* /*spot*/) {
    if (launch_hovered_pilot < 0) return 0;
    const fe_bitmap& b = pilot_portraits[launch_hovered_pilot];
    // The extra 31 rows take in the two text lines that launch_pilot_hover writes 5 and 15 below
    // the portrait.
    fe_restore_background(la_portrait_y, la_portrait_x, 31 + b.height, b.width);
    launch_hovered_pilot = -1;
    return 0;
}

}  // namespace

// ---- selection ----

int launch_kind() { return fe_ship_kind_cache; }
int launch_index() { return fe_craft_index_cache; }

// If the asset has no fighters, shuttles or vehicles the result is launch_vehicles + 1, which is
// none of the three kinds.
int launch_first_kind() {
    int kind = launch_fighters;
    while (kind <= launch_vehicles && fe_craft_class_count(kind) == 0) ++kind;
    return kind;
}

// Returns true only if the selection really changed, so the caller can skip the redraw otherwise.
// The index goes back to 0 because the old one may be beyond the new kind's count.
bool launch_choose_kind(int kind) {
    if (kind == launch_kind() || kind < launch_fighters || kind > launch_vehicles || fe_craft_class_count(kind) < 1)
        return false;
    fe_ship_kind_cache = kind;
    fe_craft_index_cache = 0;
    return true;
}

// Wraps at both ends: with 8 craft, index 7 and step 1 give 0, and index 0 and step -1 give 7.
// Without craft the result is 0, which la_valid then refuses.
int launch_step_index(int kind, int index, int step) {
    const int count = std::min(fe_craft_class_count(kind), 16);
    if (count < 1) return 0;
    index += step;
    if (index >= count) return 0;
    if (index < 0) return count - 1;
    return index;
}

bool launch_unit_destroyed(int kind, int index) {
    const int status = la_status(kind, index);
    // A fighter whose crew status is craft_pod counts as lost too; for the other kinds only
    // craft_destroyed does.
    if (kind == launch_fighters) return status == craft_destroyed || status == craft_pod;
    if (kind == launch_shuttles || kind == launch_vehicles || kind == 5) return status == craft_destroyed;
    return false;
}

// ---- what the panel shows ----

std::vector<launch_component_line> launch_component_lines(int kind, int index) {
    std::vector<launch_component_line> lines;
    if (!gamer || !la_valid(kind, index)) return lines;
    for (const int k : logistix_listed_systems(kind, index)) {
        const int c = logistix_component_of(kind, index, k);
        const component_record* comp = gamer->component(c);
        // Systems without a component record or a system type are left out, so both the list on
        // the panel and the average cover only what is present.
        if (!comp || logistix_system_type_of(kind, index, k) < 0) continue;
        launch_component_line line;
        line.component = c;
        line.name = logistix_system_label(kind, index, k);
        line.condition = comp->condition;
        line.colour = logistix_system_colour(comp->state, comp->condition);
        // Zero means that no repair is running, and flight_status_draw then writes no date on the
        // line.
        line.repair_end = comp->state == component_under_repair ? gamer->component_repair_time(c) : 0;
        lines.push_back(line);
    }
    return lines;
}

std::string launch_operation_average(int kind, int index) {
    const std::vector<launch_component_line> lines = launch_component_lines(kind, index);
    // A unit none of whose systems the asset has has no average to show.
    if (lines.empty()) return "N/A";
    int sum = 0;
    for (const launch_component_line& l : lines) sum += l.condition;
    // The division drops the fraction: conditions of 100, 100 and 99 add up to 299 and show as
    // 99%.
    return la_percent(sum / int(lines.size()));
}

std::string launch_status_name(int kind, int index) {
    const char* name = craft_status_name(la_status(kind, index));
    return name ? name : "";
}

// An empty result means the status has no time to show. Fighters have one while readying or in
// engineering, the other kinds only in engineering. A time of 0 in such a status gives the dashes,
// not a date.
std::string launch_status_time(int kind, int index) {
    if (!gamer || !la_valid(kind, index)) return "";
    const int status = la_status(kind, index);
    int32_t minute = 0;
    if (kind == launch_fighters && (status == craft_readying || status == craft_engineering))
        minute = gamer->fc_ready_time(index);
    else if (kind == launch_shuttles && status == craft_engineering)
        minute = gamer->sc_repair_time(index);
    else if (kind == launch_vehicles && status == craft_engineering)
        minute = gamer->oc_repair_time(index);
    else
        return "";
    return minute != 0 ? format_game_date(minute) : "- - - - -";
}

int launch_engineers_on_station() {
    int n = 0;
    // gamer is part of the loop condition, so without one the count stays 0.
    for (int i = 0; i < la_flight_engineers && gamer; ++i)
        n += la_on_station(gamer->person(la_first_flight_engineer + i)) ? 1 : 0;
    return n;
}

int launch_engineers_readying(int fighter) {
    if (!gamer) return 0;
    return (gamer->find_fc_engineer(fighter, 0) != la_no_slot ? 1 : 0) +
           (gamer->find_fc_engineer(fighter, 1) != la_no_slot ? 1 : 0);
}

// A positive direction puts one more engineer on the fighter, anything else takes one off. The
// result is false when nothing changed.
bool launch_engineer_step(int fighter, int direction) {
    if (!gamer || fighter < 0 || fighter >= 16) return false;
    GAMER_CLASS& g = *gamer;
    if (direction > 0) {
        // At most two engineers ready one fighter, and someone must be on station before any is
        // added.
        if (launch_engineers_readying(fighter) >= 2 || launch_engineers_on_station() < 1) return false;
        int chosen = -1;
        // The first pass looks for a living engineer on station, the second for one off duty. As
        // the count above already required someone on station, the second pass is reached only if
        // none of those is alive.
        for (int pass = 0; pass < 2 && chosen < 0; ++pass)
            for (int i = 0; i < la_flight_engineers && chosen < 0; ++i) {
                const PERSON_CLASS* p = g.person(la_first_flight_engineer + i);
                const int wanted = pass == 0 ? duty_code::on_station : duty_code::none;
                if (p && p->is_alive() && p->duty == wanted) chosen = la_first_flight_engineer + i;
            }
        if (chosen < 0) return false;
        g.set_person_duty(chosen, duty_code::readying_first + fighter);
        // Only an offline fighter starts readying, with the full 30 on its clock. A second
        // engineer joining a fighter that is already readying does not set the clock back.
        if (g.fc[fighter].status == craft_offline) {
            g.fc[fighter].readying_left = 30;
            g.fc[fighter].status = craft_readying;
        }
        return true;
    }
    // One press takes one engineer off: the first readying this fighter.
    const int first = g.find_fc_engineer(fighter, 0);
    if (first == la_no_slot) return false;
    // The lookup gives the engineer's number among the 20, so the first slot is added to get the
    // person. The fighter's status is not touched here.
    g.set_person_duty(la_first_flight_engineer + first, duty_code::on_station);
    return true;
}

// C++ keeps the sign of a remainder, so a step back from mission 0 gives -1 % 10 = -1 and is
// turned into 9. Forward, 9 + 1 gives 0. A kind without missions keeps its number.
int launch_mission_after(int kind, int mission, int step) {
    const int n = kind == launch_fighters ? 10 : kind == launch_shuttles ? 9 : kind == launch_vehicles ? 4 : 0;
    if (n == 0) return mission;
    const int next = (mission + step) % n;
    return next < 0 ? n - 1 : next;
}

void launch_mission_step(int kind, int index, int step) {
    if (!gamer || !la_valid(kind, index)) return;
    int16_t* mission = kind == launch_fighters   ? &gamer->fc[index].mission
                       : kind == launch_shuttles ? &gamer->sc[index].mission
                                                 : &gamer->oc[index].mission;
    *mission = int16_t(launch_mission_after(kind, *mission, step));
}

std::string launch_mission_name(int kind, int index) {
    if (!gamer || !la_valid(kind, index)) return "";
    switch (kind) {
        case launch_fighters: return gamer->fc[index].mission_name();
        case launch_shuttles: return GAMER_CLASS::sc_mission_name(gamer->sc[index].mission);
        default: return GAMER_CLASS::oc_mission_name(gamer->oc[index].mission);
    }
}

void launch_toggle_auto_arm(int fighter) {
    if (!gamer || fighter < 0 || fighter >= 16) return;
    uint8_t& arm = gamer->fc[fighter].config_b;
    arm = arm == la_manual ? la_auto : la_manual;
}

// A negative pilot number empties the post; otherwise pilot 0 to 7 takes it. The pilot must be on
// station and the post vacant, so a copilot in place is never replaced, only cleared first.
bool launch_assign_copilot(int fighter, int pilot) {
    if (!gamer || fighter < 0 || fighter >= 16) return false;
    GAMER_CLASS& g = *gamer;
    if (pilot < 0) {
        const int who = g.find_fc_copilot(fighter);
        if (who == la_no_slot) return false;
        g.clear_person_duty(la_pilot_first_slot + who);
        return true;
    }
    if (!la_on_station(la_pilot(pilot)) || g.find_fc_copilot(fighter) != la_no_slot) return false;
    g.set_person_duty(la_pilot_first_slot + pilot, duty_code::copilot_first + fighter);
    return true;
}

// Follows the negative-number rule of launch_assign_copilot. The return value tells only that some
// post changed, not which one, so fc_pilot_assign has to work that out itself.
bool launch_assign_pilot(int fighter, int pilot) {
    if (!gamer || fighter < 0 || fighter >= 16) return false;
    GAMER_CLASS& g = *gamer;
    const int who = g.find_fc_pilot(fighter);
    if (pilot < 0) {
        if (who == la_no_slot) return false;
        // The player is person slot 0, while a combat pilot's number counts from slot 9.
        g.clear_person_duty(who == la_player ? 0 : la_pilot_first_slot + who);
        return true;
    }
    if (!la_on_station(la_pilot(pilot))) return false;
    // A fighter with a pilot takes the second one as copilot.
    if (who != la_no_slot) return launch_assign_copilot(fighter, pilot);
    g.set_person_duty(la_pilot_first_slot + pilot, duty_code::pilot_first + fighter);
    return true;
}

std::string launch_post_text(int fighter, bool copilot) {
    if (!gamer) return "";
    const int who = copilot ? gamer->find_fc_copilot(fighter) : gamer->find_fc_pilot(fighter);
    if (who == la_no_slot) return "VACANT";
    if (who == la_player && !copilot) return "COMMANDER";
    return gamer->person_name(la_pilot_first_slot + who);
}

// Shows fighters numbered from 1: the code pilot_first + 2 gives "FC3 PILOT". Any other duty gives
// an empty text.
std::string launch_pilot_post(int pilot) {
    const PERSON_CLASS* p = la_pilot(pilot);
    if (!p) return "";
    char text[32];
    if (p->duty >= duty_code::pilot_first && p->duty < duty_code::pilot_first + 16)
        std::snprintf(text, sizeof text, "FC%d %s", p->duty - duty_code::pilot_first + 1, "PILOT");
    else if (p->duty >= duty_code::copilot_first && p->duty < duty_code::copilot_first + 16)
        std::snprintf(text, sizeof text, "FC%d %s", p->duty - duty_code::copilot_first + 1, "COPILOT");
    else
        return "";
    return text;
}

// Counts the filled places, 20 in a shuttle and 4 in a vehicle, which are the limits the crew tab
// applies when it offers these duties. Fighters give 0, as their pilot and copilot have lines of
// their own.
int launch_crew_count(int kind, int index) {
    if (!gamer || !la_valid(kind, index)) return 0;
    int n = 0;
    if (kind == launch_shuttles)
        for (int i = 0; i < 20; ++i) n += gamer->find_sc_crew(index, i) != la_no_slot ? 1 : 0;
    else if (kind == launch_vehicles)
        for (int i = 0; i < 4; ++i) n += gamer->find_oc_crew(index, i) != la_no_slot ? 1 : 0;
    return n;
}

int launch_missile_count(int vehicle) {
    if (!gamer || vehicle < 0 || vehicle >= 16) return 0;
    int n = 0;
    // The record is packed: its slots are read by value.
    for (int i = 0; i < 10; ++i) n += gamer->oc[vehicle].weapons[i] != empty_item ? 1 : 0;
    return n;
}

// ---- drawing ----

void flight_status_draw() {
    if (!gamer) return;
    la_draw_head();
    const int kind = launch_kind(), index = launch_index();
    if (!la_valid(kind, index)) return;
    // A destroyed unit gets the red status line and nothing else, so none of its buttons exist;
    // the menu and unit arrows from la_draw_head stay usable.
    if (launch_unit_destroyed(kind, index)) {
        fe_font_select(nullptr);
        fe_set_colour(la_red);
        la_label(50, "TACTICAL_FLIGHTSTATUS");
        la_value(50, msgtree_lookup("TACTICAL_DESTROYED"));
        return;
    }
    fe_font_select(&fe_screen_font);
    int y = 145;
    const std::vector<launch_component_line> lines = launch_component_lines(kind, index);
    for (const launch_component_line& l : lines) {
        fe_set_colour(l.colour);
        fe_text(y, 25, 0, l.name.c_str());
        la_value(y, la_percent(l.condition));
        if (l.repair_end != 0) fe_text(y, 250, 0, format_game_date(l.repair_end));
        y += 14;
    }
    // Leaves a gap of 10 after the list. With 6 systems the last one stands at 145 + 70 = 215, the
    // average at 155 + 84 = 239 and the reactor charge at 253.
    y = 155 + 14 * int(lines.size());
    fe_set_colour(la_green);
    la_label(y, "TACTICAL_OPERATIONAVG");
    la_value(y, launch_operation_average(kind, index));
    la_label(y + 14, "TACTICAL_REACTORCHG");
    la_value(y + 14, la_percent(la_reactor_charge(kind, index)));
    la_status_line();
    const bool aboard = la_aboard();
    fe_font_select(&fe_screen_font);
    fe_set_colour(la_grey);
    if (kind == launch_fighters) {
        la_label(la_crew_y, "TACTICAL_CREWFE");
        la_value(la_crew_y, la_engineer_count(index));
        if (aboard) la_arrows(la_crew_y, launch_engineers_button);
    }
    la_label(la_mission_y, "TACTICAL_CREWSTAT8");
    la_value(la_mission_y, launch_mission_name(kind, index));
    if (aboard) la_arrows(la_mission_y, launch_mission_button);
    if (kind == launch_fighters) {
        la_label(la_auto_arm_y, "TACTICAL_AUTOARM");
        la_value(la_auto_arm_y, la_auto_arm_text(index));
        if (aboard) fe_bitmap_button(&fe_arrows[0][1], la_auto_arm_y, 245, 2, 1, launch_auto_arm_button);
        la_label(la_pilot_y, "TACTICAL_PILOT");
        la_value(la_pilot_y, la_post_shown(index, false));
        la_label(la_copilot_y, "TACTICAL_COPILOT");
        la_value(la_copilot_y, la_post_shown(index, true));
        if (aboard) {
            // The value -1 makes these two buttons clear the post. Filling it is done from the
            // pilot board, where the value is a pilot number.
            fe_bitmap_button(&fe_arrows[3][1], la_pilot_y, 245, 2, -1, fc_pilot_assign);
            fe_bitmap_button(&fe_arrows[3][1], la_copilot_y, 245, 2, -1, fc_copilot_assign);
        }
    } else {
        // Shuttles and vehicles have no pilot lines, so their crew and missile totals use the same
        // two rows.
        la_label(la_pilot_y, "TACTICAL_TOTALCREW");
        la_value(la_pilot_y, std::to_string(launch_crew_count(kind, index)));
        if (kind == launch_vehicles) {
            la_label(la_copilot_y, "TACTICAL_TOTALMISSILES");
            la_value(la_copilot_y, std::to_string(launch_missile_count(index)));
        }
    }
    fe_font_select(nullptr);
}

void pilot_board_draw() {
    // The hovered pilot's portrait stays until the pointer leaves the board.
    fe_clear_layers(3, true);
    if (!gamer) return;
    fe_font_select(nullptr);
    fe_set_colour(la_grey);
    fe_text(70, 491, 2, msgtree_lookup("TACTICAL_COMBATPILOTS"));
    fe_font_select(&fe_screen_font);
    // The headings must keep the order of values[] below, since both are placed by the same column
    // index at steps of 25.
    static const char* const heads[7] = {"LF", "FF", "AI", "DF", "BA", "CM", "CK"};
    for (int c = 0; c < 7; ++c) fe_text(85, 460 + 25 * c, 1, heads[c]);
    // This spot has no area or action of its own; it is there for la_board_leave, which takes the
    // portrait away.
    if (fe_hotspot* s = fe_hotspot_push(3, 0, 0, 0, 0, -1, nullptr, la_board_leave)) s->flags |= fe_spot_passive;
    int n = 0;
    for (int k = 0; k < 8; ++k) {
        const PERSON_CLASS* p = la_pilot(k);
        if (!p || !p->is_real()) continue;
        // Rows are counted by n, over real pilots only, while the hotspot carries the pilot number
        // k. If pilot 2 is not real, pilot 3 stands in the third row at y 134 but is still
        // assigned as 3.
        const int y = 100 + 17 * n++;
        fe_restore_background(y, 350, 17, 239);
        fe_set_colour(p->colour());
        fe_text(y, 373, 0, gamer->person_name(la_pilot_first_slot + k));
        // The arrow marks the pilots that can be assigned: being on station is what
        // launch_assign_pilot and launch_assign_copilot ask for.
        if (la_on_station(p)) fe_arrows[2][1].blit(y, 350, true);
        if (p->flags() & person_dead) {
            fe_text(y, 535, 2, msgtree_lookup("TACTICAL_PILOTDEAD"));
        } else if (p->flags() & person_cloning) {
            fe_text(y, 535, 2, msgtree_lookup("TACTICAL_PILOTCLONING"));
        } else {
            // The cast gives null for a person who is not a PILOT_CLASS, and the four flying
            // figures then show 0.
            const auto* pilot = dynamic_cast<const PILOT_CLASS*>(p);
            const int values[7] = {p->health,
                                   p->fatigue,
                                   p->skill,
                                   pilot ? pilot->dogfighting : 0,
                                   pilot ? pilot->bombing_accuracy : 0,
                                   pilot ? pilot->combat_missions : 0,
                                   pilot ? pilot->combat_kills : 0};
            for (int c = 0; c < 7; ++c) fe_text(y, 460 + 25 * c, 1, std::to_string(values[c]).c_str());
        }
        if (fe_hotspot* s = fe_area_button(y, 350, y + 14, 610, 3, k, launch_pilot_hover))
            s->flags |= fe_spot_hover_callback;
    }
    fe_font_select(nullptr);
}

// ---- the buttons ----

int launch_unit_step(fe_hotspot* spot) {
    if (!spot) return 0;
    fe_craft_index_cache = launch_step_index(launch_kind(), launch_index(), spot->value);
    flight_status_draw();
    return 0;
}

int launch_kind_menu(fe_hotspot* /*spot*/) {
    const fe_bitmap& list = launch_kind_pictures[0];
    // The number of rows follows from the height of the loaded picture, so a picture that gave no
    // height opens no menu.
    const int rows = std::min(list.height / launch_kind_row_height, 12);
    if (rows < 1) return 0;
    const int chosen = fe_popup_strip(launch_kind_pictures, 15, 25, rows, 0, launch_kind_row_height, 10, 20,
                                      list.height + 25, list.width + 35);
    // The popup's rows count from 0 and kinds from 1. A negative answer, or a kind that
    // launch_choose_kind refuses, leaves the panel as it is.
    if (chosen >= 0 && launch_choose_kind(chosen + 1)) flight_status_draw();
    return 0;
}

int launch_engineers_button(fe_hotspot* spot) {
    const int index = launch_index();
    if (!spot || launch_kind() != launch_fighters || !la_aboard()) return 0;
    launch_engineer_step(index, spot->value);
    fe_restore_background(la_crew_y, 180, 14, 61);
    fe_font_select(&fe_screen_font);
    fe_set_colour(la_grey);
    la_value(la_crew_y, la_engineer_count(index));
    // The status line is drawn again too, because the first engineer can turn an offline fighter
    // into a readying one with a time to show.
    fe_restore_background(50, 25, 15, 327);
    la_status_line();
    return 0;
}

int launch_mission_button(fe_hotspot* spot) {
    const int kind = launch_kind(), index = launch_index();
    if (!spot || !la_aboard()) return 0;
    launch_mission_step(kind, index, spot->value);
    // The strip restored runs from left up to x 241, so it is 131 wide for a vehicle and 121 for
    // the others.
    const int left = kind == launch_vehicles ? 110 : 120;
    fe_restore_background(la_mission_y, left, 14, 241 - left);
    fe_font_select(&fe_screen_font);
    fe_set_colour(la_grey);
    la_value(la_mission_y, launch_mission_name(kind, index));
    fe_font_select(nullptr);
    return 0;
}

int launch_auto_arm_button(fe_hotspot* spot) {
    const int index = launch_index();
    if (!spot || launch_kind() != launch_fighters || !la_aboard()) return 0;
    launch_toggle_auto_arm(index);
    fe_restore_background(la_auto_arm_y, 200, 14, 41);
    fe_font_select(&fe_screen_font);
    fe_set_colour(la_grey);
    la_value(la_auto_arm_y, la_auto_arm_text(index));
    fe_font_select(nullptr);
    return 0;
}

namespace {

// After a change of a post: the board again, and the post's line.
void la_post_changed(bool copilot) {
    // The board comes first because the change moves a pilot on or off station, and with it the
    // arrow on his row. It also leaves another font and colour behind, so both are set again
    // before the post is written.
    pilot_board_draw();
    const int y = copilot ? la_copilot_y : la_pilot_y;
    fe_restore_background(y, 100, 14, 141);
    fe_font_select(nullptr);
    fe_set_colour(la_grey);
    la_value(y, launch_post_text(launch_index(), copilot));
}

// Guards both post buttons: posts change only for a fighter that is aboard and not destroyed.
bool la_fighter_open() { return launch_kind() == launch_fighters && la_aboard() && !launch_unit_destroyed(1, launch_index()); }

}  // namespace

int fc_pilot_assign(fe_hotspot* spot) {
    if (!spot || !la_fighter_open()) return 0;
    const int index = launch_index();
    // This has to be read before the assignment, which may fill the seat. A press on pilot 4 with
    // the seat taken then redraws the copilot's line, while -1 redraws the pilot's.
    const bool was_vacant = gamer->find_fc_pilot(index) == la_no_slot;
    if (!launch_assign_pilot(index, spot->value)) return 0;
    // A pilot offered to a manned fighter became its copilot.
    la_post_changed(spot->value >= 0 && !was_vacant);
    return 0;
}

int fc_copilot_assign(fe_hotspot* spot) {
    if (!spot || !la_fighter_open()) return 0;
    if (launch_assign_copilot(launch_index(), spot->value)) la_post_changed(true);
    return 0;
}

int launch_pilot_hover(fe_hotspot* spot) {
    if (!spot || spot->value < 0 || spot->value >= 8) return 0;
    const int k = spot->value;
    // The same callback serves hover and press, and a nonzero fe_pass_button marks the press. The
    // spot is copied first because the assignment redraws the board and clears the layer the spot
    // belongs to.
    if (fe_pass_button != 0) {
        fe_hotspot copy = *spot;
        fc_pilot_assign(&copy);
        return 0;
    }
    // The callback can come again while the pointer rests on a row; without this test the sound
    // and the portrait would start over each time.
    if (k == launch_hovered_pilot) return 0;
    sound_play("fe03.wav", nullptr, nullptr, 0.0f, 0.8f, 0);
    const fe_bitmap& b = pilot_portraits[k];
    fe_restore_background(la_portrait_y, la_portrait_x, b.height + 46, b.width);
    launch_hovered_pilot = k;
    if (b.texture >= 0) b.blit(la_portrait_y, la_portrait_x, false);
    fe_font_select(nullptr);
    fe_set_colour(la_cyan);
    fe_text(la_portrait_y + 5 + b.height, 491, 2, gamer->person_name(la_pilot_first_slot + k));
    fe_text(la_portrait_y + 15 + b.height, 491, 2, launch_pilot_post(k).c_str());
    return 0;
}

// ---- the tab ----

void launch_control_open() {
    fe_screen_begin("tac-lau.bmp");
    for (int i = 0; i < 2; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "lamenu%d.bmp", i);
        // Releasing before loading keeps a picture from an earlier visit from being left behind.
        launch_kind_pictures[i].release();
        launch_kind_pictures[i].load(nullptr, name);
    }
    fe_ship_kind_cache = launch_first_kind();
    fe_craft_index_cache = 0;
    launch_hovered_pilot = -1;
    launch_unit_buttons(1);
    tactical_portraits(1);
    fe_clear_layers(2, true);
    flight_status_draw();
}

void launch_control_close() {
    tactical_portraits(0);
    launch_unit_buttons(0);
    for (fe_bitmap& b : launch_kind_pictures) b.release();
    launch_hovered_pilot = -1;
    fe_clear_layers(2, true);
    fe_font_select(nullptr);
}

// Closing comes after fe_run returns, so the pictures stay loaded for as long as callbacks can
// run, and the result is kept across it for the caller.
int launch_control_screen() {
    launch_control_open();
    const int result = fe_run();
    launch_control_close();
    return result;
}
