/*
 * Keeps on-foot state and designation times in two maps keyed by an object's raw handle. Asking
 * for a person's state creates the entry, while asking for a timer doesn't.
 */
#include "world/person_standins.h"

#include <map>

#include "dynamics/dynamics.h"

namespace {

std::map<uint32_t, person_foot_state> persons;
std::map<uint32_t, int> designations;

uint32_t key_of(const object_head* object) { return head_handle(object).raw; }

}  // namespace

person_foot_state& person_state(const dynamic& person) { return persons[key_of(&person)]; }

void designation_timer_set(const object_core& object, int ms) { designations[key_of(&object)] = ms; }

int designation_timer_of(const object_core& object) {
    auto it = designations.find(key_of(&object));
    return it == designations.end() ? 0 : it->second;
}

void designation_timers_step(int ms) {
    if (ms <= 0) return;
    for (auto it = designations.begin(); it != designations.end();) {
        // Erasing hands back the next entry, so the loop header must not advance. A timer of
        // exactly `ms` goes too.
        if (it->second <= ms) it = designations.erase(it);
        else {
            it->second -= ms;
            ++it;
        }
    }
}

void person_standins_reset() {
    persons.clear();
    designations.clear();
}
