// The input script of qvworld and of a test client (see input_script.h).
#include "game/input_script.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <sstream>
#include <utility>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "game/key_input.h"
#include "game/station_menu.h"
#include "player/player.h"
#include "world/world.h"

namespace {

// Characters of text events not yet typed.
std::string typed_pending;

bool number(const std::string& text, long low, long high, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end || v < low || v > high) return false;
    out = v;
    return true;
}

// A scan code or a key name of the configuration (without case).
int key_code(const std::string& text) {
    long v = 0;
    if (text.size() > 1 && number(text, 1, key_name_count - 1, v)) return int(v);
    for (int i = 1; i < key_name_count; ++i)
        if (key_names[i][0] && strcasecmp(key_names[i], text.c_str()) == 0) return i;
    return 0;
}

// A typed key: a key with any of the prefixes "SHIFT+", "ALT+" and "CTRL+",
// which add 100, 200 and 400 to its code as the key queue does.
int typed_code(std::string text) {
    int extra = 0;
    // The added values share bits (100 and 200): each prefix is counted once
    // by its own flag.
    bool seen[3] = {};
    for (bool again = true; again;) {
        again = false;
        int k = 0;
        for (const auto& [prefix, add] : {std::pair<const char*, int>{"SHIFT+", 100}, {"ALT+", 200}, {"CTRL+", 400}}) {
            const size_t n = std::strlen(prefix);
            const int which = k++;
            if (text.size() > n && strncasecmp(text.c_str(), prefix, n) == 0 && !seen[which]) {
                seen[which] = true;
                extra += add;
                text.erase(0, n);
                again = true;
            }
        }
    }
    const int code = key_code(text);
    return code && code < 100 ? code + extra : extra ? 0 : code;
}

// The power system of launch control.
constexpr int flight_deck_power_system = 14;

// The operations a call line may name, with the highest argument each
// takes (-1: none).
struct call_row {
    const char* name;
    long high;
};
constexpr call_row call_rows[] = {{"launch_fighter", 15},      {"launch_support_craft", 15}, {"player_switch_craft", 66},
                                  {"player_target", 66},       {"transit_player_dock", -1},
                                  {"player_target_object", 9999}, {"player_target_location", 9999},
                                  {"carrier_destroyed", -1}, {"planetfall", 9999},
                                  {"transit_return_to_space", -1}, {"transit_player_eject", -1},
                                  {"flight_deck_power", 10},
                                  {"skip_minutes", 32767}, {"wait_players", 32},
                                  {"hurt_pilot", 15},          {"kill_pilot", 15},
                                  {"kill_commander", -1},      {"queue_missile", 9999},
                                  {"hurt_commander", 100},     {"station_service", -1},
                                  {"station_menu", 4},         {"gesture", 12},
                                  {"carrier_fly_to", 9999},   {"teleport_to_object", 9999},
                                  {"face_object", 9999},      {"face_target", -1},
                                  {"player_target_person", 9999}, {"stray_past_edge", -1}};

// The carrier's missile launchers: its first twenty store slots.
constexpr int carrier_launcher_slots = 20;

// Object N of the craft's region (the dump's #N), or null.
dynamic* region_object(dynamic* craft, int n) {
    const region* r = craft ? region_from_handle(craft->region) : nullptr;
    dynamic* object = r ? dynamic_resolve(r->objects) : nullptr;
    for (int i = 0; object && i < n; ++i) object = dynamic_resolve(object->next);
    return object;
}

// The flown craft turns at once to aim its guns at `target`, as the player
// steers the sight onto it: the guns' rounds converge on the cockpit line at
// the target's distance, so that line is laid through the point where a
// round meets the target on its present course (the rounds carry the
// craft's own velocity, so the course counts relative to the craft).
void face_for_guns(dynamic& craft, const object_core& target) {
    const objdef* def = craft.definition();
    double speed = 0;
    if (def && def->mount_count > 0) {
        const std::span<uint8_t> bytes = block_bytes(craft.mounts);
        if (bytes.size() >= sizeof(mount_entry)) {
            mount_entry first;
            std::memcpy(&first, bytes.data(), sizeof first);
            if (const objdef* weapon = objdef_from_handle(objdef_handle(first.weapon_class)))
                speed = weapon->max_speed;
        }
    }
    vec3d aim = target.position;
    vec3d meet;
    double seconds = 0;
    if (speed > 0 && intercept_time(&meet, seconds, target.position, vec3d_sub(target.velocity, craft.velocity),
                                    craft.position, speed))
        aim = meet;
    const vec3d cockpit = def ? objdef_cockpit_point(*def) : vec3d();
    const vec3d beside(0, cockpit.y, cockpit.z);
    // The cockpit line's offset turns with the craft: a few rounds settle it.
    for (int i = 0; i < 3; ++i) {
        const vec3d line_start = vec3d_add(craft.position, obj_transform_rotate(beside, craft.transform));
        obj_transform_set_direction(craft.transform, vec3d_sub(aim, line_start));
    }
    craft.transform.origin = craft.position;
    craft.transform.rotated = 1;
}

// The pilot aboard fighter N, or null.
PERSON_CLASS* fighter_pilot(int fighter) {
    if (!gamer) return nullptr;
    const int index = gamer->fc_pilot_aboard(fighter);
    return index == 255 ? nullptr : gamer->pilot(index);
}

void run_call(const std::string& name, int value) {
    if (name == "launch_fighter") launch_fighter(value);
    else if (name == "launch_support_craft") launch_support_craft(value);
    else if (name == "player_switch_craft") player_switch_craft(value);
    else if (name == "transit_player_dock") transit_player_dock();
    else if (name == "carrier_destroyed") carrier_destroyed();
    else if (name == "transit_return_to_space") transit_return_to_space();
    else if (name == "transit_player_eject") transit_player_eject(true);
    else if (name == "flight_deck_power") {
        // The engineering menu's setting of launch control, which powers the
        // flight deck (5 lets fighters land at once); the gamer's limits and
        // the power balance hold as for any change.
        if (gamer)
            gamer->change_power(gamer->power_index_of(flight_deck_power_system),
                                value - gamer->system_power(flight_deck_power_system));
    } else if (name == "hurt_pilot") {
        // The pilot of fighter N wounded down to half his health.
        if (PERSON_CLASS* pilot = fighter_pilot(value); pilot && pilot->is_alive()) pilot->health = 50;
    } else if (name == "kill_pilot") {
        // Dead at his seat: he keeps his duty and his place aboard.
        if (PERSON_CLASS* pilot = fighter_pilot(value)) {
            pilot->health = 0;
            pilot->clear_flags(person_active);
        }
    } else if (name == "hurt_commander") {
        // The player's own body wounded to a health of N.
        if (PERSON_CLASS* self = gamer ? gamer->person(0) : nullptr; self && self->is_alive()) self->set_health(value);
    } else if (name == "gesture") {
        // The gesture keys' action on the body on foot: 3 salute, 6 wave,
        // 9 stay there, 12 follow me.
        dynamic* body = restart_player_craft();
        if (body && body->is_commander_body() && (value == 3 || value == 6 || value == 9 || value == 12))
            fp_gesture(*body, value, true);
    } else if (name == "carrier_fly_to") {
        // The carrier, left to its crew, flies to object N of the player's
        // region: it turns towards it and the helm sets cruise speed.
        craft_record* carrier = craft_record_at(0);
        dynamic* goal = region_object(carrier, value);
        if (!carrier || !goal || goal == carrier) return;
        order_fly_to(*carrier, goal);
        if (const objdef* def = carrier->definition()) carrier->current_speed = def->cruise_speed;
    } else if (name == "teleport_to_object") {
        // The program log's teleport key with object N of the player's region
        // as the HUD target: the body on foot beams to just before it.
        dynamic* body = restart_player_craft();
        dynamic* target = region_object(body, value);
        craft_record* record = body ? craft_record_of(body) : nullptr;
        if (body && body->is_person() && target && target != body && record) {
            record->craft_target = head_handle(target);
            player_teleport_to_target();
        }
    } else if (name == "face_object" && restart_player_craft() && restart_player_craft()->is_person()) {
        // The body on foot turns about its own up axis to face object N of
        // its region, as the mouse would turn it.
        dynamic* body = restart_player_craft();
        dynamic* target = region_object(body, value);
        if (target && target != body) {
            const vec3d up = body->transform.axis(2);
            const vec3d to = vec3d_sub(target->position, body->position);
            const vec3d ahead = vec3d_normalize(vec3d_sub(to, vec3d_scale(up, vec3d_dot(to, up))));
            if (vec3d_length(ahead) > 0.5f) {
                const vec3d right = vec3d_cross(up, ahead);
                body->transform.set_axis(0, ahead.x, ahead.y, ahead.z);
                body->transform.set_axis(1, right.x, right.y, right.z);
            }
        }
    } else if (name == "face_object" || name == "face_target") {
        // The flown craft's radar target (object N of its region, or the one
        // it has) and the craft turned to aim its guns at it.
        dynamic* craft = restart_player_craft();
        craft_record* record = craft ? craft_record_of(craft) : nullptr;
        if (!record) return;
        if (name == "face_object") {
            dynamic* target = region_object(craft, value);
            if (!target || target == craft) return;
            record->craft_target = head_handle(target);
        }
        if (const object_core* target = static_cast<const object_core*>(head_resolve(record->craft_target));
            target && target != craft)
            face_for_guns(*craft, *target);
    } else if (name == "station_service") {
        // The yes-answer to the station's question.
        player_station_service();
    } else if (name == "station_menu") {
        // Item N of the open station menu.
        if (popup_menu_chain && popup_menu_chain->handler == station_menu) station_menu(popup_menu_chain, value);
    } else if (name == "kill_commander") {
        // The player's own body killed, wherever it is.
        if (PERSON_CLASS* self = gamer ? gamer->person(0) : nullptr) self->kill();
    } else if (name == "skip_minutes") {
        // Minutes the command state passes at once at the next campaign step
        // (bays readied, repairs done), as the gamer's own pending minutes.
        if (gamer) gamer->skip_minutes = int16_t(value);
    } else if (name == "planetfall") {
        // The planetfall prompt's yes at any distance: the craft takes the
        // planet of its region's location N and flies down to it.
        dynamic* craft = restart_player_craft();
        const region* r = craft ? region_from_handle(craft->region) : nullptr;
        const std::span<region_location> locations = r ? region_locations(*r) : std::span<region_location>();
        if (size_t(value) < locations.size() && locations[size_t(value)].kind >= 1 && locations[size_t(value)].kind <= 3) {
            region_location& planet = locations[size_t(value)];
            set_planet_location(*craft, &planet);
            if (const object_core* o = static_cast<const object_core*>(head_resolve(planet.static_object)))
                transit_autopilot_to(o->position);
        }
    }
    else if (name == "player_target_object") {
        dynamic* craft = restart_player_craft();
        dynamic* target = region_object(craft, value);
        if (target && target != craft) craft->target = head_handle(target);
    } else if (name == "queue_missile") {
        // The target menus' fire control with a launcher's lamp lit: the
        // carrier's first free fire-control slot takes object N of the
        // player's region, fed by the first launcher holding a missile,
        // and locked as the sight locks it once the target is in view and
        // range (a headless run draws no sight).
        craft_record* carrier = craft_record_at(0);
        dynamic* target = region_object(restart_player_craft(), value);
        if (!gamer || !carrier || !target || target == carrier) return;
        int store = -1;
        for (int s = 0; s < carrier_launcher_slots && store < 0; ++s)
            if (item_class_index(gamer->weapon_items[s]) > 0) store = s;
        const std::span<target_slot> slots = carrier->targets();
        for (size_t i = 1; store >= 0 && i <= 8 && i < slots.size(); ++i) {
            if (head_resolve(slots[i].target)) continue;
            slots[i].clear();
            slots[i].target = head_handle(target);
            slots[i].store_slot = uint8_t(store);
            slots[i].state = 2;
            return;
        }
    } else if (name == "player_target_location") {
        dynamic* craft = restart_player_craft();
        const region* r = craft ? region_from_handle(craft->region) : nullptr;
        const std::span<region_location> locations = r ? region_locations(*r) : std::span<region_location>();
        if (size_t(value) < locations.size()) {
            craft->target = locations[size_t(value)].static_object;
            if (craft_record* record = craft_record_of(craft)) record->craft_target = craft->target;
        }
    } else if (name == "player_target_person") {
        // The person N of the player's region (the dump's #N) becomes the
        // player's target, as the on-foot aim picks one: the one a gesture
        // addresses.
        dynamic* craft = restart_player_craft();
        dynamic* target = region_object(craft, value);
        craft_record* record = craft ? craft_record_of(craft) : nullptr;
        if (record && target && target != craft && target->is_person()) record->craft_target = head_handle(target);
    } else if (name == "stray_past_edge") {
        // The flown craft carried a little past its region's edge along x,
        // where a long flight away from the centre would take it.
        if (dynamic* craft = restart_player_craft())
            craft->position = vec3d(proximity_world_edge * 1.01, craft->position.y, craft->position.z);
    } else if (name == "player_target") {
        dynamic* craft = restart_player_craft();
        craft_record* target = craft_record_at(value);
        if (craft && target && target->is_manned()) craft->target = head_handle(target);
    }
}

void attach_controller() {
    if (input_state.controller == 1) return;
    input_state.controller = 1;
    config.devices.joystick_caps.axes = 4;
    platform::joystick_state& j = config.devices.joystick;
    j.x = j.y = j.rz = 0x8000;
    j.z = 0xFFFF;
    for (int& c : input_state.axis_center) c = 0x8000;
}

}  // namespace

bool input_script_parse(const std::string& text, std::vector<input_event>& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    long last_frame = 0;
    if (text.size() > input_script_max_bytes) {
        error = "longer than 1 MiB";
        return false;
    }
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto fail = [&](const char* what) {
            error = "line " + std::to_string(n) + ": " + what;
            return false;
        };
        if (line.size() > input_script_max_line) return fail("longer than 256 characters");
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        input_event e;
        if (!number(w[0], 0, 100000000, e.frame)) return fail("a frame number 0..100000000 comes first");
        if (e.frame < last_frame) return fail("the frames go backwards");
        last_frame = e.frame;
        long v = 0;
        if (w.size() == 4 && w[1] == "key" && (w[2] == "down" || w[2] == "up")) {
            e.kind = w[2] == "down" ? input_event::key_down : input_event::key_up;
            if (!(e.code = key_code(w[3]))) return fail("unknown key");
        } else if (w.size() == 3 && w[1] == "type") {
            e.kind = input_event::type;
            if (!(e.code = typed_code(w[2]))) return fail("unknown key");
        } else if (w.size() == 4 && w[1] == "axis") {
            e.kind = input_event::axis;
            if (!number(w[2], 0, 3, v) || v == 2) return fail("axis 0, 1 or 3");
            e.code = int(v);
            if (!number(w[3], -500, 500, v)) return fail("an axis value -500..500");
            e.value = int(v);
        } else if (w.size() == 3 && w[1] == "throttle") {
            e.kind = input_event::throttle;
            if (!number(w[2], 0, 99, v)) return fail("a throttle value 0..99");
            e.value = int(v);
        } else if ((w.size() == 3 || w.size() == 4) && w[1] == "call") {
            e.kind = input_event::call;
            const call_row* row = nullptr;
            for (const call_row& r : call_rows)
                if (w[2] == r.name) row = &r;
            if (!row) return fail("unknown operation");
            if ((row->high < 0) != (w.size() == 3)) return fail(row->high < 0 ? "no argument" : "an argument");
            if (row->high >= 0 && !number(w[3], 0, row->high, v)) return fail("argument out of range");
            e.name = w[2];
            e.value = int(v);
        } else if (w.size() >= 3 && w[1] == "text") {
            // The text is the line after "text" and one blank, blanks kept.
            e.kind = input_event::text;
            const size_t at = line.find("text", line.find(w[0]) + w[0].size()) + 5;
            e.name = at < line.size() ? line.substr(at) : std::string();
            if (e.name.empty() || e.name.size() > input_script_max_text) return fail("a text of 1..128 characters");
            for (const char c : e.name)
                if (c < 32 || c > 126) return fail("a text of printable characters");
        } else {
            return fail("expected key down, key up, type, axis, throttle, call or text");
        }
        out.push_back(e);
    }
    return true;
}

bool input_script_read(const std::string& path, std::vector<input_event>& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    // One byte past the limit is enough to know the file is too long.
    std::string text(input_script_max_bytes + 1, '\0');
    file.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(file.gcount()));
    if (!input_script_parse(text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

void input_script_type_step() {
    if (typed_pending.empty() || typed_char_ring.read != typed_char_ring.write) return;
    typed_char_push(static_cast<unsigned char>(typed_pending.front()));
    typed_pending.erase(0, 1);
}

void input_script_reset() { typed_pending.clear(); }

void input_event_apply(const input_event& e) {
    switch (e.kind) {
        case input_event::text: typed_pending += e.name; break;
        case input_event::key_down: platform::input_script_key(e.code, true); break;
        case input_event::key_up: platform::input_script_key(e.code, false); break;
        case input_event::type: key_inject(e.code); break;
        case input_event::axis: {
            attach_controller();
            // The raw position that reads back as the value before the dead band.
            const int raw = 0x8000 + (e.value * 65536 + (e.value < 0 ? -1049 : 1049)) / 1050;
            platform::joystick_state& j = config.devices.joystick;
            (e.code == 0 ? j.x : e.code == 1 ? j.y : j.rz) = raw;
            break;
        }
        case input_event::call: run_call(e.name, e.value); break;
        case input_event::throttle:
            attach_controller();
            input_state.throttle_enabled = 1;
            config.devices.joystick.z = 65535 - e.value * 656;
            break;
    }
}
