/*
 * Runs the behaviour of loose visitors and fills, empties and stores guest and prisoner slots. An
 * update drops vacant and dead persons first; an escaped one then tries attack, sabotage and
 * wander in that order until one reports success, and the base update follows. A prisoner's update
 * puts a break-out roll in front of this. Guests and prisoners turn hostile through flags(), which
 * derives it from their duty, so no stored bit has to be kept in step.
 */
#include "player/hostiles.h"

#include <cstring>

#include "player/component.h"
#include "player/gamer.h"
#include "player/location.h"
#include "player/person_rules.h"

using namespace crew_rules;

namespace {

bool escaped_aboard(const PERSON_CLASS& p) {
    return p.duty == duty_code::escaped && p.get_location() && p.location_id != 107 && p.location_id != 108;
}

// A dead person still needs updates while being cloned, even with the cloning suspended; a vacant
// slot is skipped whatever else its state holds.
bool ignores_update(int state) {
    return (state & person_vacant) ||
           ((state & person_dead) && !(state & (person_cloning | person_cloning_suspended)));
}

}  // namespace

// --- hostile behaviour

void HOSTILE_CLASS::hostile_update() {
    if (ignores_update(state)) return;
    if (escaped_aboard(*this) && !attack() && !sabotage()) wander();
    PERSON_CLASS::update();
}

void HOSTILE_CLASS::update() { hostile_update(); }

int HOSTILE_CLASS::attack() {
    if (!location) return 0;
    int n = 0;
    // Two passes over the same people: this one counts, the next picks the k-th, so both must
    // apply the same hostile test. With three candidates and a draw of 1, the second is hit.
    location->persons().for_each([&](const PERSON_CLASS* p) { n += (p->flags() & person_hostile) ? 0 : 1; });
    if (n == 0) return 0;
    const int k = draw(static_cast<float>(n));
    PERSON_CLASS* victim = nullptr;
    int i = 0;
    location->persons().for_each([&](PERSON_CLASS* p) {
        if (p->flags() & person_hostile) return;
        if (i++ == k) victim = p;
    });
    if (!victim) return 0;  // the draw landed past the end
    const bool marine = victim->type >= 77 && victim->type <= 116;
    victim->take_damage(marine ? draw(45, 5) : draw(25, 5));
    return 1;
}

int HOSTILE_CLASS::sabotage() {
    if (!one_in(10) || !location) return 0;
    const int n = location->components().count();
    if (n == 0) return 0;
    const int amount = draw(41, 10);
    int index = draw(static_cast<float>(n));
    // The generator's maximum gives n itself: the last component is taken.
    if (index >= n) index = n - 1;
    component_record* target = location->components().item_at(index);
    if (target) target->damage(amount);
    return 1;
}

int HOSTILE_CLASS::wander() {
    if (location_id != target_id || !one_in(5)) return 0;
    move_to_best_neighbour();
    return 1;
}

// --- guests

void GUEST_CLASS::set_duty(int code) {
    if (code == duty_code::on_station || code == duty_code::none) start_duty(*this, code, 12);
    else PERSON_CLASS::set_duty(code);
}

int GUEST_CLASS::home_location(int i) const {
    static const int list[] = {12, 57, 58, -1};
    return i >= 0 && i < 4 ? list[i] : -1;
}

int GUEST_CLASS::flags() const { return duty == duty_code::escaped ? state | person_hostile : state; }

void GUEST_CLASS::admit(int person_type, const char* guest_name) {
    // Clearing the whole field and copying at most 19 characters leaves the last byte as the
    // terminator.
    std::memset(name, 0, sizeof name);
    if (guest_name) std::strncpy(name, guest_name, guest_name_length);
    init(person_type, false);
    skill = static_cast<uint8_t>(draw(46, 35));
}

void GUEST_CLASS::dismiss() {
    std::memset(name, 0, sizeof name);
    std::strcpy(name, "- - -");
    vacate();
}

void GUEST_CLASS::save(byte_writer& out) const {
    out.bytes(name, sizeof name);
    PERSON_CLASS::save(out);
}

std::string GUEST_CLASS::load(byte_reader& in) {
    // Checked before the first read, so a short record leaves the guest as it was.
    if (in.remaining() < guest_record_bytes) return "guest record: cut short";
    in.bytes(name, sizeof name);
    name[sizeof name - 1] = '\0';  // a damaged record never leaves a name without its end
    return PERSON_CLASS::load(in);
}

void EMPTY_GUEST_CLASS::admit(int person_type, const char*) {
    GUEST_CLASS::admit(person_type, "Empty Guest");
    kill();
}

// --- prisoners

void PRISONER_CLASS::set_duty(int code) {
    if (code == duty_code::on_station || code == duty_code::none) start_duty(*this, code, 19);
    else PERSON_CLASS::set_duty(code);
}

int PRISONER_CLASS::home_location(int i) const { return i == 0 ? 19 : -1; }

int PRISONER_CLASS::flags() const { return duty == duty_code::escaped ? state | person_hostile : state; }

void PRISONER_CLASS::update() {
    // Tested here as well as in hostile_update, since the break-out roll below comes before that
    // call.
    if (ignores_update(state)) return;
    if (location_id == 19 && duty != duty_code::escaped && location) {
        // The hold's first component decides how well it holds; a hold
        // without one holds for good.
        const component_record* lock = location->components().item_at(0);
        if (lock) {
            // Better condition widens the draw and makes escape rarer: condition 2 gives a bound
            // of 100, condition 1 a bound of 50. Whoever gets out here is already escaped when
            // hostile_update runs below.
            const float x = rand_float(static_cast<float>(lock->condition * 50));
            if (x < skill) {
                set_duty(duty_code::escaped);
                advise_if_on_station(5, 299, 5);
            }
        }
    }
    hostile_update();
}

void EMPTY_PRISONER_CLASS::reset_empty(int person_type) {
    init(person_type, false);
    kill();
}
