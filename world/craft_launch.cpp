// The player's craft launches: its guns on weapon energy (or the carrier's
// ion disruptor), the selected missile or mine from its stores, and a probe.
#include <cstdint>
#include <span>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/connect.h"
#include "world/craft_records.h"
#include "world/craft_stores.h"
#include "world/imports.h"

namespace {

constexpr int cl_weapons_power_system = 7;
constexpr int cl_probe_power_system = 5;
constexpr int cl_probe_order = 7;

// A handle that no longer resolves comes back as null, which the callers pass on as "no target".
object_core* launch_core_of(platform::handle32 h) {
    object_head* head = head_resolve(h);
    return head ? static_cast<object_core*>(head) : nullptr;
}

// The radio line of a key with its voice, without a priority of its own.
void launch_radio(int channel, const char* key, int lifetime_ms, int priority) {
    // The radio hook is optional; without it the launch goes on and only the message is lost.
    if (!world_import.radio_message_post) return;
    const std::string voice = std::string(key) + ".WAV";
    world_import.radio_message_post(channel, msgtree_lookup(key), voice.c_str(), nullptr, lifetime_ms, 15, priority);
}

// A crew voice confirmation on the radio: the key's text with its voice.
void launch_confirm(const char* key, int priority) { launch_radio(8, key, 500, priority); }

// Every gun of a group fires at the craft's target; each shot hits as hard
// as the weapon power level asks (5 is the class's own damage).
object_core* cl_fire_gun_group(craft_record& c, int kind, int count, int32_t cost) {
    region* r = region_from_handle(c.region);
    object_core* target = launch_core_of(c.craft_target);
    object_core* last = nullptr;
    // A craft whose region handle does not resolve fires nothing, and a gun whose shot could not
    // be made is skipped without stopping the others.
    for (int gun = 0; r && gun < count; ++gun) {
        object_core* shot = launch_object(r, kind, gun, target, &c, 0, nullptr, 1.0f, -1);
        if (!shot) continue;
        // Scales the damage the new shot came with: 40 at power level 8 becomes 40 * 8 / 5 = 64,
        // at level 2 it becomes 16.
        shot->damage = int16_t(muldiv_sat(shot->damage, c.weapon_power, 5));
        last = shot;
    }
    // The cost is for the whole group and is taken once, however many guns it has.
    c.weapon_energy -= cost;
    return last;
}

// Launches what mount 0 holds. The mounted item decides between missile (4) and mine (8), not the
// kind the caller asked for, so launch(4) and launch(8) act alike. The checks on slot, power, lock
// and class stand before consume_mount_item, so a launch they refuse uses up nothing.
object_core* cl_launch_store_weapon(craft_record& c) {
    std::span<target_slot> slots = c.targets();
    if (slots.empty() || (slots[0].store_slot & 0x80)) return nullptr;
    const int launch_kind = c.mount_launch_kind(0);
    if (launch_kind != 4 && launch_kind != 8) return nullptr;
    if (!c.ensure_power(cl_weapons_power_system, 5)) {
        launch_confirm("ZRV87NTO", 4);
        return nullptr;
    }
    const int lock = slots[0].state;
    object_head* target_head = head_resolve(c.craft_target);
    // A missile needs a target that still resolves and a slot state of 1 or 2; a mine needs
    // neither.
    if (launch_kind == 4 && (!target_head || (lock != 1 && lock != 2))) return nullptr;
    const int item = c.mount_item(0);
    const int cls = item_class_index(item);
    // The class indexes object_class_list below, so it is bounded here, before the item is spent.
    if (cls <= 0 || size_t(cls) >= object_class_list.size()) return nullptr;
    c.consume_mount_item(0);
    region* r = region_from_handle(c.region);
    object_core* launched = nullptr;
    if (launch_kind == 4) {
        // A missile launched before its lock holds flies unguided.
        object_core* target = lock == 2 ? static_cast<object_core*>(target_head) : nullptr;
        launched = r ? launch_object(r, 4, 0, target, &c, cls, nullptr, 1.0f, -1) : nullptr;
        if (world_import.hud_select_missile_type) world_import.hud_select_missile_type(item);
        if (c.kind_carrier) {
            launch_confirm("ZRV86WTO", 4);
            if (c.stores_empty(true, false)) launch_confirm("ZRV86VTO", 4);
        }
    } else {
        // A mine goes out as launch_object kind 10, not 8, without a target and under its class's
        // name.
        launched = r ? launch_object(r, 10, 0, nullptr, &c, cls, object_class_list[size_t(cls)].name.c_str(), 1.0f, -1)
                     : nullptr;
        launch_confirm("ZRV86ZTO", 0);
        if (c.stores_empty(false, true)) launch_confirm("ZRV87BTO", 4);
    }
    // `&` binds tighter than `&&`, so this tests bit 0x80 first. The span views the live slots, so
    // the bit is read as it stands after the item was taken.
    if (slots[0].store_slot & 0x80 && world_import.hud_cycle_missile) world_import.hud_cycle_missile(0);
    if (launched) c.build_store_list();
    if (c.kind_carrier && dynamics_player_craft() == &c && c.stores_empty(true, true))
        sound_queue_voice("ZRV28.WAV", 60000);
    return launched;
}

}  // namespace

// Null does not always mean that nothing happened: the carrier's disruptor path only aims the
// mounts and returns null. While `transit` is set every kind is refused.
object_core* craft_record::launch(int kind) {
    if (transit) return nullptr;
    const ::objdef* def = definition();
    switch (kind) {
    case 1:
    case 3: {
        // A cost of 0 stops the shot unless the disruptor is ready; kind 3 then fires its turrets
        // with nothing deducted.
        const int32_t cost = shot_energy_cost();
        const bool disruptor = launch_state != 0 && ion_disruptor_ready();
        if (cost == 0 && !disruptor) return nullptr;
        if (kind == 1 && kind_carrier && disruptor) {
            aim_mounts_at(transform_2);
            return nullptr;
        }
        if (!def) return nullptr;
        return cl_fire_gun_group(*this, kind, kind == 1 ? def->mount_count : def->turret_count, cost);
    }
    case 4:
    case 8: return cl_launch_store_weapon(*this);
    case 5: {
        // The carrier's probes leave from their pods, so that the slots
        // follow them and their regions count them.
        if (kind_carrier && owner_slot == 0) {
            // Takes the first pod in state 1 whose pod state is not 10, and returns its result
            // even if that launch fails. A launched pod moves to state 2, so the next call finds
            // the next one.
            for (int pod = 0; gamer && pod < craft_probe_slots; ++pod)
                if (probes[pod].state == 1 && gamer->pod_states[pod] != 10) return probe_launch(pod);
            return nullptr;
        }
        ::region* r = region_from_handle(this->region);
        return r ? launch_object(r, 6, 0, launch_core_of(craft_target), this, 0, nullptr, 1.0f, -1) : nullptr;
    }
    default: return nullptr;
    }
}

// Launches the probe in `pod` from the carrier, record 0. The pod's slot state is not tested here;
// launch() picks a pod in state 1 before calling.
dynamic* probe_launch(int pod) {
    craft_record* carrier = craft_record_at(0);
    if (!carrier || !gamer || pod < 0 || pod >= craft_probe_slots || carrier->transit) return nullptr;
    if (!carrier->ensure_power(cl_probe_power_system, 2)) {
        launch_radio(3, "ZRV83KCM", 1000, 4);
        return nullptr;
    }
    const int item = gamer->probe_item(pod);
    // Items 9999 and 9998 are never looked up; they give class 0, which the next line refuses.
    const int cls = item == 9999 || item == 9998 ? 0 : item_class_index(item);
    if (cls <= 0) return nullptr;
    region* r = region_from_handle(carrier->region);
    object_core* made = r ? launch_object(r, launch_pod_object, 0, nullptr, carrier, cls, nullptr, 1.0f, -1) : nullptr;
    // Only a full object may be cast to dynamic, hence the is_full test first.
    dynamic* probe = made && made->is_full() ? static_cast<dynamic*>(made) : nullptr;
    if (!probe) return nullptr;
    // The slot is written only once the probe exists, so after a failed launch the pod keeps its
    // state and can be tried again.
    probe_slot& slot = carrier->probes[pod];
    slot.object = head_handle(probe);
    probe->region = carrier->region;
    slot.pod = pod;
    slot.state = 2;
    slot.detached = 0;
    slot.launch_time = gamer->clock_minutes;
    slot.jumps = 0;
    probe->target = {};
    probe->order = cl_probe_order;
    gamer->set_pod_deployed(pod);
    launch_radio(4, "ZRV82JNO", 500, 0);
    return probe;
}
