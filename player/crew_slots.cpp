#include "gamedata/gamedata.h"
#include "player/gamer.h"
#include "player/hostiles.h"

namespace {

constexpr int no_slot = 255;

// The first slot of first..first+39 whose person is vacant, else the first dead one.
int free_slot(const GAMER_CLASS& g, int first) {
    for (int bit : {int{person_vacant}, int{person_dead}}) {
        for (int slot = first; slot < first + 40; ++slot) {
            const PERSON_CLASS* p = g.person(slot);
            if (p && (p->flags() & bit)) return slot;
        }
    }
    return no_slot;
}

// Places an arrival that was just set up in `slot`: aboard, or at a site
// off the ship. An empty placeholder comes back dead from its set-up: the
// kind has no more room, nobody arrives and the result is 255.
int place_arrival(GAMER_CLASS& g, int slot, int location_id, int duty_aboard) {
    PERSON_CLASS* p = g.person(slot);
    if (!p->is_alive()) return no_slot;
    object_list<LOCATION>* list = g.location_list();
    if (location_id < 1001) {
        if (LOCATION* where = list ? list->item_at(location_id) : nullptr) p->enter_location(where);
        p->set_duty(duty_aboard);
        return slot;
    }
    if (LOCATION* planet = list ? list->item_at(107) : nullptr) p->enter_location(planet);
    p->set_duty(duty_code::away_at_site);
    p->site = static_cast<int16_t>(location_id);
    return slot;
}

}  // namespace

int GAMER_CLASS::find_free_guest_slot(const char* guest_name, int location_id) {
    const int slot = free_slot(*this, 117);
    if (slot == no_slot) return slot;
    auto* guest = dynamic_cast<GUEST_CLASS*>(person(slot));
    if (!guest) return no_slot;
    guest->admit(slot, guest_name);
    return place_arrival(*this, slot, location_id, duty_code::none);
}

int GAMER_CLASS::find_free_prisoner_slot(int location_id) {
    const int slot = free_slot(*this, 157);
    if (slot == no_slot) return slot;
    person(slot)->init(slot, false);
    return place_arrival(*this, slot, location_id, duty_code::none);
}

int GAMER_CLASS::find_free_intruder_slot(int location_id) {
    const int slot = free_slot(*this, 197);
    if (slot == no_slot) return slot;
    person(slot)->init(slot, false);
    return place_arrival(*this, slot, location_id, duty_code::escaped);
}
