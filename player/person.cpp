/*
 * Runs one crew member's condition and behaviour: health, fatigue, hunger and sickness, a current
 * duty with up to two remembered ones, and the walk from location to target. The update method
 * lets chance and the surroundings act on the counters, then may push a duty whose target
 * move_step approaches one hop per call. Location and target are held both as pointers and as ids,
 * and the setters keep each pair in step. Changing rooms goes through the LOCATION's own list of
 * people, so a person is taken out of the old list before being added to the next. Saving writes
 * ids, not pointers.
 */
#include "player/person.h"

#include <algorithm>
#include <cstring>

#include "player/component.h"
#include "player/crew.h"
#include "player/gamer.h"
#include "player/location.h"
#include "player/person_rules.h"

namespace {

// Opaque colours, alpha in the top byte. Green also means "nothing to report": colour() skips
// every green result, so a warning must not use this value.
constexpr uint32_t red = 0xFFFF0000u, yellow = 0xFFFFFF00u, green = 0xFF55FF55u, grey = 0xFFAAAAAAu,
                   pale_orange = 0xFFFFD2B9u, dark_grey = 0xFF555555u, orange = 0xFFFF7300u,
                   pale_cyan = 0xFF55FFFFu;

// Clamps as int before narrowing, so a sum beyond the byte range cannot wrap.
int8_t clamp_byte(int v, int low, int high) { return static_cast<int8_t>(std::clamp(v, low, high)); }

using crew_rules::officer_on_station;
using crew_rules::one_in;
using crew_rules::raise_advisory;

}  // namespace

// Only the handle is taken here; init gives the person its starting values.
PERSON_CLASS::PERSON_CLASS() : handle_(person_handles.insert(this)) {}

// The location's list holds a pointer to this person, so it has to let go before the object ends.
PERSON_CLASS::~PERSON_CLASS() {
    if (location) location->remove_person(this);
    person_handles.erase(handle_);
}

// Also reuses an existing person. With keep_items the other item counts survive, but items 25 and
// 26 are set to 1 and 2 either way.
void PERSON_CLASS::init(int person_type, bool keep_items) {
    // A person never stays in a location's list once its own location is
    // cleared.
    if (location) location->remove_person(this);
    health = 100;
    fatigue = 0;
    skill = static_cast<uint8_t>(rand_float(15) + 5);
    state = person_active;
    heal_points = rest_points = 0;
    hunger_minutes = 0;
    experience_points = 0;
    gagged = 0;
    mission = site = 0;
    location = target = nullptr;
    location_id = target_id = -1;
    earlier_duty = previous_duty = duty = -1;
    type = static_cast<int16_t>(person_type);
    gear_a = gear_b = 100;
    healing = 0;
    if (!keep_items) std::memset(items, 0, sizeof items);
    items[25] = 1;
    items[26] = 2;
}

// Starts a duty afresh, dropping both remembered duties; push_duty is the way to keep them. Three
// bands of 16 codes map onto consecutive location ids: 745-760 to 59-74, 842-857 to 75-90 and
// 883-898 to 91-106. A code outside the cases below leaves the target as it was.
void PERSON_CLASS::set_duty(int code) {
    duty = static_cast<int16_t>(code);
    previous_duty = earlier_duty = -1;
    if (code >= 745 && code <= 760) set_target(code - 686);
    else if (code >= 842 && code <= 857) set_target(code - 767);
    else if (code >= 883 && code <= 898) set_target(code - 792);
    else if (code == duty_code::medibay) set_target(17);
    else if (code == duty_code::detention) set_target(19);
    else if (code == duty_code::transporter) {
        // The target is set even when the transporter is damaged; the damage only adds an
        // advisory, and only with officer 6 on station.
        set_target(5);
        component_record* transporter = gamer ? gamer->component(6) : nullptr;
        if (transporter && transporter->is_damaged() && officer_on_station(6)) raise_advisory(352, 6);
    }
}

// Damage equal to the remaining health already kills. The fatigue test looks at the reduced
// health: 60 less 20 gives 40, so fatigue also rises by 20, up to 100.
void PERSON_CLASS::take_damage(int amount) {
    if (health <= amount) {
        kill();
        return;
    }
    health = static_cast<int8_t>(health - amount);
    if (health <= 50) fatigue = clamp_byte(fatigue + amount, -128, 100);
}

// Someone off duty needs a condition of at least 25, others only 10: at 15 a person on duty may go
// in while one off duty may not.
bool PERSON_CLASS::can_enter(const LOCATION* where) const {
    if (!where) return false;
    const int condition = where->condition();
    if (duty == duty_code::none && condition < 25) return false;
    if (condition < 10) return false;
    return where->has_room();
}

int PERSON_CLASS::on_event(int event) {
    if (event == 6 && !can_enter(location)) move_to_best_neighbour();
    return 0;
}

// Kinds 4, 16 and 256 are searched by flag. Kinds 8 and 32 walk an ordered id list and take the
// first id that can be found, so the list order is the preference and -1 must end it. Null without
// a location or a match.
LOCATION* PERSON_CLASS::location_query(int kind) {
    if (!location) return nullptr;
    if (kind == 4 || kind == 16 || kind == 256) return location->find_by_flags(kind);
    if (kind == 8 || kind == 32) {
        for (int i = 0;; ++i) {
            const int id = kind == 8 ? home_location(i) : galley_location(i);
            if (id == -1) return nullptr;
            if (LOCATION* found = location->find_by_id(id)) return found;
        }
    }
    return nullptr;
}

// The list removal comes first, while the location pointer is still there. Assigning state
// outright also drops sickness and every other flag.
void PERSON_CLASS::vacate() {
    if (location) location->remove_person(this);
    health = fatigue = 0;
    skill = 0;
    state = person_vacant;
    earlier_duty = previous_duty = -1;
    duty = duty_code::none;
    location = target = nullptr;
    location_id = target_id = -1;
}

// A vacant slot has nobody to kill and stays vacant. The plain assignment to state wipes
// infection, cloning and order flags too.
void PERSON_CLASS::kill() {
    if (state & person_vacant) return;
    health = 0;
    fatigue = 100;
    state = person_dead;
    earlier_duty = previous_duty = -1;
    duty = duty_code::none;
    if (location) location->remove_person(this);
}

// Only the dead lose their duty here; a living person carries on with theirs. Nobody is put back
// into a location.
void PERSON_CLASS::restore() {
    health = 100;
    fatigue = 0;
    skill = 100;
    if (state & person_dead) {
        clear_flags(person_dead);
        add_flags(person_active);
        duty = duty_code::none;
    }
    clear_flags(person_infected | person_cloning | person_cloning_suspended);
}

// The history is two deep: with duty A, previous B and earlier C, pushing D leaves D, A, B and
// forgets C. The target comes from the caller, not from the code's own mapping.
void PERSON_CLASS::push_duty(int code, int location_id_) {
    earlier_duty = previous_duty;
    previous_duty = duty;
    duty = static_cast<int16_t>(code);
    set_target(location_id_);
}

void PERSON_CLASS::pop_duty() {
    if (previous_duty == -1) {
        set_duty(duty_code::none);
        return;
    }
    // Copied first because previous_duty is overwritten before the call; set_duty then also points
    // the target to match the resumed duty.
    const int p = previous_duty;
    previous_duty = earlier_duty;
    earlier_duty = -1;
    set_duty(p);
}

// Works from the oldest duty to the current one, so whatever moves up has already been checked
// against the code. With duty A, previous A and earlier B, dropping A ends with duty B.
void PERSON_CLASS::drop_duty(int code) {
    if (code == earlier_duty) earlier_duty = -1;
    if (code == previous_duty) {
        previous_duty = earlier_duty;
        earlier_duty = -1;
    }
    if (code == duty) {
        if (previous_duty == -1) set_duty(duty_code::none);
        else pop_duty();
    }
}

// Places the person directly, with the target set to the same spot so that move_step has nowhere
// to walk. The location must not be null.
void PERSON_CLASS::enter_location(LOCATION* where) {
    where->add_person(this);
    target = location = where;
    location_id = target_id = where->get_id();
}

// Changes only this person's pointer and id; the location's list and the target are not touched
// here.
void PERSON_CLASS::set_location(LOCATION* where) {
    location = where;
    location_id = where ? where->get_id() : int16_t{-1};
}

void PERSON_CLASS::leave_location() {
    location = nullptr;
    location_id = -1;
}

// Passing -1 looks up the stored target_id again. An id that cannot be found makes the current
// location the target, so the person stays put rather than holding a null target. Without a
// location nothing changes, not even the id.
void PERSON_CLASS::set_target(int id) {
    if (!location) return;
    route_retries = -1;
    if (id == -1) id = target_id;
    LOCATION* found = location->find_by_id(id);
    target = found ? found : location;
    target_id = target->get_id();
}

void PERSON_CLASS::set_target_to_component(int index) {
    if (!location) return;
    LOCATION* found = location->find_holding_component(index);
    target = found ? found : location;
    target_id = target->get_id();
}

// Takes at most one hop per call. On arrival, a person of type 3 or 4 on station may raise an
// advisory instead.
void PERSON_CLASS::move_step() {
    if (!location || location == target) {
        if (duty == duty_code::on_station) {
            if (type == 3 && officer_on_station(3)) raise_advisory(200, 3);
            if (type == 4 && officer_on_station(4)) raise_advisory(183, 4);
        }
        return;
    }
    // Without a next hop the step ends and is not counted as a blocked try.
    LOCATION* next = location->next_hop(target_id);
    if (!next) return;
    if (can_enter(next)) {
        location->remove_person(this);
        next->add_person(this);
        route_retries = -1;
        return;
    }
    // The count starts at -1, so the eleventh blocked try in a row brings it to 10. The person
    // then gives up by making the present location the target, which also resets the count.
    route_retries = static_cast<int16_t>(route_retries + 1);
    if (route_retries >= 10) set_target(location_id);
}

// Walks towards whatever target is already set; it does not choose one.
void PERSON_CLASS::evacuation_step() {
    if (is_alive() && location && location->environment_state() == 4) move_step();
}

// Skips the can_enter test and does not set a target.
void PERSON_CLASS::move_to_best_neighbour() {
    if (!location) return;
    LOCATION* better = location->best_neighbour();
    if (!better) return;
    location->remove_person(this);
    better->add_person(this);
}

// Tries 8 before 17, the id that medibay duty also targets. An index out of range gives -1 as
// well, which ends the search in location_query.
int PERSON_CLASS::galley_location(int i) {
    static const int list[] = {8, 17, -1};
    return i >= 0 && i < 3 ? list[i] : -1;
}

// Does nothing when the person is already off duty and bound for a resting place; a repeated push
// would crowd the interrupted duty out of the history. An unusable home also leaves the duty
// alone.
void PERSON_CLASS::go_to_rest(int target_bits) {
    if ((target_bits & location_rest) && duty == duty_code::none) return;
    LOCATION* q = location_query(8);
    if (q && (q->flags() & location_usable)) push_duty(duty_code::none, q->get_id());
}

// One tick of a person's life. Heal and rest points build up at random and are spent further down
// at prices that depend on place and duty. Health may pass its limits on the way, as the cap and
// the death test come last.
void PERSON_CLASS::update() {
    // 1.
    if (state & (person_vacant | person_dead)) return;
    // 2. The healing pool.
    if (healing > 0) {
        // Pays out 5 per tick and the remainder last: a pool of 12 gives 5, 5 and 2. Reaching more
        // than 100 health discards what is left.
        healing = static_cast<int16_t>(healing - 5);
        const int gain = healing > 0 ? 5 : healing + 5;
        int h = health + gain;
        if (h > 100) {
            h = 100;
            healing = 0;
        }
        health = static_cast<int8_t>(h);
        if (healing < 0) healing = 0;
    }
    // 3. On a planet surface.
    if (location_id == 107) {
        // Radiation is rolled first, so someone irradiated in this tick already faces the doubled
        // infection chance, 4 in 100 instead of 2.
        if (crt::rand() % 100 < 2) add_flags(person_radiated);
        const int limit = (state & person_radiated) ? 4 : 2;
        if (crt::rand() % 100 < limit) add_flags(person_infected);
    }
    // 4.
    heal_points = static_cast<uint8_t>(heal_points + static_cast<int>(rand_float(3)));
    rest_points = static_cast<uint8_t>(rest_points + static_cast<int>(rand_float(3)));
    hunger_minutes = static_cast<uint16_t>(hunger_minutes + rand_float(3));
    // 5. Experience.
    if (duty != duty_code::none && duty != duty_code::medibay && skill < 100) {
        experience_points = static_cast<int16_t>(experience_points + rand_float(3));
        if (experience_points >= 120) {
            ++skill;
            // The surplus carries over: 121 points give one skill level and leave 1.
            experience_points = static_cast<int16_t>(experience_points - 120);
        }
    }
    // 6. Sickness.
    if (state & (person_infected | person_radiated)) {
        if (one_in(15)) health = static_cast<int8_t>(health - 1);
        if (one_in(15)) fatigue = static_cast<int8_t>(std::min(127, fatigue + 1));
    }
    // 7. Hunger.
    if (hunger_minutes >= 480) {
        // Zero costs both health and fatigue; 1 and 2 cost fatigue only.
        const int k = static_cast<int>(rand_float(30));
        if (k == 0) health = static_cast<int8_t>(health - 1);
        if (k < 3) fatigue = static_cast<int8_t>(std::min(127, fatigue + 1));
    }
    // 8. In a location.
    if (location) {
        // Both flag sets are read once, so a duty pushed further down moves the target without
        // changing T for the rest of this tick.
        const int L = location->flags();
        const int T = target ? target->flags() : 0;
        if ((L & location_contaminated) && one_in(5)) add_flags(person_radiated);
        if ((gear_a < 75 || gear_b < 75) && (L & location_re_equip)) gear_a = gear_b = 100;
        if (!(L & location_usable) && duty >= 743) {
            const int lost = static_cast<int>(rand_float(3) + 1);
            health = static_cast<int8_t>(health - lost);
            const int tired = static_cast<int>(rand_float(3) + 1);
            fatigue = static_cast<int8_t>(std::min(127, fatigue + tired));
            // Someone on duty holds out in the unusable location, losing health each tick, until
            // below 25.
            if (duty == duty_code::none || health < 25) {
                if (LOCATION* q = location_query(4)) push_duty(duty_code::none, q->get_id());
            }
        }
        if (!location) return;  // nothing above moves a person, but stay safe
        if ((L & location_medibay) && duty == duty_code::medibay) {
            // In the medibay a point of health or fatigue costs 5 points; resting off duty below
            // costs 3.
            if (health < 100 && heal_points >= 5) {
                health = static_cast<int8_t>(health + 1);
                heal_points = static_cast<uint8_t>(heal_points - 5);
            }
            if (rest_points >= 5) {
                rest_points = static_cast<uint8_t>(rest_points - 5);
                if (fatigue > 0) fatigue = static_cast<int8_t>(fatigue - 1);
            }
        }
        if ((L & location_rest) && duty == duty_code::none) {
            if (rest_points >= 3) {
                rest_points = static_cast<uint8_t>(rest_points - 3);
                if (fatigue > 0) fatigue = static_cast<int8_t>(fatigue - 1);
            }
            if (heal_points >= 3) {
                health = static_cast<int8_t>(health + 1);
                heal_points = static_cast<uint8_t>(heal_points - 3);
            }
        } else {
            // The price of a point of fatigue falls as fatigue grows, so tired people tire faster:
            // the fixed part is 20 when fresh and 12 at fatigue 40.
            const int o = static_cast<int>(rand_float(10) + static_cast<float>(20 - fatigue / 5));
            if (rest_points >= o) {
                fatigue = static_cast<int8_t>(std::min(127, fatigue + 1));
                rest_points = static_cast<uint8_t>(rest_points - o);
            }
        }
        if (hunger_minutes >= 480 && (duty == duty_code::none || duty == duty_code::medibay) &&
            (L & location_food) && one_in(5)) {
            location->action(1);
            // Subtracts one meal's worth instead of clearing: 500 minutes leave 20.
            hunger_minutes = static_cast<uint16_t>(hunger_minutes - 480);
        }
        // Needs are ranked: sickness first, then hunger away from food, then poor health, then
        // fatigue. Only when none of these presses may an interrupted duty resume.
        if (state & (person_infected | person_radiated)) {
            if (L & location_medibay) {
                if (one_in(5)) clear_flags(person_infected | person_radiated);
            } else if (!((T & location_medibay) && duty == duty_code::medibay)) {
                if (LOCATION* q = location_query(16)) push_duty(duty_code::medibay, q->get_id());
            }
        } else if (hunger_minutes < 480 || (L & location_food)) {
            if (health < 15 && duty != duty_code::medibay) {
                LOCATION* q = (T & location_medibay) ? nullptr : location_query(16);
                if (!q) go_to_rest(T);
                else if (q->flags() & location_usable) push_duty(duty_code::medibay, q->get_id());
            } else if (fatigue < 86) {
                if (location_id == target_id && previous_duty != -1 && !(state & person_ordered) &&
                    duty != duty_code::preparing_for_combat) {
                    // The bar for going back is far from the ones for leaving (health below 15,
                    // fatigue 86 or more), which keeps people from shuttling between work and
                    // rest.
                    if (health >= 90 && fatigue <= 10) pop_duty();
                    else if (duty == duty_code::none && !(T & location_rest)) set_duty(duty_code::none);
                }
            } else {
                go_to_rest(T);
            }
        } else if ((health < 50 || fatigue > 50 || duty == duty_code::none) &&
                   !((T & location_food) && duty == duty_code::none) && duty != duty_code::medibay) {
            // A fit person on duty works on while hungry; only health under 50, fatigue over 50 or
            // being off duty sends them to eat. Someone already off duty and bound for food is not
            // pushed again.
            if (LOCATION* q = location_query(32)) push_duty(duty_code::none, q->get_id());
        }
    } else {
        // 9.
        const int o = static_cast<int>(rand_float(10) + static_cast<float>(20 - fatigue / 4));
        if (rest_points >= o) {
            fatigue = static_cast<int8_t>(std::min(127, fatigue + 1));
            rest_points = static_cast<uint8_t>(rest_points - o);
        }
    }
    // 10. Exhaustion.
    if (fatigue >= 100) {
        // Exhaustion turns heal points against the person, and does so before natural healing
        // below can spend them.
        fatigue = 100;
        if (heal_points >= 10) {
            health = static_cast<int8_t>(health - 1);
            heal_points = static_cast<uint8_t>(heal_points - 10);
        }
    }
    // 11. Natural healing.
    const int m = static_cast<int>(rand_float(10) + 10);
    if (heal_points >= m) {
        health = static_cast<int8_t>(health + 1);
        heal_points = static_cast<uint8_t>(heal_points - m);
    }
    // 12.
    if (health > 100) health = 100;
    // Tested last, so healing earlier in the same tick can still save someone whose health had
    // fallen to zero.
    if (health <= 0) kill();
}

// The order and widths must match load exactly, as nothing in the record names its fields. Gear,
// the healing pool and the route retry count are not written.
void PERSON_CLASS::save(byte_writer& out) const {
    out.u8(skill);
    out.u8(gagged);
    out.i16(location_id);
    out.i16(target_id);
    out.i16(earlier_duty);
    out.i16(previous_duty);
    out.i16(duty);
    out.i16(state);
    out.i16(mission);
    out.i16(site);
    out.u8(static_cast<uint8_t>(health));
    out.u8(static_cast<uint8_t>(fatigue));
    out.u8(heal_points);
    out.u8(rest_points);
    out.u16(hunger_minutes);
    out.i16(experience_points);
    out.i16(type);
    for (int16_t count : items) out.i16(count);
}

// Returns an empty string on success. The length is tested before the first read, so a short
// record leaves the person unchanged. Only the ids of location and target are restored; the
// pointers are not set here.
std::string PERSON_CLASS::load(byte_reader& in) {
    if (in.remaining() < person_record_bytes) return "person record: cut short";
    skill = in.u8();
    gagged = in.u8();
    location_id = in.i16();
    target_id = in.i16();
    earlier_duty = in.i16();
    previous_duty = in.i16();
    duty = in.i16();
    state = in.i16();
    mission = in.i16();
    site = in.i16();
    // Saved as an unsigned byte; the cast brings a negative value back, 253 becoming -3.
    health = static_cast<int8_t>(in.u8());
    fatigue = static_cast<int8_t>(in.u8());
    heal_points = in.u8();
    rest_points = in.u8();
    hunger_minutes = in.u16();
    experience_points = in.i16();
    type = in.i16();
    for (int16_t& count : items) count = in.i16();
    return in.ok() ? std::string{} : "person record: cut short";
}

// The order decides what is shown: radiated and infected together without ready reads RADIATED,
// and sickness or readiness hides ACTIVE.
const char* PERSON_CLASS::status_text() const {
    const bool rad = state & person_radiated, inf = state & person_infected, rdy = state & person_ready;
    if (rad && inf && rdy) return "RA/IN/RD";
    if (rad && rdy) return "RAD/RDY";
    if (rad) return "RADIATED";
    if (inf && rdy) return "INF/RDY";
    if (inf) return "INFECTED";
    if (rdy) return "READY";
    if (state & (person_cloning | person_cloning_suspended)) return "CLONING";
    if (state & person_active) return "ACTIVE";
    if (state & person_dead) return "DEAD";
    return "VACANT";
}

// The limits match those in update: below 15 calls for the medibay, 90 is fit to resume a duty.
// The fatigue limits, 85 and 10, pair up the same way.
uint32_t PERSON_CLASS::health_colour() const { return health < 15 ? red : health < 90 ? yellow : green; }
uint32_t PERSON_CLASS::fatigue_colour() const { return fatigue > 85 ? red : fatigue > 10 ? yellow : green; }

uint32_t PERSON_CLASS::status_colour() const {
    if (state == person_vacant) return grey;
    if (state & (person_cloning | person_cloning_suspended)) return pale_orange;
    if (state & person_dead) return dark_grey;
    if (state & (person_infected | person_radiated)) return orange;
    return green;
}

uint32_t PERSON_CLASS::duty_colour() const {
    return duty == duty_code::none ? green : duty == duty_code::medibay ? yellow : pale_cyan;
}

// The first colour that is not green wins, not the worst: health 80 with fatigue 90 shows yellow,
// although fatigue alone would be red. The duty shows only when all three are green.
uint32_t PERSON_CLASS::colour() const {
    for (uint32_t c : {status_colour(), health_colour(), fatigue_colour()})
        if (c != green) return c;
    return duty_colour();
}
