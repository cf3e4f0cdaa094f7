// The script interpreter and its actions.
#include "world/script_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/connect.h"
#include "world/craft_records.h"
#include "world/imports.h"
#include "world/mission_objectives.h"
#include "world/planet_surface.h"
#include "world/region.h"
#include "world/region_records.h"
#include "world/restart.h"
#include "world/script_events.h"
#include "world/script_records.h"
#include "world/script_strings.h"
#include "world/script_targets.h"
#include "world/visitors.h"
#include "world/wings.h"

// Number of script runs now nested inside one another. script_run_for raises it on entry, lowers
// it on its single way out, and drops a run once script_max_depth is reached.
int script_run_depth = 0;
// Text of actions that were recorded, oldest first: the code's name followed by its operands. It
// never holds more than kept_calls entries.
std::vector<std::string> script_deferred_calls;
// Written by action 138 as its byte modulo 7, so that action leaves a value from 0 to 6.
int32_t script_weather = 0;
// Shift of the planet's day, from 0 up to but not including the day length, as set_time_of_day
// computes it.
int32_t planet_day_offset = 0;

// Turns the gap between two times of day, in minutes of a 1440-minute clock, into a share of the
// planet's own day. The double modulo keeps a negative gap in range: wanted 360, local 1080 and a
// day of 2880 give a gap of 720 and an offset of 1440. A day length of zero or less counts as
// 1440, and the 64-bit product cannot overflow.
int32_t planet_day_offset_for(int32_t wanted, int32_t local, int32_t day_length) {
    const int64_t day = day_length > 0 ? day_length : 1440;
    return int32_t(day * (((int64_t(wanted) - local) % 1440 + 1440) % 1440) / 1440);
}

namespace {

constexpr size_t kept_calls = 256;

// Drops the oldest entry when the list is full, so a script that repeats a recorded action cannot
// make it grow without end.
void defer(std::string what) {
    if (script_deferred_calls.size() >= kept_calls) script_deferred_calls.erase(script_deferred_calls.begin());
    script_deferred_calls.push_back(std::move(what));
}

// A null object gives an empty span, which the walking code treats as a script that has ended. The
// run asks for the span again at each record instead of keeping one, because an action may change
// the script's block.
std::span<const uint8_t> object_script(const dynamic* d) {
    const std::span<uint8_t> b = d ? block_bytes(d->script) : std::span<uint8_t>{};
    return {b.data(), b.size()};
}

// The result goes straight into "%s" of log lines, so a null object must give "" and not a null
// pointer.
const char* name_of(const dynamic* d) { return d ? full_name(d) : ""; }

// One action record being performed.
struct action {
    // The object that performs the action; ids in the operands are resolved relative to it. `s` is
    // the script read from, which may belong to another object, and `at` is the offset of the
    // record's code byte.
    dynamic* self;
    std::span<const uint8_t> s;
    size_t at;
    // Set by the visitor actions when they fail. script_run_for then steps over the record that
    // follows without performing it.
    bool skip_next = false;

    uint8_t code() const { return s[at]; }
    // Operand offsets count from the code byte, so the first operand is at 1. For dock, "wd", the
    // word is at 1 and the i32 at 3. None of these readers checks bounds; the run has checked the
    // whole record's length before.
    uint8_t u8(size_t k) const { return s[at + k]; }
    int8_t i8(size_t k) const { return int8_t(s[at + k]); }
    int16_t i16(size_t k) const { return script_i16(s, at + k); }
    uint16_t u16(size_t k) const { return uint16_t(script_i16(s, at + k)); }
    int32_t i32(size_t k) const { return script_i32(s, at + k); }
    // The four bytes are a float's bit pattern, so they are copied over and not converted as a
    // number.
    float f32(size_t k) const {
        float f;
        const uint32_t v = uint32_t(i32(k));
        std::memcpy(&f, &v, 4);
        return f;
    }
    // Null when the id names nothing or names something that is not a full object, so each caller
    // tests the result before use.
    dynamic* full(size_t k) const { return script_resolve_dynamic(self, i16(k)); }
    object_head* any(size_t k) const { return script_resolve_target(self, i16(k)); }
    // rgn operands: the region count stands for self's region.
    int region_operand(size_t k) const {
        const int r = i16(k);
        if (r == region_count && self) {
            // When self's own region cannot be resolved the operand is passed on unchanged.
            const region* own = region_from_handle(self->region);
            return own ? own->index : r;
        }
        return r;
    }
    // The bytes after the code, each as a decimal number with a blank in front. They are raw
    // bytes, not decoded operands: a word of 300 shows as " 44 1".
    std::string operands() const {
        std::string out;
        const size_t n = script_record_length(s, at);
        for (size_t k = 1; k < n; ++k) out += " " + std::to_string(int(s[at + k]));
        return out;
    }
};

void defer_action(const action& a) { defer(std::string(script_opcode_name(a.code())) + a.operands()); }

const char* on_off(int v) { return v ? "ON" : "OFF"; }

// Set by the first "navigate near" path point of a script run; the next
// run starts a new path.
bool script_path_started = false;

// Replaces the list instead of adding to it. The old block is freed and the count and cursor are
// zeroed first, so a record with an empty list leaves the object with no patrol regions.
void script_set_patrol_regions(dynamic& d, const action& a) {
    block_free(d.patrol_regions);
    d.patrol_region_count = 0;
    d.patrol_region_cursor = 0;
    // The layout "wxxxxNl" puts the count at 1 + 2 + 4 = 7 and the first entry at 9; three regions
    // need 9 + 2 * 3 = 15 bytes.
    const int n = a.i16(7);
    const size_t length = script_record_length(a.s, a.at);
    if (n <= 0 || size_t(9 + 2 * n) > length) return;
    d.patrol_regions = block_alloc(size_t(n) * sizeof(int16_t), "script", 64);
    std::span<uint8_t> bytes = block_bytes(d.patrol_regions);
    // A failed or short allocation stops here while the count is still 0, so readers of the list
    // see it as empty.
    if (bytes.size() < size_t(n) * sizeof(int16_t)) return;
    for (int i = 0; i < n; ++i) {
        const int16_t v = a.i16(size_t(9 + 2 * i));
        std::memcpy(bytes.data() + size_t(i) * sizeof(int16_t), &v, sizeof v);
    }
    // Set last, after every entry is copied, so the count never claims entries that are not there.
    d.patrol_region_count = int16_t(n);
}

// The eight medals by index, as the award message names them.
const char* const sr_medal_names[8] = {"ORDER OF THE UNIVERSE", "STAR OF MERIT",       "EYE OF ANDROMEDA",
                                       "COMMANDER'S SHIELD",    "PLANETARY SHIELD",    "ORDER OF THE WRAITH",
                                       "COMBAT SHIELD",         "AWARD FOR GALLANTRY"};

// The award: medals 0 and 2 go to commanders only; the count grows without
// wrapping and the crew radio tells the player. The text table's template
// takes the medal's name for its first "%s" and is never used as a format.
void sr_award_medal(int medal, int count) {
    // The index is used on both the counters and the names, so anything outside 0 to 7 has to stop
    // here.
    if (medal < 0 || medal > 7) return;
    if ((medal == 0 || medal == 2) && gamer->career != 0) return;
    // The record is packed: the count is read and written in place.
    gamer->campaign_counters[medal] = int16_t(std::clamp<int>(gamer->campaign_counters[medal] + count, INT16_MIN, INT16_MAX));
    std::string text = msgtree_lookup("SCRIPT_AWARD");
    // A template without "%s" is posted as it stands, without the medal's name.
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, sr_medal_names[medal]);
    if (world_import.radio_message_post) world_import.radio_message_post(0, text.c_str(), nullptr, nullptr, 1000, 15, 0);
}

// A script's hit on a component of the carrier (slot 0) or of a small craft
// (1-16 fighters, 17-32 support craft, 33-48 ground vehicles), never more
// than the component's condition; other slots and components do nothing.
void sr_damage_system(int slot, int component, int damage) {
    // Stays null for a slot or component outside the tables below, and that ends the call. Slots
    // are 1-based within each group: slot 17 is support craft 0 and slot 33 is ground vehicle 0.
    component_record* c = nullptr;
    if (slot == 0 && component < 65) c = &gamer->components[component];
    else if (slot >= 1 && slot <= 16 && component < 16) c = &gamer->fc[slot - 1].components[component];
    else if (slot >= 17 && slot <= 32 && component < 12) c = &gamer->sc[slot - 17].components[component];
    else if (slot >= 33 && slot <= 48 && component < 14) c = &gamer->oc[slot - 33].components[component];
    if (!c) return;
    // Damage 10 on a component with condition 4 becomes 4. Zero or negative damage gives an amount
    // that the next test refuses, so this path cannot be used to repair.
    const int amount = std::min<int>(damage, c->condition);
    if (amount <= 0) return;
    if (slot == 0) gamer->damage_component(component, amount);
    else if (slot <= 16) gamer->damage_fc_component(slot - 1, component, amount);
    else if (slot <= 32) gamer->damage_sc_component(slot - 17, component, amount);
    else gamer->damage_oc_component(slot - 33, component, amount);
}

// The player's race and caste reach every craft of the side.
void sr_player_identity_changed() {
    // Without a player craft nothing is passed on; the new race or caste then stays in the
    // player's record only.
    if (dynamics_player_craft()) apply_player_race_caste();
}

// Points grow and shrink without wrapping round.
int32_t add_saturated(int32_t a, int64_t b) {
    // The sum is made in 64 bits and then clamped: 2147483000 + 1000 gives 2147483647 instead of a
    // negative total.
    const int64_t v = int64_t(a) + b;
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The object a script names as the target of an order: any object for the
// orders that fly to or act on it, a full object for those that need one.
object_core* any_target(dynamic* self, int id) { return static_cast<object_core*>(script_resolve_target(self, id)); }

// Takes `craft` in tow after breaking the tow it has; the arrival code says
// what it does on delivery (the script codes of dock, escort and halt).
void tow(dynamic& craft, object_core* towed, int mode, object_core* destination, int arrival_code) {
    // A target that could not be resolved leaves the present tow untouched.
    if (!towed) return;
    if (craft.has_tow_link())
        if (dynamic* old = dynamic_resolve(craft.tow_target)) {
            // Both ends of the old link are cleared, or the released object would still name this
            // craft as its tower.
            old->towed_by = {};
            craft.tow_target = {};
        }
    // Translates script codes to the values order_tow takes: 12 gives 3, 17 gives 2, 84 gives 1,
    // and anything else 0.
    const int arrival = arrival_code == 12 ? 3 : arrival_code == 17 ? 2 : arrival_code == 84 ? 1 : 0;
    order_tow(craft, towed, mode, destination, arrival);
}

// Capture: the captor makes the target its goal and both turn hostile.
// The time-of-day action (hhmm): a dedicated server starts its next world
// at that time; a local player's planet turns its day so that the local
// time under the player's craft reads it.
void set_time_of_day(int16_t hhmm) {
    // Hours and minutes are packed in decimal: 1345 gives 13 * 60 + 45 = 825 minutes.
    const int32_t m = hhmm / 100 * 60 + hhmm % 100;
    if (!mission_local_player()) {
        restart_time_of_day_offset = m;
        return;
    }
    const dynamic* craft = dynamics_player_craft();
    const region* r = craft ? region_from_handle(craft->region) : nullptr;
    // The location is looked up only for a region with a surface. In space it stays null and the
    // function ends below without turning the day.
    const region_location* location = r && r->surface_kind != 0 ? location_from_handle(r->planet_location) : nullptr;
    int32_t t = 0;
    // The order of the tests matters: the local time is asked for only once the location and the
    // import are known to exist, and t is compared only after that call has filled it. A network
    // client never turns the day itself, and a clock that already reads the wanted time is left
    // alone.
    if (dynamics_network_client() || !location || !world_import.planet_local_time ||
        !world_import.planet_local_time(r, craft->position.x, craft->position.y, &t) || t == m)
        return;
    planet_day_offset = planet_day_offset_for(m, t, location->planet_value);
}

// The captor gets the target as its goal and state 7. The order is 2 when the captor's class type
// is 23 or 24 and the target's is 26, otherwise 1. A missing definition on either side also gives
// 1, and a null target changes nothing.
void capture(dynamic& captor, dynamic* target) {
    if (!target) return;
    captor.goal = head_handle(target);
    captor.state = 7;
    const objdef* mine = captor.definition();
    const objdef* theirs = target->definition();
    const bool ship = mine && (mine->class_type == 23 || mine->class_type == 24);
    captor.order = ship && theirs && theirs->class_type == 26 ? 2 : 1;
    captor.add_relation(target, true);
}

// The hunting orders by script code (lay, sar, sweep, sad, sead, cap).
void hunt_order(dynamic& craft, int code, int region_index, int value) {
    switch (code) {
    case 75: order_lay(craft, region_index, value); return;
    case 77: order_sweep(craft, region_index, value); return;
    case 78: order_sad(craft, region_index, value); return;
    case 79: order_sead(craft, region_index, value); return;
    case 80: order_cap(craft, region_index, value); return;
    // Code 76 comes through here, as would any other code, so callers pass only 75 to 80.
    default:
        order_sar(craft, region_index, value);
        return;
    }
}

// Gives a freshly launched craft the order named by a script code, with o1 to o4 as that order's
// operands. Ids are resolved relative to self, the launcher, and not to the craft. An id that
// resolves to nothing, or a code not listed, leaves the craft as it was spawned.
void launch_order(dynamic* self, dynamic* craft, int order, int16_t o1, int16_t o2, int16_t o3, int16_t o4) {
    switch (order) {
    case 12:
        if (dynamic* leader = script_resolve_dynamic(self, o1)) set_leader(*craft, leader);
        return;
    case 62:
        flee(*craft);
        return;
    case 10:
    case 14:
        if (object_core* to = any_target(self, o1)) order_fly_to(*craft, to);
        return;
    case 17:
        if (dynamic* station = script_resolve_dynamic(self, o1)) order_dock(*craft, station, o2, 0);
        return;
    case 18:
        order_goto_region(*craft, o1);
        return;
    case 73:
        // The word o2 picks the tow mode: 169 gives 2, 170 gives 1, and others 0. The destination
        // may be null and is handed on as it is; o4 is the arrival code that tow translates.
        tow(*craft, any_target(self, o1), o2 == 169 ? 2 : o2 == 170 ? 1 : 0, any_target(self, o3), o4);
        return;
    case 74:
        order_patrol(*craft, o1);
        return;
    case 75: case 76: case 77: case 78: case 79: case 80:
        // The region is used as written here, without the region_operand step that the script's
        // own orders go through.
        hunt_order(*craft, order, o1, o2);
        return;
    case 82:
        if (object_core* target = any_target(self, o1)) order_strike(*craft, target);
        return;
    case 83:
        if (dynamic* other = script_resolve_dynamic(self, o1)) order_escort(*craft, other);
        return;
    case 84:
        order_stop(*craft);
        return;
    case 128:
        if (object_core* target = any_target(self, o1)) order_recover(*craft, target, o2);
        return;
    case 130:
        capture(*craft, script_resolve_dynamic(self, o1));
        return;
    default:
        return;
    }
}

// The object type of class-tree index `index` (0-based), or -1 when the
// tree has no such class or an abstract one without concrete classes: a
// script's bad index makes no object instead of ending the program.
int class_type_of(int index) {
    if (index < 0 || size_t(index) >= class_table.size()) return -1;
    const class_entry& c = class_table[size_t(index)];
    if (c.is_abstract() && c.concrete.empty()) return -1;
    return class_pick_concrete_type(index);
}

// A formation of `count` craft around `centre` facing it; every craft of it
// (the leader and the members listed after it).
std::vector<dynamic*> spawn_around(region* r, int race, int caste, int count, int type, const object_head* centre,
                                   double min_radii, double max_radii, int steps, dynamic* launcher) {
    // Stays empty for every refusal below, so callers can loop over the result without testing it.
    // A type of -1 from class_type_of is refused here as well.
    std::vector<dynamic*> made;
    if (!r || !centre || count <= 0 || type < 0 || !class_lookup_by_type(type)) return made;
    // The limits are multiples of the centre's radius: with 2 and 5 and a radius of 100, the shell
    // runs from 200 to 500.
    const vec3d offset = random_point_in_shell(min_radii * centre->radius, max_radii * centre->radius, steps);
    vec3d at = vec3d_add(centre->position, offset);
    // Over a surface the height is made positive and at least 152.4, since a random offset can
    // point below the ground.
    if (r->surface_kind != 0) at.z = std::max(std::fabs(at.z), 152.4);
    // Remembers the last object in the region before the spawn. The new craft are then everything
    // that follows it, which relies on the region adding new objects at the end of its list. If
    // the list was empty, everything from its head is new.
    dynamic* before_tail = nullptr;
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) before_tail = d;
    dynamic* leader = r->spawn_formation(race, caste, count, at, centre->position, type, nullptr,
                                         launcher, false, false);
    if (!leader) return made;
    for (dynamic* d = before_tail ? dynamic_resolve(before_tail->next) : dynamic_resolve(r->objects); d;
         d = dynamic_resolve(d->next))
        made.push_back(d);
    return made;
}

// The stores actions (47-50): each moves cargo through the shared scratch
// table. The pairs (item, quantity) follow the count; the record's length
// was checked against them by the walk.
void store_pairs(const action& a, size_t count_at, int sign) {
    // With the count at 3, the first item is at 5 and its quantity at 7, the next item at 9. A
    // count of zero or less does nothing.
    const int n = a.i16(count_at);
    for (int k = 0; k < n; ++k) {
        const int item = a.i16(count_at + 2 + 4 * size_t(k));
        const int quantity = a.i16(count_at + 4 + 4 * size_t(k));
        // The item indexes the scratch table, so an unknown one is passed over and the remaining
        // pairs still apply.
        if (item < 0 || item >= cargo_item_types) continue;
        // Taking away stops at zero: 5 in the table less 8 leaves 0. Adding is held to the range
        // of int16_t, so the cast on the next line cannot wrap.
        const int v = std::clamp(cargo_scratch[item] + sign * quantity, sign < 0 ? 0 : -32768, 32767);
        cargo_scratch[item] = int16_t(v);
    }
}
// The scratch table is shared, so it is cleared before this object's cargo is loaded; leftovers of
// an earlier action would otherwise be written into this hold. The order is clear, load, change,
// write back.
void change_stores(dynamic* d, const action& a, size_t count_at, int sign) {
    if (!d) return;
    cargo_scratch_clear();
    cargo_to_scratch(*d);
    store_pairs(a, count_at, sign);
    cargo_from_scratch(*d);
    d->bump_contents_revision();
}

// Destroy planet: the surface's planet takes its destroyed form, the screen
// flashes white, and everything on the surface but the script's own object
// goes (players and people die, the rest vanishes).
void destroy_planet(region* r, dynamic* self) {
    // Does nothing for a region that is null or not a surface, so a bad region index in a script
    // is harmless to space regions.
    if (!region_is_surface(r)) return;
    r->flags = int16_t(r->flags | 0x20);
    if (dynamics_import.planet_set_destroyed) dynamics_import.planet_set_destroyed(r->name());
    if (damage_import.screen_flash) damage_import.screen_flash(1);
    sound_play("EXPLODE_PLANET3.WAV", nullptr, nullptr, 0.0f, 0.9f, 0);
    // Collected first: a death or a vanish may relink the list.
    std::vector<dynamic*> doomed;
    // Self is kept out, as is each object the player_spared import picks, when that import is set.
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next))
        if (d != self && !(world_import.player_spared && world_import.player_spared(d))) doomed.push_back(d);
    for (dynamic* d : doomed) {
        // Objects with an owner slot or a person id are destroyed, so their death is processed;
        // the others just vanish.
        if (d->owner_slot >= 0 || d->person_id >= 0) d->destroy(nullptr, false, "RANDOM Weapon");
        else d->vanish();
    }
    // Takes the first tag each time round, and removing it is what ends the loop. The tag's object
    // is resolved before the tag goes. An object already in `doomed` is not made to vanish a
    // second time.
    while (ti_tag* tag = ti_tag_from_handle(r->ti_tags)) {
        dynamic* d = as_full_dynamic(head_resolve(tag->object));
        r->remove_ti_tag(tag);
        if (d && d != self && std::find(doomed.begin(), doomed.end(), d) == doomed.end()) d->vanish();
    }
    r->purge_dead(false);
}

// Carries out one record. The caller has checked that the code is an action and that the whole
// record lies in the script, so operands are read here without tests. The numbers in the cases are
// byte offsets from the code, following the record's layout. An operand that resolves to no object
// makes the action do nothing, unless a case says otherwise.
void perform(action& a) {
    dynamic* self = a.self;
    const int code = a.code();
    switch (code) {
    case 12:  // escort
        // A zero byte releases the craft: it loses its target, leader and goal and gets order 4.
        // With the byte set, an unknown leader changes nothing.
        if (a.u8(3)) {
            if (dynamic* leader = a.full(1)) set_leader(*self, leader);
        } else {
            self->order = 4;
            set_target(*self, nullptr);
            self->leader = {};
            self->goal = {};
        }
        return;
    case 14:  // jump: into a location, or after an object
        if (object_core* to = any_target(self, a.i16(1))) order_fly_to(*self, to);
        return;
    case 15:
        if (dynamic* d = a.full(1)) {
            set_target(*d, nullptr);
            d->leader = {};
            d->goal = {};
            if (object_head* near = a.any(3)) {
                // A run's first path point starts a new path.
                if (!script_path_started) clear_path_points(*d);
                script_path_started = true;
                // The script id of the nearby object is stored with the point; the last argument
                // is 1 when the record's byte is set and 2 when it is not.
                add_path_point(*d, near->position, a.i16(3), a.u8(5) ? 1 : 2);
            }
            // State and order are set even when the nearby object was not found; the craft then
            // follows whatever path points it already has.
            d->state = 8;
            d->order = 13;
        }
        return;
    case 16:
        if (dynamic* d = a.full(1)) {
            // A run's first path point starts a new path.
            if (script_navigate_on_planet(*d, script_string(a.u16(5)), a.f32(7), a.f32(11), a.i32(15), a.i16(19),
                                          a.u8(21) != 0, !script_path_started))
                script_path_started = true;
        }
        return;
    case 17:
        if (dynamic* station = a.full(1)) order_dock(*self, station, a.i32(3), 0);
        return;
    case 18:
        order_goto_region(*self, a.region_operand(1));
        return;
    case 52:  // resupply: the craft docks at the station
        // The operands name both craft and station, so the order goes to that craft and not to
        // self. The layout "dwwb" puts them at 5 and 7, after the i32.
        if (dynamic *craft = a.full(5), *station = a.full(7); craft && station) order_dock(*craft, station, a.i32(1), a.u8(9));
        return;
    case 73:
        // The destination at 4 may resolve to null and is passed on like that; the byte at 6 is
        // the script code for the arrival.
        tow(*self, any_target(self, a.i16(1)), 0, any_target(self, a.i16(4)), a.u8(6));
        return;
    case 74:
        order_patrol(*self, a.region_operand(1));
        return;
    case 75: case 76: case 77: case 78: case 79: case 80:
        hunt_order(*self, code, a.region_operand(1), a.u8(3));
        return;
    case 82:
        if (object_core* target = any_target(self, a.i16(1))) order_strike(*self, target);
        return;
    case 83:
        if (dynamic* other = a.full(1)) order_escort(*self, other);
        return;
    case 128:
        if (object_core* target = any_target(self, a.i16(1))) order_recover(*self, target, a.u8(3));
        return;
    case 146:  // dockwith: mode 2 stays for good
        // Mode 2 is passed on as a stay of -1, and any other mode as 0.
        if (dynamic* station = a.full(1)) order_dock(*self, station, a.u8(3) == 2 ? -1 : 0, 0);
        return;
    case 54: {  // alliance: only the one direction, inside the table
        const int row = a.i16(1), column = a.i16(3);
        // Both indexes are checked because they address the relations table directly. The opposite
        // entry, [column][row], keeps its value, so a mutual change takes two records.
        if (row >= 0 && row < alliance_races && column >= 0 && column < alliance_races)
            race_relations[row][column] = uint8_t(a.i16(5));
        return;
    }
    case 55:
        if (dynamic* d = a.full(1)) d->activate();
        return;
    case 56: {
        const int r = a.i16(2);
        // A negative region switches autogen as a whole. Otherwise only that region's flag 0x8
        // changes, and it works the other way round: a byte of 1 clears the bit and 0 sets it.
        if (r < 0) {
            ag_enabled = a.u8(1);
            if (program_log) log_printf("autogen now %s\n", on_off(a.u8(1)));
        } else if (region* g = region_from_handle(region_handle(r))) {
            g->flags = int16_t(a.u8(1) ? g->flags & ~0x8 : g->flags | 0x8);
        }
        return;
    }
    case 57:
        if (dynamic* d = a.full(1)) d->deactivate();
        return;
    case 58:
    case 59: {
        const char* text = script_string(a.u16(2));
        const char* voice = script_string(a.u16(4));
        // An empty voice string is replaced by this sound.
        if (!*voice) voice = "MENU_SELECT.WAV";
        int channel = a.i8(1);
        if (program_log) log_printf("broadcast %d,%s,%s\n", channel, text, voice);
        // Channel 0 is changed only after the log line, so the log shows the number as the script
        // has it.
        if (channel == 0) channel = -34;
        if (world_import.radio_message_post) world_import.radio_message_post(channel, text, voice, nullptr, 1000, 15, 0);
        return;
    }
    case 61:
        if (dynamic* d = a.full(1)) {
            const int mode = a.u8(7);
            if (mode == 2) {
                flee(*d);
            } else {
                // The added 1 means a delay of 0 still leaves a lifetime of 1. Mode 2 never gets
                // here: that object flees and keeps its lifetime.
                d->lifetime = a.i32(3) + 1;
                if (mode == 0) d->class_byte_1543 = 0;
            }
        }
        return;
    case 62:
        flee(*self);
        return;
    case 63: {  // launch
        region* r = region_from_handle(self->region);
        // A negative caste means the launcher's own.
        const int caste = a.i16(1) < 0 ? self->caste : a.i16(1);
        const int cls = a.i16(3);
        // A negative class is a place in the class tree, counted from -1: -1 is index 0 and -5 is
        // index 4. Zero and above is an object type taken as it is.
        const int type = cls < 0 ? class_type_of(-(cls + 1)) : cls;
        if (program_log) log_printf("%s", script_action_text(a.s, a.at).c_str());
        // Each craft of the formation, the leader included, gets the same order with the same four
        // operands.
        for (dynamic* craft : spawn_around(r, self->race, caste, a.i16(5), type, self, 2, 5, 10, self))
            launch_order(self, craft, a.u8(7), a.i16(8), a.i16(10), a.i16(12), a.i16(14));
        return;
    }
    case 65:
        if (dynamic* d = a.full(2)) {
            d->invulnerable = a.u8(1);
            if (program_log) log_printf("invincible %s %s\n", name_of(d), on_off(a.u8(1)));
        }
        return;
    case 66:
        if (dynamic* d = a.full(2)) {
            d->relation_filter = a.u8(1);
            if (program_log) log_printf("ignore %s %s\n", name_of(d), on_off(a.u8(1)));
        }
        return;
    case 67:
    case 129:
        if (mission_local_player()) gamer->add_violation(code == 67 ? int16_t(a.i32(1)) : -a.i32(1));
        return;
    case 68:
    case 69:
        // The amount is negated after widening, because the lowest 32-bit value has no positive
        // counterpart in 32 bits.
        if (mission_local_player()) gamer->points = add_saturated(gamer->points, code == 68 ? int64_t(a.i32(1)) : -int64_t(a.i32(1)));
        return;
    case 70:
        if (mission_local_player()) {
            // Moves the status only between 0 and 1. A player with another status keeps it,
            // whichever byte the script gives.
            if (a.u8(1) && gamer->status == 0) gamer->status = 1;
            else if (!a.u8(1) && gamer->status == 1) gamer->status = 0;
        }
        return;
    case 81:
        // The script's home is taken only when the craft has none, and -1 stands for no home
        // given. The craft breaks off in every case.
        if (!self->home && a.i16(1) != -1)
            if (object_head* home = a.any(1)) self->home = head_handle(home);
        break_off(*self);
        return;
    case 84:
    case 86:
    case 88:
    case 89:
    case 131:
        if (dynamic* d = a.full(2)) {
            const uint8_t v = a.u8(1);
            const char* word = code == 84 ? "halt" : code == 86 ? "cloaking" : code == 88 ? "weapons" : code == 89 ? "launches" : "slave";
            if (code == 84) d->hold_position = v;
            // The cloak, weapons and bays switches are stored inverted: the script's 1 for on
            // becomes 0 and its 0 becomes 1. Hold position and taking orders are stored as given.
            if (code == 86) d->cloak_switch = v ^ 1;
            if (code == 88) d->weapons_switch = v ^ 1;
            if (code == 89) d->bays_switch = v ^ 1;
            if (code == 131) d->takes_orders = v;
            if (program_log) {
                if (code == 131) log_printf("slave %s %s\n", name_of(d), on_off(v));
                else log_printf("%s %s %d\n", word, name_of(d), v);
            }
        }
        return;
    case 85:
        if (dynamic* d = a.full(2)) {
            d->surrendered = a.u8(1);
            if (program_log) log_printf("sos_emit %s %d\n", name_of(d), a.u8(1));
            // Only the lowest bit decides about the script flag and the announcement, while
            // `surrendered` keeps the whole byte. Clearing sends no message.
            if (a.u8(1) & 1) {
                script_flags_set(flag_sos, d->script_id_main);
                // A probe of the player's in the region hears the call.
                const std::string text = std::string(name_of(d)) + " is emitting an SOS signal";
                probe_announce_in_region(region_from_handle(d->region), text.c_str());
            } else {
                script_flags_clear(flag_sos, d->script_id_main);
            }
        }
        return;
    case 87:
        if (dynamic* d = a.full(2)) {
            if (a.u8(1)) cloak_now(*d);
            else cloak_off_now(*d);
            if (program_log) log_printf("cloak %s %d\n", name_of(d), a.u8(1));
        }
        return;
    case 90: case 91: case 92: case 93: case 94: case 95: case 96: case 97: case 98: {
        // Codes 90 to 98 map to nine neighbouring bits: 90 gives 0x40, 91 gives 0x80 and 98 gives
        // 0x4000.
        const uint32_t bit = 0x40u << (code - 90);
        if (a.u8(1)) script_flags_set_for(bit, self, a.i16(2));
        else script_flags_clear_for(bit, self, a.i16(2));
        if (program_log) log_printf("flag%d %d %s\n", code - 89, a.i16(2), a.u8(1) ? "SET" : "CLEARED");
        return;
    }
    case 102: {  // signal
        const int16_t key = a.i16(1);
        const int32_t delay = a.i32(3);
        if (program_log) log_printf("signal...event %d ", key);
        // A signal whose key is already waiting in the minute queue is dropped, whether delayed or
        // not, so repeated signals do not pile up. With a delay of 0 the event skips the queue and
        // goes straight to script_user_event.
        if (!event_id_pending(minute_event_queue, key)) {
            if (delay != 0) {
                event_post(event_one_off, nullptr, game_clock_minutes() + delay, minute_event_queue, 0, key, 0);
                if (program_log) log_printf("adding %d minutes\n", delay);
            } else {
                if (program_log) log_printf("as user event\n");
                script_user_event(key);
            }
        }
        if (program_log) log_printf("\n");
        return;
    }
    case 103:
        if (dynamic* d = a.full(1); d && program_log) log_printf("sleep %s ON\n", name_of(d));
        return;
    case 104:
        if (dynamic* d = a.full(1)) {
            if (program_log) log_printf("sleep %s OFF\n", name_of(d));
            // A running countdown is cut to 1; a countdown of 0 is not started, unlike in the
            // rebuild action below.
            if (d->rebuild_countdown != 0) d->rebuild_countdown = 1;
        }
        return;
    case 105:
        if (object_head* o = a.any(1)) {
            // Any object is made active again, but only a full object has a countdown to set.
            static_cast<object_core*>(o)->life = life_active;
            if (dynamic* d = as_full_dynamic(o)) d->rebuild_countdown = 1;
        }
        return;
    case 106: {
        mission_objectives_state& m = mission_objectives;
        // Without objectives the last index would come out as -1, so the state is left alone.
        if (m.objectives.empty()) return;
        m.current = int32_t(m.objectives.size()) - 1;
        m.phase = objective_completed;
        m.next_time = 0;
        // The byte 1 changes the phase from completed to finished, and only where there is a local
        // player.
        if (a.u8(1) == 1 && mission_local_player()) m.phase = objective_finished;
        return;
    }
    case 107:
        // Works only once the current objective has ended; in any other phase the record has no
        // effect.
        if (mission_objectives.phase == objective_ended) mission_objectives.next_time = 1;
        return;
    case 108:
        mission_objectives.skip_allowed = a.u8(1) != 0;
        return;
    case 109:
    case 110:
        if (mission_local_player()) {
            // The profile takes effect at once, while the career number in the byte is only
            // written to the recorded calls.
            script_gear_profile = a.i16(2);
            defer(std::string(code == 109 ? "set_career " : "set_career_f ") + std::to_string(a.u8(1)) + " " +
                  std::to_string(a.i16(2)));
        }
        return;
    case 111:  // outside the eight medals nothing is awarded
        if (mission_local_player() && gamer->status != 1 && gamer->status != 5) sr_award_medal(a.u8(1), a.u8(2));
        return;
    case 121:  // the first fighter's loadout
        if (gamer) {
            gamer->fc[0].set_loadout(a.u8(1));
            // A fighter out in the world carries the new stores at once; one
            // aboard gets its list when it launches.
            if (craft_record* first = craft_record_at(1); first && first->slot_state != slot_aboard)
                first->build_store_list();
        }
        return;
    case 123:
        if (mission_local_player()) sr_damage_system(a.u8(1), a.u8(2), a.i8(3));
        return;
    case 133:
    case 134:
        if (mission_local_player()) {
            // No list of playable castes exists apart from the caste table,
            // so a caste's index is the caste itself.
            if (code == 133) gamer->race = int16_t(alliance_random_race(a.u8(1)));
            else gamer->caste = int16_t(alliance_random_caste(a.u8(1)));
            sr_player_identity_changed();
        }
        return;
    case 112:
        // Posts a reset for the object that made the last detection, with the offset of its
        // handler, after the given minutes. When that detector no longer exists nothing is posted.
        if (dynamic* detector = dynamic_resolve(script_detection.detector))
            event_post(event_rst_detect, detector, game_clock_minutes() + a.i32(1), minute_event_queue,
                       script_detection.handler_offset, 0, 0);
        return;
    case 113:
        if (dynamic* d = a.full(1)) d->attack_announced = 0;
        return;
    case 114: {  // create_hostile
        dynamic* player = dynamics_player_craft();
        // A negative id puts the hostiles around the player. Even when another object is named,
        // they are spawned in the region of the player's craft, so without a player craft nothing
        // appears.
        const object_head* near = a.i16(9) < 0 ? player : a.any(9);
        region* r = player ? region_from_handle(player->region) : nullptr;
        if (near && r)
            spawn_around(r, a.i16(1) & 0xff, a.i16(3) & 0xff, a.i16(7), class_type_of(a.i16(5)), near, 50,
                         500, 100, nullptr);
        return;
    }
    case 115:
    case 116:
    case 117:
        // The first argument is the kind of visitor: 2 for an intruder, 1 for a prisoner, 0 for a
        // guest. When nobody was removed the next record is passed over, so a script can put there
        // what should follow only on success.
        if (!visitor_remove(code == 115 ? 2 : code == 116 ? 1 : 0, a.u16(1), -1)) a.skip_next = true;
        return;
    case 118: {
        const region* own = region_from_handle(self->region);
        const craft_record* carrier = craft_record_at(0);
        // An intruder can come aboard only while self and the carrier, craft record 0, are in the
        // same region. Being apart counts as a failure and skips the next record.
        const bool there = own && carrier && region_from_handle(carrier->region) == own;
        if (!there || !visitor_add(2, a.u16(1), a.u16(3), nullptr)) a.skip_next = true;
        return;
    }
    case 119:
        if (!visitor_add(1, a.u16(1), a.u16(3), nullptr)) a.skip_next = true;
        return;
    case 120:
        if (!visitor_add(0, a.u16(1), a.u16(3), script_string(a.u16(5)))) a.skip_next = true;
        return;
    case 124:  // damage object
        if (object_head* o = a.any(1)) {
            dynamic* d = as_full_dynamic(o);
            if (!d) return;
            // Percent of the maximum: 50 with a maximum of 800 sets 400. A negative byte leaves
            // the value as it is, and the 64-bit product cannot overflow.
            if (a.i8(3) >= 0) d->shield = int32_t(int64_t(d->shield_max) * a.i8(3) / 100);
            if (a.i8(4) >= 0) d->armour = int32_t(int64_t(d->armour_max) * a.i8(4) / 100);
            const objdef* def = d->definition();
            int mask = def ? def->subsystem_mask() : 0;
            // An object with bit 0x10 is treated as having the systems part, 0x8, as well.
            if (mask & 0x10) mask |= 0x8;
            const int all = a.i8(9);
            // Writes a part's health only if the object has that part and the value is not
            // negative.
            auto set = [&](uint8_t& field, int bit, int value) {
                if ((mask & bit) && value >= 0) field = uint8_t(value);
            };
            // The last byte sets all four parts to one value and overrides the single ones; a
            // negative byte hands over to them. They are not stored in the order of the calls:
            // engines are at 5, structure at 6, weapons at 7 and systems at 8.
            if (all < 0) {
                set(d->health_structure, 0x1, a.i8(6));
                set(d->health_weapons, 0x2, a.i8(7));
                set(d->health_engines, 0x4, a.i8(5));
                set(d->health_systems, 0x8, a.i8(8));
            } else {
                for (auto [field, bit] : {std::pair{&d->health_structure, 0x1}, {&d->health_weapons, 0x2},
                                          {&d->health_engines, 0x4}, {&d->health_systems, 0x8}})
                    set(*field, bit, all);
            }
            // Comes after all the fields are written, so the condition is worked out from the new
            // values.
            d->update_condition();
        }
        return;
    case 126:  // relocate
        if (dynamic* d = a.full(1)) {
            // Mode 1 places the object at a zone of a region given by index; any other mode puts
            // it beside another object.
            if (a.u8(3) == 1) {
                region* from = region_from_handle(d->region);
                // An index outside the region table gives null, and the object is then placed
                // within the region it is already in.
                region* dest = a.i16(4) >= 0 && a.i16(4) < region_count ? &regions[a.i16(4)] : nullptr;
                if (dest && from != dest) {
                    // Removed from the old region before it is added to the new one, so it never
                    // stands in two lists. The placement below reads d->region, so the move has to
                    // come first.
                    if (from) from->remove_dynamic(d, false);
                    dest->add_dynamic(d, nullptr);
                }
                // The path-point id stands in the heading's place.
                place_in_mzone(*d, region_from_handle(d->region), script_string(a.u16(6)), a.f32(8), a.f32(12),
                               float(a.i32(16)), a.i16(20));
            } else if (object_head* to = a.any(4)) {
                region* from = region_from_handle(d->region);
                region* dest = region_from_handle(static_cast<object_core*>(to)->region);
                if (dest && from != dest) {
                    if (from) from->remove_dynamic(d, false);
                    dest->add_dynamic(d, nullptr);
                }
                vec3d dir = random_point_in_shell(0.5, 1.0, 100);
                // Over a surface the direction is made level, so that the object lands beside its
                // target and not above or below it. This is done before the length is taken, to
                // keep the distance right.
                if (dest && dest->surface_kind != 0) dir.z = 0;
                const double len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
                // Five percent more than the two radii together, so the objects do not overlap:
                // radii 100 and 300 give 420.
                const double reach = (double(d->radius) + double(to->radius)) * 1.05;
                // A direction of length zero cannot be scaled, so the x axis is used instead.
                const vec3d offset = len > 0 ? vec3d(dir.x / len * reach, dir.y / len * reach, dir.z / len * reach)
                                             : vec3d(reach, 0, 0);
                d->place_facing(vec3d_add(to->position, offset), to->position);
            }
            // Done in both modes, and also when the target object was not found.
            script_flags_clear(flag_picked_up, d->script_id_main);
        }
        return;
    case 51:  // jettison_store: the cargo is emptied
        if (dynamic* d = a.full(1)) {
            // Writing back a freshly cleared table is what empties the hold.
            cargo_scratch_clear();
            cargo_from_scratch(*d);
            d->bump_contents_revision();
        }
        return;
    case 125:  // repair object
        if (dynamic* d = as_full_dynamic(a.any(1))) repair(*d);
        return;
    case 145:
        if (mission_local_player()) fleet_command_switch = a.u8(1) != 0;
        return;
    case 122:  // fleetrtb
        recall_flight_group(a.i16(1));
        return;
    case 127:
        return;
    case 130:
        capture(*self, a.full(1));
        return;
    case 132:
        if (mission_local_player()) gamer->rank = a.u8(1);
        return;
    case 138:
        // The remainder keeps the value from 0 to 6: a byte of 9 gives 2.
        script_weather = a.u8(1) % 7;
        return;
    case 139:
        set_time_of_day(a.i16(1));
        return;
    case 140: {
        const char* sound = script_string(a.u16(1));
        const int repeats = a.u8(3);
        const int16_t volume = a.u8(8);
        event* posted = nullptr;
        // A count of 1 plays the sound at once. Other counts post an event that starts after the
        // delay and repeats at the same interval, with one less than the count: 5 posts 4, while 0
        // is passed as 0.
        if (repeats != 1)
            posted = event_post_sound(sound, dynamics_world_clock() + a.i32(4), timed_event_queue,
                                      int16_t(repeats == 0 ? 0 : repeats - 1), a.i32(4), volume, a.i16(9));
        // Also reached when posting gave no event, so the sound is then heard once instead of
        // being lost.
        if (!posted && event_sound_play) event_sound_play(sound, volume);
        return;
    }
    case 141:
    case 142:
        if (mission_local_player()) {
            char* field = code == 141 ? gamer->name : gamer->asset_name;
            std::snprintf(field, sizeof gamer->name, "%s", script_string(a.u16(1)));
        }
        return;
    case 47:
    case 48:
        change_stores(a.full(1), a, 3, a.code() == 47 ? 1 : -1);
        return;
    case 49:
        // Both ends must resolve before either is changed; otherwise cargo would appear from
        // nowhere or disappear.
        if (dynamic* from = a.full(1); from && a.full(3)) {
            change_stores(a.full(3), a, 5, 1);
            change_stores(from, a, 5, -1);
        }
        return;
    case 50:
        // Moving everything from an object to itself is refused: its cargo would be loaded twice
        // and then emptied.
        if (dynamic *from = a.full(1), *to = a.full(3); from && to && from != to) {
            cargo_scratch_clear();
            cargo_to_scratch(*from);
            cargo_to_scratch(*to);
            cargo_from_scratch(*to);
            to->bump_contents_revision();
            // The table still holds the combined cargo at this point. It is cleared so that the
            // next line writes an empty hold to the source.
            cargo_scratch_clear();
            cargo_from_scratch(*from);
            from->bump_contents_revision();
        }
        return;
    case 143:
        if (object_head* o = a.any(1)) {
            auto* c = static_cast<object_core*>(o);
            c->race = uint8_t(a.i16(3));
            c->caste = uint8_t(a.i16(5));
        }
        return;
    // Does nothing here, because the jump is made by step_in when the run moves on from this
    // record.
    case 163:
        return;
    case 64:  // patrolz: the target's patrol-zone list replaced
        if (dynamic* d = a.full(1)) script_set_patrol_regions(*d, a);
        return;
    case 144:
        destroy_planet(region_from_handle(region_handle(a.i16(1))), self);
        return;
    default:
        // The orders, stores, careers, planets and player records whose
        // subsystems are not built yet: the call is recorded.
        defer_action(a);
        return;
    }
}

}  // namespace

// Text of a record for the log. Operands are read without a length test, so the caller must have
// checked the record first. The launch text ends with a line break of its own, the others do not.
std::string script_action_text(std::span<const uint8_t> s, size_t at) {
    char text[512];
    const int code = s[at];
    switch (code) {
    case 63:
        std::snprintf(text, sizeof text, "Launch %d,%d,%d,%d,%d,%d,%d,%d\n", script_i16(s, at + 1),
                      script_i16(s, at + 3), script_i16(s, at + 5), int(s[at + 7]), script_i16(s, at + 8),
                      script_i16(s, at + 10), script_i16(s, at + 12), script_i16(s, at + 14));
        return text;
    case 138:
        return "Set Weather " + std::to_string(s[at + 1] % 7);
    case 139:
        return "Set TOD";
    case 140:
        // The sound's name has no length limit of its own, so the text is cut to fit the buffer.
        std::snprintf(text, sizeof text, "Set Sound %s %d,%d,%d,%d", script_string(uint16_t(script_i16(s, at + 1))),
                      int(s[at + 3]), script_i32(s, at + 4), int(s[at + 8]), int(uint16_t(script_i16(s, at + 9))));
        return text;
    default: {
        const char* name = script_opcode_name(uint8_t(code));
        // A code without a name is shown as its number in brackets, such as "(157)".
        return *name ? std::string(name) : "(" + std::to_string(code) + ")";
    }
    }
}

namespace {

// Offset of the record after the one at `at`, or -1 where the walk ends. The bytes come from
// owner's script; self is used only for the log line. A skip record is the one case where the next
// record is not simply the neighbour.
long step_in(const dynamic* owner, const dynamic* self, size_t at) {
    const std::span<const uint8_t> s = object_script(owner);
    if (at >= s.size()) return -1;
    if (s[at] != script_code::skip) return script_next_record(s, at);
    if (script_record_length(s, at) == 0) return -1;
    // The jump counts from the end of the 3-byte skip record: at offset 40 with a length of 10,
    // the walk goes on at 40 + 3 + 10 = 53.
    const int16_t length = script_i16(s, at + 1);
    // A jump backwards or out of the script ends the walk.
    if (length < 0 || at + 3 + size_t(length) >= s.size()) return -1;
    if (program_log) log_printf("Script for %s skipping\n", name_of(self));
    return long(at + 3 + size_t(length));
}

}  // namespace

long script_step(dynamic* self, size_t at) { return step_in(self, self, at); }

void script_run(dynamic* self, size_t header) { script_run_for(self, self, header); }

// Runs the body of the handler whose header is at `header`. Self performs the actions while the
// records come from owner's script, which may be another object's. The walk steps over the header,
// then alternates between settling conditions and performing one action, and ends at the first
// record that may not stand in a body, such as the next handler's header.
void script_run_for(dynamic* self, const dynamic* owner, size_t header) {
    if (!self || !owner || !owner->script) return;
    // An action can start another run, so handlers that set each other off could nest without end.
    // The run is refused before the counter is raised, so nothing has to be undone.
    if (script_run_depth >= script_max_depth) {
        if (program_log)
            log_printf("SCRIPT ERROR: %s handlers nest deeper than %d runs; this one is dropped\n", name_of(self),
                       script_max_depth);
        return;
    }
    ++script_run_depth;
    // Kept on the stack so that a nested run can start a path of its own without making the outer
    // run forget the one it has begun.
    const bool outer_path_started = script_path_started;
    script_path_started = false;
    // Handles are taken before the first action, because an action may destroy either object;
    // afterwards they show whether the pointers still hold.
    const platform::handle32 me = head_handle(self), holder = head_handle(owner);
    long p = step_in(owner, self, header);
    while (p >= 0) {
        // Fetched again for each action, since the one before may have replaced the script's
        // block.
        std::span<const uint8_t> s = object_script(owner);
        // Several conditions may stand in a row, and each is settled here before an action is
        // performed. An offset that is not negative is always inside the script, so the code byte
        // can be read.
        while (p >= 0 && (s[size_t(p)] == script_code::if_holds || s[size_t(p)] == script_code::if_fails)) {
            const size_t at = size_t(p);
            // The operands below need all 8 bytes, so a condition cut off by the script's end
            // stops the run.
            if (script_record_length(s, at) == 0) {
                p = -1;
                break;
            }
            const int kind = s[at + 1];
            const int16_t arg1 = script_i16(s, at + 2), arg2 = script_i16(s, at + 4), length = script_i16(s, at + 6);
            const bool holds = script_condition_holds(self, kind, arg1, arg2);
            // if_holds skips its branch when the condition fails, if_fails when it holds.
            const bool skip = s[at] == script_code::if_holds ? !holds : holds;
            if (program_log)
                log_printf("script (cond: %d,%d) branch %staken for %s\n", kind, arg1, skip ? "" : "not ", name_of(self));
            // The branch follows the 8-byte record. At offset 100 with a length of 12, a taken
            // branch starts at 108 and a skipped one continues at 120. A negative length moves
            // past the script's end and so ends the run instead of jumping back.
            size_t next = at + 8;
            if (skip) next += length < 0 ? s.size() : size_t(length);
            p = next < s.size() ? long(next) : -1;
        }
        if (p < 0) break;
        const size_t at = size_t(p);
        if (!script_is_action(s[at]) || script_record_length(s, at) == 0) break;
        if (program_log) log_printf("Script action for %s:%s\n", name_of(self), script_action_text(s, at).c_str());
        // Tested after the log line, so a "return" shows in the log but never reaches perform.
        if (s[at] == script_code::return_) break;
        action a{self, s, at};
        perform(a);
        // An action may end self or the script's owner.
        if (dynamic_resolve(me) != self || dynamic_resolve(holder) != owner || !owner->script) break;
        p = step_in(owner, self, at);
        // After a failed visitor action one more step is made, so the record at p is passed over.
        // If that record is a skip, its jump is followed.
        if (a.skip_next && p >= 0) p = step_in(owner, self, size_t(p));
    }
    // Every way out of the loop is a break that leads here. A return from inside it would leave
    // the depth counter raised and the outer run's path flag lost.
    script_path_started = outer_path_started;
    --script_run_depth;
}

// Adds a path point at a named zone of the planet whose region the craft is in. It returns false,
// with the craft untouched, when there is no region or the zone cannot be found; the script action
// uses that to decide whether a path has been started.
bool script_navigate_on_planet(dynamic& d, const char* zone, float x, float y, int32_t height_feet, int16_t key,
                               bool land, bool new_path) {
    const region* r = region_from_handle(d.region);
    int gx = 0, gy = 0;
    double half = 0;
    if (!r || !dynamics_import.planet_find_mzone || !dynamics_import.planet_find_mzone(r->name(), zone, &gx, &gy, &half))
        return false;
    // The height comes in feet and is turned into metres: 500 becomes 152.4.
    const vec3d point = mzone_point(gx, gy, half, double(x), double(y), double(height_feet) * 0.3048);
    // The old path is dropped only now that the zone is known, so a bad name does not cost the
    // craft its present path.
    if (new_path) clear_path_points(d);
    add_path_point(d, point, key, land ? 1 : 0);
    // The same state and order as the "navigate near" action sets, so both kinds of point are
    // flown as one path.
    d.state = 8;
    d.order = 13;
    log_printf("NAVIGATE TO %s %s (%f,%f) %d %s\n", full_name(&d), zone ? zone : "", double(x), double(y), height_feet,
               land ? "LAND" : "");
    return true;
}
