/*
 * Gives the carrier's fighters, shuttles, ground vehicles and drones their starting values and
 * tells from a status code whether a craft is aboard, intact or usable. Each init of a craft with
 * components also numbers them, and the three blocks of numbers follow one another without a gap
 * up to 736. A fighter's weapons come from the loadout row that its mission selects. A drone
 * deployed at a site gains cargo when collect runs: a weighted random draw picks the item, and the
 * ten slots together stop at 1,000 units.
 */
#include "player/craft.h"

#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "gamedata/gamedata.h"

// The status code is the index, so the order must not change. Some codes share a text: 3, 13 and
// 15 read DESTROYED, 10 and 14 read DEPLOYED.
const char* const craft_status_names[craft_status_count] = {
    "NOT SCHEDULED", "OPERATIONAL", "DAMAGED", "DESTROYED", "UNDER REPAIR", "SUSPENDED",
    "READY",         "READYING",    "ENGINEERING", "OFFLINE", "DEPLOYED",   "AUTO",
    "MANUAL",        "DESTROYED",   "DEPLOYED",    "DESTROYED", "STOLEN",
};

const char* craft_status_name(int status) {
    return status >= 0 && status < craft_status_count ? craft_status_names[status] : nullptr;
}

const float drone_yield_weights[54] = {
    85, 35, 45, 40, 35, 30, 25, 20, 15, 10, 5, 1, 1, 1, 1, 15, 1, 1, 22, 15, 45, 35, 10, 5, 8, 4, 12,
    15, 20, 2, 1, 5, 2, 2.5f, 1.5f, 15.5f, 20.5f, 22, 10.5f, 2, 25, 10, 4, 1, 2, 5, 5, 10, 1, 2, 2, 1, 1, -1,
};

namespace {

// Away, lost or stolen: not in the carrier.
bool away(int status) {
    // craft_pod and craft_offline are not covered here, so each is_aboard adds the one that
    // applies to its kind of craft.
    return status == craft_destroyed || status == craft_deployed || status == craft_deployed_b ||
           status == craft_destroyed_b || status == craft_stolen;
}

}  // namespace

void fc_record::init(int idx) {
    index = static_cast<int16_t>(idx);
    status = craft_ready;
    mission = mission_unassigned;
    for (int i = 0; i < 10; ++i) weapons[i] = empty_item;
    // The component index is unique across the craft, while the type repeats from one fighter to
    // the next. Fighter 2, slot 3 gets index 65 + 32 + 3 = 100 and type 68.
    for (int slot = 0; slot < 16; ++slot) components[slot].init(65 + 16 * idx + slot, 65 + slot);
    reactor_charge = 100;
    config_a = config_b = 11;
    spare = 0;
}

bool fc_record::is_aboard() const { return !away(status) && status != craft_pod; }
bool fc_record::is_intact() const { return status != craft_destroyed && status != craft_pod; }

const char* fc_record::mission_name() const {
    static const char* const names[10] = {"STRIKE", "INTERCEPT", "PATROL",      "S.A.D",   "S.E.A.D",
                                          "ESCORT", "C.A.P",     "INTERCEPT 2", "S.A.D 2", "ESCORT 2"};
    // This test must come first, because mission_unassigned (0x7FFF) is out of range and would
    // otherwise read UNKNOWN.
    if (mission == mission_unassigned) return "UNASSIGNED";
    return mission >= 0 && mission < 10 ? names[mission] : "UNKNOWN";
}

void fc_record::set_loadout(int n) {
    mission = static_cast<int16_t>(n);
    if (const loadout_entry* row = loadout_row(n))
        for (int i = 0; i < 10; ++i) weapons[i] = static_cast<int16_t>((*row)[i]);
}

void fc_record::fill_loadout() {
    const loadout_entry* row = loadout_row(mission);
    if (!row) return;
    for (int i = 0; i < 10; ++i)
        if (weapons[i] == empty_item) weapons[i] = static_cast<int16_t>((*row)[i]);
}

void sc_record::init(int idx) {
    index = static_cast<int16_t>(idx);
    status = craft_ready;
    hull = 100;
    energy = 100;
    std::memset(cargo, 0, sizeof cargo);
    mission = 0;
    drone = oc = 99;
    for (int slot = 0; slot < 12; ++slot) components[slot].init(321 + 12 * idx + slot, 81 + slot);
}

// A deployed shuttle is not aboard but still usable; an offline one is neither.
bool sc_record::is_aboard() const { return !away(status) && status != craft_offline; }
bool sc_record::is_usable() const { return status != craft_destroyed && status != craft_offline; }

void oc_record::init(int idx) {
    index = static_cast<int16_t>(idx);
    status = craft_ready;
    hull = 100;
    energy = 100;
    std::memset(cargo, 0, sizeof cargo);
    for (int i = 0; i < 10; ++i) weapons[i] = 283;
    mission = 0;
    for (int slot = 0; slot < 14; ++slot) components[slot].init(513 + 14 * idx + slot, 93 + slot);
}

bool oc_record::is_aboard() const { return !away(status) && status != craft_offline; }
bool oc_record::is_usable() const { return status != craft_destroyed && status != craft_offline; }

void drone_record::init() {
    status = craft_ready;
    condition = 100;
    for (int i = 0; i < 10; ++i) {
        items[i] = empty_item;
        counts[i] = 0;
    }
    site = 0;
}

bool drone_record::is_aboard() const { return !away(status) && status != craft_offline; }

const char* drone_record::fill_text() const {
    static char text[32];
    int sum = 0;
    for (int i = 0; i < 10; ++i)
        if (items[i] != empty_item) sum += counts[i];
    if (sum > 999) return "FULL";
    // The cast drops the fraction, so 457 units give 45% FULL.
    std::snprintf(text, sizeof text, "%d%% FULL", static_cast<int>(sum / 1000.0 * 100));
    return text;
}

namespace {

// The items a draw can give: 41 and one for each weight.
bool drawable(int item) { return item >= 41 && item <= 41 + 53; }

// Walks along the weights until their running sum reaches a random point. With r = 100 the sums
// are 85 and then 120, so k ends at 2 and the item is 43. An r of exactly 0 leaves k at 0 and
// gives item 41, which is why drawable starts there.
int draw_yield_item() {
    float total = 0;
    for (int k = 0; drone_yield_weights[k] >= 0; ++k) total += drone_yield_weights[k];
    const float r = rand_float(total);
    float running = 0;
    int k = 0;
    while (drone_yield_weights[k] >= 0 && r > running) running += drone_yield_weights[k++];
    return 41 + k;
}

}  // namespace

void drone_record::collect() {
    if (site != 0 && status == craft_deployed) {
        int sum = 0, first_empty = -1;
        bool any_drawable = false;
        for (int i = 0; i < 10; ++i) {
            if (items[i] == empty_item) {
                if (first_empty < 0) first_empty = i;
            } else {
                sum += counts[i];
                any_drawable = any_drawable || drawable(items[i]);
            }
        }
        if (sum < 1000) {
            int amount = static_cast<int>(rand_float(9) + 1);
            // Trims the last load to the room left: with 996 units aboard, a draw of 7 becomes 4.
            if (sum + amount > 1000) amount = 1000 - sum;
            // With every slot taken only items already aboard fit; a drone
            // holding none a draw can give, or unlucky for 1,000 draws,
            // collects nothing this minute instead of drawing for ever.
            if (first_empty >= 0 || any_drawable) {
                for (int tries = 0; tries < 1000; ++tries) {
                    const int item = draw_yield_item();
                    int slot = -1;
                    // An item already aboard grows its own stack; a free slot is opened only for a
                    // new one. With neither, the loop draws again.
                    for (int i = 0; i < 10; ++i)
                        if (items[i] == item) slot = i;
                    if (slot < 0) slot = first_empty;
                    if (slot < 0) continue;
                    items[slot] = static_cast<int16_t>(item);
                    counts[slot] = static_cast<int16_t>(counts[slot] + amount);
                    break;
                }
            }
        }
    }
    // Recovery stands outside the site test, so a drone in the carrier regains condition too.
    if (condition < 100 && static_cast<int>(rand_float(3)) == 0) ++condition;
}
