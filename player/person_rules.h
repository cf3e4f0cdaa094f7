#pragma once
// The small terms the crew classes share: a chance of 1 in n, "officer n on
// station" and raising an advisory through the command state.
#include "core/core.h"
#include "player/gamer.h"

namespace crew_rules {

// With chance 1 in n (one draw).
inline bool one_in(int n) { return static_cast<int>(rand_float(static_cast<float>(n))) == 0; }

// trunc(rand_float(n) + add).
inline int draw(float n, float add = 0) { return static_cast<int>(rand_float(n) + add); }

// The person of officer slot n is on station (duty 744).
inline bool officer_on_station(int slot) {
    const PERSON_CLASS* p = gamer ? gamer->person(slot) : nullptr;
    return p && p->duty == duty_code::on_station;
}

inline void raise_advisory(int id, int category) {
    if (gamer) gamer->advise(id, category);
}

// Raise advisory id (category) while officer n is on station.
inline void advise_if_on_station(int officer, int id, int category) {
    if (officer_on_station(officer)) raise_advisory(id, category);
}

// The class's own duty rule for a code that sends the person to one place:
// the duty is stored, the saved duties are forgotten and the target set.
inline void start_duty(PERSON_CLASS& p, int code, int location_id) {
    p.duty = static_cast<int16_t>(code);
    p.previous_duty = p.earlier_duty = -1;
    p.set_target(location_id);
}

}  // namespace crew_rules
