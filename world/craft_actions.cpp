// Stand-ins of the craft actions, craft launches and region-clear handlers
// (see craft_actions.h).
#include "world/craft_actions.h"

#include "dynamics/dynamics.h"
#include "world/craft_records.h"

std::vector<std::string> craft_action_calls;

namespace {
constexpr size_t kept_calls = 256;

void record(const std::string& what) {
    if (craft_action_calls.size() >= kept_calls) craft_action_calls.erase(craft_action_calls.begin());
    craft_action_calls.push_back(what);
}

std::string slot_of(const craft_record& craft) {
    return std::to_string(craft_records ? &craft - craft_records : -1);
}
}  // namespace

void craft_all_stop(craft_record& craft) {
    record("all_stop " + slot_of(craft));
    craft.current_speed = 0;
    craft.speed = 0;
}

void craft_engines_stop(craft_record& craft) {
    record("engines_stop " + slot_of(craft));
    if (!craft.engines_on) return;
    craft.engines_on = 0;
    craft.current_speed = 0;
}

void craft_engines_start(craft_record& craft) {
    record("engines_start " + slot_of(craft));
    craft.engines_on = 1;
}

void craft_reactor_stop(craft_record& craft) {
    record("reactor_stop " + slot_of(craft));
    if (!craft.reactor_on) return;
    craft_engines_stop(craft);
    craft_release_tow(craft);
    craft_cloak_off(craft);
    craft.reactor_on = 0;
}

void craft_cloak_off(craft_record& craft) {
    record("cloak_off " + slot_of(craft));
    cloak_disengage(craft);
}

void craft_release_tow(craft_record& craft) {
    record("release_tow " + slot_of(craft));
    object_head* towed = head_resolve(craft.tow_target);
    if (towed && (towed->flags & object_is_dynamic)) {
        auto* other = static_cast<dynamic*>(static_cast<object_core*>(towed));
        if (head_resolve(other->towed_by) == &craft) other->towed_by = {};
    }
    craft.tow_target = {};
}

void launch_fighter(int slot) { record("launch_fighter " + std::to_string(slot)); }
void launch_support_craft(int slot) { record("launch_support_craft " + std::to_string(slot)); }
