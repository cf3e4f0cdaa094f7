/*
 * Keeps one component's condition, state and repair progress. Damage lowers the condition and
 * draws the parts a repair will need, start_repair turns parts obtained into a target condition
 * and minutes of work, and each repair_tick uses up one minute and moves the condition along a
 * straight line to the target. Damage during a repair lowers the whole plan and sets
 * resume_repair, so the last tick orders a further repair through the global gamer. Location and
 * power setting are held as handles and looked up on each use.
 */
#include "player/component.h"

#include <algorithm>
#include <cstring>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/crew.h"
#include "player/gamer.h"
#include "player/location.h"

void component_record::init(int idx, int typ) {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    state = component_operational;
    condition = 100;
    index = static_cast<int16_t>(idx);
    type = static_cast<int16_t>(typ);
    location_id = -1;
}

// Makes the component as new but keeps its identity: index, type, location and power setting stay.
void component_record::restore() {
    assigned_at = 0;
    state = component_operational;
    condition = 100;
    repair_from = repair_target = leg_start = 0;
    remaining = leg_total = 0;
    repair_kind = 0;
    std::memset(parts_needed, 0, sizeof parts_needed);
    spare = 0;
}

// 0 to 14 is destroyed, 15 to 89 damaged, 90 and up operational. It overwrites any repair state,
// so damage calls it only when no repair is running or suspended.
void component_record::update_state() {
    if (condition < 15) state = component_destroyed;
    else if (condition > 89) state = component_operational;
    else state = component_damaged;
}

void component_record::set_location(LOCATION* where) {
    location = where ? where->handle() : platform::handle32{};
    location_id = where ? where->get_id() : int16_t{-1};
}

void component_record::clear_location() {
    location = platform::handle32{};
    location_id = -1;
}

LOCATION* component_record::get_location() const { return location_handles.resolve(location); }

void component_record::set_power_level(int16_t* setting) {
    const platform::handle32 old = power_level;
    // The old entry is erased first, so repeated calls do not pile up handles; null just detaches
    // the setting.
    if (old) power_setting_handles.erase(old);
    power_level = setting ? power_setting_handles.insert(setting) : platform::handle32{};
}

int component_record::effective_level() const {
    if (is_destroyed()) return 0;
    // Condition 80 at setting 2 gives 160, and setting 0 gives 0. Without a setting the bare
    // condition counts.
    if (const int16_t* setting = power_setting_handles.resolve(power_level)) return condition * *setting;
    return condition;
}

const char* component_record::schedule_text() const {
    const char* key = state == component_under_repair ? "PAPI_SCHEDULED"
                      : state == component_suspended  ? "PAPI_SUSPENDED"
                                                      : "PAPI_UNSCHEDULED";
    return msgtree_lookup(key);
}

uint32_t component_record::state_colour() const {
    // The repair states come before the condition, so a destroyed component under repair shows the
    // repair colour.
    if (state == component_under_repair) return 0xFF55FFFFu;
    if (state == component_suspended || state == component_repair_ordered) return 0xFFFFD2B9u;
    if (condition < 15) return 0xFFFF0000u;
    if (condition > 89) return 0xFF55FF55u;
    return 0xFFFFFF00u;
}

int component_record::repair_percent() const {
    if (state != component_under_repair) return 0;
    // From 40 to 80 with the condition at 50 gives 25. The test also keeps the divisor above zero.
    if (repair_from < repair_target) return (condition - repair_from) * 100 / (repair_target - repair_from);
    return 100;
}

namespace {

int8_t lowered(int8_t value, int amount) { return static_cast<int8_t>(std::max(0, value - amount)); }

// The lottery weight of a material item: scarce fuel cells and a few rare
// parts wear out more often.
int material_weight(int item) {
    if (item >= 83 && item <= 94) return 5;
    if (item == 186 || item == 128 || item == 139 || item == 181 || item == 248) return 3;
    return 1;
}

}  // namespace

void component_record::damage(int amount) {
    if (amount <= 0) return;
    condition = lowered(condition, amount);
    if (state == component_under_repair || state == component_suspended) {
        // All three figures drop with the condition, so the running repair keeps its course and
        // simply ends lower.
        repair_target = lowered(repair_target, amount);
        repair_from = lowered(repair_from, amount);
        leg_start = lowered(leg_start, amount);
        resume_repair = 1;
    } else {
        update_state();
    }

    const system_entry* row = system_row(type);
    if (!row) return;
    // Tickets: material i holds (weight - already needed) of them, numbered
    // on from the materials before it.
    int owner[20 * 5];
    int tickets = 0, total_weight = 0;
    const int parts = std::min<int>(row->part_count, 20);
    // Starts at 1 because part 0, the main part, is not drawn by lot but set at the end.
    for (int i = 1; i < parts; ++i) {
        const int weight = material_weight(row->parts[i]);
        total_weight += weight;
        for (int t = parts_needed[i]; t < weight; ++t) owner[tickets++] = i;
    }
    if (tickets >= 1) {
        // An amount of 50 with 12 tickets gives 740 / 150, so 4 draws. Small hits can round to 0,
        // and then one part is still drawn if none of the materials was needed before.
        int draws = (amount * tickets + 140) / 150;
        if (draws == 0 && tickets == total_weight) draws = 1;
        draws = std::min(draws, tickets);
        for (int d = 0; d < draws; ++d) {
            const int pick = crt::rand() % tickets;
            ++parts_needed[owner[pick]];
            owner[pick] = owner[--tickets];  // a drawn ticket is gone
        }
    }
    if (row->part_count > 0 && row->parts[0] != 999) parts_needed[0] = 1;
}

void component_record::start_repair(int taken, int missing) {
    if (taken == 0) return;
    // The new work builds on an earlier target if that lies above the present condition.
    repair_target = std::max(repair_target, condition);
    const system_entry* row = system_row(type);
    const int hours = row ? row->repair_hours : 0;
    int work;
    if (missing == 0) {
        // From 40 with 10 repair hours this is 60 * 10 * 60 / 100 = 360 minutes.
        work = (100 - repair_target) * hours * 60 / 100;
        repair_target = 100;
    } else {
        // With parts missing only their share is mended: from 40 with 3 taken and 1 missing the
        // share is 45, so the target is 85.
        const int share = (100 - repair_target) * taken / (taken + missing);
        work = share * hours * 60 / 100;
        repair_target = static_cast<int8_t>(repair_target + share);
    }
    // A chief engineer at his station speeds the work with his skill.
    if (gamer) {
        const int skill = gamer->officer_skill_on_station(1);
        // Skill 100 halves the work; the factor rises to about 0.99 at skill 16, so there is no
        // jump at the threshold.
        if (skill > 15) work = static_cast<int>(work * (0.5 + (100 - skill) * 0.005882353));
    }
    if (repair_kind != 1) work /= 2;
    repair_from = condition;
    // Added to work still open, with the line then restarted from the present condition over the
    // new total.
    remaining = static_cast<int16_t>(remaining + work);
    leg_total = remaining;
    leg_start = condition;
}

void component_record::add_repair_work(int minutes) {
    // The leg must restart with the added minutes, or the condition would be worked out from a
    // total smaller than what remains.
    remaining = static_cast<int16_t>(remaining + minutes);
    leg_total = remaining;
    leg_start = condition;
}

bool component_record::repair_tick() {
    if (remaining == 0) {
        if (state == component_under_repair || state == component_suspended) state = component_operational;
        return true;
    }
    remaining = static_cast<int16_t>(remaining - 1);
    if (remaining > 0 && repair_target > 0 && leg_total > 0) {
        // Halfway through a leg of 360 minutes from 40 to 100 this gives 70.
        const int value = leg_start + (repair_target - leg_start) * (leg_total - remaining) / leg_total;
        condition = static_cast<int8_t>(std::min(100, value));
        return false;
    }
    // The last tick takes the target itself, so rounding on the way leaves no shortfall.
    condition = repair_target;
    update_state();
    repair_from = repair_target = leg_start = 0;
    remaining = leg_total = 0;
    // The plan is cleared before the new order because start_repair adds to what remains. The
    // repair kind is kept for it, and false tells the caller that the work is not over.
    if (resume_repair) {
        resume_repair = 0;
        if (gamer) gamer->repair_component(index, 0);
        return false;
    }
    repair_kind = 0;
    return true;
}
