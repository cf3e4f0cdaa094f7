/*
 * Runs the checks on fighter crews, queued missiles, crew messages and the player's fate, and
 * turns what they find into radio messages, launches, lost craft or a switch to the commlink
 * screen. The state is read afresh on each call from the craft records and the gamer, and without
 * a gamer the calls do nothing. What must not be told or done twice is remembered between calls:
 * in a craft's pilot_life and copilot_life, in off_station_warned, in the cleared target slot and
 * in the phase of the objectives.
 */
#include "game/crew_steps.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/campaign.h"
#include "game/frontend.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

bool off_station_warned = false;

namespace {

constexpr int no_person = 255;
constexpr int weapons_power_system = 7;
constexpr int bridge_location = 3;
constexpr int fighter_first_slot = 1, fighter_last_slot = 16;
constexpr int first_queued_slot = 1, last_queued_slot = 8;
constexpr int officer_channels = 8;

// False as well when player_craft resolves to no craft record.
bool player_in_carrier() {
    const craft_record* own = craft_record_of(player_craft);
    return own && own->kind_carrier;
}

// The copy is bounded by the array, so a name that fills it without a terminating zero is still
// read correctly.
std::string gamer_name() { return gamer ? std::string(gamer->name, strnlen(gamer->name, sizeof gamer->name)) : ""; }

// The crew member of a fighter's cabin: the pilot index, or null.
PERSON_CLASS* aboard(int index) { return index == no_person ? nullptr : gamer->pilot(index); }

// One hurt crew member: reported at 50 or less and at every drop of 5 below
// what was last reported; returns the health to remember.
int16_t report_health(const craft_record& craft, const PERSON_CLASS& who, int16_t reported, const char* key,
                      int channel) {
    // With 100 remembered, a health of 48 is told and kept, 45 stays silent because it is above
    // 43, and 43 is told next. Healing does not raise the remembered value, so a new wound counts
    // only from 5 below the old low.
    const int health = who.health;
    if (health > 50 || health > reported - 5) return reported;
    // A channel below 0 tells nobody but still remembers the health, so this drop is not announced
    // later when a channel opens.
    if (channel < 0) return int16_t(health);
    char text[200];
    std::snprintf(text, sizeof text, "%s:%s %d%%", craft.display_name(false), msgtree_lookup(key), health);
    radio_message_post(channel, text, "ZRV15.WAV", nullptr, 500, 15, 4);
    return int16_t(health);
}

// The same key finds the message text and names the voice file: ZRV86WTO is spoken from
// ZRV86WTO.WAV.
void queued_missile_notice(const char* key, int ms, int priority) {
    const std::string voice = std::string(key) + ".WAV";
    radio_message_post(8, msgtree_lookup(key), voice.c_str(), nullptr, ms, 15, priority);
}

// The screen of the end of a run, and the profile saved where one is kept.
void game_over_screen(const char* message, bool save) {
    set_screen(screen_commlink, message, screen_3d_view);
    if (save && !network_client && in_game) save_profile();
}

}  // namespace

void crew_life_warnings() {
    if (!gamer) return;
    const bool in_carrier = player_in_carrier();
    for (int slot = fighter_first_slot; slot <= fighter_last_slot; ++slot) {
        craft_record* craft = craft_record_at(slot);
        if (!craft || craft->slot_state != slot_in_space) continue;
        // Craft slots 1..16 map to the gamer's crew entries 0..15.
        const int f = slot - fighter_first_slot;
        PERSON_CLASS* pilot = aboard(gamer->fc_pilot_aboard(f));
        PERSON_CLASS* copilot = aboard(gamer->fc_copilot_aboard(f));
        const bool flown_by_player = player_craft == craft;
        // On the carrier the player hears of the crews on channel 6. In a fighter he hears only of
        // the one he flies, on channel 0; the others get -1, which report_health takes as silent.
        const int channel = in_carrier ? 6 : flown_by_player ? 0 : -1;
        if (pilot && pilot->is_alive()) {
            if (!copilot || copilot->is_alive() || !flown_by_player) {
                craft->pilot_life = report_health(*craft, *pilot, craft->pilot_life, "MAINLOOP_PILOT_LF", channel);
                if (copilot)
                    craft->copilot_life = report_health(*craft, *copilot, craft->copilot_life, "MAINLOOP_COPILOT_LF",
                                                        in_carrier ? channel : -1);
            } else if (craft->copilot_life != 0) {
                // Said once: the copilot's remembered health marks it told.
                craft->copilot_life = 0;
                char text[200];
                std::snprintf(text, sizeof text, "%s %s", craft->display_name(false),
                              msgtree_lookup("MAINLOOP_COPILOT_DEAD"));
                if (channel >= 0) radio_message_post(channel, text, "BEEP01.WAV", nullptr, 500, 15, 4);
            }
        } else if (!pilot) {
            // A null pilot, as index 255 gives, and a dead pilot are different cases: the first
            // halts the craft on each tick, the second costs the craft.
            order_stop(*craft);
        } else {
            craft->destroy(nullptr, false, "Pilot Ejection");
        }
    }
}

void carrier_fire_queued_missiles() {
    craft_record* carrier = craft_record_at(0);
    if (!gamer || !carrier || !carrier->weapons_engaged) return;
    // Asked once, before the loop: without the power no slot is touched, so the queue waits for a
    // later tick.
    if (!carrier->ensure_power(weapons_power_system, 5)) return;
    const bool at_helm = player_craft == carrier;
    std::span<target_slot> slots = carrier->targets();
    for (int n = first_queued_slot; n <= last_queued_slot && size_t(n) < slots.size(); ++n) {
        target_slot& s = slots[size_t(n)];
        // The signed reading makes store slots of 128 and above negative, so 255 counts as -1, no
        // store.
        if (int8_t(s.store_slot) < 0 || s.state != 2) continue;
        object_head* target = head_resolve(s.target);
        // A slot whose target does not resolve is skipped without being cleared and without using
        // up an item.
        if (!target) continue;
        // Kind and class are taken before consume_mount_item, which may change what the mount
        // holds.
        const int kind = carrier->mount_launch_kind(n);
        const int cls = item_class_index(carrier->mount_item(n));
        if (cls <= 0 || size_t(cls) >= object_class_list.size()) continue;
        carrier->consume_mount_item(n);
        region* r = region_from_handle(carrier->region);
        // A carrier without a region yields no missile, which then counts as a failed launch
        // below.
        object_core* missile =
            r ? launch_object(r, 4, 0, static_cast<object_core*>(target), carrier, cls, nullptr, 1.0f, -1) : nullptr;
        if (missile && kind == 4) {
            carrier->build_store_list();
            if (dynamic* full = missile->as_dynamic()) sound_play("MISSILE_LAUNCH1.WAV", nullptr, full, 0.0f, 1.0f, 0);
            if (at_helm) {
                queued_missile_notice("ZRV86WTO", 500, 4);
                if (carrier->stores_empty(true, false)) queued_missile_notice("ZRV86VTO", 500, 0);
                carrier_voice_28();
            }
        } else if (!missile && at_helm) {
            queued_missile_notice("ZRV87STO", 1000, 4);
        }
        // Cleared after a failed launch too; the item is already consumed, and a slot left queued
        // would spend another one on the next tick.
        s.clear();
    }
}

void crew_messages_take() {
    object_list<crew_message>* list = gamer ? gamer->message_list() : nullptr;
    if (!list) return;
    // The loop has no step of its own: removing the current message is what brings up the next.
    // The text pointers lead into the message, so logging and posting come before the removal.
    list->rewind();
    while (const crew_message* m = list->current()) {
        const char* text = m->text ? m->text->c_str() : "";
        const char* sound = m->sound_name ? m->sound_name->c_str() : "";
        const char* extra = m->extra_sound ? m->extra_sound->c_str() : "";
        log_printf("msg:%d:%s:%s:%s:\n", int(m->category), text, sound, extra);
        // A category is the speaking officer's slot; anything else (a damaged
        // state file) goes to the general channel.
        const int channel = m->category <= officer_channels ? m->category : 0;
        radio_message_post(channel, text, *sound ? sound : nullptr, *extra ? extra : nullptr, 1000, 15, 0);
        list->remove_current();
    }
}

void off_station_warning() {
    PERSON_CLASS* self = gamer ? gamer->person(0) : nullptr;
    const LOCATION* where = self ? self->get_location() : nullptr;
    if (!where || !player_in_carrier()) return;
    if (where->get_id() == bridge_location) {
        // Only the bridge re-arms the warning. Flying a fighter and landing elsewhere on the
        // carrier leaves it given.
        off_station_warned = false;
        return;
    }
    if (off_station_warned) return;
    off_station_warned = true;
    char text[200];
    std::snprintf(text, sizeof text, "%s %s", gamer_name().c_str(), msgtree_lookup("MAINLOOP_CMDR_OFFSTATION"));
    radio_message_post(0, text, "BEEP01.WAV", nullptr, 500, 15, 4);
}

void end_of_game_checks() {
    if (!gamer) return;
    const bool transition = transit_mode != 0;
    const PERSON_CLASS* self = gamer->person(0);
    const craft_record* own = craft_record_of(player_craft);
    const craft_record* carrier = craft_record_at(0);
    const bool carrier_manned = carrier && carrier->slot_state == slot_in_space;
    // Killed: the player's body, or the craft he flew gone.
    if ((self && self->health <= 0) || (own && own->slot_state == slot_aboard && !transition)) {
        // Death is either a body at health 0 or below, or a flown craft marked aboard outside a
        // transit; during a transit that mark does not count as a loss.
        gamer->status = 2;
        // The letter tells whether the carrier is still in space (K) or not (D).
        game_over_screen(carrier_manned ? "K" : "D", true);
    }
    // A commander left with neither the carrier nor a manned craft of his own
    // is missing in action (one flying a craft of an instant action is not).
    const bool own_ship = own && own != carrier && own->slot_state == slot_in_space;
    if (gamer->career == 0 && !carrier_manned && !own_ship && !transition) {
        gamer->status = 4;
        game_over_screen("D", true);
    }
    if (mission_objectives.phase == objective_finished) {
        // The phase is put back first, so the next frame does not end the same objectives again.
        mission_objectives.phase = objective_not_started;
        game_over_screen("R", gamer->mode != 2);
    }
}
