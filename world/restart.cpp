/*
 * Tears down the running world and builds it up again, either from a saved game or from the region
 * scripts, then puts the player's craft at its start. The full run flushes regions, records,
 * groups and events, loads all regions, runs their scripts, chooses a craft record by class type
 * and places it in space or on a surface. A launch from a station goes through the same placement
 * code, then adds order bits, view and engine condition. The player record `gamer` supplies names,
 * class and charges and may be null. Functions of the surrounding program are reached through
 * `restart_import`, whose hooks may be unset and are tested before each call.
 */
#include "world/restart.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "world/connect.h"
#include "world/craft_records.h"
#include "world/group.h"
#include "world/imports.h"
#include "world/losses.h"
#include "world/mission_file.h"
#include "world/mission_objectives.h"
#include "world/objects.h"
#include "world/region_load.h"
#include "world/script_events.h"
#include "world/script_run.h"
#include "world/script_strings.h"
#include "world/visitors.h"
#include "world/waypoints.h"
#include "world/wings.h"
#include "world/transitions.h"
#include "world/world_services.h"

using platform::handle32;

restart_imports restart_import;
// In minutes, added to the fixed start date. restart() zeroes it before anything loads, so a value
// counts only if it is set during the load, and a player record's own clock replaces the sum.
int32_t restart_time_of_day_offset = 0;
// Read after the terrain start: a negative x or y, or a height of 0, means there is no script
// height, and the craft is settled on the ground.
restart_surface_point restart_script_start;
// Race and caste are drawn once per restart, before the regions load, and copied from here into
// records 0 and 1 and into the player's craft at its setup.
int player_side_race = 1;
int player_side_caste = 0;
bool restart_in_progress = false;

namespace {

constexpr int start_waypoint_tag = 13;
constexpr int start_hardpoint_var = 24;

// An unset hook counts as running the game; only a hook that answers false turns the game steps
// off.
bool runs_game() { return !restart_import.runs_game || restart_import.runs_game(); }

dynamic* current_player_craft() { return restart_import.player_craft ? restart_import.player_craft() : nullptr; }

void set_player_craft(dynamic* craft) {
    if (restart_import.set_player_craft) restart_import.set_player_craft(craft);
}

void show_loading_screen(const char* key, const char* corner) {
    if (restart_import.show_loading_screen) restart_import.show_loading_screen(msgtree_lookup(key), corner);
}

void radio_free_all() {
    if (restart_import.radio_messages_free_all) restart_import.radio_messages_free_all();
}

// A fixed-width text field of the player record: up to its NUL or its width.
template <size_t N>
std::string field(const char (&text)[N]) {
    // A text that fills its whole width has no NUL, so the length is bounded by the array size.
    return std::string(text, strnlen(text, N));
}

// A zero vector yields the x axis instead of a division by zero, so two objects at the same point
// still give a usable direction.
vec3d unit(const vec3d& v) {
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 0 ? vec3d{v.x / n, v.y / n, v.z / n} : vec3d{1, 0, 0};
}

vec3d cross(const vec3d& a, const vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

vec3d times(const vec3d& v, double s) { return {v.x * s, v.y * s, v.z * s}; }

// A heap copy of a text for an object's text field.
handle32 restart_strdup(const std::string& text, int line) {
    // One byte more than the text holds the NUL, which the copy below includes. The caller's
    // object owns the block and has to free it before putting another text in its place.
    handle32 h = block_alloc(text.size() + 1, "Restart", line);
    std::span<uint8_t> bytes = block_bytes(h);
    std::memcpy(bytes.data(), text.c_str(), text.size() + 1);
    return h;
}


// The game's "speed" of a craft by kind after its placement, within its
// class's limits (the carrier's 500 is beyond many a carrier's top speed).
float placed_speed(const dynamic& craft) {
    const craft_record* rec = craft_record_of(&craft);
    return craft.within_class_speed(rec && rec->kind_carrier ? 500.0f : 20.0f);
}

bool is_ground_or_body(const dynamic& craft) {
    const craft_record* rec = craft_record_of(&craft);
    return rec && (rec->kind_vehicle || rec->kind_body);
}

// The commander starts on foot: his person record leaves the ship for the
// planet (location 107, the region's planet location as his site) on a
// surface, or for space (location 108, no site) elsewhere, away on duty
// 859 with no mission. The move takes him out of whatever ship location he
// is in, so he never stands in two at once.
void commander_goes_ashore(const region* r) {
    PERSON_CLASS* commander = gamer ? gamer->person(0) : nullptr;
    if (!commander) return;
    // Stays null on a surface too if the region's planet handle resolves to nothing; the commander
    // then has site 0 but still moves to location 107.
    const region_location* planet = r && r->surface_kind != 0 ? location_from_handle(r->planet_location) : nullptr;
    commander->site = planet ? planet->id : int16_t(0);
    commander->set_duty(duty_code::away_at_site);
    commander->mission = 0;
    gamer->move_person(commander, r && r->surface_kind != 0 ? 107 : 108);
}

}  // namespace

// Slot 0 is a group of its own, followed by three groups of sixteen; everything above 48 falls
// into group 4. Slot 20, for instance, is in group 2.
int restart_slot_group(int slot) { return slot < 1 ? 0 : slot <= 16 ? 1 : slot <= 32 ? 2 : slot <= 48 ? 3 : 4; }

int restart_slot_index(int slot) {
    // The first slot of each group, which must agree with the limits in restart_slot_group. Slot
    // 20 is in group 2, so its index is 20 - 17 = 3.
    static constexpr int first[] = {0, 1, 17, 33, 49};
    const int g = restart_slot_group(slot);
    return g == 0 ? 0 : slot - first[g];
}

dynamic* restart_player_craft() { return current_player_craft(); }

// ---- the world flush ----

void restart_flush_world() {
    // 1. The explosion definitions are read again on first use: nothing is kept here.
    // 2.
    if (log_level > 1) log_printf("Initialise message queue\n");
    radio_free_all();
    // 3.
    for (int i = 0; i < craft_record_count; ++i) {
        // The records are a fixed array, reset in place and not freed, so pointers to them stay
        // valid across a restart while their contents do not.
        craft_record* rec = craft_record_at(i);
        if (!rec) continue;
        rec->reset();
        for (target_slot& t : rec->targets()) t.clear();
    }
    // 4.
    events_free_all(minute_event_queue);
    events_free_all(timed_event_queue);
    // 5.
    log_printf("Flushing regions\n");
    // Objects go here, before the groups are flushed and before the region entries lose their
    // group handles.
    region_unload_all();
    // 6.
    log_printf("Freeing visitor list\n");
    visitors_free_all();
    // 7.
    log_printf("Flushing groups\n");
    // The kept mark comes off the whole list first, so no group enters the flush still marked; the
    // loop after it then runs until group_flush_one returns zero.
    for (object_group* g = group_list_oldest; g; g = g->newer) g->flags = int16_t(g->flags & ~group_kept);
    while (group_flush_one()) {
    }
    // 8.
    for (int i = 0; i < region_count; ++i) {
        // The region table itself stays and its indexes remain good. The entries are only marked
        // as not loaded, which lets restart() walk the same table again with region_load.
        regions[i].loaded = 0;
        regions[i].group = {};
        region_set_wing_count(regions[i], 0);
    }
    location_debris.clear();
    // 9. The objectives and the string table here; the views, the terrain,
    // the personnel scanner, the HUD route and the tactical map above.
    mission_objectives_free();
    if (restart_import.flush_subsystems) restart_import.flush_subsystems();
    script_strings_free();
    // 10.
    for (int i = 0; i <= 48; ++i)
        if (craft_record* rec = craft_record_at(i)) block_free(rec->missile_stock);
    // 11. The last launched object (the view globals went with the views above).
    last_launched = {};
}

// ---- the start class ----

int restart_start_caste(int choice) {
    // Choices 0 to 7 are reordered by the table, 8 to 22 pass unchanged and anything else becomes
    // 0. Choice 1 gives 7, choice 9 gives 9, choice 30 gives 0.
    static constexpr int table[] = {4, 7, 0, 1, 2, 3, 5, 6};
    if (choice >= 0 && choice <= 7) return table[choice];
    if (choice >= 8 && choice <= 22) return choice;
    return 0;
}

// Returns the craft record a class type starts in: 0, or the first slot of a group of sixteen (1,
// 17, 33), or one of the records 65 and 66 behind them. For -1 restart() leaves the player without
// a craft.
int restart_record_for_class_type(int t) {
    switch (t) {
    case 5: case 7: case 8: case 9: case 34: case 35: case 36: case 37: return 66;
    case 21: case 23: case 24: return 0;
    case 19: case 22: return 1;
    case 20: return 17;
    case 18: case 28: return 33;
    case 11: case 13: case 14: case 15: case 17: case 25: case 26: case 32: case 33: return 65;
    default: return -1;
    }
}

int restart_start_object_type() {
    if (!gamer) return -1;
    // The asset's class name decides first. If it is empty or "NONE", the type is found by the
    // player's own model name instead.
    std::string asset = field(gamer->asset_class_name);
    if (!platform::equal_nocase(asset.c_str(), "NONE") && !asset.empty()) {
        // Class names carry an underscore where the player record has its first blank, so "AA BB"
        // is looked up as "AA_BB".
        if (size_t blank = asset.find(' '); blank != std::string::npos) asset[blank] = '_';
        const class_entry* entry = class_lookup_by_name(asset.c_str());
        if (!entry) {
            // The class tree's lookup reports a missing class on the fatal path.
            class_find_by_name(asset.c_str());
            return -1;
        }
        return entry->object_type;
    }
    const std::string model = field(gamer->self_model);
    // Entry 0 is passed over, so a match is always 1 or more and -1 remains the only sign of no
    // type.
    for (size_t i = 1; i < object_class_list.size(); ++i)
        if (platform::equal_nocase(object_class_list[i].name.c_str(), model.c_str())) return int(i);
    return -1;
}

// ---- the player's craft ----

void restart_setup_player_craft(craft_record* rec, region* r) {
    if (!rec) return;
    // A null region counts as space here.
    const bool surface = r && r->surface_kind != 0;
    // A first value for every kind; the carrier's branch below raises the request to 225. Both are
    // kept within the class's limits.
    rec->speed = rec->within_class_speed(100.0f);
    rec->identification = 0x7FFFFFFF;
    for (target_slot& t : rec->targets()) t.clear();
    // The command field has 16 bits, so a shield maximum of 40000 is cut to 32767 instead of
    // wrapping to a negative number.
    rec->shield_command = int16_t(rec->shield_max > 32767 ? 32767 : rec->shield_max);
    rec->race = uint8_t(player_side_race);
    rec->caste = uint8_t(player_side_caste);
    rec->target = {};
    rec->tow_target = {};
    rec->slot_state = slot_in_space;
    const bool low = rec->kind_vehicle || rec->kind_body;
    rec->set_radar_mode(!surface ? 2 : low ? 1 : 0);
    // 0x1C00 is 0x400, 0x800 and 0x1000 together. Clearing all three before setting one keeps
    // exactly one of them on, and the choice matches the radar mode above: 0x1000 with mode 2,
    // 0x400 with mode 1, 0x800 with mode 0.
    rec->radar_mask &= ~0x1C00;
    rec->radar_mask |= surface && low ? 0x400 : !surface ? 0x1000 : 0x800;
    rec->radar_mask |= 0x7F0000;
    rec->keep_target = 0;
    rec->engines_on = 1;
    rec->reactor_on = 1;
    auto set_texts = [&](const char* portrait, const char* label, int line) {
        // Both old texts are freed even when only a label is given, so a support craft or vehicle
        // does not keep the portrait text of an earlier use of the record.
        block_free(rec->text_1);
        block_free(rec->text_3);
        if (portrait) rec->text_1 = restart_strdup(portrait, line);
        if (label) rec->text_3 = restart_strdup(label, line + 1);
    };
    // Must already be set by the caller: the branches below use it to find the craft's entry in
    // the player record, and their range tests keep that index inside its sixteen entries.
    const int slot = rec->owner_slot;
    if (rec->kind_carrier) {
        rec->speed = rec->within_class_speed(225.0f);
        rec->script_id_alt = 0x1003;
        set_texts("OFFICER_FLO.BMP", "COMMAND CRAFT", 885);
    } else if (rec->kind_fighter) {
        rec->script_id_alt = 0x1004;
        // Slot 3 reads entry 2; a charge of 40 there becomes a store of 40,000,000. Support craft
        // and vehicles do the same from slots 17 and 33. Outside the range the store keeps what it
        // had.
        if (gamer && slot >= 1 && slot <= 16) rec->power_store = gamer->fc[slot - 1].reactor_charge * 1000000;
        set_texts("PILOT.BMP", "FC", 894);
    } else if (rec->kind_support) {
        rec->script_id_alt = 0x1005;
        if (gamer && slot >= 17 && slot <= 32) rec->power_store = gamer->sc[slot - 17].energy * 1000000;
        set_texts(nullptr, "SC", 903);
    } else if (rec->kind_vehicle) {
        rec->script_id_alt = 0x1006;
        if (gamer && slot >= 33 && slot <= 48) rec->power_store = gamer->oc[slot - 33].energy * 1000000;
        set_texts(nullptr, "OC", 921);
    }
    if (rec->kind_carrier || rec->kind_fighter || rec->kind_support || rec->kind_vehicle) rec->flags |= 0x800000u;
    if (rec->kind_body) {
        if (!surface) rec->landed = 1;
        rec->person_id = 0;
        // The inventory is filled before the best weapon is chosen, since the choice needs
        // something to choose from.
        fp_init_inventory(*rec, 0, 0, 0);
        fp_select_best_weapon(*rec, 0);
        commander_goes_ashore(r);
        order_stop(*rec);
        player_crew_model_offset(rec);
    }
}

void restart_create_player_craft(craft_record* rec, region* r) {
    if (!rec || !r) return;
    // Found before the record is touched, so with no usable type the record stays as it was and is
    // not added to the region.
    const int type = restart_start_object_type();
    if (type < 0) return;
    rec->init(r, type, nullptr, false, true);
    r->add_dynamic(rec, nullptr);
    // The slot is the record's position in `craft_records`, so `rec` must point into that array.
    // It has to be set before the setup call below, which reads it to find the power store.
    rec->owner_slot = int16_t(rec - craft_records);
    block_free(rec->custom_name);
    rec->custom_name = restart_strdup(gamer ? field(gamer->asset_name) : std::string(), 840);
    restart_setup_player_craft(rec, r);
    restart_start_setup(rec, r, false, 0);
}

// ---- placement ----

bool class_has_start_hardpoint(const class_entry* entry, const char* name, const char* station) {
    if (!entry) return false;
    const class_var_node* node = class_find_var(entry, start_hardpoint_var);
    if (!node || node->var.tag != class_var_string || !node->var.text) return false;
    // A station name, when there is one, takes the place of `name`; the two are not tried in turn.
    const char* wanted = station && *station ? station : name;
    return wanted && platform::equal_nocase(node->var.text.get(), wanted);
}

bool restart_start_at_waypoint(zrModel* model, const object_group* group, vec3d& point, vec3d& facing,
                               bool use_node_matrix, int choice) {
    if (!model) return false;
    int16_t count = 0;
    model_count_tags(start_waypoint_tag, count, model);
    if (count <= 0) return false;
    // Each tag gives two vectors, its point and the point to look at, hence twice the count. On a
    // false return `point` and `facing` are left unset, so callers must not read them then.
    std::vector<vec3d> pairs(size_t(count) * 2);
    vec3d* cursor = pairs.data();
    const zrMatrix matrix = use_node_matrix ? node_matrix(*model) : zrMatrix{};
    model_collect_tag_vectors(start_waypoint_tag, cursor, model, matrix, nullptr);
    const bool shared_world = dynamics_network_client() || !runs_game();
    // The double modulo keeps the index in range for a negative choice too: with 3 tags, 7 gives 1
    // and -1 gives 2. A single-player game always takes the first tag.
    const int k = shared_world ? (choice % count + count) % count : 0;
    point = pairs[size_t(k) * 2];
    facing = pairs[size_t(k) * 2 + 1];
    log_printf("Starting at WP #%d (%f,%f,%f) near %s, \n", k, point.x, point.y, point.z,
               group ? group->name.c_str() : "");
    return true;
}

// Spreads up to 32 craft around a station, one place per `choice` from 0 to 31, so that craft
// starting together do not share a point.
void restart_beside_station(const dynamic& station, int choice, vec3d& position, vec3d& facing) {
    int k = choice + 16;
    // Wraps once, which is enough for choices up to 47. Choice 0 gives place 16, level with the
    // station; choice 20 gives 36, wrapped to 4.
    if (k > 31) k -= 32;
    const double r = station.radius;
    const dynamic* centre = dynamic_resolve(station.orbit_centre);
    // The outward direction, from the orbit centre through the station, or from the origin if the
    // station has no centre.
    const vec3d d = centre ? unit(vec3d_sub(station.position, centre->position)) : unit(station.position);
    const vec3d a = times(d, 2 * r);
    // Sideways, at right angles to the outward direction and level. It shrinks to nothing if the
    // outward direction is vertical; the outward offset still keeps the craft clear.
    const vec3d l = times(cross(vec3d{0, 0, 1}, d), 2 * r);
    // Places are 750 apart in height and step outward by 3000 in a cycle of eight. Place 21 lies
    // 3750 above and 15000 out; place 4 lies 9000 below and 12000 out.
    vec3d b = vec3d_add(station.position, vec3d{0, 0, double(k - 16) * 750});
    b = vec3d_add(b, times(d, 3000.0 * (k & 7)));
    position = vec3d_add(vec3d_add(b, l), a);
    // Twice the offset of the position, so the craft looks diagonally away from the station. With
    // radius 1000, outward along x and choice 0, it sits at (2000, 2000, 0) from the station and
    // looks at (4000, 4000, 0).
    facing = vec3d_add(vec3d_add(b, times(l, 2)), times(a, 2));
}

namespace {

bool single_player_game() { return runs_game() && !dynamics_network_client(); }

// The start station of a space region, or its fallback carrier.
dynamic* find_start_station(region* r, bool no_fallback) {
    const std::string wanted = gamer ? field(gamer->dock_location) : std::string();
    const bool single = single_player_game();
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) {
        if (!d->definition() || !is_station(*d)) continue;
        // Outside single player, stations that are already initialised are passed over.
        if (!single && (d->state_bits & state_initialised)) continue;
        // Without a dock name a single-player game takes the first station in the region's list;
        // otherwise the name has to match, ignoring case.
        if (single && wanted.empty()) return d;
        if (platform::equal_nocase(d->display_name(false), wanted.c_str())) return d;
    }
    if (no_fallback) return nullptr;
    // Takes the first object of class type 24, which can be the player's own craft, since that is
    // already in the region's list; the caller has to check for it.
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next))
        if (class_type_of(*d) == 24) return d;
    return nullptr;
}

bool start_in_space(dynamic* craft, region* r, bool no_fallback, int choice) {
    dynamic* station = find_start_station(r, no_fallback);
    // The player's own craft cannot serve as its start station, so finding it counts the same as
    // finding none.
    if (!station || station == current_player_craft()) {
        if (no_fallback) return false;
        vec3d at, look;
        // Index -1 asks for a random location of the region. The player's craft, if there is one,
        // supplies the radius for the clearance.
        region_arrival_point(current_player_craft() ? current_player_craft() : craft, r, -1, at, look);
        craft->place_facing(at, look);
        craft->speed = single_player_game() ? placed_speed(*craft) : 0.0f;
    } else {
        const craft_record* rec = craft_record_of(craft);
        if (rec && rec->kind_body) {
            // The body starts at the station's first start waypoint and drops
            // on the deck below it, facing along the deck.
            vec3d p, f;
            zrModel* model = station->get_model();
            if (restart_start_at_waypoint(model, group_from_handle(station->group), p, f, true, 0)) {
                // The waypoint is an offset from the station, already turned by the node matrix,
                // so adding the station's position is enough.
                vec3d at = vec3d_add(station->position, p);
                const vec3d ahead = vec3d_sub(f, p);
                const vec3d up = station->transform.axis(2);
                // Looks for the deck along the station's own down direction, up to 20000 units,
                // which also works for a tilted station. The result comes back in the shared
                // `crash_contact`, so it must be read before another probe runs.
                crash_surface_probe(r, at, vec3d_sub(at, vec3d_scale(up, 20000)), station);
                const bool on_deck = crash_contact.probe_hit != 0;
                // Raised by the model's bottom offset so that the feet and not the model's origin
                // meet the deck.
                if (on_deck) at = vec3d_add(crash_contact.point, vec3d_scale(up, craft->model_bottom_offset()));
                craft->place_facing(at, vec3d_add(at, ahead));
                if (on_deck) land_on(*craft, station, false);
            } else {
                craft->place_facing(station->position, vec3d_add(station->position, vec3d{1, 0, 0}));
            }
        } else {
            station->identification = 0x7FFFFFFF;
            vec3d p, f;
            restart_beside_station(*station, choice, p, f);
            craft->place_facing(p, f);
            craft->speed = placed_speed(*craft);
        }
    }
    // Comes after both branches, because either may have given the craft a placed speed.
    if (is_ground_or_body(*craft)) craft->speed = 0;
    // Needs the facing set above: the velocity is the craft's forward axis times its final speed.
    craft->velocity = times(craft->transform.axis(0), craft->speed);
    return true;
}

void settle_on_surface(dynamic& craft, region* r);

bool start_on_surface(dynamic* craft, region* r) {
    const std::string station = gamer ? field(gamer->dock_location) : std::string();
    // For this dock name the craft is left exactly where it is, and the start counts as done.
    if (platform::equal_nocase(station.c_str(), "MFB")) return true;
    const std::string planet = gamer ? field(gamer->launch_base) : std::string();
    // A start object of the region (a station or a carrier with its start waypoints).
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) {
        // The craft being placed is already in the region's object list and must not become its
        // own start object.
        if (d == craft) continue;
        const class_entry* entry = class_tree_from_handle(d->class_entry);
        if (!class_has_start_hardpoint(entry, planet.c_str(), station.c_str())) continue;
        // Hostility is asked in both directions; if either side regards the other as an enemy, the
        // object is no start.
        if (d->is_enemy(craft, false) || craft->is_enemy(d, false)) continue;
        vec3d s, u;
        zrModel* model = d->get_model();
        if (!restart_start_at_waypoint(model, group_from_handle(d->group), s, u, true, 0)) continue;
        vec3d f = d->position;
        bool aboard = false;
        const objdef* def = d->definition();
        if (def && def->class_type == 24 && (def->class_flags & 8) == 0) {
            // For class type 24 without class flag 8 the waypoint is measured from height 0 and
            // not from the object's own height.
            f.z = 0;
            aboard = true;
        }
        const vec3d dir = unit(vec3d_sub(u, s));
        // Moved ahead by the craft's radius along the waypoint's direction. With the point at (0,
        // 0, 5), the look point at (10, 0, 5) and radius 3, it stands at (3, 0, 5) from the start
        // object.
        craft->place_facing(vec3d_add(vec3d_add(f, s), times(dir, craft->radius)), vec3d_add(f, u));
        if (aboard) {
            craft->ground_bits |= 1;
            craft->landed = 0;
        }
        return true;
    }
    // The terrain start needs the terrain engine.
    if (!restart_import.load_planet || !restart_import.load_planet(craft, r)) {
        char text[160];
        std::snprintf(text, sizeof text, "Restart: DED2 planet %s not supported", r->name());
        fatal_error(text);
        if (game_shutdown_hook) game_shutdown_hook();
        std::exit(1);
    }
    // Placed at its start on the surface, it rests on what stands there,
    // unless a script set it off the ground.
    const restart_surface_point& script = restart_script_start;
    // Only a script point with x and y not negative and a height other than 0 keeps the craft in
    // the air: (100, 200, 500) does, (-1, -1, 500) does not.
    if (script.x < 0 || script.y < 0 || script.height_feet == 0) settle_on_surface(*craft, r);
    return true;
}

}  // namespace

bool restart_start_setup(dynamic* craft, region* r, bool no_fallback, int choice) {
    if (!craft || !r) return false;
    // `no_fallback` and `choice` have an effect only in space; the surface start ignores them.
    if (r->surface_kind != 0) return start_on_surface(craft, r);
    return start_in_space(craft, r, no_fallback, choice);
}

// Finds the engine's index in the player's component list. The blocks follow one another: sixteen
// of 16 from 65, sixteen of 12 from 321, sixteen of 14 from 513, so a change of one block's size
// moves the bases after it. A fighter in slot 3 gives 65 + 32 + 7 = 104. Other craft give -1, and
// the launch then leaves power and speed alone.
int restart_engine_component(const craft_record& rec) {
    const int slot = rec.owner_slot;
    if (rec.kind_carrier) return 52;
    if (rec.kind_fighter && slot >= 1 && slot <= 16) return 65 + 16 * (slot - 1) + 7;
    if (rec.kind_support && slot >= 17 && slot <= 32) return 321 + 12 * (slot - 17) + 4;
    if (rec.kind_vehicle && slot >= 33 && slot <= 48) return 513 + 14 * (slot - 33) + 6;
    return -1;
}

void player_crew_model_offset(dynamic* craft) {
    static constexpr const char* models[] = {
        "OFFICER_MCMDR.3D", "OFFICER_FCMDR.3D", "MARINE_INFANTRY.3D", "MARINE_EFORCE.3D",
        "MARINE_AFORCE.3D", "MARINE_RFORCE.3D", "MARINE_ECORPS.3D",   "MARINE_MCORPS.3D",
        "MARINE_SFORCE.3D", "PILOT_MALE.3D",    "PILOT_FEMALE.3D"};
    if (!craft || !restart_import.set_body_model_offset) return;
    // Person 0 is the player's commander. If his model is not in the list, the offset is not
    // touched and keeps its former value.
    const char* own = person_model_name(0);
    for (const char* model : models)
        if (platform::equal_nocase(own, model)) {
            restart_import.set_body_model_offset(vec3d{-0.1, 0, 0});
            return;
        }
}

namespace {

// After a launch on a planet surface the craft rests on the structure under
// it, or else on the ground (afloat on water below sea level). Without the
// terrain's answers (no object, no height) it stays where the start put it.
void settle_on_surface(dynamic& craft, region* r) {
    if (world_import.planet_surface_update) world_import.planet_surface_update(r, craft.position.x, craft.position.y);
    object_core* under = world_import.planet_object_at
                             ? world_import.planet_object_at(r, craft.position.x, craft.position.y, craft.position.z,
                                                             &craft)
                             : nullptr;
    // A structure under the craft goes before the ground, so a craft on a roof or deck is not
    // pulled down to the terrain.
    if (dynamic* structure = under ? under->as_dynamic() : nullptr) {
        land_on(craft, structure, false);
        return;
    }
    float ground = 0;
    if (!world_import.planet_surface_height || !world_import.planet_surface_height(r, craft.position.x, craft.position.y, &ground))
        return;
    vec3d at = craft.position;
    at.z = double(ground) + double(craft.model_bottom_offset());
    // Tested after the bottom offset is added. Ground at -50 with an offset of 3 gives -47, so the
    // craft floats at 0; ground at -2 gives 1, so it stands landed.
    const bool afloat = at.z < 0;  // below sea level
    if (afloat) at.z = 0;
    craft.set_position(at);
    craft.ground_bits |= 1;
    craft.landed = afloat ? 0 : 1;
    craft.velocity = {};
    craft.speed = 0;
}

}  // namespace

// Places the craft again and hands it to the player. With `no_fallback` a failed placement returns
// false and the dock name stays; otherwise the launch goes on whatever the placement returned.
bool launch_from_station(bool no_fallback, int choice) {
    dynamic* craft = current_player_craft();
    if (!craft) return false;
    craft_record* rec = craft_record_of(craft);
    transit_mode = 0;  // no transition sequence runs on from before the launch
    transit_countdown = 0;
    if (rec) rec->autopilot = 0;
    region* r = region_from_handle(craft->region);
    if (!restart_start_setup(craft, r, no_fallback, choice) && no_fallback) return false;
    if (log_level > 1) log_printf("Launch from station : '%s'\n", gamer ? field(gamer->dock_location).c_str() : "");
    // Cleared only after the placement and the log line, which both read it.
    if (!no_fallback && gamer) std::memset(gamer->dock_location, 0, sizeof gamer->dock_location);
    if (rec) rec->launch_state = 1;
    // The launch hands the craft to the player: the autopilot a new life
    // starts under (the restart's order bits 0 and 1) ends here, else the
    // thrust keys would go unheard until a route or a transition cleared it.
    if (rec) rec->order_bits = uint8_t(rec->order_bits & ~0x03);
    craft->target = {};
    if (gamer && rec) {
        // A body is recorded as group 4, index 0, whatever its slot; other craft get the group and
        // index of their slot.
        gamer->craft_group = rec->kind_body ? 4 : restart_slot_group(rec->owner_slot);
        gamer->craft_index = int16_t(rec->kind_body ? 0 : restart_slot_index(rec->owner_slot));
    }
    if (restart_import.set_view_mode && rec) {
        const int mode = rec->kind_carrier ? 0 : rec->kind_fighter ? 6 : rec->kind_support ? 12
                         : rec->kind_vehicle ? 18 : 24;
        restart_import.set_view_mode(mode);
    }
    // A craft leaves with what its engine can give: the power store and its
    // top speed (the class's, so repeated launches do not compound) by the
    // engine's condition in percent.
    if (rec && gamer) {
        const int index = restart_engine_component(*rec);
        if (const component_record* engine = index >= 0 ? gamer->component(index) : nullptr) {
            const int condition = engine->condition;
            // With a condition of 80, a store of 40,000,000 becomes 32,000,000 and a class top
            // speed of 500 gives a cruise speed of 400.
            rec->power_store = muldiv_sat(rec->power_store, condition, 100);
            if (const objdef* def = rec->definition()) rec->cruise_speed = float(muldiv_sat(def->max_speed, condition, 100));
        }
    }
    if (restart_import.select_external_view) restart_import.select_external_view();
    // Runs after any surface start, including one at a start object's waypoint, and leaves a craft
    // that ends on the ground or water without speed.
    if (r && r->surface_kind != 0) settle_on_surface(*craft, r);
    return true;
}

// ---- probes ----

void probe_slots_reset() {
    craft_record* carrier = craft_record_at(0);
    if (!gamer || !current_player_craft() || !carrier) return;
    for (int pod = 0; pod < craft_probe_slots; ++pod) {
        probe_slot& slot = carrier->probes[pod];
        const int16_t state = gamer->pod_states[pod];
        const int16_t item = gamer->pod_items[pod];
        if (pod == 0 && program_log) {
            log_printf("probe 0 status is %d\n", int(state));
            log_printf("probe 0 itm is %d\n", int(item));
        }
        // Handled before the test for state 10, because that state leaves the loop early and the
        // probe would otherwise remain.
        if (item == 9999) {
            if (dynamic* probe = dynamic_resolve(slot.object)) probe->destroy(nullptr, true, "Probe Detachment");
        }
        if (state == 10) continue;
        if (dynamic* probe = dynamic_resolve(slot.object)) probe->destroy(nullptr, true, "Probe Detachment");
        // The probe has to be destroyed first: clearing the slot drops the handle that leads to
        // it. Item 9999 then leaves the slot without state 1.
        probe_slot_clear(slot);
        slot.pod = pod;
        slot.item = item;
        if (item != 9999) slot.state = 1;
    }
}

// ---- arrival points ----

void region_arrival_point(const dynamic* object, const region* r, int index, vec3d& position, vec3d& look_at) {
    const std::span<region_location> locations = r ? region_locations(*r) : std::span<region_location>();
    if (locations.empty()) {
        // A region without locations puts the object at the origin, looking along x.
        position = {0, 0, 0};
        look_at = {10000000.0, 0, 0};
        return;
    }
    const int count = int(locations.size());
    if (index < 0 || index >= count) index = crt::rand() % count;
    const region_location& loc = locations[size_t(index)];
    const object_core* body = static_cast<const object_core*>(head_resolve(loc.static_object));
    double radius = double(body ? body->radius : 0.0f) + double(object ? object->radius : 0.0f);
    const bool planetary = loc.kind >= 1 && loc.kind <= 3;
    // The clearance on top of both radii is 400000 to 599999 for kinds 1 to 3 and 15000 to 29999
    // for others.
    radius += planetary ? crt::rand() % 200000 + 400000 : crt::rand() % 15000 + 15000;
    const int d = int(radius);
    // The first axis gets the full distance, so the point is at least `d` away whatever the other
    // two draw. Those lie between 0 and half of `d`; the test for a positive `d` avoids a modulo
    // by zero.
    const vec3d local{double(d), double((d > 0 ? crt::rand() % d : 0) / 2), double((d > 0 ? crt::rand() % d : 0) / 2)};
    const obj_transform orientation = body ? body->transform : obj_transform{};
    const vec3d rotated = vec3d_add(vec3d_add(times(orientation.axis(0), local.x), times(orientation.axis(1), local.y)),
                                    times(orientation.axis(2), local.z));
    vec3d at;
    std::memcpy(&at, loc.position, sizeof at);
    position = vec3d_add(at, rotated);
    // The same offset added again, so the object looks straight away from the location.
    look_at = vec3d_add(position, rotated);
}

// ---- the restart ----

void restart() {
    const bool game = runs_game();
    const bool client = dynamics_network_client();
    // 1.
    restart_in_progress = true;
    restart_time_of_day_offset = 0;
    planet_day_offset = 0;
    world_tick_count = 0;
    // A fixed seed makes the draws from crt::rand start with the same sequence at every restart;
    // an added or dropped draw shifts all those after it.
    crt::srand(0);
    if (restart_import.set_clocks) restart_import.set_clocks(0, 30000, 0);
    station_capture_count = 0;
    orbital_strike_reset();
    surface_settle_restart();
    foot_fields_reset();  // keyed by object handles the flush below frees
    if (restart_import.reset_subsystems) restart_import.reset_subsystems();
    // 2.
    if (game && log_level > 0)
        log_printf("Entering restart() @ '%s'\n", gamer ? field(gamer->dock_location).c_str() : "");
    if (log_level > 1) log_printf("Freeing heap\n");
    // Done before the flush, so the hook no longer names a craft whose record is about to be
    // reset.
    set_player_craft(nullptr);
    restart_flush_world();
    explosion_defs_close();
    if (log_level > 1) log_printf("alliance_init()\n");
    alliance_init();
    // 3.
    if (game && gamer) {
        player_side_race = alliance_random_race(gamer->race);
        player_side_caste = alliance_random_caste(restart_start_caste(gamer->caste));
        for (int i : {0, 1})
            if (craft_record* rec = craft_record_at(i)) {
                rec->race = uint8_t(player_side_race);
                rec->caste = uint8_t(player_side_caste);
            }
        ag_enabled = 1;
    }
    // 4.
    if (!client) {
        if (gfx) gfx->setLoadingMode(true);
        // Has to follow the flush, which frees the objectives and clears the debris list.
        mis_load_objectives();
        mis_load_debris();
    }
    // 5.
    show_loading_screen("LOADING_KERNEL", nullptr);
    radio_free_all();
    // 6.
    const int saved = restart_import.load_game ? restart_import.load_game() : 0;
    if (saved == 0) {
        if (game) {
            if (gamer) {
                gamer->craft_group = 0;
                gamer->craft_index = 0;
            }
            log_printf("Initialise waypoints\n");
            waypoints_reset_all();
            // All records begin aboard. The player's own goes to space in its setup, and step 11
            // builds store lists only for those in space.
            for (int i = 0; i < craft_record_count; ++i)
                if (craft_record* rec = craft_record_at(i)) rec->slot_state = slot_aboard;
            log_printf("Loading start region\n");
        }
        // A loop of its own, so that all regions are loaded before the first object script is
        // initialised.
        for (int i = 0; i < region_count; ++i) {
            char corner[96];
            std::snprintf(corner, sizeof corner, "LOADING %s REGION SCRIPT", regions[i].name());
            show_loading_screen("LOADING_SCENARIO", corner);
            region_load(&regions[i], true, false);
        }
        if (!client) {
            show_loading_screen("LOADING_SCENARIO", msgtree_lookup("STARTING_SCENARIO"));
            for (int i = 0; i < region_count; ++i) {
                for (dynamic* d = dynamic_resolve(regions[i].objects); d;) {
                    // Read before the scripts run, since they may take the object out of the list.
                    dynamic* next = dynamic_resolve(d->next);
                    if (d->script) {
                        // Cleared before the script is initialised, so a bit found by the last
                        // pass below was set during this restart.
                        d->event_bits = uint8_t(d->event_bits & ~script_run_nav_after_placement);
                        script_init_object(&regions[i], d);
                        script_on_scenario_start(d);
                    }
                    d = next;
                }
            }
        }
        if (game) {
            const int type = restart_start_object_type();
            const objdef* def = type >= 0 && type < objdef_count ? &objdef_table[size_t(type)] : nullptr;
            const int slot = def ? restart_record_for_class_type(def->class_type) : -1;
            if (slot >= 0) {
                craft_record* rec = craft_record_at(slot);
                set_player_craft(rec);
                if (rec && slot == 66) {
                    rec->person_id = 0;
                    rec->air = dynamic::air_supply_ms();
                }
                if (rec && slot == 0 && restart_import.priority_list_add) restart_import.priority_list_add(rec);
            }
            if (craft_record* rec = craft_record_of(current_player_craft())) {
                region* start = region_load(region_find(gamer ? field(gamer->start_region).c_str() : ""), true, false);
                rec->region = region_handle(start->index);
                restart_create_player_craft(rec, start);
                rec->target = {};
                rec->current_speed = 0;
                rec->order_bits |= 0x03;
                rec->cockpit_display |= 0x03;
                if (restart_import.set_view_mode) restart_import.set_view_mode(31);
                rec->reactor_on = 1;
                rec->engines_on = 1;
            }
        }
        if (!client) {
            // Lives to the end of this block, so it covers the wing generation and both script
            // passes.
            const script_listener_scope listeners;
            const uint8_t kept = ag_enabled;
            // Switched off while the wings are generated, then set back to the value it had
            // before.
            ag_enabled = 0;
            log_printf("Adding AG events\n");
            for (int i = 0; i < region_count; ++i) {
                wing_entry* wings = region_wings(regions[i]);
                for (int w = 0; wings && w < regions[i].wing_count; ++w) wing_generate(&wings[w], nullptr);
            }
            ag_enabled = kept;
            for (int i = 0; i < region_count; ++i) {
                for (dynamic* d = dynamic_resolve(regions[i].objects); d;) {
                    dynamic* next = dynamic_resolve(d->next);
                    if (d->flags & object_active_from_start) {
                        script_on_start(d);
                        d->event_bits |= script_started;
                        script_on_seen(d);
                    }
                    d = next;
                }
                // A second pass over the region, so its navigation orders run after the start
                // scripts of all its objects.
                for (dynamic* d = dynamic_resolve(regions[i].objects); d;) {
                    dynamic* next = dynamic_resolve(d->next);
                    if (d->script && (d->event_bits & script_run_nav_after_placement)) script_run_nav_order(*d);
                    d = next;
                }
            }
            const dynamic* pc = current_player_craft();
            const region* pr = pc ? region_from_handle(pc->region) : nullptr;
            config.setExitOption(config.exitOption() | (pr && pr->surface_kind != 0 ? 2 : 1));
        }
        show_loading_screen("LOADING_SCENARIO", msgtree_lookup("LOADING_COMPLETED"));
    }
    // 7. The fog of the last region must not hang over the new one.
    if (gfx) {
        gfx->setLoadingMode(false);
        gfx->setFog(GFX_FOG_LINEAR, 0.0f, 0.0f, 0.0f, 0, true);
    }
    // 8.
    int32_t minutes = game_date_to_minutes(4, 4, 3035, 21, 0) + restart_time_of_day_offset;
    // 9.
    if (game) {
        config.setExitOption(config.exitOption() & ~0x2000);
        dynamic* pc = current_player_craft();
        if (craft_record* rec = craft_record_of(pc)) {
            // A fresh start has already done this in the craft's setup. After a loaded game this
            // line is what lets step 11 count the craft.
            if (rec->slot_state == slot_aboard) rec->slot_state = slot_in_space;
            if (gamer) {
                gamer->craft_group = int32_t(restart_slot_group(rec->owner_slot));
                gamer->craft_index = int16_t(restart_slot_index(rec->owner_slot));
            }
        }
        log_printf("Reset planets\n");
        log_printf("Initialise palette\n");
        if (restart_import.region_palette) restart_import.region_palette(pc ? region_from_handle(pc->region) : nullptr);
        // The player record's clock wins over the start date; without a record, or when not
        // running the game, the date plus offset stands.
        if (gamer) minutes = gamer->clock_minutes;
    }
    if (restart_import.set_clocks) restart_import.set_clocks(minutes, 30000, 0);
    // 10.
    probe_slots_reset();
    // 11.
    if (game) {
        for (int i = 0; i <= 48; ++i) {
            craft_record* rec = craft_record_at(i);
            // A record needs a definition as well as being in space, since unused records in this
            // range have no class to build a list from.
            if (rec && rec->slot_state == slot_in_space && rec->definition()) rec->build_store_list();
        }
    }
    // 12.
    if (log_level > 1) log_printf("Leaving restart()\n");
    if (game) waypoint_order_lists_init();
    restart_in_progress = false;
}
