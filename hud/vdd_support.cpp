// The carrier's Support Ship Status page (one fighter, shuttle or ground
// vehicle at a time: designation, status and a column of values) and its
// Power System Status page (each power system's allotment as a number and a
// gauge, ten to a sub-page).
#include <cstdio>
#include <cstring>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/gauges.h"
#include "hud/slot_status.h"
#include "hud/vdd.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

namespace support_page_detail {

// Marks an empty crew place in the pilot, shuttle and ground vehicle crew lookups alike.
constexpr int no_crew = 255;
constexpr uint8_t nothing_carried = 99;
// First craft slot of each kind, 16 apart: the shuttle at index 2 sits in slot 19.
constexpr int slot_base[3] = {1, 17, 33};

std::string text_of(const char* key) { return msgtree_lookup(key); }

// The status word of a craft's record.
int record_status(int kind, int index) {
    // Without a game state the status is 0, which reads as not scheduled.
    if (!gamer) return 0;
    return kind == 0 ? gamer->fc[index].status : kind == 1 ? gamer->sc[index].status : gamer->oc[index].status;
}

int32_t ready_minute(int kind, int index) {
    if (!gamer) return 0;
    return kind == 0 ? gamer->fc_ready_time(index) : kind == 1 ? gamer->sc_repair_time(index) : gamer->oc_repair_time(index);
}

std::string percent_text(int value) { return std::to_string(value) + "%"; }

// A ground vehicle's mission text: its status text, "available" added when
// it is loaded; aboard the first shuttle that carries it, that shuttle.
std::string oc_mission_text(int index, int shuttles) {
    // Uses the game state unchecked; hud_support_rows returns before this point when there is
    // none.
    const char* own = gamer->oc_status_text(index);
    std::string text = own ? own : "";
    const std::string loaded = text_of("HUD_LOADED_ON");
    // An empty search text would be found in every string, so it is ruled out before the search.
    if (!loaded.empty() && text.find(loaded) != std::string::npos) text += text_of("HUD_AVAILABLE");
    // A carrying shuttle replaces the text built so far, and the lowest index wins. Numbers on
    // screen start at 1, so index 2 reads as 3.
    for (int s = 0; s < shuttles && s < 16; ++s) {
        if (gamer->sc[s].oc != index) continue;
        char aboard[96];
        std::snprintf(aboard, sizeof aboard, "%s-%d", msgtree_lookup("ABOARD_SC"), s + 1);
        return aboard;
    }
    return text;
}

// A fighter's crew place: a pilot's index 0-7, the player (253) or nobody.
constexpr int player_pilot = 253;
// Turns a crew place into a person id: the player's 253 becomes id 0 and pilot 3 becomes id 12,
// matching the crew page's numbering.
std::string crew_title(int pilot) {
    if (pilot == no_crew) return "---";
    return person_call_sign(pilot == player_pilot ? 0 : 9 + pilot);
}

}  // namespace support_page_detail

// Needs at least one craft, since a total of 0 leaves no valid index to return. With 2 fighters, 3
// shuttles and 2 ground vehicles, selection 4 is shuttle index 2 in slot 19, and selection 6 is
// ground vehicle index 1 in slot 34.
support_pick hud_support_pick(int selection, int fc, int sc, int oc) {
    const int total = fc + sc + oc;
    if (selection >= total) selection = 0;
    if (selection < 0) selection = total - 1;
    support_pick p;
    p.selection = selection;
    if (selection < fc) p.kind = 0, p.index = selection;
    else if (selection < fc + sc) p.kind = 1, p.index = selection - fc;
    else p.kind = 2, p.index = selection - fc - sc;
    p.slot = p.index + support_page_detail::slot_base[p.kind];
    return p;
}

// Takes the condition, not the damage, so higher is better: 90 gives 99, 89 gives 95 and 14 gives
// 79.
int hud_support_damage_colour(int condition) {
    if (condition >= 90) return 99;
    if (condition >= 15) return 95;
    return 79;
}

support_status hud_support_status(int status, bool available, int32_t ready, bool blink) {
    auto timed = [ready, blink](const char* key, int colour) {
        const char* date = format_game_date(ready);
        // The time is whatever follows the first 11 characters of the date text; a null or shorter
        // date leaves it empty.
        std::string time = date && std::strlen(date) > 11 ? date + 11 : "";
        if (blink) {
            const size_t colon = time.find(':');
            // The colon becomes a space instead of being removed, so the text keeps its length
            // while it blinks.
            if (colon != std::string::npos) time[colon] = ' ';
        }
        char text[96];
        std::snprintf(text, sizeof text, "%s %5s", msgtree_lookup(key), time.c_str());
        return support_status{text, colour, false};
    };
    switch (status) {
    case 0: return {msgtree_lookup("HUD_NOT_SCHED")};
    // Entries that give no colour keep the struct's default of 95.
    case 1: return {msgtree_lookup("HUD_OPERATIONAL")};
    case 2: return {msgtree_lookup("HUD_DAMAGED")};
    // The true flag makes the page stop after this line, so no value rows follow for a destroyed
    // craft.
    case 3: return {msgtree_lookup("HUD_DESTROYED"), 79, true};
    case 5: return {msgtree_lookup("HUD_SUSPENDED")};
    case 6: return available ? support_status{msgtree_lookup("HUD_READY"), 10} : support_status{msgtree_lookup("HUD_UNMANNED"), 96};
    case 7: return timed("HUD_READYING", 95);
    case 8: return timed("HUD_ENGINEERING", 111);
    case 9: return {msgtree_lookup("HUD_OFFLINE")};
    case 10: return {msgtree_lookup("HUD_DEPLOYED")};
    // Status 4 has no case of its own and ends up here with every other unlisted value.
    default: return {msgtree_lookup("HUD_STOLEN")};
    }
}

const char* hud_fc_mission_key(int mission) {
    static constexpr const char* keys[] = {"HUD_STRIKE", "HUD_INTERCEPT", "HUD_PATROL", "HUD_SAD",      "HUD_SEAD",
                                           "HUD_ESCORT", "HUD_CAP",       "HUD_INTERCEPT2", "HUD_SAD2", "HUD_ESCORT2"};
    return mission >= 0 && mission < 10 ? keys[mission] : "HUD_DEF";
}

int hud_cargo_percent(int free_space, int capacity) {
    // A craft without a hold has nothing in use (the share would divide by 0).
    if (capacity == 0) return 0;
    // The division truncates the free share, so the used share rounds up: 30 free of 80 gives 100
    // - 37, so 63 percent.
    return 100 - free_space * 100 / capacity;
}

// Builds the rows in the order the page prints them, charge and damage first and then those of the
// kind. The index must lie in 0 to 15 because it goes straight into the per-kind record arrays;
// otherwise the list comes back empty.
std::vector<support_row> hud_support_rows(const support_pick& pick, int condition) {
    using namespace support_page_detail;
    std::vector<support_row> rows;
    if (!gamer || pick.index < 0 || pick.index >= 16) return rows;
    const AssetClass* asset = player_asset_class();
    const int i = pick.index;
    const int charge = pick.kind == 0 ? gamer->fc[i].reactor_charge : pick.kind == 1 ? gamer->sc[i].energy : gamer->oc[i].energy;
    rows.push_back({text_of("HUD_CHARGE"), percent_text(charge)});
    // Damage is the complement of the condition: 85 shows as 15% in colour 95. The page passes 0
    // for a craft without a record, which shows as 100%.
    rows.push_back({text_of("HUD_DAMAGE"), percent_text(100 - condition), hud_support_damage_colour(condition)});
    if (pick.kind == 0) {
        rows.push_back({text_of("HUD_MISSION"), text_of(hud_fc_mission_key(gamer->fc[i].mission))});
        rows.push_back({text_of("HUD_PILOT"), crew_title(gamer->fc_pilot_aboard(i))});
        rows.push_back({text_of("HUD_COPILOT"), crew_title(gamer->fc_copilot_aboard(i))});
    } else if (pick.kind == 1) {
        const sc_record& sc = gamer->sc[i];
        rows.push_back({text_of("HUD_MISSION"), GAMER_CLASS::sc_mission_name(sc.mission)});
        int aboard = 0;
        // Goes through 20 crew places and counts a person only when their location matches this
        // shuttle, 77 for index 2. Someone assigned but elsewhere is left out.
        for (int n = 0; n < 20; ++n) {
            const int slot = gamer->find_sc_crew(i, n);
            const PERSON_CLASS* p = slot == no_crew ? nullptr : gamer->person(slot);
            if (p && p->location_id == 75 + i) ++aboard;
        }
        rows.push_back({text_of("HUD_CREW"), std::to_string(aboard)});
        // Without an asset entry the capacity passed is 0, and the cargo row then reads 0%.
        const AssetClass* own = asset ? asset->sc_at(i) : nullptr;
        rows.push_back({text_of("HUD_CARGO"),
                        percent_text(hud_cargo_percent(gamer->sc_free_space(i), own ? own->cargo_bay_capacity() : 0))});
        char text[96];
        // The range test also keeps the number from being used as a ground vehicle index when it
        // is not one.
        if (sc.oc == nothing_carried || sc.oc >= 16) {
            rows.push_back({text_of("HUD_ATV"), text_of("HUD_NONE")});
        } else {
            std::snprintf(text, sizeof text, "%d (%s)", sc.oc + 1, hud_oc_status_text(sc.oc));
            rows.push_back({text_of("HUD_ATV"), text});
        }
        // Same rule as for the vehicle: the drone number indexes an array two lines on, so it must
        // be below 16.
        if (sc.drone == nothing_carried || sc.drone >= 16) {
            rows.push_back({text_of("HUD_DRONE"), text_of("HUD_NONE")});
        } else {
            std::snprintf(text, sizeof text, "%d (%s)", sc.drone + 1, gamer->drones[sc.drone].status_name());
            rows.push_back({text_of("HUD_DRONE"), text});
        }
    } else {
        rows.push_back({text_of("HUD_MISSION"), oc_mission_text(i, asset ? asset->sc_count() : 0)});
        // Filled places are counted here without looking at where the person is, unlike the
        // shuttle count.
        int crew = 0;
        for (int n = 0; n < 4; ++n)
            if (gamer->find_oc_crew(i, n) != no_crew) ++crew;
        rows.push_back({text_of("HUD_CREW"), std::to_string(crew)});
        const AssetClass* own = asset ? asset->oc_at(i) : nullptr;
        rows.push_back({text_of("HUD_CARGO"),
                        percent_text(hud_cargo_percent(gamer->oc_free_space(i), own ? own->cargo_bay_capacity() : 0))});
    }
    return rows;
}

// Works in stages that can each end the page: no craft at all, a weak tactical computer, another
// view mode, then a destroyed craft. The selection is brought into range before anything is looked
// up with it.
void hud_page_support_craft(int left, int right, int top, int bottom) {
    using namespace support_page_detail;
    craft_record* c = craft_record_of(dynamics_player_craft());
    const AssetClass* asset = player_asset_class();
    const int nf = asset ? asset->fc_count() : 0, ns = asset ? asset->sc_count() : 0, nv = asset ? asset->oc_count() : 0;
    const int cx = (left + right) >> 1;
    // Tested before the computer's condition, so this message stays steady where the rest of the
    // page would flicker. It also gives hud_support_pick the non-zero total it needs.
    if (nf + ns + nv == 0) {
        g2d_text_pal(msgtree_lookup("HUD_NO_SUPPORT_CRAFT"), cx, (top + bottom) >> 1, 9, 1, 4, false);
        return;
    }
    if (!c || !gamer) return;
    // The limit is redrawn each frame from 10 to 24, as on the crew page, but here a failed draw
    // leaves the whole page out.
    if (gamer->components[12].condition < crt::rand() % 15 + 10) return;
    const int rh = h_units(12);
    if (view_mode != 0) return;
    // The signed cast turns a stored 255 into -1, which the pick wraps to the last craft.
    const support_pick pick = hud_support_pick(int8_t(support_page_craft(*c)), nf, ns, nv);
    // Storing the wrapped value lets the next step start from a valid selection.
    support_page_craft(*c) = uint8_t(pick.selection);
    if (pick.index >= 16) return;
    static constexpr const char* designations[3] = {"FC-%d (%s)", "SC-%d (%s)", "OC-%d (%s)"};
    const char* name = pick.kind == 0 ? fc_asset_name(pick.index) : pick.kind == 1 ? sc_asset_name(pick.index) : oc_asset_name(pick.index);
    char title[160];
    std::snprintf(title, sizeof title, designations[pick.kind], pick.index + 1, name ? name : "");
    g2d_text_pal(title, cx, top + 1, 8, 0, 4, false);
    const craft_record* craft = craft_record_at(pick.slot);
    // A missing craft record counts as condition 0, so it shows as fully damaged.
    const int condition = craft ? craft->systems_condition : 0;
    const support_status status = hud_support_status(record_status(pick.kind, pick.index), fc_available_raw(pick.slot),
                                                     ready_minute(pick.kind, pick.index), scene_blink_phase() == 1);
    g2d_text_pal(status.text.c_str(), cx, top + 16, 8, 0, uint32_t(status.colour), false);
    if (status.ends) return;
    // The column line lies 40% of the way across: 80 pixels in for a page 200 wide.
    const int xl = left + ((right - left) * 8) / 20;
    int y = top + 38;
    for (const support_row& row : hud_support_rows(pick, condition)) {
        g2d_text_pal(row.label.c_str(), xl, y, 4, 0, 2, false);
        g2d_text_pal(row.value.c_str(), xl + 2, y, 0, 0, uint32_t(row.colour), false);
        y += rh;
    }
}

// The limits are tested in rising order and each is exclusive, so a width of exactly 1024 takes
// the third layout.
power_layout hud_power_layout(int w) {
    if (w < 800) return {28, 2, 12, false};
    if (w < 1024) return {40, 2, 12, true};
    if (w < 1152) return {30, 0, 16, true};
    if (w < 1280) return {35, 0, 16, true};
    return {40, 0, 16, true};
}

// The two sub-pages wrap in both directions: a step to 2 returns to 0 and a step to -1 goes to 1.
int hud_power_subpage(int stored) {
    if (stored > 1) return 0;
    if (stored < 0) return 1;
    return stored;
}

int hud_power_percent(int allocation, int maximum) {
    // A system without a maximum shows an empty gauge rather than dividing by 0.
    return maximum == 0 ? 0 : muldiv_sat(allocation, 100, maximum);
}

void hud_page_power(int left, int right, int top) {
    craft_record* c = craft_record_of(dynamics_player_craft());
    if (!c) return;
    const int rh = h_units(11);
    int y = top + 1;
    const power_layout layout = hud_power_layout(scene_screen_width());
    // Measured back from the right edge: at 28% of a width of 200, the labels are anchored 56
    // pixels left of it.
    const int xl = right - muldiv_sat(layout.label_percent, right - left, 100);
    const int xr = right - w_units(layout.gauge_end_units);
    const int sub = hud_power_subpage(int8_t(power_page(*c)));
    // Kept in range for the next step, as with the support craft selection.
    power_page(*c) = uint8_t(sub);
    g2d_text_pal(msgtree_lookup("HUD_POWER_SYSTEMS_STATUS"), xl, y, 4, layout.font, 15, false);
    g2d_text_pal(sub == 0 ? "(1)" : "(2)", right - 1, y, 4, layout.font, 15, false);
    y += rh / 2 + rh;
    const AssetClass* asset = craft_record::asset_class(*c);
    // The heading is already drawn by now, so a craft without an asset shows the title alone.
    if (!asset) return;
    // The second sub-page covers entries 10 to 19, or fewer when the asset's list ends earlier.
    for (int j = sub * 10; j < asset->power_count() && j < sub * 10 + 10; ++j) {
        const power_entry* entry = asset->power_at(j);
        if (!entry) break;
        g2d_text_pal(entry->name.c_str(), xl, y, 4, layout.font, 7, false);
        const int a = gamer ? gamer->power_allocation(j) : 0;
        const std::string number = std::to_string(a);
        g2d_text_pal(number.c_str(), right - 1, y, 4, layout.font, a != 0 ? 99 : 4, false);
        // An allotment of 30 with a maximum of 40 fills 75% of the gauge.
        const int q = hud_power_percent(a, entry->maximum);
        hud_draw_gauge(xl + w_units(4), y + rh - h_units(3), xr, y + h_units(2), q, q, 1, layout.ticks, false, nullptr,
                       false);
        y += rh;
    }
}
