// The carrier's systems: damage to its 65 components and what follows from
// it, ordering repairs, the system engineers' teams, the power budget, the
// per-minute systems step with the chief engineer's reports, the reactor
// core emergency, hazardous cargo, deck contamination, the environment
// state and the medical officer's cloning and treatment.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/gamer.h"
#include "player/officer_slots.h"

// Indexed like weapon_items: systems_step refills empty slot j from entry j, so slot 12 asks for
// item 275. An item that the ship's class does not allow leaves its slot empty.
const int16_t default_weapon_items[20] = {269, 269, 269, 269, 269, 277, 277, 277, 277, 277,
                                          275, 275, 275, 275, 275, 272, 272, 272, 272, 272};

// Indexed by component number. The value is both the sound of a report and the first key of its
// check, so two components with the same value need something else to tell them apart: components
// 34 to 49 share 389, and systems_step adds a bay number for them.
const int16_t component_report_sounds[65] = {
    356, 357, 358, 359, 360, 361, 362, 363, 364, 366, 365, 367, 368, 369, 370, 371, 372,
    373, 374, 375, 376, 377, 378, 379, 380, 381, 383, 400, 382, 384, 385, 386, 387, 388,
    389, 389, 389, 389, 389, 389, 389, 389, 389, 389, 389, 389, 389, 389, 389, 389, 390,
    391, 405, 392, 393, 394, 395, 397, 398, 396, 399, 401, 402, 403, 404,
};

// A message number of -1 means that crossing is not reported. change_power stops at the first row
// whose system name matches, so a second row for the same system would have no effect.
const power_message_row power_message_table[power_message_rows] = {
    {6, 4, -1, 178},   {7, 8, 248, 231},  {13, 8, -1, 238}, {10, 8, -1, 257}, {11, 8, -1, 258},
    {12, 8, -1, 259},  {9, 8, 260, -1},   {4, 8, -1, 264},  {8, 8, -1, 271},  {16, 5, -1, 281},
};

// May stay null; systems_step tests it before the call.
void (*player_reactor_stop)() = nullptr;
// Gives the upgrade level to install. While it is null, order_repair picks a level from the items
// held.
int (*repair_upgrade_level)() = nullptr;

namespace {

using namespace officer_slots;

// Components by number.
constexpr int aux_life_support = 5, main_computer = 3, main_life_support = 14, medibay_component = 17;
// These numbers index components, component_report_sounds and the switches in damage_component, so
// they must stay in step with the order of the component records.
constexpr int research_lab = 18, cargo_bay_1 = 21, cargo_bay_2 = 22, cloning_module = 23, engineering = 31;
constexpr int reactor_cooling = 50, n_reactor = 51, s_reactor = 53, reactor_core = 54;
constexpr int shuttle_launch_bay = 58, hull = 63, shield = 64;

// The location whose people a hit on a component hurts; -1 none.
int hurt_location(int c) {
    // Pairs of component and location.
    static constexpr int table[][2] = {{1, 3},   {6, 5},   {8, 9},   {9, 10},  {10, 11}, {11, 12}, {16, 15},
                                       {17, 17}, {19, 19}, {21, 20}, {22, 21}, {25, 23}, {26, 24}, {28, 26},
                                       {30, 29}, {31, 30}, {55, 32}, {58, 53}, {60, 54}};
    // The sixteen fighter bays lie in a row, one below their component number: component 34 gives
    // location 33, and 49 gives 48.
    if (c >= 34 && c <= 49) return c - 1;
    for (const auto& row : table)
        if (row[0] == c) return row[1];
    return -1;
}

// A component whose location is contaminated when its condition crosses a mark.
struct contamination {
    // A location is contaminated when one hit takes the condition from the mark or above to below
    // it. Further hits below the mark do nothing here until the component has been repaired past
    // it.
    int component, mark, location;  // location -1: deck 3
};
constexpr contamination contaminations[] = {{6, 65, 5},   {20, 50, 16}, {50, 65, 49}, {51, 65, 50},
                                            {52, 65, 45}, {54, 65, 75}, {64, 35, -1}};

// Reports when an undamaged component falls below a threshold in one hit.
struct threshold_report {
    // Covers components first to last inclusive, so one row can serve the whole range of bays.
    int first, last, message, officer, threshold;
};
// The condition before the hit must be at least 90. Component 31 going from 95 to 14 sends message
// 437, but going from 80 to 10 sends nothing.
constexpr threshold_report threshold_reports[] = {{7, 7, 279, 5, 90},   {26, 26, 234, 8, 15}, {31, 31, 437, 1, 15},
                                                  {34, 49, 284, 5, 90}, {58, 58, 288, 5, 90}, {60, 60, 280, 5, 15}};

// The decks: location id ranges and the corridor each is searched from.
constexpr int deck_first[4] = {1, 13, 22, 50}, deck_last[4] = {12, 21, 49, 58};
// Start of the search in flagged_on_deck. Each corridor must lie in its own deck's id range, as 31
// lies in 22 to 49.
constexpr int deck_corridor[4] = {7, 16, 31, 52};

// The amount of damage serves as a percentage: a hit of 30 loses about 30 draws in 100.
bool lost_by_draw(int amount) { return rand_float(100) < static_cast<float>(amount); }

void set_all(int16_t* first, int n, int16_t value) {
    for (int i = 0; i < n; ++i) first[i] = value;
}

}  // namespace

// --- damage

void GAMER_CLASS::damage_component(int c, int amount) {
    // Takes the carrier's own components only; craft components have numbers from 65 up.
    if (c < 0 || c > 64) return;
    component_record& comp = components[c];
    // A destroyed component takes no more damage, so the losses that follow from destruction are
    // not applied a second time.
    if (comp.condition == 0) return;
    // The clamp keeps a negative amount from raising the condition and keeps the percentage draws
    // below within 0 to 100.
    amount = std::clamp(amount, 0, 100);
    const int cond = comp.condition;
    // Worked out before the damage is applied so that the reports can compare both sides of the
    // hit. It can be negative, for example 20 - 50 = -30, and is used for the threshold tests
    // alone.
    const int after = cond - amount;

    // A hit on an untouched shield or hull takes the first branch even when it is heavy: going
    // from 100 to 5 sends the first-hit message and not the pair for falling below 15.
    if (c == shield || c == hull) {
        if (cond == 100 && amount >= 1) {
            tell_once(c == shield ? 409 : 407, 1);
        } else if (cond > 15 && after < 15) {
            tell_once(c == shield ? 242 : 244, 8);
            tell_once(c == shield ? 410 : 407, 1);
        }
    }
    for (const threshold_report& r : threshold_reports)
        if (c >= r.first && c <= r.last && cond >= 90 && after < r.threshold) tell_once(r.message, r.officer);

    // From here on comp.condition is the new value, while cond still holds the old one. The
    // contamination test below needs both.
    comp.damage(amount);

    object_list<LOCATION>* list = location_list();
    auto at = [&](int id) { return list ? list->item_at(id) : nullptr; };
    // The people in the location suffer the same amount as the component. Components without a
    // location give -1 and are skipped.
    if (const int hurt = hurt_location(c); hurt >= 0)
        if (LOCATION* where = at(hurt)) where->damage(amount);
    for (const contamination& k : contaminations) {
        // Skips the row unless this hit crossed its mark: with mark 65, going from 70 to 60
        // contaminates, while going from 60 to 50 does not.
        if (k.component != c || cond < k.mark || comp.condition >= k.mark) continue;
        if (k.location < 0) contaminate_deck(3);
        else if (LOCATION* where = at(k.location)) where->contaminate(location_contaminated);
    }
    auto spoil_hold = [&](int category) {
        // One draw per kind of item, not per unit: a lost draw empties the whole stock of that
        // item. The hold space must be computed again afterwards because it depends on the counts.
        for (int i = 0; i < item_row_count; ++i) {
            const item_entry* row = item_row(i);
            if (row && row->hold_category() == category && items[i] > 0 && lost_by_draw(amount)) items[i] = 0;
        }
        compute_hold_space();
    };
    auto spoil_slots = [&](int16_t* slots, int n) {
        for (int i = 0; i < n; ++i)
            if (lost_by_draw(amount)) slots[i] = empty_item;
    };
    // Partial losses, scaled by the amount. They also run when the hit destroys the component; the
    // second switch then removes whatever the draws left.
    switch (c) {
    case cargo_bay_1:
        spoil_hold(0);
        break;
    case cargo_bay_2:
        spoil_hold(1);
        break;
    case 25:
        spoil_slots(weapon_items, 10);
        break;
    case 26:
        spoil_slots(extra_weapon_items, 10);
        break;
    case 28:
        spoil_slots(weapon_items + 10, 10);
        break;
    case 30:
        spoil_slots(pod_items, 10);
        break;
    case engineering: {
        // A hit on engineering sets back the repairs in progress: the amount is added as work to
        // components under repair, on the carrier and on craft that are in engineering.
        auto add_work = [&](component_record* parts, int n) {
            for (int i = 0; i < n; ++i)
                if (parts[i].state == component_under_repair) parts[i].add_repair_work(amount);
        };
        add_work(components, 65);
        for (int k = 0; k < 16; ++k) {
            if (fc[k].status == craft_engineering) add_work(fc[k].components, 16);
            if (sc[k].status == craft_engineering) add_work(sc[k].components, 12);
            if (oc[k].status == craft_engineering) add_work(oc[k].components, 14);
        }
        break;
    }
    case shuttle_launch_bay:
        // Shuttles that are out or already destroyed are not in the bay, so they are spared.
        for (int k = 0; k < 16; ++k)
            if (sc[k].status != craft_deployed && sc[k].status != craft_destroyed) damage_sc_component(k, 11, amount);
        break;
    default:
        // A bay entry below 16 is the number of the fighter parked there; 255 marks an empty bay.
        // The test also keeps 255 from being used as a craft index.
        if (c >= 34 && c <= 49 && fc_bays[c - 34] < 16) damage_fc_component(fc_bays[c - 34], 15, amount);
        break;
    }

    // Total losses. The early return for a condition of 0 means this runs once per destruction,
    // until a repair raises the condition again.
    if (comp.is_destroyed()) {
        auto remove_stock = [&](int item) { items[item] = 0; };
        switch (c) {
        case medibay_component:
            remove_stock(442);
            compute_hold_space();
            break;
        case research_lab:
            // Clears items 435 to 444 except 436, 440 and 442. Item 442 goes with the medibay
            // instead.
            for (int item = 435; item <= 444; ++item)
                if (item != 436 && item != 440 && item != 442) remove_stock(item);
            compute_hold_space();
            break;
        case cargo_bay_1:
        case cargo_bay_2:
            for (int i = 0; i < item_row_count; ++i) {
                const item_entry* row = item_row(i);
                if (row && row->hold_category() == (c == cargo_bay_1 ? 0 : 1)) items[i] = 0;
            }
            compute_hold_space();
            break;
        case cloning_module:
            // People being cloned, or whose cloning is suspended, die with the module.
            for (int slot = 0; slot < personnel_slot_count; ++slot) {
                PERSON_CLASS* p = person(slot);
                if (p && (p->flags() & (person_cloning | person_cloning_suspended))) kill_person(slot);
            }
            break;
        case 25:
            set_all(weapon_items, 10, empty_item);
            break;
        case 28:
            set_all(weapon_items + 10, 10, empty_item);
            break;
        case 26:
            set_all(extra_weapon_items, 10, empty_item);
            break;
        case 30:
            set_all(pod_items, 10, empty_item);
            break;
        case reactor_cooling:
        // Cooling can limit power_output and the S reactor scales power_aux, so losing either may
        // leave demand above supply and the settings have to be cut.
        case s_reactor:
            balance_power();
            break;
        case shuttle_launch_bay:
            for (int k = 0; k < 16; ++k)
                if (sc[k].status != craft_deployed && sc[k].status != craft_destroyed) sc_lost(k);
            break;
        default:
            if (c >= 34 && c <= 49 && fc_bays[c - 34] < 16) {
                // The bay is emptied after fc_lost because the bay entry is what names the
                // fighter.
                fc_lost(fc_bays[c - 34]);
                fc_bays[c - 34] = 255;
            }
            break;
        }
    }
    // Comes last, since it reads the component conditions and the deck contamination that the
    // steps above may have changed.
    update_environment_state();
}

// --- repairs

namespace {

// The materials of a repair: the carrier's stock or the bound market's.
struct supply {
    // Lets order_repair draw materials without knowing where they come from. take() does not
    // compare n with the stock; the parts loop limits n through available() first. An item number
    // out of range counts as none available and is ignored by take(), so -1 can stand for no item.
    GAMER_CLASS& g;
    bool from_base;
    int available(int item) const {
        if (item < 0 || item >= item_row_count) return 0;
        return from_base ? g.market_stock(item) : g.items[item];
    }
    void take(int item, int n) {
        if (n <= 0 || item < 0 || item >= item_row_count) return;
        if (from_base) g.change_market_stock(item, -n);
        else g.items[item] = static_cast<int16_t>(g.items[item] - n);
    }
};

// The upgrade list 0..3 a part number 990..993 names, else -1.
int upgrade_list_of(int part) { return part >= 990 && part <= 993 ? part - 990 : -1; }

}  // namespace

// A damaged engineering section slows repairs: at condition 70 it adds 30 work. Without a living
// chief engineer on station, roughly 5 to 25 more is added at random.
void GAMER_CLASS::add_repair_overhead(component_record& comp) {
    comp.add_repair_work(100 - components[engineering].condition);
    const PERSON_CLASS* chief = person(chief_engineer);
    if (!(chief && chief->is_alive() && chief->duty == duty_code::on_station))
        comp.add_repair_work(static_cast<int>(rand_float(21) + 5));
}

// Works by repair_kind: 1 fits separate parts, 2 swaps in a whole spare, 3 installs an upgrade.
// Kind 1 can be ordered again as parts come in, because what is still missing stays in
// parts_needed.
void GAMER_CLASS::order_repair(int index, int from_base) {
    component_record* comp = component(index);
    if (!comp) return;
    const system_entry* row = system_row(comp->type);
    const AssetClass* a = asset_class();
    supply stock{*this, from_base != 0};
    // Zero without a system row, so the parts loop is skipped and row->parts is not read through a
    // null pointer.
    const int parts = row ? std::min<int>(row->part_count, 20) : 0;
    if (comp->repair_kind == 1) {
        int taken = 0, missing = 0;
        // Starts at 1 because entry 0 is the whole spare, which kind 2 takes.
        for (int i = 1; i < parts; ++i) {
            if (comp->parts_needed[i] == 0) continue;
            const int material = row->parts[i];
            // Takes what there is: with 8 needed and 5 in stock, 5 are taken, 3 stay in
            // parts_needed and count as missing.
            const int d = std::min<int>(comp->parts_needed[i], std::max(0, stock.available(material)));
            stock.take(material, d);
            comp->parts_needed[i] = static_cast<uint8_t>(comp->parts_needed[i] - d);
            missing += comp->parts_needed[i];
            taken += d;
        }
        if (missing == 0) comp->parts_needed[0] = 0;
        comp->start_repair(taken, missing);
        // An order that found no parts adds no overhead, so repeating it does not pile up work.
        if (taken > 0) add_repair_overhead(*comp);
        // A network client uses a fixed time instead of the computed one. For a base repair the
        // halving below leaves the 1 as it is, since 1 / 2 is 0.
        if (network_client) comp->remaining = static_cast<int16_t>(from_base ? 1 : 5);
    } else if (comp->repair_kind == 2) {
        int spare = row && parts > 0 ? row->parts[0] : -1;
        // Part numbers 990 to 993 name an upgrade list, not an item; the spare is then the item of
        // the level now installed in that list.
        if (const int k = upgrade_list_of(spare); k >= 0) spare = a ? a->upgrade(k, upgrade_levels[k]) : -1;
        stock.take(spare, comp->parts_needed[0]);
        // The whole spare replaces the separate parts, so none may stay outstanding.
        std::memset(comp->parts_needed, 0, sizeof comp->parts_needed);
        comp->start_repair(1, 0);
        add_repair_overhead(*comp);
    } else if (comp->repair_kind == 3) {
        const int k = row && parts > 0 ? upgrade_list_of(row->parts[0]) : -1;
        if (k >= 0 && a) {
            // Without a level chosen on the ship computer (the chief engineer
            // ordering it himself) the upgrade installs the first level above
            // the current one whose item is held: installing the current level
            // again would only halve the component and start over.
            int level = upgrade_levels[k];
            if (repair_upgrade_level) {
                level = repair_upgrade_level();
            } else {
                // Takes the lowest held level above the current one: at level 1 with levels 3 and
                // 4 in stock, it picks 3. If none is held, the level stays as it is.
                for (int j = level + 1; j < a->upgrade_count(k); ++j) {
                    const int item = a->upgrade(k, j);
                    if (item >= 0 && item < item_row_count && items[item] > 0) {
                        level = j;
                        break;
                    }
                }
            }
            // The old unit goes back into stock only at condition 90 or better. This must come
            // before upgrade_levels changes, because the old level is what finds the item.
            if (comp->condition > 89) change_item_count(a->upgrade(k, upgrade_levels[k]), 1);
            change_item_count(a->upgrade(k, level), -1);
            upgrade_levels[k] = static_cast<uint8_t>(level);
        }
        std::memset(comp->parts_needed, 0, sizeof comp->parts_needed);
        // A new upgrade has to be worked up: a component at 100 starts again from 50, while one at
        // 30 stays at 30.
        if (comp->condition > 50) comp->condition = 50;
        comp->start_repair(1, 0);
        add_repair_overhead(*comp);
    }
    // Repairs under way or suspended keep their state, so a renewed order does not throw them back
    // to merely ordered.
    if (comp->state != component_under_repair && comp->state != component_suspended)
        comp->set_state(component_repair_ordered);
    // A base halves the remaining time, rounded up: 7 becomes 4.
    if (from_base) comp->remaining = static_cast<int16_t>(comp->remaining - comp->remaining / 2);

    // Component numbers run through the carrier (0 to 64), then fc craft with 16 each, sc craft
    // with 12 each and oc craft with 14 each. Number 400 belongs to sc craft (400 - 321) / 12 = 6.
    if (index >= 65 && index < 321) {
        fc[(index - 65) / 16].status = craft_engineering;
    } else if (index >= 321 && index < 513) {
        sc_record& craft = sc[(index - 321) / 12];
        // Tested before the status is set, so ordering several repairs on one craft announces its
        // move once.
        if (craft.status != craft_engineering) tell_once(291, combat_officer);
        craft.status = craft_engineering;
    } else if (index >= 513) {
        oc_record& craft = oc[(index - 513) / 14];
        if (craft.status != craft_engineering) tell_once(295, combat_officer);
        craft.status = craft_engineering;
    }
}

// --- engineers

namespace {

// Slot of system engineer position k: 0..19 the personnel slots 17..36,
// 20..29 the spare engineers.
PERSON_CLASS* engineer(const GAMER_CLASS& g, int k) {
    if (k < 20) return g.person(17 + k);
    return person_handles.resolve(g.system_engineers[k]);
}

// An engineer working on a component has that component's number as his duty, so counting equal
// duties gives the size of the team.
int team_on(const GAMER_CLASS& g, int index, int first, int last) {
    int n = 0;
    for (int k = first; k < last; ++k) {
        const PERSON_CLASS* p = engineer(g, k);
        n += p && p->duty == index ? 1 : 0;
    }
    return n;
}

int idle_in(const GAMER_CLASS& g, int first, int last) {
    int n = 0;
    for (int k = first; k < last; ++k) {
        const PERSON_CLASS* p = engineer(g, k);
        n += p && p->is_available() ? 1 : 0;
    }
    return n;
}

// Makes the team of positions first..last-1 on a component n strong:
// `takers` are the duties whose engineers join, in that order, and surplus
// engineers get `sent_back`.
void make_team(GAMER_CLASS& g, int index, int n, int first, int last, const int (&takers)[2], int sent_back) {
    // The present team counts towards n, so n is the strength wanted and not the number to add. If
    // too few engineers are free, the team stays smaller.
    int team = team_on(g, index, first, last);
    for (int duty : takers) {
        for (int k = first; k < last && team < n; ++k) {
            PERSON_CLASS* p = engineer(g, k);
            if (p && p->is_alive() && p->duty == duty) {
                p->set_duty(index);
                ++team;
            }
        }
    }
    // Surplus leaves from the highest position down: cutting a team from 5 to 3 sends back the two
    // members with the highest positions.
    for (int k = last - 1; k >= first && team > n; --k) {
        PERSON_CLASS* p = engineer(g, k);
        if (p && p->duty == index) {
            p->set_duty(sent_back);
            --team;
        }
    }
    // The time is stamped even when the team did not change. A number without a component record
    // is skipped.
    if (component_record* c = g.component(index)) c->set_assigned_at(g.clock_minutes);
}

// After a team changed: a repair duty on a component or deck is under way or suspended.
void mark_repair_state(GAMER_CLASS& g, int index, int team) {
    // Duties numbered from 738 up have no repair state to mark.
    if (index >= 738) return;
    if (component_record* c = g.component(index)) c->set_state(team > 0 ? component_under_repair : component_suspended);
}

}  // namespace

int GAMER_CLASS::count_idle_engineers() const { return idle_in(*this, 0, 20); }
int GAMER_CLASS::count_idle_spare_engineers() const { return idle_in(*this, 20, 30); }

// Regular engineers on station are drawn before those without a duty, and surplus ones return to
// their station. The spare engineers use the opposite order and return to no duty.
void GAMER_CLASS::assign_engineers(int index, int n) {
    make_team(*this, index, n, 0, 20, {duty_code::on_station, duty_code::none}, duty_code::on_station);
}

// Here n is a change: 2 added to a team of 3 asks for 5. The team is counted again afterwards
// because fewer may have joined; a team of 0 suspends the repair.
void GAMER_CLASS::assign_more_engineers(int index, int n) {
    assign_engineers(index, n + count_engineers_on(index));
    mark_repair_state(*this, index, count_engineers_on(index));
}

void GAMER_CLASS::assign_spare_engineers(int index, int n) {
    make_team(*this, index, n, 20, 30, {duty_code::none, duty_code::on_station}, duty_code::none);
}

void GAMER_CLASS::assign_more_spare_engineers(int index, int n) {
    assign_spare_engineers(index, n + count_spare_engineers_on(index));
    mark_repair_state(*this, index, count_spare_engineers_on(index));
}

// --- power

int GAMER_CLASS::power_output() {
    // The weakest of the three parts limits the output: with reactor_output 1000 and conditions of
    // 80, 60 and 90, the result is 600.
    const int weakest = std::min({int{components[n_reactor].condition}, int{components[reactor_core].condition},
                                  int{components[reactor_cooling].condition}});
    return reactor_output * weakest / 100;
}

int GAMER_CLASS::power_aux() { return aux_power * components[s_reactor].condition / 100; }
int GAMER_CLASS::power_total() { return power_output() + power_aux(); }

int GAMER_CLASS::power_demand() {
    const AssetClass* a = asset_class();
    int sum = 0;
    // The sum stops at 19 entries, the bound used for the power settings throughout, even if the
    // class lists more; without a class it is 0.
    for (int e = 0; a && e < a->power_count() && e < 19; ++e) sum += power[e];
    return sum;
}

int GAMER_CLASS::power_balance() { return power_total() - power_demand(); }

int GAMER_CLASS::power_min_total() {
    const AssetClass* a = asset_class();
    int sum = 0;
    for (int e = 0; a && e < a->power_count() && e < 19; ++e) sum += a->power_at(e)->minimum;
    return sum;
}

int GAMER_CLASS::power_max_total() {
    const AssetClass* a = asset_class();
    int sum = 0;
    for (int e = 0; a && e < a->power_count() && e < 19; ++e) sum += a->power_at(e)->maximum;
    return sum;
}

const power_entry* GAMER_CLASS::power_entry_at(int e) {
    const AssetClass* a = asset_class();
    return a && e >= 0 && e < 19 ? a->power_at(e) : nullptr;
}

const power_entry* GAMER_CLASS::power_entry_of(int system) {
    const AssetClass* a = asset_class();
    return a ? power_entry_at(a->power_index(system)) : nullptr;
}

// Cuts settings in stages until demand fits the supply and leaves the outcome in
// power_balance_state: 1 when nothing had to be cut, 2 when minimums were enough, 3 when systems
// had to go below them.
void GAMER_CLASS::balance_power() {
    const AssetClass* a = asset_class();
    if (!a) return;
    const int entries = std::min(a->power_count(), 19);
    // Goes from the last entry to the first and tests again before each cut, so early entries keep
    // their power longest. With 100 supplied, settings 50, 40, 30 and minimums of 20, the last two
    // drop to 20 and the first keeps 50.
    auto lower = [&](int keep_from_entry, auto still_short, bool to_zero) {
        for (int e = entries - 1; e >= 0 && still_short(); --e) {
            if (e == keep_from_entry) continue;
            const int floor = to_zero ? 0 : a->power_at(e)->minimum;
            if (power[e] > floor) power[e] = static_cast<int16_t>(floor);
        }
    };
    const int lc = a->power_index(14);
    // In environment state 4, system 14 comes first: the others are cut to their minimums until
    // enough is free, and only then is it raised to its own minimum.
    if (environment_state == 4 && lc < entries && power[lc] < a->power_at(lc)->minimum) {
        const int lc_min = a->power_at(lc)->minimum;
        lower(lc, [&] { return power_balance() < lc_min; }, false);
        if (power_balance() >= lc_min) power[lc] = static_cast<int16_t>(lc_min);
    }
    if (power_balance() > 0) {
        power_balance_state = 1;
        tell_once(422, 1);
        return;
    }
    // A balance of exactly 0 counts as state 1, yet it goes on to message 412 without any cut.
    power_balance_state = power_balance() >= 0 ? 1 : 2;
    // Clears the memory of the surplus message so that the next surplus is announced again.
    remove_check(422, 0, 0);
    lower(-1, [&] { return power_balance() < 0; }, false);
    if (power_balance() >= 0) {
        tell_once(412, 1);
        return;
    }
    // Minimums were not enough, so systems are now switched off from the end of the list. Message
    // 413 says that this sufficed, 414 that demand is still too high.
    power_balance_state = 3;
    lower(-1, [&] { return power_balance() < 0; }, true);
    tell_once(power_balance() < 0 ? 414 : 413, 1);
}

void GAMER_CLASS::change_power(int e, int delta) {
    const power_entry* entry = power_entry_at(e);
    if (!entry) return;
    const int before = power[e];
    int setting = before + delta;
    if (delta < 0) {
        // No setting may lie between 0 and the minimum. With a minimum of 10, lowering 12 by 5
        // switches the system off, and raising 0 by 1 gives 10.
        if (setting < entry->minimum) setting = 0;
    } else {
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        setting = std::clamp(setting, entry->minimum, std::max(entry->minimum, entry->maximum));
    }
    power[e] = static_cast<int16_t>(setting);
    balance_power();
    // Read again because balance_power may have cut this very entry; the messages must follow the
    // final setting.
    const int after = power[e];
    for (const power_message_row& row : power_message_table) {
        if (!platform::equal_nocase(entry->name, power_system_name(row.system))) continue;
        // Without the officer on station the crossing goes unreported.
        if (officer_skill_on_station(row.officer) < 0) break;
        if (row.up >= 0 && before < entry->minimum && after >= entry->minimum) tell_once(row.up, row.officer);
        if (row.down >= 0 && before >= entry->minimum && after < entry->minimum) tell_once(row.down, row.officer);
        break;
    }
}

// --- decks and the environment

namespace {

// The flagged locations reached from deck k's corridor without passing the
// turbo shaft (location 1), which belongs to deck 0 alone.
std::vector<LOCATION*> flagged_on_deck(GAMER_CLASS& g, int k) {
    std::vector<LOCATION*> found;
    object_list<LOCATION>* list = g.location_list();
    if (!list || k < 0 || k > 3) return found;
    LOCATION* shaft = list->item_at(1);
    if (k == 0 && shaft && (shaft->flags() & location_contaminated)) found.push_back(shaft);
    LOCATION* start = list->item_at(deck_corridor[k]);
    if (!start) return found;
    // Marking the shaft as seen at the start makes it a wall: the search does not enter it and so
    // cannot spill onto other decks.
    std::vector<LOCATION*> seen{start}, queue{start};
    if (shaft) seen.push_back(shaft);
    while (!queue.empty()) {
        LOCATION* at = queue.back();
        queue.pop_back();
        if (at->flags() & location_contaminated) found.push_back(at);
        at->neighbours().for_each([&](LOCATION* n) {
            // Neighbours can lead back to each other, so without this test the search would not
            // end.
            if (std::find(seen.begin(), seen.end(), n) != seen.end()) return;
            seen.push_back(n);
            queue.push_back(n);
        });
    }
    return found;
}

}  // namespace

bool GAMER_CLASS::deck_contaminated(int k) { return !flagged_on_deck(*this, k).empty(); }

bool GAMER_CLASS::any_deck_contaminated() {
    for (int k = 0; k < 4; ++k)
        if (deck_contaminated(k)) return true;
    return false;
}

void GAMER_CLASS::contaminate_deck(int k) {
    object_list<LOCATION>* list = location_list();
    if (!list || k < 0 || k > 3) return;
    // Marks by id range, while the test and the cleaning walk from the corridor.
    for (int id = deck_first[k]; id <= deck_last[k]; ++id)
        if (LOCATION* where = list->item_at(id)) where->contaminate(location_contaminated);
    update_environment_state();
}

void GAMER_CLASS::decontaminate_deck(int k) {
    // The list is complete before the first flag is cleared, so the search is not affected by the
    // cleaning.
    for (LOCATION* where : flagged_on_deck(*this, k)) where->decontaminate(location_contaminated);
    // The message waits until all four decks are clear, not just this one.
    if (officer_skill_on_station(medical_officer) >= 0 && !any_deck_contaminated()) queue_message(medical_officer, 320);
    update_environment_state();
}

// The worst state is tested first, and one bad value is enough: life support at 20 with everything
// else at 100 gives 3, and at 0 it gives 4. Contamination, escapees and intruders alone raise the
// state no higher than 2.
void GAMER_CLASS::update_environment_state() {
    auto cond = [&](int c) { return int{components[c].condition}; };
    const int core = cond(reactor_core), reactor = cond(n_reactor);
    const int life = cond(main_life_support), aux = cond(aux_life_support);
    const int armour = cond(hull), shields = cond(shield);
    if (core <= 25 || reactor <= 15 || life == 0 || aux == 0 || armour <= 10 || shields <= 10) {
        environment_state = 4;
    } else if (core < 51 || reactor < 51 || life < 26 || aux < 26 || armour < 26 || shields < 26) {
        environment_state = 3;
    } else if (any_deck_contaminated() || core < 76 || reactor < 76 || life < 51 || aux < 51 || armour < 36 ||
               shields < 36 || count_escapees() > 0 || count_intruders() > 0) {
        environment_state = 2;
    } else {
        environment_state = 1;
    }
}

// --- the systems step

int GAMER_CLASS::systems_step() {
    for (int c = 0; c < 65; ++c) {
        component_record& comp = components[c];
        // A repair needs at least one engineer, regular or spare. Doing this before the reports
        // lets them see the corrected state.
        if (comp.state == component_under_repair && count_engineers_on(c) + count_spare_engineers_on(c) == 0)
            comp.set_state(component_suspended);
        if (comp.condition > 100) {
            char line[160];
            std::snprintf(line, sizeof line, "%s is above 100%% at %s", system_name(comp.type),
                          format_game_date(clock_minutes));
            fatal_error_log(line);
        }
    }
    if (officer_skill_on_station(chief_engineer) >= 0) {
        for (int c = 0; c < 65; ++c) {
            const component_record& comp = components[c];
            const int s = component_report_sounds[c];
            // Tells the bays apart, since they share one sound; for other components the sound is
            // enough and k is 0.
            const int k = c >= 34 && c <= 49 ? c - 34 : 0;
            // The check remembers that a report was made, so a lasting condition is reported once
            // and not on each step.
            auto report_once = [&](int m) {
                if (check_exists(s, m, k)) return;
                queue_composed_message(1, s, m);
                add_check(s, m, k);
            };
            if (comp.is_destroyed()) {
                report_once(440);
            } else {
                // Dropping the check once the condition has passed lets the same report come again
                // after new damage.
                remove_check(s, 440, k);
                if (comp.is_damaged()) report_once(439);
                else remove_check(s, 439, k);
            }
            if (comp.state == component_under_repair) {
                report_once(441);
            } else if (check_exists(s, 441, k)) {
                remove_check(s, 441, k);
                // A repair that stopped without being suspended is reported as over; a suspended
                // one just loses its check.
                if (comp.state != component_suspended) queue_composed_message(1, s, 442);
            }
        }
    }
    const int core = components[reactor_core].condition;
    if (components[reactor_core].is_destroyed() && power_output() != 0) return 5;
    if (core < 50) {
        tell_once(415, 1);
        const int n = systems_counter_b;
        // systems_counter_b counts steps with the core below 50. At 0, 30, 60 and 90 it
        // contaminates decks 2, 1, 0 and 3 in turn. It then stops at 100, which is not a multiple
        // of 30, so no deck is hit twice.
        if (n % 30 == 0) {
            static constexpr int decks[4] = {2, 1, 0, 3};
            // Lets message 415 be told again on the next step after each spread.
            remove_check(415, 0, 0);
            tell_once(416, 1);
            contaminate_deck(decks[std::min(n / 30, 3)]);
            systems_counter_b = static_cast<int16_t>(n + 1);
        } else if (n < 100) {
            systems_counter_b = static_cast<int16_t>(n + 1);
        }
        if (core < 25) tell_once(417, 1);
        if (core < 10) tell_once(418, 1);
        if (core < 25 && officer_skill_on_station(chief_engineer) >= 25) {
            if (player_reactor_stop) player_reactor_stop();
            tell_once(420, 1);
        }
    } else if (core > 89) {
        // Between 50 and 89 the counter keeps its value, so a core that fails again carries on
        // where it stopped; above 89 the sequence starts afresh.
        systems_counter_b = 0;
    }

    if (components[cargo_bay_1].condition >= 50) {
        for (int m : {448, 449, 450}) remove_check(m, 0, 0);
        systems_counter_a = 0;
    } else {
        // Pairs of message and item. A single item aboard brings its warning; the counter below
        // moves only while all three are held.
        static constexpr int hazards[3][2] = {{448, 85}, {449, 94}, {450, 92}};
        bool all = true;
        for (const auto& h : hazards) {
            if (items[h[1]] > 0) advise(h[0], 7);
            else rearm(h[0]);
            all = all && items[h[1]] > 0;
        }
        if (all) {
            // Counter 0 contaminates deck 1 and 13 sends a warning. At 16 the three items are lost
            // and the bay takes roughly 25 to 49 damage. The counter is reset when the bay is back
            // at 50 or more.
            if (systems_counter_a < 16) {
                if (systems_counter_a == 13) queue_message(7, 451);
                if (systems_counter_a == 0) contaminate_deck(1);
                ++systems_counter_a;
            } else {
                for (const auto& h : hazards) items[h[1]] = 0;
                compute_hold_space();
                damage_component(cargo_bay_1, static_cast<int>(rand_float(25) + 25));
            }
        }
    }

    if (officer_skill_on_station(tactical_officer) >= 0) {
        const AssetClass* a = asset_class();
        for (int j = 0; j < 20; ++j) {
            int wanted = a && a->allows_item(default_weapon_items[j]) ? default_weapon_items[j] : -1;
            // Tested for each slot anew, because filling the slot before may have used up the last
            // unit; a similar item then takes its place.
            if (wanted >= 0 && items[wanted] <= 0) wanted = stand_in_item(wanted);
            if (wanted >= 0 && weapon_items[j] == empty_item) {
                weapon_items[j] = static_cast<int16_t>(wanted);
                change_item_count(wanted, -1);
            }
        }
    }
    update_environment_state();
    return 0;
}

int GAMER_CLASS::stand_in_item(int item) const {
    const item_entry* row = item_row(item);
    // Items are alike when the first three letters of their names match. The lowest numbered one
    // in stock within 257 to 414 wins; -1 when there is none.
    for (int alt = 257; row && alt <= 414; ++alt) {
        const item_entry* r = item_row(alt);
        if (r && std::strncmp(r->name, row->name, 3) == 0 && items[alt] > 0) return alt;
    }
    return -1;
}

// --- the medical officer

bool GAMER_CLASS::is_patient(int slot) const {
    const PERSON_CLASS* p = person(slot);
    if (!p || !p->is_real() || p->duty != duty_code::medibay || p->location_id != 17) return false;
    if (p->flags() & (person_cloning | person_cloning_suspended)) return false;
    // A person counts only if the stock can help: one unit of item 25 for wounds or infection, two
    // of item 38 for radiation. So medical_step does not pick someone it cannot treat.
    const bool treatable = (p->health < 100 || (p->flags() & person_infected)) && items[25] > 0;
    return treatable || ((p->flags() & person_radiated) && items[38] >= 2);
}

int GAMER_CLASS::count_patients() const {
    int n = 0;
    // Must cover the same slots as the pick in medical_step, or the drawn number would not match a
    // patient.
    for (int slot = 0; slot < 197; ++slot) n += is_patient(slot) ? 1 : 0;
    return n;
}

void GAMER_CLASS::medical_step() {
    PERSON_CLASS* officer = person(medical_officer);
    const AssetClass* a = asset_class();
    const int cloning = a ? a->power_index(18) : power_system_count;
    // An index of power_system_count or more means the class has no such power entry; setting and
    // minimum are then 0.
    const bool has_cloning = cloning < power_system_count && cloning < 19;
    const int setting = has_cloning ? power[cloning] : 0;
    const int minimum = has_cloning ? a->power_at(cloning)->minimum : 0;
    const bool on_station = officer_skill_on_station(medical_officer) >= 0;

    // A carrier whose class leaves the cloning module out keeps a record of
    // it at full condition: only a module the ship has can clone.
    const bool module_aboard = a && a->has_system(cloning_module);
    if (officer && (officer->flags() & person_dead) && !(officer->flags() & (person_cloning | person_cloning_suspended)) &&
        module_aboard && !components[main_computer].is_destroyed() && !components[cloning_module].is_destroyed()) {
        // With the module unpowered and too little power to spare for its minimum, the officer's
        // cloning is started and suspended at once.
        if (setting < 1 && power_balance() < minimum) {
            officer->on_event(2);
            officer->on_event(3);
        } else {
            // Raised from 0 only, so a setting the player has chosen is kept.
            if (has_cloning && power[cloning] == 0) change_power(cloning, minimum);
            officer->on_event(2);
        }
    }

    // Read again because change_power may have raised the setting or had it cut by the balancing.
    const int cloning_now = has_cloning ? power[cloning] : 0;
    // Cloning needs a setting of at least 10, and either the main computer or the medical officer
    // on station. Otherwise the clonings in progress are suspended.
    if (cloning_now < 10 || (components[main_computer].is_destroyed() && !on_station)) {
        bool any = false;
        for (int slot = 0; slot < personnel_slot_count; ++slot) {
            PERSON_CLASS* p = person(slot);
            if (p && (p->flags() & person_cloning)) {
                p->on_event(3);
                any = true;
            }
        }
        if (any && officer_skill_on_station(medical_officer) >= 0) queue_message(medical_officer, 335);
    } else {
        bool any = false;
        for (int slot = 0; slot < personnel_slot_count; ++slot) {
            PERSON_CLASS* p = person(slot);
            // Suspended clonings resume first; the flags are then read again, so a person resumed
            // here can advance in the same pass.
            if (p && (p->flags() & person_cloning_suspended)) p->on_event(4);
            if (p && (p->flags() & person_cloning) && p->on_event(5) == 1) {
                place_person(slot, 17);
                any = true;
            }
        }
        if (any && officer_skill_on_station(medical_officer) >= 0) queue_message(medical_officer, 334);
    }

    // Skill is the percentage chance to treat someone this step: at 40, draws 0 to 39 go on. The
    // station test comes first, so officer is not read when nobody is there.
    if (officer_skill_on_station(medical_officer) < 0 || crt::rand() % 100 >= officer->skill) return;
    const int n = count_patients();
    if (n == 0) return;
    int pick = static_cast<int>(rand_float(static_cast<float>(n)));
    int slot = 0;
    for (; slot < 197; ++slot)
        if (is_patient(slot) && pick-- == 0) break;
    if (slot >= 197) return;
    PERSON_CLASS* patient = person(slot);
    bool cured = false;
    if (patient->health < 100 && items[25] > 0) {
        start_healing(slot);
        change_item_count(25, -1);
    }
    // The stock is tested again because healing may have used the last unit; the infection then
    // waits for a later step.
    if ((patient->flags() & person_infected) && items[25] > 0) {
        change_item_count(25, -1);
        cure_person(slot);
        cured = true;
    }
    if ((patient->flags() & person_radiated) && items[38] >= 2) {
        change_item_count(38, -2);
        patient->clear_flags(person_radiated);
        cured = true;
    }
    // Curing an infection or radiation ends the medibay duty. Healing alone leaves it, as
    // start_healing only begins the treatment.
    if (cured) patient->set_duty(duty_code::none);
}
