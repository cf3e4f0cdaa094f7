/*
 * Keeps the player's stocks and the room they take: the hold bays, the transporter store and the
 * transfer list, along with weapon reloads, cargo value and some smaller player state. Changes to
 * a stock first ask an overflow method how much does not fit or is not there, apply the rest, and
 * adjust the free space by the same amount. The free-space fields are therefore running totals,
 * rebuilt from the stocks by compute_hold_space. Personnel items work differently: their numbers
 * stand for person slots, which are counted and revived instead of stocked. Reloads and the
 * transfer list go through change_item_count so that the bays stay in step.
 */
#include <algorithm>
#include <cstring>

#include "gamedata/gamedata.h"
#include "player/crew_classes.h"
#include "player/gamer.h"
#include "player/hostiles.h"

namespace {

int16_t to_int16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

// Categories 0 and 1 are cargo, 2 and 3 weapons. With fewer than two bays of a kind, both of its
// categories share the first, so category 3 maps to bay 2. Categories from 4 up come back
// unchanged and are no valid index into bay_free; callers have to check.
int GAMER_CLASS::bay_index(int category) {
    const AssetClass* a = asset_class();
    if (category == 0 || category == 1) return a && a->cargo_bay_count() >= 2 ? category : 0;
    if (category == 2 || category == 3) return a && a->weapon_bay_count() > 1 ? category : 2;
    return category;
}

void GAMER_CLASS::take_bay_space(int item, int n) {
    const item_entry* row = item_row(item);
    if (!row || row->hold_category() >= 4) return;
    const int bay = bay_index(row->hold_category());
    // A negative n gives space back. The result may drop below zero, which marks a bay over full:
    // 50 free less 3 items of size 20 leaves -10.
    bay_free[bay] = to_int16(int64_t{bay_free[bay]} - int64_t{n} * row->unit_size());
}

void GAMER_CLASS::compute_hold_space() {
    // The order matters: bays are zeroed, then given their capacity, and the stocks are subtracted
    // last. Changing the asset or writing items directly leaves bay_free stale until this runs
    // again.
    for (int16_t& space : bay_free) space = 0;
    if (const AssetClass* a = asset_class()) {
        // At most two bays of each kind; a count of 0 leaves the bays empty.
        const int cargo = std::min(a->cargo_bay_count(), 2);
        for (int i = 0; i < cargo; ++i) bay_free[i] = to_int16(a->cargo_bay_capacity() / a->cargo_bay_count());
        const int weapon = std::min(a->weapon_bay_count(), 2);
        for (int i = 2; i < weapon + 2; ++i) bay_free[i] = to_int16(a->weapon_bay_capacity() / a->weapon_bay_count());
    }
    for (int item = 0; item < item_row_count; ++item) take_bay_space(item, items[item]);
    // Summed in 64 bits and narrowed once at the end, so large stocks saturate instead of
    // wrapping.
    int64_t transporter = 1500;
    for (int item = 0; item < item_row_count; ++item) {
        const item_entry* row = item_row(item);
        if (row) transporter -= int64_t{transporter_stock[item]} * row->unit_size();
    }
    transporter_free = to_int16(transporter);
}

// --- counts and capacity

namespace {

// The personnel items 455..461: their slots and how many of each there are.
struct personnel_kind {
    int first;
    int count;
    int quota;  // the asset's crew kind, -1 none
};
// Indexed by item - 455. The slot ranges follow each other without a gap from 17 to 236, after the
// nine slots of items 445..453 and the eight of item 454.
constexpr personnel_kind personnel_kinds[7] = {{17, 20, 2},  {37, 20, 3},  {57, 20, 4}, {77, 40, 5},
                                               {117, 40, 6}, {157, 40, 7}, {197, 40, -1}};

int unit_size_of(int item) {
    const item_entry* row = item_row(item);
    return row ? row->unit_size() : 0;
}

int category_of(int item) {
    const item_entry* row = item_row(item);
    return row ? row->hold_category() : 0;
}

// The units of `unit` size that do not fit into `free_space`, rounded up.
int units_over(int64_t need, int64_t free_space, int unit) {
    if (need <= free_space || unit <= 0) return 0;
    // With a need of 70, 25 free and units of 20, 45 is over, which makes 3 units. A negative free
    // space adds to the excess, so the result can exceed the number of units asked for.
    const int64_t over = need - free_space;
    return static_cast<int>(over / unit + (over % unit != 0 ? 1 : 0));
}

}  // namespace

// Items 445..454 report fixed numbers whether or not the persons live, 455..460 count the living,
// and the rest read the stored stock. Code that reads items[] directly bypasses this.
int16_t GAMER_CLASS::get_item_count(int item) const {
    if (item >= 445 && item <= 453) return 1;
    if (item == 454) return 8;
    if (item >= 455 && item <= 460) {
        const personnel_kind& k = personnel_kinds[item - 455];
        return static_cast<int16_t>(count_alive(k.first, k.count));
    }
    return item >= 0 && item < item_row_count ? items[item] : int16_t{0};
}

int GAMER_CLASS::bay_free_space(int category) {
    const int bay = bay_index(category);
    return bay >= 0 && bay < 4 ? bay_free[bay] : 0;
}

// Tells how much of a change cannot be applied, without changing a stock. For a removal the answer
// is zero or negative: 3 in stock and a delta of -5 give -2, so the caller takes 3 and the stock
// ends at 0.
int16_t GAMER_CLASS::item_overflow(int item, int delta) {
    if (item < 0 || item >= item_row_count) return 0;
    const int count = get_item_count(item);
    if (delta <= 0) return static_cast<int16_t>(count + delta < 0 ? count + delta : 0);
    const int category = category_of(item);
    const int unit = unit_size_of(item);
    // A bay already over full refuses the whole change, never more than it
    // (the rest applied would be a negative change).
    if (category < 4)
        return static_cast<int16_t>(std::min(delta, units_over(int64_t{delta} * unit, bay_free_space(category), unit)));
    if (category == 4) {
        int free_slots = 0;
        if (item >= 455 && item <= 460) {
            const AssetClass* a = asset_class();
            const crew_quota* quota = a ? a->slot(personnel_kinds[item - 455].quota) : nullptr;
            free_slots = (quota ? quota->carried : 0) - count;
        }
        return static_cast<int16_t>(delta > free_slots ? free_slots - delta : 0);
    }
    if (category == 5) {
        const AssetClass* a = asset_class();
        // Items of this category without a tank of their own are limited to one. For a tank of 100
        // holding 90, adding 25 leaves 15 over; without an asset the tanks hold nothing.
        int capacity = 1;
        if (item == 71) capacity = a ? a->fuel_capacity[1] : 0;
        else if (item == 58) capacity = a ? a->fuel_capacity[2] : 0;
        else if (item == 67) capacity = a ? a->fuel_capacity[3] : 0;
        return static_cast<int16_t>(count + delta > capacity ? count + delta - capacity : 0);
    }
    return 0;  // no capacity limit above category 5
}

// Returns the part that was not applied, unlike change_transfer, which returns the part that was.
int16_t GAMER_CLASS::change_item_count(int item, int delta) {
    if (item < 0 || item >= item_row_count) return 0;
    // Has to be taken before anyone is revived, because the count of personnel items rises with
    // each person brought back.
    const int16_t overflow = item_overflow(item, delta);
    if (item >= 445 && item <= 453) {
        PERSON_CLASS* p = person(item - 445);
        if (!p->is_alive()) reset_person(p, item - 445);
        return overflow;
    }
    if (item >= 454) {
        // Up to delta slots of the kind whose person is not alive come back.
        const int first = item == 454 ? 9 : personnel_kinds[item - 455].first;
        const int slots = item == 454 ? 8 : personnel_kinds[item - 455].count;
        int revived = 0;
        // A zero or negative delta never enters the loop, so persons are not removed this way.
        for (int slot = first; slot < first + slots && revived < delta; ++slot) {
            PERSON_CLASS* p = person(slot);
            if (p->is_alive()) continue;
            if (item == 459) {
                // Guests need admit rather than a plain init, since it also resets the name and
                // draws a skill.
                if (auto* guest = dynamic_cast<GUEST_CLASS*>(p)) guest->admit(slot, "");
            } else if (item >= 460) {
                p->init(slot, false);
            } else {
                reset_person(p, slot);
            }
            ++revived;
        }
        return overflow;
    }
    // Subtracting works for both directions: a delta of 10 with 3 over adds 7, and -5 with -2 over
    // removes 3. The bay is charged with this same number.
    const int applied = delta - overflow;
    items[item] = static_cast<int16_t>(items[item] + applied);
    take_bay_space(item, applied);
    return overflow;
}

// --- the transporter store

int16_t GAMER_CLASS::get_transporter_count(int item) const {
    return item >= 0 && item < item_row_count ? transporter_stock[item] : int16_t{0};
}

int GAMER_CLASS::transporter_free_space() const { return transporter_free; }

// Same sign rule as item_overflow: positive for units that do not fit, negative for units missing
// from the stock.
int16_t GAMER_CLASS::transporter_overflow(int item, int delta) const {
    if (item < 0 || item >= item_row_count) return 0;
    if (delta >= 1) return static_cast<int16_t>(units_over(int64_t{delta} * unit_size_of(item), transporter_free,
                                                           unit_size_of(item)));
    const int stock = transporter_stock[item];
    return static_cast<int16_t>(stock + delta < 0 ? stock + delta : 0);
}

int16_t GAMER_CLASS::change_transporter_count(int item, int delta) {
    if (item < 0 || item >= item_row_count) return 0;
    const int16_t overflow = transporter_overflow(item, delta);
    const int applied = delta - overflow;
    transporter_stock[item] = static_cast<int16_t>(transporter_stock[item] + applied);
    // Removing makes applied negative, so this line gives the space back.
    transporter_free = static_cast<int16_t>(transporter_free - applied * unit_size_of(item));
    return overflow;
}

// --- the transfer list

int GAMER_CLASS::transfer_list_size() const {
    int64_t size = 0;
    for (int i = 0; i < item_row_count; ++i)
        if (transfer[i] > 0) size += int64_t{transfer[i]} * unit_size_of(i);
    return static_cast<int>(size);
}

int GAMER_CLASS::change_transfer(int item, int delta) {
    if (item < 0 || item >= item_row_count || delta == 0) return 0;
    if (delta < 0) {
        // An entry of 4 with a delta of -6 is cut to -4, and an entry already at or below zero
        // yields no change.
        if (-delta > transfer[item]) delta = -std::max<int>(transfer[item], 0);
    } else {
        const int unit = unit_size_of(item);
        const int size = transfer_list_size();
        // The division rounds down to whole units: 50 left and a unit of 20 admit 2. A list
        // already over its limit can give a negative number here, which the next line turns into
        // 0.
        if (unit > 0 && size + int64_t{delta} * unit > transfer_list_limit) delta = (transfer_list_limit - size) / unit;
        if (delta < 0) delta = 0;
    }
    transfer[item] = static_cast<int16_t>(transfer[item] + delta);
    return delta;
}

void GAMER_CLASS::clear_transfer_list() {
    // The copy must come before the entries are cleared. The done flag keeps a second clear from
    // overwriting the saved list with an empty one; if the handle does not resolve, the flag stays
    // unset.
    if (transfer_buffer* backup = transfer_buffer_handles.resolve(transfer_backup); backup && !transfer_backup_done) {
        for (int i = 0; i < item_row_count; ++i) (*backup)[i] = transfer[i];
        transfer_backup_done = 1;
    }
    for (int i = 0; i < item_row_count; ++i)
        if (transfer[i] != 0) change_transfer(i, -transfer[i]);
}

void GAMER_CLASS::commit_transfer_list() {
    // Each entry is replaced by what change_item_count could not apply: 10 with 3 refused leaves 3
    // in the list. Bay space shrinks as the loop goes, so lower item numbers get the room first.
    for (int i = 0; i < item_row_count; ++i)
        if (transfer[i] != 0) transfer[i] = change_item_count(i, transfer[i]);
}

// --- reloads

namespace {

bool skilled_on_station(const GAMER_CLASS& g, int slot) {
    const PERSON_CLASS* officer = g.person(slot);
    return officer && officer->duty == duty_code::on_station && officer->skill > 74;
}

bool holds(const GAMER_CLASS& g, int item) { return item >= 0 && item < item_row_count && g.items[item] > 0; }

}  // namespace

// Tries the same item first, then the lowest-numbered item in 257..414 that is in stock and whose
// name starts with the same three characters. The slot is emptied if neither is found, or if
// person 5 is not on station with a skill of at least 75.
void GAMER_CLASS::reload_launcher(int slot) {
    if (slot < 0 || slot >= 20) return;
    const int item = weapon_items[slot];
    // An empty slot reloads nothing and stays empty.
    if (item == empty_item || !skilled_on_station(*this, 5)) {
        weapon_items[slot] = empty_item;
        return;
    }
    if (holds(*this, item)) {
        change_item_count(item, -1);
        return;
    }
    const item_entry* own = item_row(item);
    for (int other = 257; other <= 414 && own; ++other) {
        const item_entry* row = item_row(other);
        if (row && items[other] > 0 && std::strncmp(row->name, own->name, 3) == 0) {
            weapon_items[slot] = static_cast<int16_t>(other);
            change_item_count(other, -1);
            return;
        }
    }
    weapon_items[slot] = empty_item;
}

void GAMER_CLASS::reload_extra_launcher(int slot) {
    if (slot < 0 || slot >= 10) return;
    if (!skilled_on_station(*this, 5)) {
        extra_weapon_items[slot] = empty_item;
        return;
    }
    if (holds(*this, extra_weapon_items[slot])) {
        change_item_count(extra_weapon_items[slot], -1);
        return;
    }
    // No names are compared here; the substitutes are fixed and tried in this order.
    for (int other : {287, 288, 289}) {
        if (items[other] > 0) {
            extra_weapon_items[slot] = static_cast<int16_t>(other);
            change_item_count(other, -1);
            return;
        }
    }
    extra_weapon_items[slot] = empty_item;
}

void GAMER_CLASS::reload_pod(int slot) {
    if (slot < 0 || slot >= 10) return;
    // Depends on person 7 instead of 5, and no substitute is looked for: without the same item in
    // stock the pod slot is emptied.
    if (skilled_on_station(*this, 7) && holds(*this, pod_items[slot])) {
        pod_states[slot] = 6;
        change_item_count(pod_items[slot], -1);
        return;
    }
    pod_states[slot] = 9;
    pod_items[slot] = empty_item;
}

void GAMER_CLASS::set_pod_deployed(int slot) {
    if (slot >= 0 && slot < 10) pod_states[slot] = 10;
}

// --- value, violations, special devices

int32_t GAMER_CLASS::cargo_value() {
    auto price = [](int item) -> int64_t {
        const item_entry* row = item_row(item);
        return row ? row->price_of() : 0;
    };
    int64_t value = 0;
    // Stops at 434, so special devices (435..444) and personnel items add nothing from the hold.
    // The other stores are summed over the full item range.
    for (int i = 0; i <= 434; ++i) value += price(i) * items[i];
    const AssetClass* a = asset_class();
    const int scs = a ? std::min(a->sc_count(), 16) : 0, ocs = a ? std::min(a->oc_count(), 16) : 0;
    for (int s = 0; s < scs; ++s)
        if (sc[s].status != 3)
            for (int i = 0; i < item_row_count; ++i) value += price(i) * sc[s].cargo[i];
    for (int o = 0; o < ocs; ++o)
        if (oc[o].status != 3)
            for (int i = 0; i < item_row_count; ++i) value += price(i) * oc[o].cargo[i];
    // Drones keep item numbers and counts in paired slots rather than one count per item, so
    // unused slots have to be skipped before a price is looked up.
    for (const drone_record& drone : drones) {
        if (drone.status == 3) continue;
        for (int i = 0; i < 10; ++i)
            if (drone.items[i] != empty_item) value += price(drone.items[i]) * drone.counts[i];
    }
    for (int i = 0; i < item_row_count; ++i) value += price(i) * transporter_stock[i];
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void GAMER_CLASS::set_violations(int count) { violations = static_cast<uint16_t>(std::clamp(count, 0, 0xFFFF)); }

void GAMER_CLASS::add_violation(int n) {
    if (race != 1 || (caste != 0 && caste != 2)) return;
    const int sum = violations + n;
    violations = static_cast<uint16_t>(std::clamp(sum, 0, 0xFFFF));
    // The penalty follows n, not the clamped change in the counter: 3 violations take 300 points,
    // and 250 points drop to 0 rather than below.
    if (violations != 0) points = std::max(0, points - n * 100);
}

void GAMER_CLASS::set_special_state(int item, int value) {
    if (item >= 435 && item <= 444) special_states[item - 435] = value;
}

// Reading also repairs: set_special_state stores values unchecked, so a stored 5 is reset to 0
// here and stays 0.
int GAMER_CLASS::special_item_state(int item) {
    if (item < 435 || item > 444) return 0;
    if (special_states[item - 435] < 0 || special_states[item - 435] > 2) special_states[item - 435] = 0;
    return special_states[item - 435];
}

// --- navigation strings

namespace {

template <size_t N>
void copy_field(char (&field)[N], const char* text) {
    // Filling with zeros first guarantees the terminator, as at most N - 1 characters follow. It
    // also means text must not point into the field itself.
    std::memset(field, 0, N);
    if (text) std::strncpy(field, text, N - 1);
}

template <size_t N>
bool field_equals(const char (&field)[N], const char* text) {
    // The length test keeps a text too long for the field from matching its own cut copy. Null
    // equals nothing, not even an empty field.
    return text && std::strncmp(field, text, N - 1) == 0 && std::strlen(text) <= N - 1;
}

}  // namespace

void GAMER_CLASS::set_nav_name(const char* text) { copy_field(nav_name, text); }

// Acts as a toggle: giving the name already held clears it. A name too long for the field never
// matches, so repeating it stores the cut copy again.
void GAMER_CLASS::set_nav_second(const char* text) {
    if (field_equals(nav_second, text)) copy_field(nav_second, "");
    else copy_field(nav_second, text);
}

void GAMER_CLASS::clear_nav_second() { copy_field(nav_second, ""); }

void GAMER_CLASS::set_nav_target(const char* text) {
    if (field_equals(nav_target, text)) copy_field(nav_target, "");
    else copy_field(nav_target, text);
    // Runs after either branch, so clearing the target can raise the advice too; check_exists
    // keeps it from being raised while it already exists.
    if (officer_skill_on_station(4) >= 0 && !check_exists(180, 0, 0)) advise(180, 4);
}

// --- on-foot gear

void gear_apply_profile(const char* career_name, int profile_index) {
    // A career missing from the table changes nothing.
    const gear_career* found = gear_find_career(career_name);
    PERSON_CLASS* me = gamer ? gamer->person(0) : nullptr;
    if (!found || !me || found->profiles.empty()) return;
    // An index out of range falls back to the first profile, which exists because empty lists were
    // turned away above.
    if (profile_index < 0 || profile_index >= static_cast<int>(found->profiles.size())) profile_index = 0;
    const gear_profile& profile = found->profiles[static_cast<size_t>(profile_index)];
    // The profile replaces the gear carried so far. Counts are assigned, not added, so an item
    // named in two lists keeps the later one: 2 under standard and 5 under ammo end as 5.
    std::memset(me->items, 0, sizeof me->items);
    for (const std::vector<gear_item>* list :
         {&profile.standard, &profile.primary, &profile.secondary, &profile.auxiliary, &profile.ammo, &profile.armor})
        for (const gear_item& entry : *list)
            if (entry.item_number >= 0 && entry.item_number < item_row_count)
                me->items[entry.item_number] = static_cast<int16_t>(entry.count);
}
