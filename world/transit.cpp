// Moves between regions, jumps, nulspace and the planet location of a craft.
#include "world/transit.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/connect.h"
#include "world/craft_actions.h"
#include "world/craft_docking.h"
#include "world/craft_records.h"
#include "world/imports.h"
#include "world/objects.h"
#include "world/region.h"
#include "world/region_load.h"
#include "world/restart.h"
#include "world/routes.h"
#include "world/script_events.h"
#include "world/world_services.h"

// Carries objects from one region to another and handles what surrounds such a move. transit_jump
// finds the destination and arrival point, lets transit_object_to_region do the move, then does
// the follow-up for probes, the screen flash and the player's craft. The player's requests check
// their conditions first and then go through transit_jump, while transit_select_destination calls
// the mover directly. The planet location kept in a craft's record is a cache that falls back to a
// search through the regions. This buffer is shared by all moves and holds just the latest leave
// or enter line.
char transit_message[256] = {};

namespace {

constexpr int transit_hyperspace_drive_item = 435;
constexpr int transit_navigator_slot = 4;
constexpr int transit_engineer_slot = 7;
constexpr int transit_min_engineer_rating = 75;
// The emitter of the model's emitter tag runs while this bit is set.
constexpr uint8_t transit_model_emitter_bit = 0x10;

dynamic* transit_player() { return restart_import.player_craft ? restart_import.player_craft() : nullptr; }

// An unset hook counts as running the game.
bool transit_runs_game() { return !restart_import.runs_game || restart_import.runs_game(); }

void transit_radio(int channel, const char* text, const char* voice1, const char* voice2, int ms, int colour = 15) {
    if (world_import.radio_message_post) world_import.radio_message_post(channel, text, voice1, voice2, ms, colour, 0);
}
void transit_radio_key(int channel, const char* key, const char* voice, int ms, int colour = 15) {
    transit_radio(channel, msgtree_lookup(key), voice, nullptr, ms, colour);
}

void transit_drop_radio() {
    if (transit_runs_game() && !dynamics_network_client() && restart_import.radio_messages_free_all)
        restart_import.radio_messages_free_all();
}

// A region's name as the player reads it: one trailing 'z' or 'Z' dropped.
std::string transit_region_name(const region* r) {
    // A null region or one without a name gives an empty string, so callers can format the result
    // without a check.
    std::string name = r && r->name() ? r->name() : "";
    if (!name.empty() && (name.back() == 'z' || name.back() == 'Z')) name.pop_back();
    return name;
}

// The move's line into the log: with graphics above log level 1, on a
// dedicated server prefixed with the wall-clock time.
void transit_log_move() {
    if (!program_log) return;
    if (transit_runs_game()) {
        // With the game running, the line needs a log level above 1; otherwise it is written at
        // any level with the time in front.
        if (log_level > 1) log_printf("%s\n", transit_message);
        return;
    }
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    log_printf("%s: %s\n", stamp, transit_message);
}

bool transit_is_probe(const dynamic& object, probe_slot** found) {
    craft_record* carrier = craft_record_at(0);
    if (!carrier) return false;
    // Probes are matched by handle against the slots of record 0. Empty slots are skipped, and
    // `found` is written only on a match.
    const platform::handle32 h = head_handle(&object);
    for (probe_slot& slot : carrier->probes)
        if (slot.object && slot.object == h) {
            if (found) *found = &slot;
            return true;
        }
    return false;
}

void transit_view_caches_reset() {
    // The contact list is rebuilt only when no view cache hook is installed.
    if (transit_import.view_caches_reset) transit_import.view_caches_reset();
    else if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
}

// The region and index of a location of the region table.
platform::handle32 transit_location_handle(const region_location* location) {
    if (!location) return {};
    for (int i = 0; i < region_count; ++i) {
        const std::span<region_location> all = region_locations(regions[i]);
        // The pointer is tested against each region's location array, and its distance from the
        // start is the index: the fourth element gives index 3. A pointer outside every array
        // gives an empty handle.
        if (!all.empty() && location >= all.data() && location < all.data() + all.size())
            return location_handle(regions[i], int(location - all.data()));
    }
    return {};
}

// The planetary location (kinds 1-3) of `r` whose first linked region is
// `surface`.
region_location* transit_location_leading_to(const region& r, const region* surface) {
    for (region_location& l : region_locations(r)) {
        if (l.kind < 1 || l.kind > 3) continue;
        // Every link of the location is tried, so a match on a later link counts too. A null
        // surface matches nothing.
        const std::span<const platform::handle32> links = location_links(l);
        for (platform::handle32 link : links)
            if (surface && region_from_handle(link) == surface) return &l;
    }
    return nullptr;
}

// Step 8: the craft record's radar, targets and HUD colour for the new region.
void transit_reset_record(craft_record& c, region* to) {
    // The hook runs before c.region is overwritten, so at that moment record 0 still names the
    // region being left.
    if (&c == craft_record_at(0) && transit_import.remember_player_region) transit_import.remember_player_region();
    c.region = to ? region_handle(to->index) : platform::handle32{};
    const bool surface = to && to->surface_kind != 0;
    const bool grounded = surface && (c.kind_vehicle || c.kind_body);
    // Space, or no region at all, gives mode 2. On a surface, vehicles and bodies get mode 1 and
    // other craft mode 0.
    c.set_radar_mode(!surface ? 2 : grounded ? 1 : 0);
    c.craft_target = {};
    // Clearing 0x1C00 first leaves exactly one of the three place bits set. A fighter that comes
    // down from space with mask 0x1000 ends with 0x7F0800.
    c.radar_mask = int32_t((c.radar_mask & ~0x1C00) | 0x7F0000 | (!surface ? 0x1000 : grounded ? 0x400 : 0x800));
    // A fighter or vehicle clears one target slot and a carrier its full set, but never more than
    // the record really has.
    const int slots = c.kind_carrier ? carrier_target_slots : (c.kind_fighter || c.kind_vehicle) ? 1 : 0;
    std::span<target_slot> targets = c.targets();
    for (int i = 0; i < slots && size_t(i) < targets.size(); ++i) targets[size_t(i)].clear();
    if (!surface) c.hud_colour = 3;
}

}  // namespace

// ---- the move

void transit_object_to_region(dynamic* object, const vec3d& position, const vec3d& look_at, region* from,
                              region* to) {
    // A null `from` means the object comes out of nowhere; a null `to` takes it out of its region
    // and ends the move there. The numbered steps depend on their order, since later ones read
    // what earlier ones set.
    if (!object) return;
    dynamic& d = *object;
    // 1.
    release_attached(d);
    if (dynamics_import.release_model_effects) dynamics_import.release_model_effects(&d);
    d.last_marker = {};
    // 2.
    if (to) region_load(to, true, true);
    // 3.
    if (transit_import.tacops_follow_move) transit_import.tacops_follow_move(&d, from, to);
    // 4.
    clear_path_points(d);
    // Goal and target links to objects of the old region that are not full ones are cleared, as
    // such objects stay behind. Links to full objects are kept even if those remain in the old
    // region.
    for (platform::handle32* link : {&d.goal, &d.target}) {
        object_core* other = static_cast<object_core*>(head_resolve(*link));
        if (other && from && region_from_handle(other->region) == from && !other->is_full()) *link = {};
    }
    d.route_gate = {};
    // 5. Only a tow that both ends agree on goes along.
    dynamic* towed = dynamic_resolve(d.tow_target);
    if (towed && towed->towed_by != head_handle(&d)) towed = nullptr;
    const bool space_to_space = from && to && from->surface_kind == 0 && to->surface_kind == 0;
    // 6.
    if (from) {
        if (from->surface_kind == 0) {
            const objdef* def = d.definition();
            // The recharge starts only on leaving a space region: a class with 20000 ms waits
            // 21500, and an object without a definition 1500. transit_hyperspace_request refuses
            // the carrier while this countdown is above zero.
            d.jump_countdown_ms = (def ? def->jump_recharge_ms : 0) + 1500;
        }
        std::snprintf(transit_message, sizeof transit_message, "%s has left %s", full_name(&d),
                      transit_region_name(from).c_str());
        transit_log_move();
        if (space_to_space) probe_announce_in_region(from, transit_message);
        from->probe_coverage = 0;
    }
    // 7.
    d.orbit_centre = {};
    // 8.
    if (d.owner_slot >= 0 && d.owner_slot < craft_record_count)
        if (craft_record* c = craft_record_of(&d)) transit_reset_record(*c, to);
    // 9.
    if (from) from->remove_dynamic(&d, false);
    // With no destination the object has already left the old region and its record has been
    // reset; nothing below applies to it.
    if (!to) return;
    // The region handle is set and the object added before the script event, so handlers meet it
    // as a member of the new region.
    d.region = region_handle(to->index);
    to->add_dynamic(&d, nullptr);
    // 10.
    script_on_enter_region(&d, to->index);
    std::snprintf(transit_message, sizeof transit_message, "%s has entered %s", full_name(&d),
                  transit_region_name(to).c_str());
    // Unlike the leaving line, this one needs a log level above 1 whether or not the game runs
    // here.
    if (program_log && log_level > 1) log_printf("%s\n", transit_message);
    if (space_to_space) probe_announce_in_region(to, transit_message);
    to->probe_coverage = 0;
    d.attack_announced = 0;
    // 11.
    if (const dynamic* leader = dynamic_resolve(d.leader); leader && leader->region != d.region) d.leader = {};
    // 12. The speed is kept, along the new facing.
    const float speed = vec3d_length(d.velocity);
    d.place_facing(position, look_at);
    // The speed was measured before the object was placed. A velocity of (3, 4, 0) has length 5,
    // so an object now looking along x leaves with (5, 0, 0).
    d.velocity = vec3d_scale(vec3d_normalize(vec3d_sub(look_at, position)), speed);
    // 13.
    if (towed) {
        // The towed object makes a complete move of its own, including anything it tows in turn.
        // It must come after the tug has been placed, because tow_point works from the tug. Both
        // tow links are then written again, so the tow holds whatever the inner move did to them.
        transit_object_to_region(towed, tow_point(d), look_at, from, to);
        towed->towed_by = head_handle(&d);
        d.tow_target = head_handle(towed);
        craft_record* tug_record = craft_record_of(&d);
        craft_record* towed_record = craft_record_of(towed);
        // The planet data is copied only when both ends have a craft record, so a towed craft
        // refers to the same planet as its tug.
        if (tug_record && towed_record) {
            towed_record->planet_location = tug_record->planet_location;
            towed_record->transit_position = tug_record->transit_position;
            towed_record->transit_position_2 = tug_record->transit_position_2;
        }
    }
    // 14.
    if (d.owner_slot >= 1 && d.owner_slot <= 16 && from && from->surface_kind != 0 && to->surface_kind == 0 &&
        factory_import.pilot_radio_message)
        factory_import.pilot_radio_message(d.owner_slot, msgtree_lookup("PILOT_SPACEBOUND"));
    // 15.
    if (!(d.flags & object_remote)) search_targets(d);
    // 16.
    transit_view_caches_reset();
    // 17. Between space and a surface (or out of nowhere) the class's
    // effect definition plays again on the model.
    if (!from || (from->surface_kind != 0) != (to->surface_kind != 0))
        if (const objdef* def = d.definition()) play_explosion(d, def->explosion_file());
}

// ---- the planet location

region_location* planet_location(const dynamic& craft) {
    // The search goes from the nearest source to the widest: the craft's record, the region's own
    // handle, a location of the parent region leading here, then the loaded regions. A result
    // found further down is not stored back in the record.
    if (const craft_record* c = craft_record_of(&craft))
        if (region_location* cached = location_from_handle(c->planet_location)) return cached;
    const region* r = region_from_handle(craft.region);
    if (!r) return nullptr;
    if (region_location* own = location_from_handle(r->planet_location)) return own;
    if (const region* parent = region_from_handle(r->parent))
        if (region_location* above = transit_location_leading_to(*parent, r)) return above;
    region_location* first = nullptr;
    for_each_loaded_region([&](region& loaded) {
        // The loop over the regions is not cut short, so the test on `first` is what keeps the
        // earliest match.
        if (!first) first = transit_location_leading_to(loaded, r);
    });
    return first;
}

void set_planet_location(dynamic& craft, region_location* location) {
    if (!location && program_log) log_printf("NULL STATIC DATA STORED IN PLANET POINTER\n");
    // A null location is stored as an empty handle, after which planet_location falls back to its
    // search. A craft without a record stores nothing.
    if (craft_record* c = craft_record_of(&craft)) c->planet_location = transit_location_handle(location);
}

void show_model(dynamic& object) {
    // The bit records that the emitter is on, so repeated calls start it once. It is set even when
    // the object has no model at the moment.
    if (object.state_bits & transit_model_emitter_bit) return;
    object.state_bits = uint8_t(object.state_bits | transit_model_emitter_bit);
    if (zrModel* model = object.get_model()) model->startTagEmitter();
}

void hide_model(dynamic& object) {
    // The counterpart of show_model: without the bit there is nothing to stop, and the call
    // changes nothing.
    if (!(object.state_bits & transit_model_emitter_bit)) return;
    object.state_bits = uint8_t(object.state_bits & ~transit_model_emitter_bit);
    if (zrModel* model = object.get_model()) model->stopTagEmitter();
}

// ---- jumps

namespace {

// The destination of a jump and the index of its arrival location (-1: a
// random one; the count: none matched, a random one as well).
region* transit_destination(dynamic& object, const region_location* location, const char* name, int& arrival) {
    arrival = -1;
    region* to = nullptr;
    if (!location) {
        // A name that no region has (a mistyped navigation target) leads
        // nowhere: the object stays.
        const char* wanted = name ? name : "nulspace";
        // The comparison ignores case, and the first region with the name wins.
        for (int i = 0; i < region_count && !to; ++i)
            if (regions[i].name() && platform::equal_nocase(regions[i].name(), wanted)) to = &regions[i];
    } else {
        const std::span<const platform::handle32> links = location_links(*location);
        // Kinds 4 and 6 follow their first link. Kind 5 picks one of its links at random, but with
        // fewer than two it leads to the object's home region.
        if (location->kind == 4 || location->kind == 6) {
            to = links.empty() ? nullptr : region_from_handle(links[0]);
        } else if (location->kind == 5) {
            to = links.size() < 2 ? region_from_handle(object.home_region)
                                  : region_from_handle(links[size_t(crt::rand() % int(links.size()))]);
        }
        if (to) {
            const std::span<region_location> there = region_locations(*to);
            // The index starts at the count, so a failed search leaves it there. In a region of 12
            // locations, a matching id at index 3 gives 3 and no match gives 12.
            arrival = int(there.size());
            for (size_t i = 0; i < there.size(); ++i)
                if (there[i].id == location->id) {
                    arrival = int(i);
                    break;
                }
        }
    }
    // The region is loaded here because transit_jump next asks for an arrival point in it.
    if (to) region_load(to, true, true);
    return to;
}

void transit_probe_jumped(probe_slot& slot, dynamic& probe, region* to) {
    sound_queue_voice("ZRV17.WAV", 4000);
    probe.region = region_handle(to->index);
    ++slot.jumps;
    const int most = probe_max_jumps(slot);
    // With a limit of 3, the jump that raises the count from 2 to 3 is the last: the probe becomes
    // derelict and gets an expiry. The count is held at the limit.
    if (slot.jumps >= most) {
        slot.jumps = most;
        probe.set_derelict(true);
        if (dynamics_import.release_model_effects) dynamics_import.release_model_effects(&probe);
        probe.set_expiry();
    }
    probe.state = 14;
    transit_radio_key(4, "ZRV82KNO", "ZRV82KNO.WAV", 500);
}

// Step 6 for the player's craft.
void transit_player_arrived(dynamic& craft, const region_location* location, const char* name, region* from,
                            region* to) {
    craft_record* record = craft_record_of(&craft);
    // A carrier under way to a goal region either has arrived, which clears the goal, or needs the
    // next gate. The gate becomes both its route gate and its current target. If no gate leads on,
    // the goal is given up.
    if (record && record->kind_carrier && craft.goal_region >= 0) {
        if (to->index == craft.goal_region) {
            craft.goal_region = -1;
        } else {
            if (transit_import.select_route_leg) transit_import.select_route_leg();
            object_core* gate = route_first_gate(craft, to->index, craft.goal_region);
            craft.route_gate = head_handle(gate);
            record->craft_target = head_handle(gate);
            if (gate) {
                record->radar_filter = 1;
                record->left_page = 1;
                craft.state = 2;
            } else {
                craft.goal_region = -1;
            }
        }
    }
    // A jump with neither a location nor a name went to nulspace, which has its own messages and
    // skips the region announcement.
    if (!location && !name) {
        sound_queue_voice("ZRV15.WAV", 2000);
        transit_radio(2, msgtree_lookup("TRANSIT_IN_NULLSPACE1"), "ZRV81TFO.WAV", nullptr, 750);
        transit_radio(2, msgtree_lookup("TRANSIT_IN_NULLSPACE2"), nullptr, nullptr, 750);
        return;
    }
    // This return comes before transit_drop_radio, so a jump that ends where it began keeps the
    // waiting messages.
    if (from == to) {
        transit_radio_key(0, "TRANSIT_STILL_IN_OLD_REGION", "BEEP12.WAV", 1000);
        return;
    }
    transit_drop_radio();
    // Only a jump through a location sets up the stars again; a jump by name does not.
    if (location && transit_import.stars_init) transit_import.stars_init();
    sound_queue_voice("ZRV8.WAV", 2000);
    transit_radio(0, msgtree_lookup("ZRV82CNO"), nullptr, nullptr, 1000);
    char text[256];
    std::snprintf(text, sizeof text, "%s/%s...", connect_string(to->names[1]), transit_region_name(to).c_str());
    transit_radio(0, text, nullptr, nullptr, 1000);
    std::snprintf(text, sizeof text, "%s %s %s", msgtree_lookup("TRANSIT_QUAD_PREFIX"), connect_string(to->names[4]),
                  msgtree_lookup("TRANSIT_QUAD_POSTFIX"));
    transit_radio(0, text, nullptr, nullptr, 1000);
}

}  // namespace

// The location decides the destination if there is one, and otherwise the name does; with both
// null it is nulspace. When no destination is found, the function returns before anything on the
// object has changed.
void transit_jump(dynamic* object, const region_location* location, const char* name) {
    if (!object) return;
    // 1. A jump point without links, or a location of another kind, leads
    // nowhere.
    if (location && (location_links(*location).empty() || location->kind < 4 || location->kind > 6)) return;
    // 2.
    int arrival = -1;
    region* to = transit_destination(*object, location, name, arrival);
    if (!to) return;
    // 3.
    region* from = region_from_handle(object->region);
    vec3d position;
    vec3d look_at;
    // The old region was read beforehand because the move rewrites object->region, and the steps
    // after it still need both ends.
    region_arrival_point(object, to, arrival, position, look_at);
    transit_object_to_region(object, position, look_at, from, to);
    // 4.
    probe_slot* probe = nullptr;
    // A probe's jump is counted only while record 0 is in a state other than slot_aboard.
    const craft_record* carrier = craft_record_at(0);
    if (carrier && carrier->slot_state != slot_aboard && transit_is_probe(*object, &probe))
        transit_probe_jumped(*probe, *object, to);
    // 5.
    if (location && transit_import.screen_flash) {
        region* shown = transit_import.shown_region ? transit_import.shown_region() : nullptr;
        // Without a region from the hook, the player's region counts as the one on view. This is
        // read after the move, so a jumping player is already in the new region.
        if (!shown) shown = transit_player() ? region_from_handle(transit_player()->region) : nullptr;
        // The flash appears only when the region on view is one end of the jump. Kinds 4, 5 and 6
        // give flash 1, 2 and 3.
        if (shown == from || shown == to) transit_import.screen_flash(location->kind == 4 ? 1 : location->kind == 5 ? 2 : 3);
    }
    // 6.
    if (object == transit_player()) transit_player_arrived(*object, location, name, from, to);
}

void transit_jump_to_target() {
    dynamic* player = transit_player();
    // A player's craft already in transit ignores the request.
    if (!player || dynamic_resolve(player->transit)) return;
    const craft_record* record = craft_record_of(player);
    // If there is a record, its target counts even when empty; the craft's own target serves only
    // craft without one.
    const platform::handle32 current = record ? record->craft_target : player->target;
    const object_core* target = static_cast<const object_core*>(head_resolve(current));
    const region_location* where = target ? target->location_record() : nullptr;
    if (where && where->kind >= 4 && where->kind <= 6) transit_jump(player, where, nullptr);
}

void transit_hyperspace_request() {
    dynamic* player = transit_player();
    craft_record* carrier = craft_record_at(0);
    if (!gamer || !player || !carrier) return;
    // Each check answers with its own message and returns, so the player hears only the first
    // obstacle. Cloak, navigation target and shields stay untouched until all checks have passed.
    auto refuse = [](const char* key) { transit_radio_key(0, key, nullptr, 500); };
    if (player != carrier || gamer->get_item_count(transit_hyperspace_drive_item) <= 0)
        return refuse("TRANSIT_MISSING_HSD");
    const PERSON_CLASS* navigator = gamer->person(transit_navigator_slot);
    if (!navigator || !navigator->is_alive()) return refuse("TRANSIT_NEED_NO");
    if (navigator->duty != duty_code::on_station) return refuse("TRANSIT_NO_OFFSTATION");
    const PERSON_CLASS* engineer = gamer->person(transit_engineer_slot);
    if (!engineer || !engineer->is_alive()) return refuse("TRANSIT_NEED_RE");
    if (engineer->duty != duty_code::on_station) return refuse("TRANSIT_RE_OFFSTATION");
    // A rating of exactly 75 passes and 74 is refused.
    if (engineer->skill < transit_min_engineer_rating) {
        transit_radio_key(7, "ZRV98XRE", "ZRV98XRE.WAV", 500);
        return;
    }
    // The drive must hold a charge: a carrier still recharging from its last
    // jump is refused.
    if (carrier->jump_countdown_ms > 0) {
        transit_radio_key(7, "ZRV98YRE", "ZRV98YRE.WAV", 500);
        return;
    }
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    const std::string target(gamer->nav_target, strnlen(gamer->nav_target, sizeof gamer->nav_target));
    if (target.empty()) {
        transit_radio_key(4, "TRANSIT_HSD_NOT_SET", "BEEP12.WAV", 1100);
        return;
    }
    if (dynamic_resolve(carrier->transit)) return;
    carrier->cloak_off();
    // Region names carry a trailing Z that transit_region_name hides from the player, so it is
    // added back for the lookup: "Sol" becomes "SolZ".
    const std::string destination = target + "Z";
    transit_jump(player, nullptr, destination.c_str());
    gamer->set_nav_target("");
    carrier->shields_down();
    transit_radio_key(4, "ZRV82PNO", "ZRV82PNO.WAV", 2000);
}

void transit_arrival_voice(dynamic& craft) {
    if (craft.owner_slot < 0 || craft.owner_slot > 16) return;
    craft_record* record = craft_record_of(&craft);
    if (!record) return;
    const craft_record* player = craft_record_of(transit_player());
    const bool is_player = &craft == transit_player();
    // The player's warning state decides for every arriving craft, not just for the player's own.
    // If the player is the one arriving, both records are the same and its state goes from 1 to 2,
    // so later arrivals take the branch below until it is 1 again.
    if (player && player->warning_state == 1) {
        record->warning_state = 2;
        if (is_player) {
            transit_radio_key(2, "ZRV81LFO", "ZRV81LFO.WAV", 1000);
            sound_queue_voice("ZRV26.WAV", 10000);
        }
        craft.maneuver = 5;
        return;
    }
    record->warning_state = 0;
    if (is_player) transit_radio_key(2, "ZRV81MFO", "ZRV81MFO.WAV", 500);
    craft.maneuver = 2;
    // Clearing the centre here ends any orbit left over from before the arrival.
    craft.orbit_centre = {};
}

// ---- a random home base

namespace {

// A base the player may be sent to: its name ends in 'Z', and it is a
// multiplayer base ("MP_") exactly in a networked game.
bool transit_base_eligible(const base_entry& base, bool networked) {
    if (!base.name || base.name->empty()) return false;
    const std::string& name = *base.name;
    if (name.back() != 'Z' && name.back() != 'z') return false;
    // The two tests must agree: "MP_ALPHAZ" qualifies only in a networked game and "ALPHAZ" only
    // outside one. "MP_" may stand anywhere in the name.
    return (name.find("MP_") != std::string::npos) == networked;
}

}  // namespace

void transit_select_destination() {
    const bool networked = multiplayer_program && (dynamics_network_client() || !in_game);
    std::vector<const base_entry*> eligible;
    for (const base_entry& base : base_table) {
        // The first empty entry ends the table, so entries after it are not considered.
        if (base.empty()) break;
        if (transit_base_eligible(base, networked)) eligible.push_back(&base);
    }
    // Nothing to pick from: the player hears why and stays where he is.
    if (eligible.empty()) {
        transit_radio_key(0, "TRANSIT_NO_BASE", "BEEP12.WAV", 1000);
        return;
    }
    // The list cannot be empty here, so the remainder is well defined and the index stays in
    // range.
    const base_entry& base = *eligible[size_t(crt::rand() % int(eligible.size()))];
    dynamic* craft = transit_player();
    region* there = nullptr;
    // A base without a location skips the loop and leaves `there` null. The move is then left out,
    // but the docking steps below still run.
    for (int i = 0; base.location && i < region_count && !there; ++i)
        if (regions[i].name() && platform::equal_nocase(regions[i].name(), base.location->c_str())) there = &regions[i];
    // A craft already in the base's region is neither moved nor set up again.
    if (craft && there && region_from_handle(craft->region) != there) {
        region_load(there, true, true);
        transit_object_to_region(craft, vec3d{100, 0, 0}, vec3d{0, 0, 0}, region_from_handle(craft->region), there);
        restart_start_setup(craft, there, false, 0);
    }
    // The old planet location is emptied after the move, so planet_location works it out afresh
    // from the region the craft is in now.
    if (craft_record* record = craft_record_of(craft)) record->planet_location = {};
    if (transit_import.mp_send_dock_station) transit_import.mp_send_dock_station(dynamic_resolve(dock_target));
    if (transit_import.open_screen) transit_import.open_screen(dock_screen_station, dock_screen_3d_view, base.name->c_str());
}
