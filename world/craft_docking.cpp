// Docking: an object entering a craft record or the gamer's records
// (`transit_dock_into`), the player's docking command with the target
// classification, range, cloak and the two questions, the fighters' landing
// on the carrier with its holding pattern, recovery and boarding on foot,
// and the docks at headquarters and at stations that hand over to the front
// end. Every refusal is told on the radio before anything changes.
#include "world/craft_docking.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/craft_actions.h"
#include "world/craft_records.h"
#include "world/imports.h"
#include "world/region.h"
#include "world/restart.h"
#include "world/script_events.h"
#include "world/script_targets.h"
#include "world/visitors.h"

// The station found by the last dock_target_kind call that returned 2. transit_dock_at_station
// reads it, so a classification has to come before that call.
platform::handle32 dock_station;

namespace {

constexpr int dock_station_hardpoint = 24;
constexpr int dock_launch_control_system = 14;
constexpr int dock_deck_powered = 5;
constexpr int dock_flight_deck_component = 55;
// The key dispatcher's question kinds, carried as the message's priority.
constexpr int dock_question_deliver = 6;
constexpr int dock_question_capture = 14;

dynamic* dock_player_craft() { return restart_import.player_craft ? restart_import.player_craft() : nullptr; }

// Without the runs_game hook the answer is yes.
bool dock_runs_game() { return !restart_import.runs_game || restart_import.runs_game(); }

// A radio line: the key's text (or a text made here) with up to two voices.
void dock_radio(int channel, const char* text, const char* voice1, const char* voice2, int ms, int colour = 15,
                int priority = 0) {
    if (world_import.radio_message_post)
        world_import.radio_message_post(channel, text, voice1, voice2, ms, colour, priority);
}
void dock_radio_key(int channel, const char* key, const char* voice, int ms) {
    dock_radio(channel, msgtree_lookup(key), voice, nullptr, ms);
}

void dock_contacts_rebuild() {
    if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
}

// Radio messages go while the player leaves the 3D view (a game with
// graphics, not a network client).
void dock_drop_radio() {
    if (dock_runs_game() && !dynamics_network_client() && restart_import.radio_messages_free_all)
        restart_import.radio_messages_free_all();
}

// Slot 66, the player on foot, has no pair from the restart helpers and is given group 4, index 0
// here.
void dock_pair_of_slot(int slot) {
    if (!gamer) return;
    gamer->craft_group = slot == 66 ? 4 : restart_slot_group(slot);
    gamer->craft_index = int16_t(slot == 66 ? 0 : restart_slot_index(slot));
}

bool dock_on_carrier() {
    const dynamic* pc = dock_player_craft();
    return pc && pc->owner_slot == 0;
}

int dock_location_id_of(dynamic& host) { return region_location_id(region_from_handle(host.region), &host); }

// The duty and location a person takes in a host of that owner slot; false
// for any other host.
bool dock_person_place(int host_slot, int& duty, int& location) {
    // The location ranges follow on from each other: slots 1 to 16 give 59 to 74, 17 to 32 give 75
    // to 90, and 33 to 48 give 91 to 106. Host slot 5, for example, gives duty 749 and location
    // 63. transit_dock_into compares person 0's location with these same bases, so the two must
    // change together. On false both outputs keep their old values.
    if (host_slot == 0) {
        duty = 744;
        location = 3;
    } else if (host_slot >= 1 && host_slot <= 16) {
        duty = 744 + host_slot;
        location = 58 + host_slot;
    } else if (host_slot >= 17 && host_slot <= 32) {
        duty = 842 + host_slot - 17;
        location = 75 + host_slot - 17;
    } else if (host_slot >= 33 && host_slot <= 48) {
        duty = 883 + host_slot - 33;
        location = 91 + host_slot - 33;
    } else {
        return false;
    }
    return true;
}

// The object leaves the world: a craft record out of its region's list (its
// record stays), anything else vanishes and is freed by the purge.
void dock_leave_region(dynamic& object) {
    // The region's list is left before the handle is cleared, because the handle is what finds the
    // region.
    if (craft_record_of(&object)) {
        if (region* r = region_from_handle(object.region)) r->remove_dynamic(&object, true);
        object.region = {};
    } else {
        object.vanish();
    }
}

// Prisoners and intruders aboard the carrier go to the base.
void dock_hand_over_prisoners() {
    if (!gamer || !dock_on_carrier()) return;
    // Slots 157 to 196 are walked twice, first as visitors, then as living persons at location 19.
    // Each one removed is worth 2 points.
    for (int slot = 157; slot <= 196; ++slot)
        if (visitor_remove(1, -1, slot)) gamer->points += 2;
    for (int slot = 157; slot <= 196; ++slot) {
        PERSON_CLASS* p = gamer->person(slot);
        if (p && p->is_alive() && p->location_id == 19) {
            gamer->vacate_slot(slot);
            gamer->points += 2;
        }
    }
    // Each living person in slots 197 to 236 costs 250 points and then either 5,000 credits or,
    // with 5,000 or fewer left, another 250 points. With 12,000 credits, three of them take the
    // credits to 7,000 and 2,000, and the third costs 500 points.
    for (int slot = 197; slot <= 236; ++slot) {
        PERSON_CLASS* p = gamer->person(slot);
        if (!p || !p->is_alive()) continue;
        gamer->vacate_slot(slot);
        gamer->points -= 250;
        if (gamer->credits > 5000) gamer->credits -= 5000;
        else gamer->points -= 250;
    }
}

// The gamer's station name (its field may lack a NUL).
std::string dock_station_name() {
    return gamer ? std::string(gamer->dock_location, strnlen(gamer->dock_location, sizeof gamer->dock_location))
                 : std::string();
}

void dock_open_screen(int screen, int return_to, const char* text) {
    log_printf("Docked at %s (screen %d)\n", text ? text : "", screen);
    if (transit_import.open_screen) transit_import.open_screen(screen, return_to, text);
}

void dock_tell_server() {
    if (transit_import.mp_send_dock_station) transit_import.mp_send_dock_station(dynamic_resolve(dock_target));
}

// Kinds other than 1 and 2 open nothing, so an answer that arrives after the target is gone (kind
// 0) ends quietly.
void dock_by_kind(int kind) {
    if (kind == 1) transit_dock_at_hq();
    else if (kind == 2) transit_dock_at_station();
}

void dock_invalid_target() {
    dock_radio(0, msgtree_lookup("TRANSIT_INVALID_DOCK_TARGET"), "BEEP12.WAV", nullptr, 500);
}

}  // namespace

// --- the act of docking -----------------------------------------------------

bool transit_dock_into(dynamic& host, dynamic& object) {
    // Returns true only when the object has gone into one of the player's craft. The false returns
    // also cover docks handled another way: the player at a foreign host, and a stolen craft
    // brought to one.
    craft_record* record = craft_record_of(&object);
    dynamic* pc = dock_player_craft();
    // 1. A host that is none of the player's craft.
    if (host.owner_slot < 0) {
        // The player at a foreign host goes through the normal docking command, with its range,
        // cloak and question steps. The target is set first because that command reads nothing
        // else.
        if (&object == pc) {
            pc->target = head_handle(&host);
            transit_player_dock();
            return false;
        }
        // A stolen craft reaching a foreign host is written off: it leaves the region, takes the
        // race and caste of the player's craft and is reported lost under its zero-based index, so
        // slot 18 becomes sc_lost(1).
        if (record && record->slot_state == slot_stolen_away) {
            object.clear_owner_waypoints();
            record->slot_state = slot_aboard;
            if (region* r = region_from_handle(object.region)) r->remove_dynamic(&object, true);
            object.region = {};
            if (pc) {
                object.race = pc->race;
                object.caste = pc->caste;
            }
            const int slot = object.owner_slot;
            if (gamer && slot >= 1 && slot <= 16) gamer->fc_lost(slot - 1);
            else if (gamer && slot >= 17 && slot <= 32) gamer->sc_lost(slot - 17);
            object.release(false);
            return false;
        }
    }
    // 2.
    const char* failure = msgtree_lookup("TRANSIT_DOCK_FAILED");
    // A record already aboard stops here without a message, which keeps one craft from being
    // docked twice.
    if (record && record->slot_state == slot_aboard) return false;
    const int slot = object.owner_slot;
    const int host_slot = host.owner_slot;
    const objdef* def = object.definition();
    bool docked = false;
    const PERSON_CLASS* self = gamer ? gamer->person(0) : nullptr;
    const int self_at = self ? self->location_id : -1;
    if (gamer && record && slot >= 33 && slot <= 48 && host_slot >= 17 && host_slot <= 32) {
        // 3. A ground vehicle into a shuttle.
        const int oc = slot - 33;
        const int sc = host_slot - 17;
        // The store is kept in whole millions, the rest cut off: 42,700,000 becomes 42. It is
        // written before the attempt, so it is updated even when the docking is refused.
        gamer->oc[oc].energy = int16_t(record->power_store / 1000000);
        if (gamer->dock_oc(oc, sc) == 0) {
            script_on_docked(&object, dock_location_id_of(host));
            docked = true;
            // Person 0 sitting in this vehicle (location 91 + oc) moves along, so the gamer's
            // group and index switch to the host.
            if (self_at == 91 + oc) dock_pair_of_slot(host_slot);
        }
    } else if (gamer && record && slot >= 1 && slot <= 16) {
        // 4. A fighter.
        const int fc = slot - 1;
        // Stays null for a bailed-out fighter, so a returned pod always counts as docked. From
        // dock_fc and dock_sc null means success, a text is the reason to show, and an empty text
        // leaves the general failure message in place.
        const char* refusal = nullptr;
        if (record->slot_state == slot_bailed_out) {
            dock_radio(6, msgtree_lookup("ZRV92AMO"), "ZRV92AMO.WAV", nullptr, 500);
            gamer->fc_pod_returned(fc);
        } else {
            gamer->fc[fc].reactor_charge = int16_t(record->power_store / 1000000);
            refusal = gamer->dock_fc(fc);
        }
        if (!refusal) {
            script_on_docked(&object, dock_location_id_of(host));
            docked = true;
            if (self_at == 59 + fc) {
                gamer->craft_group = 0;
                gamer->craft_index = 0;
            }
        } else if (*refusal) {
            failure = refusal;
        }
    } else if (gamer && record && slot >= 17 && slot <= 32) {
        // 5. A shuttle.
        const int sc = slot - 17;
        gamer->sc[sc].energy = int16_t(record->power_store / 1000000);
        const char* refusal = gamer->dock_sc(sc);
        if (!refusal) {
            // The script event names the carrier as the place, whichever host was passed in.
            if (craft_record* carrier = craft_record_at(0)) script_on_docked(&object, dock_location_id_of(*carrier));
            docked = true;
            // 99 means that no ground vehicle is in the shuttle. Otherwise person 0 may be sitting
            // in that vehicle, and the group and index have to change for that case as well.
            const int oc = gamer->sc[sc].oc;
            if (self_at == 75 + sc || (oc != 99 && self_at == 91 + oc)) {
                gamer->craft_group = 0;
                gamer->craft_index = 0;
            }
        } else if (*refusal) {
            failure = refusal;
        }
    } else if (def && def->is_person()) {
        // 6. A person.
        int duty = 0, location = 0;
        // Needs a person record, a gamer and a host in slots 0 to 48; if one is lacking, the
        // person waits beside the host like a refused craft.
        PERSON_CLASS* person = person_by_id(object.person_id);
        if (person && gamer && dock_person_place(host_slot, duty, location)) {
            gamer->move_person(person, location);
            person->set_duty(duty);
            person->mission = 0;
            dock_pair_of_slot(host_slot);
            docked = true;
        }
    }
    if (!docked) {
        // 7. It waits beside the host.
        object.order = 3;
        object.state = 7;
        set_leader(object, &host);
        dock_radio(0, failure, nullptr, nullptr, 1000);
        return false;
    }
    // 8.
    object.clear_owner_waypoints();
    // Marks the record aboard, which makes a further call for the same craft return early at the
    // top.
    if (record) record->slot_state = slot_aboard;
    order_tow(object, nullptr, 0, nullptr, 0);
    dock_leave_region(object);
    // Only records are released here; any other object has already vanished in dock_leave_region.
    if (record) object.release(true);
    dock_contacts_rebuild();
    // 9. The player goes aboard the host.
    if (&object == pc) {
        // The items move with the player. Emptying the old holder keeps them from existing twice.
        host.items = object.items;
        object.items = {};
        if (host_slot >= 0) player_switch_craft(host_slot);
    }
    return true;
}

// --- classification ------------------------------------------------------------

const char* station_site_name(const dynamic* object) {
    // The name is a string variable of the object's class, so objects of one class share it. A
    // missing variable, another type or an empty text all give null. The pointer belongs to the
    // class tree and is not the caller's to free.
    if (!object) return nullptr;
    const class_var_node* node = class_find_var(class_tree_from_handle(object->class_entry), dock_station_hardpoint);
    if (!node || node->var.tag != class_var_string || !node->var.text || !*node->var.text.get()) return nullptr;
    return node->var.text.get();
}

// Gives 1 for headquarters, 2 for a station, 4 for the carrier, 5 for a planetary location, 6 for
// a shuttle, 7 for a ground vehicle, 8 for a fighter and 0 for the rest. Owner slots decide first,
// then the planetary test, then the names.
int dock_target_kind(const dynamic* object) {
    if (!object) return 0;
    // The owner slot and definition are read only from a full object; a bare one can still be
    // recognised as planetary or by its display name.
    const bool full = (object->flags & object_is_dynamic) != 0;
    if (full) {
        const int slot = object->owner_slot;
        if (slot == 0) return 4;
        if (slot >= 17 && slot <= 32) return 6;
        if (slot >= 33 && slot <= 48) return 7;
        if (slot >= 1 && slot <= 16) return 8;
    }
    if (object->is_planetary_location()) return 5;
    const char* name = object->display_name(false);
    if (name && platform::equal_nocase(name, "COMMAND CRAFT")) return 4;
    if (name && platform::equal_nocase(name, "STELKORHQ")) return 1;
    if (!full) return 0;
    const objdef* def = object->definition();
    const int type = def ? def->class_type : -1;
    if ((type == 26 || type == 25 || type == 24 || type == 28) && station_site_name(object)) {
        // A side effect callers rely on: classifying a station also selects it for
        // transit_dock_at_station. Other results leave the earlier choice in place.
        dock_station = head_handle(object);
        return 2;
    }
    return 0;
}

bool transit_dock_range_ok() {
    const dynamic* pc = dock_player_craft();
    const object_core* target = pc ? static_cast<object_core*>(head_resolve(pc->target)) : nullptr;
    if (!target) return false;
    if (program_log) return true;
    const bool on_foot = pc->owner_slot == 66;
    // The gap is measured between the two hulls, not the centres. A craft of radius 30 may dock
    // with a target of radius 200 from up to 730 away; on foot the gap is 1 instead of 500.
    const double reach = (on_foot ? 1.0 : 500.0) + pc->radius + target->radius;
    if (!vec3d_sub(target->position, pc->position).longer_than(reach)) return true;
    if (on_foot) dock_radio_key(0, "TRANSIT_FP_DOCK_RANGE_EXCEEDED", nullptr, 1000);
    else dock_radio(0, msgtree_lookup("TRANSIT_DOCK_RANGE_EXCEEDED"), "BEEP12.WAV", nullptr, 1000);
    return false;
}

// Any cloak_state other than 0 is refused with a message, and a missing player craft passes.
bool transit_dock_cloak_ok() {
    const dynamic* pc = dock_player_craft();
    if (!pc || pc->cloak_state == 0) return true;
    dock_radio(0, msgtree_lookup("TRANSIT_DOCK_CLOAKED"), "BEEP12.WAV", nullptr, 1100);
    return false;
}

// True means the question is on the radio and the caller must stop: docking goes on when
// transit_dock_cancel gets the answer. It is asked only from the carrier, about a surrendered
// target of another race or caste whose hit timer has run out; program_log waives the timer.
bool transit_capture_prompt() {
    if (!dock_runs_game() || dynamics_network_client() || !dock_on_carrier()) return false;
    const dynamic* target = dynamic_resolve(dock_target);
    const dynamic* pc = dock_player_craft();
    if (!target || !(target->surrendered & 1)) return false;
    if (target->hit_timer_ms != 0 && !program_log) return false;
    if (target->race == pc->race && target->caste == pc->caste) return false;
    dock_radio(0, msgtree_lookup("TRANSIT_CAPTURE?"), "BEEP12.WAV", "BEEP12.WAV", 0, 271, dock_question_capture);
    return true;
}

// True means the delivery question was posted and docking waits for transit_dock_confirm. It
// depends on both the towed object and dock_target, so dock_target has to be set before.
bool transit_deliver_prompt() {
    dynamic* pc = dock_player_craft();
    dynamic* target = dynamic_resolve(dock_target);
    if (!pc || !target || !pc->can_capture(dynamic_resolve(pc->tow_target), target)) return false;
    dock_radio(0, msgtree_lookup("TRANSIT_DELIVER?"), "BEEP12.WAV", "BEEP12.WAV", 0, 271, dock_question_deliver);
    return true;
}

// Takes the answer to the capture question. Yes captures the target, and either answer then goes
// on to the delivery question or, if that is not asked, straight to the dock.
void transit_dock_cancel(bool yes) {
    dynamic* target = dynamic_resolve(dock_target);
    dynamic* pc = dock_player_craft();
    if (yes && target && pc) {
        // Scored first, while the target still has its former owner.
        score_station_capture(target);
        target->capture(*pc);
    }
    if (transit_deliver_prompt()) return;
    dock_by_kind(dock_target_kind(target));
}

// Takes the answer to the delivery question. Yes scores the towed object and then removes it, in
// that order because scoring needs the object; either answer ends in docking.
void transit_dock_confirm(bool yes) {
    dynamic* pc = dock_player_craft();
    dynamic* towed = pc ? dynamic_resolve(pc->tow_target) : nullptr;
    if (yes && towed) {
        score_capture(towed);
        towed->vanish();
    }
    // Classifying again also sets dock_station afresh before the station's dock reads it.
    dock_by_kind(dock_target_kind(dynamic_resolve(dock_target)));
}

void transit_dock_at_hq() {
    if (transit_import.leave_tactical_map) transit_import.leave_tactical_map();
    // Comes before the screen opens, so that points and credits are already settled when it is
    // shown.
    dock_hand_over_prisoners();
    // The campaign's weekly report (screen 17) comes with the campaign's
    // week mark, which nothing keeps yet.
    dock_drop_radio();
    dock_tell_server();
    dock_open_screen(dock_screen_headquarters, dock_screen_3d_view, dock_station_name().c_str());
}

void transit_dock_at_station() {
    if (transit_import.leave_tactical_map) transit_import.leave_tactical_map();
    const dynamic* station = dynamic_resolve(dock_station);
    const objdef* def = station ? station->definition() : nullptr;
    // Only class type 26 takes prisoners and opens the station screen. Types 24, 25 and 28, or a
    // station that no longer resolves, get the other screen.
    const bool proper = def && def->class_type == 26;
    if (proper) dock_hand_over_prisoners();
    dock_tell_server();
    dock_open_screen(proper ? dock_screen_station : dock_screen_other_station, dock_screen_3d_view,
                     dock_station_name().c_str());
    dock_drop_radio();
}

// The player's docking command: it resolves the target, checks that it may be docked with, and
// then handles it by kind. A target that is not a full object ends it without a message.
void transit_player_dock() {
    dynamic* pc = dock_player_craft();
    if (!pc) return;
    object_core* core = static_cast<object_core*>(head_resolve(pc->target));
    if (!core) {
        dock_radio(2, msgtree_lookup("ZRV81KFO"), "ZRV81KFO.WAV", nullptr, 500);
        return;
    }
    dynamic* target = core->as_dynamic();
    if (!target) return;
    // 2.
    dock_target = head_handle(target);
    // An enemy is usable only once it has surrendered and its hit timer is 0; program_log waives
    // the timer but not the surrender.
    const bool usable = target->life == life_active &&
                        (!pc->is_enemy(target, false) || ((target->surrendered & 1) && (target->hit_timer_ms == 0 || program_log)));
    if (!usable) {
        dock_invalid_target();
        return;
    }
    const bool on_foot = pc->owner_slot == 66;
    const bool on_carrier = pc->owner_slot == 0;
    const int kind = dock_target_kind(target);
    // In this switch a break leads to the invalid target message at the end, while a return means
    // the case has been dealt with.
    switch (kind) {
    case 1:
    case 2: {
        // The range and cloak checks post their own refusals, so only the on-foot case needs a
        // message here.
        if (on_foot || !transit_dock_range_ok() || !transit_dock_cloak_ok()) {
            if (on_foot) dock_invalid_target();
            return;
        }
        const char* site = nullptr;
        if (kind == 1) {
            dock_radio_key(0, on_carrier ? "TRANSIT_GHQ_DOCK_ZR" : "TRANSIT_GHQ_DOCK_OTHER", nullptr, 1250);
            site = "STELKORHQ";
        } else {
            const objdef* def = target->definition();
            // The carrier is turned away from class types 24 and 25, which smaller craft may use.
            if (on_carrier && def && (def->class_type == 25 || def->class_type == 24)) {
                dock_invalid_target();
                return;
            }
            site = station_site_name(target);
            if (!site) {
                dock_invalid_target();
                return;
            }
        }
        // The name has to be in place before the questions, since the screen opened after an
        // answer takes its text from this field.
        if (gamer) {
            // The field may be filled to its end, without a NUL.
            std::memset(gamer->dock_location, 0, sizeof gamer->dock_location);
            std::memcpy(gamer->dock_location, site, std::min(std::strlen(site), sizeof gamer->dock_location));
        }
        dock_drop_radio();
        dock_pair_of_slot(pc->owner_slot);
        // The capture question goes first, and if it is posted the delivery question is left to
        // transit_dock_cancel. Only when neither is asked does the dock open at once.
        if (transit_capture_prompt() || transit_deliver_prompt()) return;
        dock_by_kind(kind);
        return;
    }
    case 4:
        if (on_carrier) break;
        if (on_foot) {
            craft_record* body = craft_record_at(66);
            body->home = head_handle(target);
            // craft_dock_by_kind does nothing while a hold is running, so an old one is cleared.
            body->landing_hold_ms = 0;
            craft_dock_by_kind(66, *target);
            return;
        }
        if (transit_dock_range_ok() && transit_dock_cloak_ok()) {
            // Fighters ask the deck for a landing; a shuttle docks by its kind.
            if (pc->owner_slot >= 1 && pc->owner_slot <= 16)
                fc_landing_request(pc->owner_slot);
            else
                craft_dock_by_kind(pc->owner_slot, *target);
        }
        return;
    case 6:
        // A ground vehicle needs a shuttle with no vehicle in it (oc 99). A player on foot skips
        // that test, and any other craft is an invalid match. For slot 19 the message names SC-3.
        if (pc->owner_slot >= 33 && pc->owner_slot <= 48) {
            const int sc = target->owner_slot - 17;
            if (gamer && gamer->sc[sc].oc != 99) {
                char text[160];
                std::snprintf(text, sizeof text, "SC-%d %s", sc + 1, msgtree_lookup("TRANSIT_ATV_DOCK_CONFLICT"));
                dock_radio(0, text, nullptr, nullptr, 1000);
                return;
            }
        } else if (!on_foot) {
            break;
        }
        if (transit_dock_range_ok() && transit_dock_cloak_ok()) {
            pc->home = head_handle(target);
            craft_dock_by_kind(pc->owner_slot, *target);
        }
        return;
    case 7:
    case 8:
        if (!on_foot) break;
        // Only a fighter without a pilot (255) can be entered on foot.
        if (kind == 8 && gamer && gamer->fc_pilot_slot(target->owner_slot - 1) != 255) break;
        if (transit_dock_range_ok() && transit_dock_cloak_ok()) {
            pc->home = head_handle(target);
            craft_dock_by_kind(66, *target);
        }
        return;
    case 0:
    case 5:
        // Full objects in slots 1 to 48 already have kinds 6 to 8, so this catches those in slots
        // 49 to 66: the carrier sends them back to base instead of docking.
        if (on_carrier && target->owner_slot >= 1 && target->owner_slot <= 66) {
            return_to_base(*target);
            return;
        }
        break;
    default:
        break;
    }
    dock_invalid_target();
}

// --- landing on the carrier ------------------------------------------------------

void fc_landing_request(int slot) {
    // Works out how long a fighter must wait and docks it at once when the wait is 0. The delays
    // for power and wear add up.
    craft_record* craft = craft_record_at(slot);
    craft_record* carrier = craft_record_at(0);
    if (!craft || !carrier || !gamer) return;
    int32_t countdown = 0;
    if (gamer->system_power(dock_launch_control_system) != dock_deck_powered) {
        dock_radio(1, msgtree_lookup("ZRV96PCE"), "ZRV96PCE.WAV", nullptr, 500);
        countdown += 30000;
    }
    const component_record* bay = gamer->component(33 + slot);
    const component_record* deck = gamer->component(dock_flight_deck_component);
    // The fighter's own bay comes first (component 34 for slot 1, 49 for slot 16); the flight deck
    // counts only when the bay is at 50 or better or is missing.
    const component_record* worn = bay && bay->condition < 50 ? bay : deck && deck->condition < 50 ? deck : nullptr;
    if (worn) {
        dock_radio(5, msgtree_lookup("ZRV89QCO"), "ZRV89QCO.WAV", nullptr, 1000);
        // The wait grows with the damage: condition 40 adds 1,800,000 ms, which is 30 minutes, and
        // condition 0 adds 50 minutes.
        countdown += 3000000 - 30000 * worn->condition;
    }
    // Also stored when it is 0, which clears an older hold that would make craft_dock_by_kind
    // return without docking.
    craft->landing_hold_ms = countdown;
    if (countdown > 0) {
        char text[160];
        std::snprintf(text, sizeof text, "FC-%d %s", slot, msgtree_lookup("TRANSIT_HOLD_PATTERN"));
        dock_radio(5, text, "BEEP12.WAV", nullptr, 1000);
        return;
    }
    craft_dock_by_kind(slot, *carrier);
}

// Meant to run once per world tick, as each call takes off 100 ms: a hold of 30,000 ms lasts 300
// calls.
void craft_hold_countdowns() {
    const dynamic* pc = dock_player_craft();
    for (int slot = 1; slot <= 16; ++slot) {
        craft_record* craft = craft_record_at(slot);
        if (!craft || craft->landing_hold_ms <= 0) continue;
        craft->landing_hold_ms -= world_tick_ms;
        if (craft->landing_hold_ms > 0) continue;
        // The wait is over: the player's fighter asks again; another keeps
        // holding until it is told to land.
        craft->landing_hold_ms = 0;
        // The new request weighs power and wear again and may start another hold. For other
        // fighters the 1 ms left drops below 0 on the next call and is set to 1 again, so their
        // hold stays above 0.
        if (craft == pc) fc_landing_request(slot);
        else craft->landing_hold_ms = 1;
    }
}

// Fighters and support craft go into the carrier whatever host is given; only the others, such as
// ground vehicles and the player on foot, use it.
void craft_dock_by_kind(int slot, dynamic& host) {
    craft_record* craft = craft_record_at(slot);
    craft_record* carrier = craft_record_at(0);
    if (!craft || !carrier || craft->landing_hold_ms > 0) return;
    if (!craft->kind_body && craft->home == head_handle(carrier)) sound_queue_voice("ZRV14.WAV", 4000);
    if (craft->kind_fighter || craft->kind_support) transit_dock_into(*carrier, *craft);
    else transit_dock_into(host, *craft);
}

// Takes the towed craft aboard without looking at its landing hold. Slot 0 is left out, so the
// carrier cannot be recovered into itself.
void transit_recover_target() {
    const dynamic* pc = dock_player_craft();
    dynamic* towed = pc ? dynamic_resolve(pc->tow_target) : nullptr;
    craft_record* carrier = craft_record_at(0);
    const int slot = towed ? towed->owner_slot : -1;
    if (towed && carrier && slot >= 1 && slot < craft_record_count && towed->life == life_active &&
        transit_dock_into(*carrier, *towed))
        return;
    dock_radio_key(0, "TRANSIT_RECOVERY_FAILED", nullptr, 500);
}

// --- boarding on foot --------------------------------------------------------

void player_board_dock() {
    dynamic* pc = dock_player_craft();
    if (!pc) return;
    transit_player_dock();
}

namespace {

// The pilot of a landed fighter climbs out beside it, armed and away from
// the ship (duty 859 at the region's planet), so the commander can take the
// seat. The pilot keeps the fighter's crew slot as its person id.
void dock_pilot_steps_out(dynamic& fighter) {
    const int pilot = gamer ? gamer->fc_pilot_slot(fighter.owner_slot - 1) : 255;
    if (pilot < 0 || pilot >= 8) return;  // none, or the commander himself
    // Pilot slots 0 to 7 are person ids 9 to 16.
    const int id = 9 + pilot;
    region* r = region_from_handle(fighter.region);
    object_core* made = launch_object(r, launch_beside_right, 0, nullptr, &fighter, 0, person_model_name(id), 1.0f,
                                      int16_t(id));
    dynamic* person = made ? made->as_dynamic() : nullptr;
    // If the launch fails, the crew record below is left alone, so nobody is listed as away
    // without a body in the region.
    if (!person) return;
    // The new person belongs to none of the player's craft slots, and the stop and zero speed
    // leave it standing where it was put.
    person->owner_slot = -1;
    order_stop(*person);
    person->velocity = {};
    person->speed = 0;
    person->flags |= object_evacuate;
    fp_select_best_weapon(*person, 0);
    if (PERSON_CLASS* crew = person_by_id(id)) {
        crew->set_duty(duty_code::away_at_site);
        crew->site = int16_t(region_planet_location_id(r));
    }
}

}  // namespace

void player_board_target() {
    dynamic* pc = dock_player_craft();
    if (!pc || pc->owner_slot != 66) return;
    dynamic* target = dynamic_resolve(pc->target);
    if (!target) return;
    // One unit between the two surfaces, or 250,000 with program_log. Out of reach ends without a
    // message.
    const double reach = (program_log ? 250000.0 : 1.0) + pc->radius + target->radius;
    if (vec3d_sub(target->position, pc->position).longer_than(reach)) return;
    const int slot = target->owner_slot;
    // Targets outside slots 0 to 48 are not boarded but asked to join the fleet.
    if (slot < 0 || slot > 48) {
        join_player_fleet(*target);
        return;
    }
    if (slot >= 1 && slot <= 16) {
        if (!target->landed) return;
        // Has to come before the docking command, which turns down a fighter that still has a
        // pilot.
        dock_pilot_steps_out(*target);
    }
    player_board_dock();
}
