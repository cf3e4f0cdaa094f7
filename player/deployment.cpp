// The flight deck and the hangar: fighters (FC) into bays and readied by the
// flight engineers, launches and returns of fighters and shuttles (SC),
// ground vehicles (OC) and drones carried by the shuttles, losses, re-arming,
// repair times, status texts and the transporter.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/crew_classes.h"
#include "player/gamer.h"
#include "player/rota.h"
#include "player/officer_slots.h"

// While this is 1 or 2, phase_adjusted takes one minute off every nonzero finishing time.
int16_t gamer_phase = 0;

namespace {

using officer_slots::no_slot;
// Lies outside 0 to 15, so valid_craft rejects it; a shuttle's oc and drone fields use it for
// carrying nothing.
constexpr int no_craft = 99;

// Carrier components and locations the deck works with.
constexpr int transporter_room = 6;
constexpr int tactical_computer = 12;
constexpr int fc_charger_1 = 32;
constexpr int fc_charger_2 = 33;
// Components and locations are numbered separately: bay b is component 34 + b but location 33 + b.
constexpr int first_fc_bay = 34;
constexpr int flight_deck = 55;
constexpr int auxiliary_charger = 57;
constexpr int shuttle_launch_bay = 58;

constexpr int transporter_location = 5;
constexpr int flight_deck_location = 32;
constexpr int first_bay_location = 33;
constexpr int launch_bay_location = 53;
// The cabins of the three craft kinds follow each other in runs of sixteen, 59 to 74, 75 to 90 and
// 91 to 106, and end just before the planet location.
constexpr int first_fc_location = 59;
constexpr int first_sc_location = 75;
constexpr int first_oc_location = 91;
constexpr int planet_location = 107;

// FC component slots.
constexpr int fc_reactor = 6, fc_engine = 7, fc_life_support = 9, fc_hull = 15;

// The officers who speak.
using namespace officer_slots;

const char* word(const char* key) { return msgtree_lookup(key); }

int bay_charger(int b) { return b < 2 ? fc_charger_1 : fc_charger_2; }
// The pattern repeats every four craft: indexes 4 and 5 use the first charger again, 6 and 7 the
// second.
int fc_charger(int f) { return f % 4 < 2 ? fc_charger_1 : fc_charger_2; }

// Tests against the fixed sixteen records, not against the number of craft the carrier has. It
// also serves to ask whether a shuttle carries anything.
bool valid_craft(int n) { return n >= 0 && n < 16; }

// A text formatted into the operation's own buffer, always ended.
template <size_t N, typename... Args>
const char* put(char (&buffer)[N], const char* format, Args... values) {
    std::snprintf(buffer, N, format, values...);
    return buffer;
}

}  // namespace

// --- terms

void GAMER_CLASS::tell_once(int m, int category) {
    // The category is also the slot of the officer who speaks. When he is not on station nothing
    // is recorded, so the message can still come at a later call.
    if (officer_skill_on_station(category) < 0 || check_exists(m, 0, 0)) return;
    queue_message(category, m);
    add_check(m, 0, 0);
}

bool GAMER_CLASS::launch_control_powered() {
    // An asset without a launch-control system (a fighter of its own) has no
    // setting that could be 0: its own craft launch.
    const AssetClass* a = asset_class();
    // A power index at or past the number of systems means that the asset has no launch control;
    // no asset at all is treated the same way.
    if (!a || a->power_index(14) >= power_system_count) return true;
    return system_power(14) != 0;
}

void GAMER_CLASS::unlink_locations(int a, int b) {
    object_list<LOCATION>* list = location_list();
    LOCATION* la = list ? list->item_at(a) : nullptr;
    LOCATION* lb = list ? list->item_at(b) : nullptr;
    // Both ends must exist or neither is touched, so a link is not left standing in one direction
    // only.
    if (!la || !lb) return;
    la->remove_link(lb);
    lb->remove_link(la);
}

// An engineer's repair duty is the component's own number, so comparing duty with index finds the
// team.
int GAMER_CLASS::count_engineers_on(int index) const {
    int n = 0;
    for (int k = 0; k < 20; ++k) {
        const PERSON_CLASS* p = person(17 + k);
        n += p && p->duty == index ? 1 : 0;
    }
    return n;
}

int GAMER_CLASS::count_spare_engineers_on(int index) const {
    int n = 0;
    for (int k = 0; k < 10; ++k) {
        // These ten stand behind the first twenty handles of system_engineers and are resolved
        // directly, without a personnel slot.
        const PERSON_CLASS* p = person_handles.resolve(system_engineers[20 + k]);
        n += p && p->duty == index ? 1 : 0;
    }
    return n;
}

int32_t GAMER_CLASS::component_repair_time(int index) {
    const component_record* c = component(index);
    const int team = count_engineers_on(index) + count_spare_engineers_on(index);
    // The result is a minute on the game clock and not a duration: 90 left with a team of 3 at
    // minute 1000 gives 1030. Zero is kept for a component nobody works on, which also avoids
    // dividing by zero.
    if (!c || team == 0) return 0;
    return c->remaining / team + clock_minutes;
}

// --- fighters

namespace {

// Moves the components of a craft into or out of a location.
void place_all(component_record* parts, int count, LOCATION* where, bool add) {
    // A null location is accepted, so callers can pass on a failed lookup without a test of their
    // own.
    if (!where) return;
    for (int i = 0; i < count; ++i) {
        if (add) where->add_component(&parts[i]);
        else where->remove_component(&parts[i]);
    }
}

}  // namespace

// Chooses a bay, marks it taken, links the cabin to it and puts the craft's components there;
// leave_bay undoes all of this. The result is the bay number, or -1 with nothing changed.
int GAMER_CLASS::assign_fc_bay(int f) {
    const AssetClass* a = asset_class();
    const int bays = a ? std::min(a->fc_count(), 16) : 0;
    int chosen = -1, best = 0;
    for (int b = 0; b < bays; ++b) {
        const component_record& bay = components[first_fc_bay + b];
        const component_record& charger = components[bay_charger(b)];
        if (bay.is_destroyed() || charger.is_destroyed() || fc_bays[b] != 255) continue;
        // Bay and charger count equally: 80 and 40 score 60 and beat 50 and 60 with 55. The strict
        // comparison below leaves a tie to the lower bay.
        const int score = (bay.condition + charger.condition) / 2;
        if (score > 0 && score > best) best = score, chosen = b;
    }
    // With no bay that still has a charger, a second pass goes by the bay's own condition. best is
    // still 0 here, because nothing was chosen.
    if (chosen < 0) {
        for (int b = 0; b < bays; ++b) {
            const component_record& bay = components[first_fc_bay + b];
            if (bay.is_destroyed() || fc_bays[b] != 255) continue;
            if (bay.condition > 0 && bay.condition > best) best = bay.condition, chosen = b;
        }
    }
    if (chosen < 0) return -1;
    fc_bays[chosen] = static_cast<uint8_t>(f);
    link_locations(first_fc_location + f, first_bay_location + chosen);
    object_list<LOCATION>* list = location_list();
    place_all(fc[f].components, 16, list ? list->item_at(first_bay_location + chosen) : nullptr, true);
    return chosen;
}

// Null means docked; any text, even an empty one, is a refusal. The bay is taken last among the
// tests because assign_fc_bay already changes state when it succeeds.
const char* GAMER_CLASS::dock_fc(int f) {
    if (!valid_craft(f)) return "";
    if (components[flight_deck].is_destroyed()) return word("PAPI_FLIGHTDECKDAMAGED");
    if (!launch_control_powered()) return word("PAPI_LCNEEDPOWER");
    if (assign_fc_bay(f) < 0) return word("PAPI_NOFCBAY");
    if (officer_skill_on_station(tactical_officer) >= 0) queue_message(tactical_officer, 203);
    begin_fc_readying(f);
    // 253 is the player as pilot of this craft, who goes back on station once it is docked.
    if (find_fc_pilot(f) == 253) set_person_duty(0, duty_code::on_station);
    return nullptr;
}

// Decides the status from the craft's condition. A running repair comes first, then a destroyed
// vital part or a charge below 10, and only a craft free of both gets the time and starts
// readying.
void fc_record::set_readiness(int time) {
    GAMER_CLASS* g = gamer;
    auto tell = [g](int m) {
        // Without a game the status is still set and only the message is left out.
        if (g) g->tell_once(m, 5);
    };
    bool under_repair = false;
    for (const component_record& c : components) under_repair = under_repair || c.state == component_under_repair;
    if (under_repair) {
        if (status != craft_engineering) tell(276);
        status = craft_engineering;
        return;
    }
    if (components[fc_reactor].is_destroyed() || components[fc_engine].is_destroyed() ||
        components[fc_life_support].is_destroyed() || components[fc_hull].is_destroyed() || reactor_charge < 10) {
        if (status != craft_offline) tell(277);
        status = craft_offline;
        return;
    }
    if (status != craft_readying) tell(274);
    status = craft_readying;
    readying_left = static_cast<int16_t>(time);
}

void GAMER_CLASS::begin_fc_readying(int f) {
    if (!valid_craft(f)) return;
    const PERSON_CLASS* officer = person(combat_officer);
    const bool officer_here = officer && officer->is_alive() && officer->duty == duty_code::on_station;
    // With the combat officer on station the time is 15. Otherwise a random part is added and cut
    // to whole minutes: a draw of 4.6 gives 15 + 14 = 29.
    const int time = officer_here ? 15 : 15 + static_cast<int>(10 + rand_float(11));
    fc[f].set_readiness(time);
    // The status must already be set, since assign_flight_engineers sends people only to craft
    // that are readying. It must also come before the next test, which takes a craft without
    // engineers offline.
    if (officer_skill_on_station(combat_officer) > 49) assign_flight_engineers();
    if (fc[f].status == craft_readying && find_fc_engineer(f, 0) == no_slot && find_fc_engineer(f, 1) == no_slot)
        fc[f].status = craft_offline;
}

namespace {

// Components of a craft under repair with nobody on them are suspended;
// true when any component was under repair.
bool suspend_idle_repairs(GAMER_CLASS& g, component_record* parts, int count) {
    // True also when each repair found was suspended just now; any_under_repair tells whether one
    // still goes on.
    bool any = false;
    for (int i = 0; i < count; ++i) {
        if (parts[i].state != component_under_repair) continue;
        any = true;
        if (g.count_engineers_on(parts[i].index) == 0) parts[i].set_state(component_suspended);
    }
    return any;
}

bool any_under_repair(const component_record* parts, int count) {
    for (int i = 0; i < count; ++i)
        if (parts[i].state == component_under_repair) return true;
    return false;
}

}  // namespace

// Moves the craft one step through its states. Readying ends in ready, offline or engineering;
// engineering and offline lead back to readying through begin_fc_readying once the cause is gone.
void GAMER_CLASS::fc_readying_step(int f, int minutes) {
    if (!valid_craft(f)) return;
    fc_record& craft = fc[f];
    if (craft.status == craft_readying) {
        const int first = find_fc_engineer(f, 0), second = find_fc_engineer(f, 1);
        // Without an engineer the craft goes offline, and the offline branch tries to start again
        // on a later step.
        if (first == no_slot && second == no_slot) {
            craft.status = craft_offline;
            return;
        }
        // Holds the charge asked for in this step. The craft cannot become ready while it is above
        // zero, even when the readying time has run out.
        int h = 0;
        // Item 71 is used up by charging. With none in stock or a destroyed charger h stays 0, so
        // readying goes on with the charge the craft has.
        if (!components[fc_charger(f)].is_destroyed() && items[71] > 0) {
            const int reactor = craft.components[fc_reactor].condition;
            if (craft.reactor_charge < reactor) {
                // Steps of 10 up to 100: a charge of 85 becomes 95 and then, asking for 5, 100. A
                // small stock gives what it has, so 4 left add 4.
                h = craft.reactor_charge < 91 ? 10 : 100 - craft.reactor_charge;
                const int take = items[71] < h ? items[71] : h;
                craft.reactor_charge = static_cast<int16_t>(craft.reactor_charge + take);
                change_item_count(71, -take);
            } else {
                // The reactor's condition caps the charge. With condition 80, a charge of 75 first
                // rises to 85 and is cut back to 80 on the next step.
                craft.reactor_charge = static_cast<int16_t>(reactor);
            }
        }
        if (craft.readying_left > 0) {
            const int engineers = (first != no_slot ? 1 : 0) + (second != no_slot ? 1 : 0);
            // Two engineers work twice as fast: 15 left after one minute gives 13. The value may
            // fall below zero, so the end is tested as less than 1.
            craft.readying_left = static_cast<int16_t>(craft.readying_left - minutes * engineers);
        }
        if (craft.readying_left < 1 && h == 0) {
            // Tested again because the parts or the charge may have changed since readying began.
            if (craft.components[fc_reactor].is_destroyed() || craft.components[fc_engine].is_destroyed() ||
                craft.components[fc_life_support].is_destroyed() || craft.reactor_charge < 10) {
                craft.status = craft_offline;
            } else {
                craft.status = craft_ready;
                // The weapons are filled up only once the craft is ready, and only with the
                // tactical officer on station.
                if (officer_skill_on_station(tactical_officer) >= 0) rearm_fc(f);
            }
            for (int k = 0; k < 20; ++k)
                if (person(37 + k)->duty == duty_code::readying_first + f) set_person_duty(37 + k, duty_code::on_station);
            // A repair begun during readying overrides the result just set and puts the craft in
            // engineering.
            if (suspend_idle_repairs(*this, craft.components, 16)) craft.status = craft_engineering;
        }
    } else if (craft.status == craft_engineering) {
        // Idle repairs are suspended first; a component nobody works on would otherwise keep the
        // craft in engineering.
        suspend_idle_repairs(*this, craft.components, 16);
        if (!any_under_repair(craft.components, 16)) begin_fc_readying(f);
    } else if (craft.status == craft_offline) {
        // While the charger is destroyed the craft stays offline and no new readying is tried.
        if (!components[fc_charger(f)].is_destroyed()) begin_fc_readying(f);
    }
}

void GAMER_CLASS::assign_flight_engineers() {
    // Same class scheme as for the marine search teams: 1 and 2 ready a craft, 3 and 4 are on
    // station, 5 and 6 are off duty, odd numbers tired. The twenty flight engineers start at slot
    // 37.
    crew_rota rota(
        *this, 37, 20,
        [](int d) { return d >= duty_code::readying_first && d < duty_code::readying_first + 16; },
        [](int d) { return d == duty_code::on_station; });
    auto in_class = [&](int c) { return rota.in_class(c); };
    auto drawn = [&](int c) { return rota.drawn(c); };
    auto assign = [&](int k, int duty, int c) { rota.assign(k, duty, c); };
    // Message 293 is sent when nobody is off duty, that is, when there is no reserve to draw on.
    if (in_class(5) + in_class(6) == 0) tell_once(293, combat_officer);

    const AssetClass* a = asset_class();
    const int fcs = a ? std::min(a->fc_count(), 16) : 0;
    for (int f = 0; f < fcs; ++f) {
        const int status = fc[f].status;
        // Each craft being readied gets up to two engineers; finding number 1, the second, ends
        // the loop. Lower craft are served first when people are short.
        if (status == craft_readying) {
            for (int relief : {4, 6})
                while (in_class(relief) > 0 && find_fc_engineer(f, 1) == no_slot)
                    assign(drawn(relief), duty_code::readying_first + f, 2);
        } else if (status == craft_ready || status == craft_engineering || status == craft_offline) {
            // The second engineer is released before the first. Released the other way round, the
            // second would become number 0 and the search for number 1 would miss him.
            for (int n : {1, 0}) {
                const int k = find_fc_engineer(f, n);
                if (k == no_slot) continue;
                const PERSON_CLASS* e = rota.member(k);
                // The same people may be needed again at once, so only those with fatigue above 25
                // or health below 75 are sent off duty; the others wait on station.
                if (e->fatigue > 25 || e->health < 75) assign(k, duty_code::none, 5);
                else assign(k, duty_code::on_station, 4);
            }
        }
    }
    for (int relief : {4, 6}) {
        while (in_class(1) > 0 && in_class(relief) > 0) {
            const int tired = drawn(1);
            // The duty is read before any change, because the relief has to take over the same
            // craft.
            const int duty = rota.member(tired)->duty;
            assign(drawn(relief), duty, 2);
            assign(tired, duty_code::none, 5);
        }
    }
    // Tired engineers leave the station first, so that the filling up to ten that follows counts
    // and adds only people who can stay.
    for (int k = 0; k < 20; ++k)
        if (rota.class_of(k) == 3) assign(k, duty_code::none, 5);
    while (in_class(1) + in_class(2) + in_class(4) < 10 && in_class(6) > 0) assign(drawn(6), duty_code::on_station, 4);
}

namespace {

// Takes FC f out of its bay: the bay is free, the locations unlinked and
// the components gone from the bay; its flight engineers go on station.
void leave_bay(GAMER_CLASS& g, int f) {
    for (int k = 0; k < 20; ++k)
        if (g.person(37 + k)->duty == duty_code::readying_first + f) g.set_person_duty(37 + k, duty_code::on_station);
    for (int b = 0; b < 16; ++b) {
        // The bay is found by its occupant, since assign_fc_bay may have picked any free one. A
        // craft without a bay changes nothing in this loop.
        if (g.fc_bays[b] != f) continue;
        g.fc_bays[b] = 255;
        g.unlink_locations(first_bay_location + b, first_fc_location + f);
        object_list<LOCATION>* list = g.location_list();
        place_all(g.fc[f].components, 16, list ? list->item_at(first_bay_location + b) : nullptr, false);
    }
}

void count_mission(PERSON_CLASS* p) {
    // The cast also accepts the player, whose class derives from the pilots; anyone else is passed
    // over.
    if (auto* pilot = dynamic_cast<PILOT_CLASS*>(p)) ++pilot->combat_missions;
}

}  // namespace

// Null is the only sign of a launch. Each refusal returns a text, sometimes an empty one, and
// escapees_step relies on this difference.
const char* GAMER_CLASS::launch_fc(int f) {
    static char text[160];
    if (!valid_craft(f)) return "";
    fc_record& craft = fc[f];
    const char* refusal = nullptr;
    switch (craft.status) {
    case craft_ready:
        break;
    case craft_destroyed:
    case craft_pod:
        refusal = "PAPI_FCDESTROYED";
        break;
    case craft_readying:
        refusal = "PAPI_FCREADYING";
        break;
    case craft_engineering:
        refusal = "PAPI_FCREPAIR";
        break;
    case craft_offline:
        refusal = "PAPI_FCOFFLINE";
        break;
    case craft_deployed:
        refusal = "PAPI_FCDEPLOYED";
        break;
    default:
        // A status without a text of its own: refused, and the text is empty.
        return "";
    }
    if (refusal) return put(text, "FC %d %s", f + 1, word(refusal));

    const int pilot_aboard = fc_pilot_aboard(f);
    // A hostile in the cabin can launch without a pilot; thefts depend on this.
    if (pilot_aboard == no_slot && !fc_has_hostile(f)) return put(text, "FC %d %s", f + 1, word("PAPI_NOPILOTS"));
    if (components[first_fc_bay + f].is_destroyed()) {
        char bay[64];
        // The first word is copied before the second is looked up, so the line does not depend on
        // the earlier pointer staying valid.
        std::snprintf(bay, sizeof bay, "%s", word("PAPI_FCBAY"));
        return put(text, "%s %d %s", bay, f + 1, word("PAPI_FCBAYDAMAGED"));
    }
    if (components[flight_deck].is_destroyed()) return word("PAPI_FLIGHTDECKDAMAGED");
    if (!launch_control_powered()) return word("PAPI_LCNEEDPOWER");
    if ((f == 0 || f == 1) && components[fc_charger_1].is_destroyed()) {
        // The dead charger drains the reactor; the launch fails without a text.
        craft.reactor_charge = static_cast<int16_t>(std::max(0, craft.reactor_charge - static_cast<int>(rand_float(16) + 5)));
        return "";
    }
    // As with the first charger, each try costs charge: a draw of 7.4 takes 12, so 40 falls to 28.
    // It does not fall below 0.
    if ((f == 2 || f == 3) && components[fc_charger_2].is_destroyed()) {
        craft.reactor_charge = static_cast<int16_t>(std::max(0, craft.reactor_charge - static_cast<int>(rand_float(16) + 5)));
        return "";
    }
    // The charge may have dropped since the craft became ready. Taking it offline lets
    // fc_readying_step start the readying again.
    if (craft.reactor_charge < 10) {
        craft.status = craft_offline;
        return put(text, "FC %d %s", f + 1, word("PAPI_FCLOWREACTORPOWER"));
    }
    leave_bay(*this, f);
    craft.status = craft_deployed;
    // People still searching the cabin are set down in location 33 + f and stay behind. launch_sc
    // does the opposite and takes them along.
    for (int slot = 0; slot < personnel_slot_count; ++slot) {
        const PERSON_CLASS* p = person(slot);
        if (p && p->duty == duty_code::searching && p->location_id == first_fc_location + f)
            place_person(slot, first_bay_location + f);
    }
    const int copilot_aboard = fc_copilot_aboard(f);
    if (pilot_aboard != no_slot) count_mission(pilot(pilot_aboard));
    if (copilot_aboard != no_slot) count_mission(pilot(copilot_aboard));
    // The launch is announced only when both pilot and copilot are aboard, so a start by a hostile
    // alone passes without message 201.
    if (pilot_aboard != no_slot && copilot_aboard != no_slot && officer_skill_on_station(tactical_officer) >= 0)
        queue_message(tactical_officer, 201);
    return nullptr;
}

void GAMER_CLASS::fc_lost(int f) {
    if (!valid_craft(f)) return;
    // In mode 2 only the status changes: nobody is killed, no bay is cleared and no message is
    // sent.
    if (mode == 2) {
        fc[f].status = craft_destroyed;
        return;
    }
    // Tested before the status is overwritten, because the loss of a stolen craft is not reported.
    if (fc[f].status != craft_stolen && officer_skill_on_station(tactical_officer) >= 0)
        queue_message(tactical_officer, 207);
    fc[f].status = craft_destroyed;
    object_list<LOCATION>* list = location_list();
    if (LOCATION* cabin = list ? list->item_at(first_fc_location + f) : nullptr) cabin->kill_all(-1);
    // For a craft in flight this finds no bay, since the launch has already cleared it.
    leave_bay(*this, f);
}

void GAMER_CLASS::fc_shot_down(int f) {
    if (!valid_craft(f)) return;
    fc[f].status = craft_pod;
    // Both are looked up before either duty changes. The pod duty given here is what
    // fc_pod_returned and fc_pod_lost later search for.
    for (int found : {fc_pilot_aboard(f), fc_copilot_aboard(f)})
        if (PERSON_CLASS* p = found == no_slot ? nullptr : pilot(found))
            p->set_duty(duty_code::evacuation_pod_first + f);
    if (officer_skill_on_station(tactical_officer) >= 0) queue_message(tactical_officer, 204);
}

// Living crew with this pod's duty come back to the flight deck: pilots without a duty, the player
// on station. The fighter itself remains lost.
void GAMER_CLASS::fc_pod_returned(int f) {
    if (!valid_craft(f)) return;
    const int pod = duty_code::evacuation_pod_first + f;
    for (int slot = 9; slot < 17; ++slot) {
        PERSON_CLASS* p = person(slot);
        if (!p->is_alive() || p->duty != pod) continue;
        place_person(slot, flight_deck_location);
        p->set_duty(duty_code::none);
    }
    PERSON_CLASS* self = person(0);
    if (self && self->is_alive() && self->duty == pod) {
        place_person(0, flight_deck_location);
        self->set_duty(duty_code::on_station);
    }
    fc[f].status = craft_destroyed;
    if (officer_skill_on_station(tactical_officer) >= 0) queue_message(tactical_officer, 205);
}

void GAMER_CLASS::fc_pod_lost(int f) {
    if (!valid_craft(f)) return;
    const int pod = duty_code::evacuation_pod_first + f;
    // Only the player and the eight pilots fly. kill_person is used rather than the person's own
    // kill, so that the player's death also sets the game status.
    for (int slot : {0, 9, 10, 11, 12, 13, 14, 15, 16})
        if (person(slot)->duty == pod) kill_person(slot);
    fc[f].status = craft_destroyed;
}

// --- damage to the craft

namespace {

int clamp_amount(int amount) { return amount < 0 ? 0 : amount > 100 ? 100 : amount; }

// Hull damage spoils cargo: each positive count loses trunc(q + rand_float(q))
// percent. The craft records are packed: their counts are reached through the
// record, never through a pointer of their own.
template <typename Craft>
void spoil(Craft& craft, int amount) {
    // A whole-number division, so an amount below 3 gives q = 0. An amount of 50 gives 16.
    const float q = static_cast<float>(amount / 3);
    for (int i = 0; i < 462; ++i) {
        if (craft.cargo[i] <= 0) continue;
        const int percent = static_cast<int>(q + rand_float(q));
        // The product is formed before the division. With q = 16 and a draw of 5.5 the loss is 21
        // percent: a count of 40 loses 8, while a count of 4 loses 84 / 100 = 0.
        craft.cargo[i] = static_cast<int16_t>(craft.cargo[i] - percent * craft.cargo[i] / 100);
    }
}

// Same rule as for cargo, over the drone's ten pairs of item and count.
void spoil_drone(drone_record& drone, int amount) {
    const float q = static_cast<float>(amount / 3);
    for (int i = 0; i < 10; ++i) {
        if (drone.counts[i] <= 0) continue;
        const int percent = static_cast<int>(q + rand_float(q));
        drone.counts[i] = static_cast<int16_t>(drone.counts[i] - percent * drone.counts[i] / 100);
        if (percent >= 1 && drone.counts[i] == 0) drone.items[i] = empty_item;
    }
}

}  // namespace

void GAMER_CLASS::damage_fc_component(int f, int slot, int amount) {
    if (!valid_craft(f) || slot < 0 || slot >= 16) return;
    amount = clamp_amount(amount);
    fc[f].components[slot].damage(amount);
    // A hit on the hull also strikes the cabin location with the same limited amount; other parts
    // keep the damage to themselves.
    if (slot == fc_hull) {
        object_list<LOCATION>* list = location_list();
        if (LOCATION* cabin = list ? list->item_at(first_fc_location + f) : nullptr) cabin->damage(amount);
    }
}

void GAMER_CLASS::damage_oc_component(int o, int slot, int amount) {
    if (!valid_craft(o) || slot < 0 || slot >= 14) return;
    amount = clamp_amount(amount);
    oc[o].components[slot].damage(amount);
    // Slot 13, the last of the vehicle's fourteen, passes its damage on to the cabin and to the
    // cargo.
    if (slot == 13) {
        object_list<LOCATION>* list = location_list();
        if (LOCATION* cabin = list ? list->item_at(first_oc_location + o) : nullptr) cabin->damage(amount);
        spoil(oc[o], amount);
    }
}

void GAMER_CLASS::damage_sc_component(int s, int slot, int amount) {
    if (!valid_craft(s) || slot < 0 || slot >= 12) return;
    amount = clamp_amount(amount);
    sc_record& craft = sc[s];
    craft.components[slot].damage(amount);
    // Only slot 11, the last of the twelve, carries damage further: to the cabin, the cargo, the
    // vehicle and the drone aboard.
    if (slot != 11) return;
    object_list<LOCATION>* list = location_list();
    if (LOCATION* cabin = list ? list->item_at(first_sc_location + s) : nullptr) cabin->damage(amount);
    spoil(craft, amount);
    if (valid_craft(craft.oc)) {
        const int part = static_cast<int>(rand_float(14));
        // The vehicle takes part of the hit on one random component: from an amount of 60 a draw
        // of 24.7 gives 25. If that component is slot 13, the vehicle's own cabin and cargo suffer
        // too.
        damage_oc_component(craft.oc, part, static_cast<int>(rand_float(static_cast<float>(amount)) + 1));
    }
    if (valid_craft(craft.drone) && drones[craft.drone].status != craft_destroyed) spoil_drone(drones[craft.drone], amount);
}

// --- re-arming and repair times

void GAMER_CLASS::rearm_fc(int f) {
    if (!valid_craft(f)) return;
    fc_record& craft = fc[f];
    // Missions 0 to 9 each choose a loadout row; with another number there is nothing to follow. A
    // craft in flight cannot draw on the carrier's stock.
    if (craft.config_b == 12 || craft.status == craft_deployed || craft.mission < 0 || craft.mission > 9) return;
    const loadout_entry* row = loadout_row(craft.mission);
    if (!row) return;
    // The slot takes `item` from the stock; what it held goes back.
    auto take = [&](int i, int item) {
        if (craft.weapons[i] != empty_item) change_item_count(craft.weapons[i], 1);
        craft.weapons[i] = static_cast<int16_t>(item);
        change_item_count(item, -1);
    };
    for (int i = 0; i < 10; ++i) {
        const int wanted = static_cast<int>((*row)[i]);
        const item_entry* wanted_row = item_row(wanted);
        if (craft.weapons[i] == wanted || !wanted_row) continue;
        // The weapon taken off must fit back into the stock. If one more would overflow it, the
        // slot keeps what it holds, so no weapon is lost in the exchange.
        if (craft.weapons[i] != empty_item && item_overflow(craft.weapons[i], 1) != 0) continue;
        if (get_item_count(wanted) > 0) {
            take(i, wanted);
            continue;
        }
        if (const int alt = stand_in_item(wanted); alt >= 0) take(i, alt);
    }
}

void GAMER_CLASS::rearm_oc(int o) {
    if (!valid_craft(o) || oc[o].status == craft_deployed) return;
    const AssetClass* a = asset_class();
    const int scs = a ? std::min(a->sc_count(), 16) : 0;
    for (int s = 0; s < scs; ++s)
        if (sc[s].oc == o && (sc[s].status == craft_deployed || sc[s].status == craft_destroyed)) return;
    // The record is packed: its slots are reached by index, never by reference.
    for (int i = 0; i < 10; ++i) {
        if (oc[o].weapons[i] != empty_item) continue;
        // Only empty slots are filled, each taking one of item 283. With three empty slots and two
        // in stock, the first two are filled and the loop ends.
        if (get_item_count(283) <= 0) break;
        oc[o].weapons[i] = 283;
        change_item_count(283, -1);
    }
}

namespace {

// Ready and repair times are a minute early while the minute elapse stands
// between its phase 1 and 2 (the clock has not moved yet).
int32_t phase_adjusted(int32_t minute) { return minute != 0 && (gamer_phase == 1 || gamer_phase == 2) ? minute - 1 : minute; }

// The craft is finished when its last component is: times of 1030, 0 and 1075 give 1075. The zeros
// of components without a team do not weigh in, and all zeros give 0.
int32_t latest_repair(GAMER_CLASS& g, const component_record* parts, int count) {
    int32_t latest = 0;
    for (int i = 0; i < count; ++i) latest = std::max(latest, g.component_repair_time(parts[i].index));
    return latest;
}

}  // namespace

int32_t GAMER_CLASS::fc_ready_time(int f) {
    if (!valid_craft(f)) return 0;
    int32_t minute = 0;
    if (fc[f].status == craft_readying) {
        const int n = (find_fc_engineer(f, 0) != no_slot ? 1 : 0) + (find_fc_engineer(f, 1) != no_slot ? 1 : 0);
        // The work left is shared by the engineers present: 15 left with two at minute 600 gives
        // 607. Time still needed for charging is not included.
        minute = n == 0 ? 0 : fc[f].readying_left / n + clock_minutes;
    } else if (fc[f].status == craft_engineering) {
        minute = latest_repair(*this, fc[f].components, 16);
    }
    return phase_adjusted(minute);
}

// Zero means that there is no time to show: no such shuttle, none in engineering, or nobody at
// work on it.
int32_t GAMER_CLASS::sc_repair_time(int s) {
    if (!valid_craft(s) || sc[s].status != craft_engineering) return 0;
    return phase_adjusted(latest_repair(*this, sc[s].components, 12));
}

int32_t GAMER_CLASS::oc_repair_time(int o) {
    if (!valid_craft(o) || oc[o].status != craft_engineering) return 0;
    return phase_adjusted(latest_repair(*this, oc[o].components, 14));
}

void GAMER_CLASS::sc_repair_step(int s) {
    if (!valid_craft(s) || sc[s].status != craft_engineering) return;
    // Suspending comes first, so that abandoned repairs do not hold the shuttle back. Unlike a
    // fighter it becomes ready at once, without a readying time.
    suspend_idle_repairs(*this, sc[s].components, 12);
    if (any_under_repair(sc[s].components, 12)) return;
    tell_once(290, combat_officer);
    sc[s].status = craft_ready;
}

void GAMER_CLASS::oc_repair_step(int o) {
    if (!valid_craft(o)) return;
    if (oc[o].status == craft_engineering) {
        suspend_idle_repairs(*this, oc[o].components, 14);
        if (!any_under_repair(oc[o].components, 14)) {
            tell_once(294, combat_officer);
            oc[o].status = craft_ready;
        }
    }
    // Runs on each step whatever the status; rearm_oc itself turns away a deployed vehicle.
    if (officer_skill_on_station(tactical_officer) >= 0) rearm_oc(o);
}

// --- shuttles and ground vehicles

namespace {

LOCATION* location_of(GAMER_CLASS& g, int id) {
    object_list<LOCATION>* list = g.location_list();
    return list ? list->item_at(id) : nullptr;
}

}  // namespace

// Null means launched, as for fighters; statuses without a text of their own give an empty one.
// Nothing is changed until all refusals are past.
const char* GAMER_CLASS::launch_sc(int s) {
    static char text[160];
    if (!valid_craft(s)) return "";
    sc_record& craft = sc[s];
    if (craft.status != craft_ready) {
        const char* key = craft.status == craft_destroyed  ? "PAPI_DESTROYED"
                          : craft.status == craft_deployed ? "PAPI_DEPLOYED"
                          : craft.status == craft_stolen   ? "PAPI_STOLEN"
                                                           : nullptr;
        return key ? put(text, "SHUTTLE %d %s", s + 1, word(key)) : "";
    }
    if (!launch_control_powered()) return word("PAPI_LCNEEDPOWER");
    if (components[shuttle_launch_bay].is_destroyed()) return word("PAPI_SCLBAYDESTROYED");
    const int cabin = first_sc_location + s;
    std::vector<int> crew;
    // The crew is collected before any duty changes, since dropping one person's duty would shift
    // the numbering find_sc_crew goes by. At most twenty are taken.
    for (int n = 0; n < 20; ++n) {
        const int slot = find_sc_crew(s, n);
        if (slot == no_slot) break;
        crew.push_back(slot);
    }
    bool anyone_aboard = false;
    // One person in the cabin is enough. A hostile there is among those collected, which lets a
    // thief start the shuttle.
    for (int slot : crew) anyone_aboard = anyone_aboard || person(slot)->location_id == cabin;
    if (!anyone_aboard) return put(text, "SHUTTLE %d %s", s + 1, word("PAPI_SCNOCREW"));
    // Assigned crew who are not in the cabin give up the shuttle's duty and stay behind.
    for (int slot : crew)
        if (person(slot)->location_id != cabin) person(slot)->drop_duty(duty_code::shuttle_crew_first + s);
    craft.status = craft_deployed;
    for (int slot = 0; slot < personnel_slot_count; ++slot) {
        PERSON_CLASS* p = person(slot);
        // People caught searching the cabin at launch fly along and become part of the crew.
        if (p && p->duty == duty_code::searching && p->location_id == cabin)
            p->set_duty(duty_code::shuttle_crew_first + s);
    }
    LOCATION* bay = location_of(*this, launch_bay_location);
    place_all(craft.components, 12, bay, false);
    // The carried vehicle leaves the launch bay with the shuttle, so its components and its link
    // must go as well.
    if (valid_craft(craft.oc)) {
        place_all(oc[craft.oc].components, 14, bay, false);
        unlink_locations(first_oc_location + craft.oc, launch_bay_location);
    }
    unlink_locations(cabin, launch_bay_location);
    if (officer_skill_on_station(tactical_officer) >= 0) queue_message(tactical_officer, 211);
    return nullptr;
}

// Reverses launch_sc: components and link return to the launch bay, also for a vehicle aboard.
// Null means docked.
const char* GAMER_CLASS::dock_sc(int s) {
    if (!valid_craft(s)) return "";
    if (!launch_control_powered()) return word("PAPI_LCNEEDPOWER");
    if (components[shuttle_launch_bay].is_destroyed()) return word("PAPI_SCLBAYDESTROYED");
    sc_record& craft = sc[s];
    place_all(craft.components, 12, location_of(*this, launch_bay_location), true);
    if (valid_craft(craft.oc)) {
        // A vehicle destroyed while away is struck from the shuttle here; the later tests of
        // craft.oc then find nothing aboard.
        if (oc[craft.oc].status == craft_destroyed) craft.oc = no_craft;
        else stow_oc_in_bay(craft.oc);
    }
    link_locations(first_sc_location + s, launch_bay_location);
    const int charger = components[auxiliary_charger].condition;
    // Charging can only raise the energy: with the charger at 70, a shuttle with 40 gets 70 and
    // one with 90 keeps it.
    if (craft.energy < charger) craft.energy = static_cast<int16_t>(charger);
    craft.status = craft_ready;
    if (officer_skill_on_station(tactical_officer) >= 0) queue_message(tactical_officer, 213);
    const PERSON_CLASS* self = person(0);
    // The player may have come back in the shuttle's cabin or in the vehicle it carries; both put
    // him on station.
    if (self && (self->location_id == first_sc_location + s ||
                 (valid_craft(craft.oc) && self->location_id == first_oc_location + craft.oc)))
        set_person_duty(0, duty_code::on_station);
    return nullptr;
}

// Does not test the launch bay itself; dock_sc has done so before calling. The energy is set to
// the charger's condition outright, so it can also fall.
void GAMER_CLASS::stow_oc_in_bay(int o) {
    if (!valid_craft(o)) return;
    place_all(oc[o].components, 14, location_of(*this, launch_bay_location), true);
    link_locations(first_oc_location + o, launch_bay_location);
    oc[o].status = craft_ready;
    oc[o].energy = components[auxiliary_charger].condition;
}

// Puts only the components and the link in place. Status, energy and messages stay untouched,
// unlike in dock_sc.
void GAMER_CLASS::stow_sc(int s) {
    if (!valid_craft(s) || components[shuttle_launch_bay].is_destroyed()) return;
    place_all(sc[s].components, 12, location_of(*this, launch_bay_location), true);
    link_locations(first_sc_location + s, launch_bay_location);
}

// The vehicle's counterpart of stow_sc: status and energy are kept, where stow_oc_in_bay sets
// both.
void GAMER_CLASS::stow_oc(int o) {
    if (!valid_craft(o) || components[shuttle_launch_bay].is_destroyed()) return;
    place_all(oc[o].components, 14, location_of(*this, launch_bay_location), true);
    link_locations(first_oc_location + o, launch_bay_location);
}

// The old status decides what has to be cleared and whether the loss is reported, so it is
// overwritten only at the very end.
void GAMER_CLASS::sc_lost(int s) {
    if (!valid_craft(s)) return;
    sc_record& craft = sc[s];
    if (LOCATION* cabin = location_of(*this, first_sc_location + s)) cabin->kill_all(-1);
    if (valid_craft(craft.drone)) {
        drones[craft.drone].status = craft_destroyed;
        craft.drone = no_craft;
    }
    // A ready shuttle stands in the launch bay, so its parts and those of its vehicle are taken
    // out. This must come before oc_lost, which clears the vehicle's number.
    if (craft.status == craft_ready) {
        LOCATION* bay = location_of(*this, launch_bay_location);
        place_all(craft.components, 12, bay, false);
        if (valid_craft(craft.oc)) place_all(oc[craft.oc].components, 14, bay, false);
        unlink_locations(first_sc_location + s, launch_bay_location);
    }
    if (valid_craft(craft.oc)) oc_lost(craft.oc);
    if (craft.status != craft_stolen && officer_skill_on_station(tactical_officer) >= 0)
        queue_message(tactical_officer, 214);
    craft.status = craft_destroyed;
}

void GAMER_CLASS::oc_lost(int o) {
    if (!valid_craft(o)) return;
    if (LOCATION* cabin = location_of(*this, first_oc_location + o)) cabin->kill_all(-1);
    oc[o].status = craft_destroyed;
    const AssetClass* a = asset_class();
    const int scs = a ? std::min(a->sc_count(), 16) : 0;
    for (int s = 0; s < scs; ++s) {
        if (sc[s].oc != o) continue;
        sc[s].oc = no_craft;
        // A deployed shuttle's vehicle was already unlinked by launch_sc; in other states the link
        // to the launch bay is cut here.
        if (sc[s].status != craft_deployed) unlink_locations(first_oc_location + o, launch_bay_location);
    }
}

void GAMER_CLASS::put_down_oc(int s, int site) {
    if (!valid_craft(s) || !valid_craft(sc[s].oc)) return;
    // The shuttle's field supplies the vehicle's number for both writes, so it is cleared last.
    oc[sc[s].oc].status = craft_deployed;
    oc[sc[s].oc].site = static_cast<int16_t>(site);
    sc[s].oc = no_craft;
}

// Returns 0 on success and 1 on refusal, the reverse of board_oc and board_sc.
int GAMER_CLASS::dock_oc(int o, int s) {
    if (!valid_craft(o) || !valid_craft(s)) return 1;
    // Item 98 stands for a vehicle when hold space is reckoned. Without its row the size counts as
    // 0 and space cannot be the reason for a refusal.
    const item_entry* size = item_row(98);
    if (oc[o].status != craft_deployed || valid_craft(sc[s].oc) || sc_free_space(s) < (size ? size->unit_size() : 0))
        return 1;
    sc[s].oc = static_cast<uint8_t>(o);
    tell_once(294, combat_officer);
    oc[o].status = craft_ready;
    return 0;
}

int GAMER_CLASS::board_oc(int slot, int s) {
    if (!valid_craft(s) || !valid_craft(sc[s].oc)) return 0;
    PERSON_CLASS* p = person(slot);
    const int o = sc[s].oc;
    // Finding crew number 3, the fourth, means that the vehicle is full. Those who merely hold its
    // duty take up a place too, even when they are elsewhere.
    if (!p || p->location_id != first_sc_location + s || find_oc_crew(o, 3) != no_slot) return 0;
    place_person(slot, first_oc_location + o);
    // Only a member of the shuttle's crew changes duty; someone else aboard is moved and keeps his
    // own.
    if (p->duty == duty_code::shuttle_crew_first + s) p->set_duty(duty_code::vehicle_crew_first + o);
    return 1;
}

int GAMER_CLASS::board_sc(int slot, int s) {
    if (!valid_craft(s) || !valid_craft(sc[s].oc)) return 0;
    PERSON_CLASS* p = person(slot);
    const int o = sc[s].oc;
    // The way back from board_oc, with room for twenty: crew number 19 already present means full.
    if (!p || p->location_id != first_oc_location + o || find_sc_crew(s, 19) != no_slot) return 0;
    place_person(slot, first_sc_location + s);
    if (p->duty == duty_code::vehicle_crew_first + o) p->set_duty(duty_code::shuttle_crew_first + s);
    return 1;
}

// --- drones

void GAMER_CLASS::deploy_drone(int s, int site) {
    // The shuttle's drone field is the index for the writes below and is therefore cleared last.
    if (!valid_craft(s) || !valid_craft(sc[s].drone)) return;
    tell_once(445, 1);
    drones[sc[s].drone].status = craft_deployed;
    drones[sc[s].drone].site = static_cast<int16_t>(site);
    sc[s].drone = no_craft;
}

int GAMER_CLASS::dock_drone(int d, int s) {
    if (!valid_craft(d) || !valid_craft(s)) return 1;
    // Item 188 gives the hold space a drone needs, the same one sc_free_space takes off while it
    // is aboard. As with dock_oc, 0 is success.
    const item_entry* size = item_row(188);
    if (drones[d].status != craft_deployed || valid_craft(sc[s].drone) ||
        sc_free_space(s) < (size ? size->unit_size() : 0))
        return 1;
    drones[d].site = 0;
    sc[s].drone = static_cast<uint8_t>(d);
    drones[d].status = craft_ready;
    tell_once(446, 1);
    return 0;
}

void GAMER_CLASS::damage_drone(int d, int amount) {
    if (!valid_craft(d) || drones[d].status == craft_destroyed) return;
    if (amount > 100) amount = 100;
    // A drone survives only with at least 15 left: from 60, a hit of 45 leaves 15, while 46 would
    // leave 14 and destroys it.
    if (drones[d].condition - amount > 14) {
        drones[d].condition = static_cast<uint8_t>(drones[d].condition - amount);
        return;
    }
    tell_once(447, 1);
    drones[d].status = craft_destroyed;
    const AssetClass* a = asset_class();
    const int scs = a ? std::min(a->sc_count(), 16) : 0;
    // A destroyed drone is struck from the shuttle that carries it, which also frees its hold
    // space.
    for (int s = 0; s < scs; ++s)
        if (sc[s].drone == d) sc[s].drone = no_craft;
}

void GAMER_CLASS::set_drone_site(int d, int site) {
    if (valid_craft(d)) drones[d].site = static_cast<int16_t>(site);
}

void GAMER_CLASS::clear_drone_site(int d) {
    // Site 0 means no place; drone_status_text then shows the fill text alone.
    if (valid_craft(d)) drones[d].site = 0;
}

// --- hold space and status texts

namespace {

template <typename Craft>
int cargo_load(const Craft& craft) {
    int used = 0;
    for (int i = 0; i < 462; ++i) {
        const item_entry* row = item_row(i);
        // An item without a row in the game data takes up no space.
        if (row && craft.cargo[i] != 0) used += craft.cargo[i] * row->unit_size();
    }
    return used;
}

int unit_size_of(int item) {
    const item_entry* row = item_row(item);
    return row ? row->unit_size() : 0;
}

}  // namespace

int16_t GAMER_CLASS::oc_free_space(int o) {
    if (!valid_craft(o)) return 0;
    const AssetClass* a = asset_class();
    // With capital_command at 1 the asset is the carrier and the craft's own asset is asked of it;
    // otherwise the asset itself gives the capacity.
    const AssetClass* own = a && capital_command == 1 ? a->oc_at(o) : a;
    const int capacity = own ? own->cargo_bay_capacity() : 0;
    return static_cast<int16_t>(capacity - cargo_load(oc[o]));
}

int16_t GAMER_CLASS::sc_free_space(int s) {
    if (!valid_craft(s)) return 0;
    const AssetClass* a = asset_class();
    const AssetClass* own = a && capital_command == 1 ? a->sc_at(s) : a;
    // The vehicle and the drone take up hold space like cargo. With a capacity of 500, a cargo
    // load of 120 and a vehicle of size 200, 180 remain. An overfull hold gives a negative number.
    int space = (own ? own->cargo_bay_capacity() : 0) - cargo_load(sc[s]);
    if (valid_craft(sc[s].oc)) space -= unit_size_of(98);
    if (valid_craft(sc[s].drone)) space -= unit_size_of(188);
    return static_cast<int16_t>(space);
}

namespace {

// READY: loaded on a shuttle ("PAPI_UNITLOADEDON" and its number) or available.
const char* ready_text(GAMER_CLASS& g, char (&text)[160], bool drone, int n) {
    const AssetClass* a = g.asset_class();
    const int scs = a ? std::min(a->sc_count(), 16) : 0;
    // A ready unit does not record its carrier, so the shuttles are searched for its number. The
    // text goes into the caller's buffer, which keeps vehicle and drone texts apart.
    for (int s = 0; s < scs; ++s)
        if ((drone ? g.sc[s].drone : g.sc[s].oc) == n) return put(text, "%s %d", word("PAPI_UNITLOADEDON"), s + 1);
    return word("PAPI_STATUSAVAILABLE");
}

}  // namespace

const char* GAMER_CLASS::oc_status_text(int o) {
    static char text[160];
    if (!valid_craft(o)) return "UNKNOWN";
    switch (oc[o].status) {
    case craft_destroyed:
        return word("PAPI_UNITDESTROYED");
    case craft_ready:
        return ready_text(*this, text, false, o);
    case craft_deployed: {
        char deployed[64];
        // Copied before the place name is fetched, so the first text does not have to outlast the
        // second lookup.
        std::snprintf(deployed, sizeof deployed, "%s", word("PAPI_UNITDEPLOYED"));
        return put(text, "%s %s", deployed, place_name(oc[o].site));
    }
    default:
        return "UNKNOWN";
    }
}

const char* GAMER_CLASS::drone_status_text(int d) {
    static char text[160];
    if (!valid_craft(d)) return "UNKNOWN";
    const drone_record& drone = drones[d];
    switch (drone.status) {
    case craft_destroyed:
        return word("PAPI_UNITDESTROYED");
    case craft_ready:
        return ready_text(*this, text, true, d);
    case craft_deployed:
        if (drone.site != 0) {
            char site[64];
            // The place name is copied first because the fill text is fetched in the same line.
            std::snprintf(site, sizeof site, "%s", place_name(drone.site));
            return put(text, "%s - %s", site, drone.fill_text());
        }
        return put(text, "%s", drone.fill_text());
    default:
        return "UNKNOWN";
    }
}

// --- the transporter

namespace {

// The transporter's refusal, or null when it may work.
const char* transporter_refusal(GAMER_CLASS& g) {
    auto manned = [&](int slot) {
        const PERSON_CLASS* p = g.person(slot);
        return p && p->is_alive() && p->duty == duty_code::on_station;
    };
    // Either officer is enough, and only life and duty count, not skill. The order of the tests
    // decides which reason is shown when several apply.
    if (!manned(tactical_officer) && !manned(chief_engineer)) return word("PAPI_TPNEEDCREW");
    if (g.components[transporter_room].is_destroyed()) return word("PAPI_TPDESTROYED");
    const AssetClass* a = g.asset_class();
    // Without an asset the required minimum is 0.
    if (g.system_power(16) < (a ? a->power_entry_of(16).minimum : 0)) return word("PAPI_TPNEEDPOWER");
    if (g.components[tactical_computer].is_destroyed()) return word("PAPI_TPNEEDTACTICAL");
    return nullptr;
}

// A person goes through: always while the room is in order, else nine times in ten.
bool beam_succeeds(GAMER_CLASS& g) {
    LOCATION* room = location_of(g, transporter_location);
    if (room && room->condition() > 25) return true;
    // The draw is cut to a whole number and only 0 fails: 0.7 kills, 1.2 passes. A room that
    // cannot be found is treated like a damaged one.
    return static_cast<int>(rand_float(10)) != 0;
}

const char* transporter_result(char (&text)[160], int moved, int killed, const char* one, const char* many) {
    // Deaths take precedence: with three moved and one killed, only the one death is reported.
    if (killed > 0) {
        char head[64];
        std::snprintf(head, sizeof head, "%s", word("PAPI_TPMALFUNCTION"));
        return put(text, "%s %d %s", head, killed, word("PAPI_TPDEAD"));
    }
    if (moved == 1) return word(one);
    if (moved > 1) return put(text, "%d %s", moved, word(many));
    return word("PAPI_TPNOBODY");
}

}  // namespace

const char* GAMER_CLASS::transport_out(int site) {
    static char text[160];
    if (const char* refusal = transporter_refusal(*this)) return refusal;
    int moved = 0, killed = 0;
    for (int slot = 0; slot < personnel_slot_count; ++slot) {
        PERSON_CLASS* p = person(slot);
        // The duty alone is not enough; the person must also stand in the transporter room. Others
        // with the duty are left for a later transport.
        if (!p || p->duty != duty_code::transporter || p->location_id != transporter_location) continue;
        if (beam_succeeds(*this)) {
            p->set_duty(duty_code::away_at_site);
            p->site = static_cast<int16_t>(site);
            p->mission = 0;
            place_person(slot, planet_location);
            ++moved;
        } else {
            // Goes through kill_person so that the player's own death ends in the right game
            // status.
            kill_person(slot);
            ++killed;
        }
    }
    // The transporter's stock is emptied and its space reset to 1500 on each permitted run, even
    // when nobody was in the room.
    for (int i = 0; i < 462; ++i) transporter_stock[i] = 0;
    transporter_free = 1500;
    return transporter_result(text, moved, killed, "PAPI_TPPERSONDEPLOYED", "PAPI_TPPEOPLEDEPLOYED");
}

const char* GAMER_CLASS::transport_back(int site) {
    static char text[160];
    if (const char* refusal = transporter_refusal(*this)) return refusal;
    int moved = 0, killed = 0;
    for (int slot = 0; slot < personnel_slot_count; ++slot) {
        PERSON_CLASS* p = person(slot);
        // People are chosen by their wish to be fetched and by the site; where their location says
        // they stand is not asked.
        if (!p || p->duty != duty_code::awaiting_extraction || p->site != site) continue;
        if (beam_succeeds(*this)) {
            place_person(slot, transporter_location);
            // The player, the officers and those in slots from 157 on arrive on station; pilots,
            // engineers, medics, marines and guests arrive off duty.
            p->set_duty(slot < 9 || slot >= 157 ? duty_code::on_station : duty_code::none);
            ++moved;
        } else {
            kill_person(slot);
            ++killed;
        }
    }
    const char* result = transporter_result(text, moved, killed, "PAPI_TPPERSONEXTRACTED", "PAPI_TPPEOPLEEXTRACTED");
    const PERSON_CLASS* self = person(0);
    // This also reaches a player who merely stood in the room while others were fetched.
    if (moved + killed > 0 && self && self->location_id == transporter_location)
        set_person_duty(0, duty_code::on_station);
    return result;
}

// --- escapees and the carrier's loss

int GAMER_CLASS::escapees_step() {
    const AssetClass* a = asset_class();
    const int fcs = a ? std::min(a->fc_count(), 16) : 0;
    const int scs = a ? std::min(a->sc_count(), 16) : 0;
    auto report_theft = [&] {
        if (officer_skill_on_station(combat_officer) >= 0) queue_message(combat_officer, 307);
        if (officer_skill_on_station(tactical_officer) >= 0) queue_message(tactical_officer, 269);
    };
    // Starts at the guests and runs to the last slot, so intruders, who carry the escaped duty
    // too, take part. The first theft ends the step; 0 means there was none.
    for (int slot = 117; slot < personnel_slot_count; ++slot) {
        PERSON_CLASS* p = person(slot);
        if (p->duty != duty_code::escaped || !is_aboard(slot)) continue;
        const int at = p->location_id;
        // Null is the only launch; a refusal, even without a text, steals nothing.
        if (at >= first_fc_location && at < first_fc_location + 16) {
            const int f = at - first_fc_location;
            if (launch_fc(f) == nullptr) {
                // launch_fc has just set deployed. Changing it to stolen afterwards keeps a later
                // loss of the craft from being reported.
                fc[f].status = craft_stolen;
                report_theft();
                return f + 6;
            }
        } else if (at >= first_sc_location && at < first_sc_location + 16) {
            const int s = at - first_sc_location;
            // Fifty draws load the shuttle from the carrier's stock before the launch is tried.
            // What was loaded stays aboard even when the launch is refused.
            for (int n = 0; n < 50; ++n) {
                int item;
                // Draws above 444 are repeated, so items 445 to 461 are not taken.
                do item = static_cast<int>(rand_float(462));
                while (item > 444);
                const int size = unit_size_of(item);
                // The free space is worked out anew for each item, because every one loaded
                // reduces it.
                if (items[item] > 0 && sc_free_space(s) >= size) {
                    change_item_count(item, -1);
                    ++sc[s].cargo[item];
                }
            }
            if (launch_sc(s) == nullptr) {
                sc[s].status = craft_stolen;
                report_theft();
                return s + 1;
            }
        }
        const int r = static_cast<int>(rand_float(10));
        // Two draws in ten choose a new goal, 0 a shuttle and 1 a fighter. The test for at least
        // one such craft keeps the goal inside the cabins that exist.
        if (r == 0 && scs > 0) p->set_target(first_sc_location + static_cast<int>(rand_float(static_cast<float>(scs))));
        else if (r == 1 && fcs > 0) p->set_target(first_fc_location + static_cast<int>(rand_float(static_cast<float>(fcs))));
    }
    return 0;
}

void GAMER_CLASS::carrier_destroyed() {
    if (LOCATION* bridge = location_of(*this, 3)) bridge->kill_all(3);
    const AssetClass* a = asset_class();
    const int fcs = a ? std::min(a->fc_count(), 16) : 0;
    const int scs = a ? std::min(a->sc_count(), 16) : 0;
    for (int f = 0; f < fcs; ++f)
        if (fc[f].is_aboard()) fc_lost(f);
    for (int s = 0; s < scs; ++s)
        if (sc[s].is_aboard()) sc_lost(s);
    // Runs after the shuttles aboard are lost, which has cleared what they carried. A ready
    // vehicle or drone still listed by a shuttle is therefore away with it and is spared; the rest
    // are destroyed.
    auto carried = [&](int n, bool drone) {
        for (int s = 0; s < scs; ++s)
            if ((drone ? sc[s].drone : sc[s].oc) == n) return true;
        return false;
    };
    for (int o = 0; o < 16; ++o)
        if (oc[o].status == craft_ready && !carried(o, false)) oc_lost(o);
    for (int d = 0; d < 16; ++d)
        if (drones[d].status == craft_ready && !carried(d, true)) drones[d].status = craft_destroyed;
    // The carrier's stock and the goods on the transporter are both emptied.
    for (int i = 0; i < 462; ++i) items[i] = transporter_stock[i] = 0;
    // kill_all works on the location and does not pass through kill_person, so the player's death
    // has to be entered in the game status here.
    if (const PERSON_CLASS* self = person(0); self && (self->flags() & person_dead)) status = 2;
    std::memset(dock_location, 0, sizeof dock_location);
    std::memset(nav_name, 0, sizeof nav_name);
    carrier_status = 3;
}
