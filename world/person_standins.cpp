#include "world/person_standins.h"

#include <map>
#include <string>

#include "dynamics/dynamics.h"

namespace {

std::map<uint32_t, person_foot_state> persons;
std::map<uint32_t, int> designations;

uint32_t key_of(const object_head* object) { return head_handle(object).raw; }
void record(const std::string& what, const void* object) { standin_record(what.c_str(), object); }

}  // namespace

void foot_items_standin::next_fire_mode() { record("next_fire_mode", this); }

int foot_items_standin::set_posture(int p) {
    if (posture == 6 || posture == p) return 0;
    posture = p;
    if (p == 6) movement = 7;
    return 0;
}

int foot_items_standin::set_movement(int m) {
    if (posture != 6 && movement != m) movement = m;
    return 0;
}

bool foot_items_standin::select_item(int item) {
    record("select_item " + std::to_string(item), this);
    if (item == in_hand) return true;
    weapon_motion = in_hand >= 0 ? 1 : (item >= 0 ? 2 : 0);
    in_hand = item;
    return true;
}

person_foot_state& person_state(const dynamic& person) { return persons[key_of(&person)]; }

void fp_init_inventory_kit(dynamic& person, uint32_t mask_low, uint32_t mask_high) {
    record("fp_init_inventory_kit", &person);
    foot_items_standin& items = person_state(person).items;
    for (int item = foot_items_standin::gear_first; item <= foot_items_standin::gear_last; ++item) {
        const int bit = item < 322 ? item - 290 : item - 322;
        if (((item < 322 ? mask_low : mask_high) >> bit) & 1u) items.set_item_count(item, 1);
    }
}

void fp_gear_masks(const dynamic& person, uint32_t& mask_low, uint32_t& mask_high) {
    mask_low = mask_high = 0;
    const foot_items_standin& items = person_state(person).items;
    for (int item = foot_items_standin::gear_first; item <= foot_items_standin::gear_last; ++item) {
        if (items.item_count(item) == 0) continue;
        if (item < 322) mask_low |= 1u << (item - 290);
        else mask_high |= 1u << (item - 322);
    }
}

void designation_timer_set(const object_core& object, int ms) { designations[key_of(&object)] = ms; }

int designation_timer_of(const object_core& object) {
    auto it = designations.find(key_of(&object));
    return it == designations.end() ? 0 : it->second;
}

void designation_timers_step(int ms) {
    if (ms <= 0) return;
    for (auto it = designations.begin(); it != designations.end();) {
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
