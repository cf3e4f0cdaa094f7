// qvworld WORKING [--program qvrn|qvrnmp] [--log-level N] [--ticks N] [--save] [--load] [--dump FILE]
//         [--input FILE] [--test-mode] [--terrain] [--profile N] [--destroy-tag K1,K2]...
//
// Runs a world headless on a working folder (the demo folder of the data
// builder): start-up's data steps on the console renderer, the configured
// player profile, a world restart and N world ticks of 100 ms in the chosen
// program's record layout, then writes the world as text to FILE (standard
// output without one). The program log goes to standard output.
//
// The restart reads "save\player.sav" when the folder holds one, as the game
// does. --save writes the save game after the ticks; --load then flushes the
// world and restarts it, which reads the save game back, before the dump.
//
// A transition sequence of the player steps once a tick.
//
// With an input script each frame in the 3D view also ends, as the main
// loop's does, with the checks of the player's death, the commander without
// a ship and the objectives' end; the commlink screen they switch to ends
// the checks, as the game's front end would end the run (the dump's "player
// screen" line shows what they set).
//
// With an input script (input_script.h) every 100 ms frame runs, as the main
// loop does, the script's events of the frame, the world tick, the key
// dispatch (the craft's, or the body's on foot) and the player's flight
// control. --test-mode turns on the
// single-player program's test keys (its hidden command-line switch).
// --terrain starts the terrain engine on the console renderer and keeps
// its ground current around the player's craft each tick, and at the end
// prints the ground under the player's craft, the HUD's region, zone and
// site texts there and the surface objects' TI tags. --profile N plays
// player profile N (0..9) in place of the configured one. --destroy-tag
// K1,K2 destroys the surface object of that TI tag at the third tick (a
// test's way to knock down a building); it may be given more than once.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "hud/hud.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "world/world.h"

namespace {

struct options {
    std::string working;
    bool multiplayer = false;
    int log_level = 0;
    long ticks = 0;
    bool terrain = false;
    std::string dump;
    bool save = false;
    bool load = false;
    std::string input;
    bool test_mode = false;
    int profile = -1;  // -1: the configured one
    std::vector<std::array<long, 2>> destroy_keys;
};

int usage() {
    std::fprintf(stderr,
                 "usage: qvworld WORKING [--program qvrn|qvrnmp] [--log-level N] [--ticks N] [--save] [--load] "
                 "[--dump FILE] [--input FILE] [--test-mode] [--terrain] [--profile N] [--destroy-tag K1,K2]...\n");
    return 2;
}

bool number(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high) return false;
    out = v;
    return true;
}

bool parse(int argc, char** argv, options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        long v = 0;
        if (a == "--program" && has_value) {
            const std::string p = argv[++i];
            if (p != "qvrn" && p != "qvrnmp") return false;
            o.multiplayer = p == "qvrnmp";
        } else if (a == "--log-level" && has_value) {
            if (!number(argv[++i], 0, 9, v)) return false;
            o.log_level = int(v);
        } else if (a == "--ticks" && has_value) {
            if (!number(argv[++i], 0, 100000000, v)) return false;
            o.ticks = v;
        } else if (a == "--save") {
            o.save = true;
        } else if (a == "--load") {
            o.load = true;
        } else if (a == "--dump" && has_value) {
            o.dump = argv[++i];
        } else if (a == "--input" && has_value) {
            o.input = argv[++i];
        } else if (a == "--profile" && has_value) {
            if (!number(argv[++i], 0, 9, v)) return false;
            o.profile = int(v);
        } else if (a == "--destroy-tag" && has_value) {
            const std::string keys = argv[++i];
            const size_t comma = keys.find(',');
            std::array<long, 2> key{};
            if (comma == std::string::npos || !number(keys.substr(0, comma).c_str(), 0, INT32_MAX, key[0]) ||
                !number(keys.substr(comma + 1).c_str(), 0, INT32_MAX, key[1]))
                return false;
            o.destroy_keys.push_back(key);
        } else if (a == "--terrain") {
            o.terrain = true;
        } else if (a == "--test-mode") {
            o.test_mode = true;
        } else if (a.empty() || a[0] == '-' || !o.working.empty()) {
            return false;
        } else {
            o.working = a;
        }
    }
    return !o.working.empty();
}

const static_setup_step setup_steps[] = {
    sqrt_table_setup_step,
    {"craft records", craft_records_static_build, craft_records_static_tear_down},
    // The radar's contact list, which the target keys search.
    {"radar contacts",
     [] {
         contact_buffer_allocate();
         return 0;
     },
     contact_buffer_free},
    {"waypoint sets", waypoints_static_build, waypoints_static_tear_down},
    resource_sets_setup_step,
    config_setup_step,
};

}  // namespace

// One frame of the player at the controls: the keys, then flight control,
// unless the craft is left alone (state 12).
// The terrain around the player's craft, as the surface pass keeps it
// around the view each frame.
void terrain_frame(bool terrain) {
    if (!terrain || !player_craft) return;
    const region* r = region_from_handle(player_craft->region);
    if (r && r->surface_kind != 0) planet_surface_follow(r, player_craft->position);
}

// The surface object of TI tag (k1, k2) in the player's region destroyed.
void destroy_tagged(const long keys[2]) {
    region* r = player_craft ? region_from_handle(player_craft->region) : nullptr;
    ti_tag* tag = r && keys[0] >= 0 ? r->find_ti_tag(int32_t(keys[0]), int32_t(keys[1])) : nullptr;
    dynamic* d = tag ? dynamic_resolve(tag->object) : nullptr;
    if (!d) {
        std::printf("terrain: no object with tag %ld,%ld\n", keys[0], keys[1]);
        return;
    }
    std::printf("terrain: destroying %s (tag %ld,%ld)\n", full_name(d), keys[0], keys[1]);
    d->destroy(nullptr, false, "qvworld");
}

// The HUD's texts at the player's craft and every surface object's tag.
void print_surface(const region* r) {
    const vec3d at = player_craft->position;
    const std::string owner = planet_region_owner_text(at, '-', ded2CurrentPlanet);
    const std::string zone = planet_mzone_text(at, ded2CurrentPlanet);
    const std::string site = planet_site_text(at, ded2CurrentPlanet);
    std::printf("terrain: region %s zone %s site %s\n", owner.c_str(), zone.c_str(), site.c_str());
    for (const ti_tag* t = ti_tag_from_handle(r->ti_tags); t; t = ti_tag_from_handle(t->next)) {
        const dynamic* d = dynamic_resolve(t->object);
        const vec3d p = d ? d->position : t->position;
        std::printf("terrain: tag %d,%d flags 0x%02x %s at (%.1f, %.1f, %.1f) ground %.1f\n", t->key_1, t->key_2,
                    unsigned(t->flags), d ? full_name(d) : "(none)", p.x, p.y, p.z,
                    double(planet_surface_height(p.x, p.y)));
    }
    // The region's mission objects (those with a script) and the ground
    // under each.
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) {
        if (!d->script) continue;
        const vec3d p = d->position;
        std::printf("terrain: object %s at (%.1f, %.1f, %.1f) ground %.1f bottom %.1f\n", full_name(d), p.x, p.y, p.z,
                    double(planet_surface_height(p.x, p.y)), double(d->model_bottom_offset()));
    }
}

// The headless run draws no frames: the dying objects' break-up, blast and
// fade, which the frames' scene steps, step once a tick in every loaded
// region, as a program that draws nothing ages them.
void age_regions() {
    for_each_loaded_region([](region& r) { r.age_objects(tick_ms); });
}

// The models' effects (a cloak's fade, a flicker's sparks) run on the run's
// own ticks, not the machine's clock, so that two runs give the same world
// however busy the machine is.
uint32_t effect_clock_ms = 0;
uint32_t effect_clock() { return effect_clock_ms; }
void world_tick_headless() {
    world_tick();
    effect_clock_ms += uint32_t(tick_ms);
}

void player_frame() {
    if (!player_craft || player_craft->state == 12) return;
    // Which craft have their crew aboard, as the main loop judges it each frame.
    update_craft_availability();
    radio_messages_draw(0, 0, 0, 0);  // no strip: the messages step and retire
    // The headless run has no frames but its ticks: the locations are
    // checked once a tick.
    if (transit_mode == 0) transit_proximity_warnings();
    input_script_type_step();
    // The body on foot has keys of its own, as in the main loop.
    const craft_record* own = craft_record_of(player_craft);
    if (own && own->kind_body) on_foot_key_dispatch();
    else craft_key_dispatch();
    if (craft_record* rec = craft_record_of(player_craft)) player_flight_control(*rec, tick_ms);
}

int main(int argc, char** argv) {
    options o;
    if (!parse(argc, argv, o)) return usage();
    std::vector<input_event> events;
    if (!o.input.empty()) {
        std::string error;
        if (!input_script_read(o.input, events, error)) {
            std::fprintf(stderr, "qvworld: %s\n", error.c_str());
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::current_path(o.working, ec);
    if (ec) {
        std::fprintf(stderr, "qvworld: %s: %s\n", o.working.c_str(), ec.message().c_str());
        return 1;
    }
    // The program's layout and role: a process that runs the game.
    multiplayer_program = o.multiplayer;
    object_record_layout = o.multiplayer ? record_layout::multiplayer : record_layout::single_player;
    in_game = 1;
    dedicated_server = 0;
    log_level = o.log_level;
    test_mode = o.test_mode && !o.multiplayer;
    planet_terrain_on_console = o.terrain;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    program_log = stdout;
    if (int code = static_setup_run(setup_steps); code != 0) return code == static_setup_quit ? 0 : code;
    int code = 0;
    node_effect_clock = &effect_clock;
    if (world_headless_open(o.multiplayer)) {
        if (o.profile >= 0) config.setPlayerProfile(o.profile);
        if (gamer_load_profile() != 0) std::fprintf(stderr, "qvworld: the configured player profile does not load\n");
        main_loop_reset();
        world_restart();
        if (o.input.empty()) {
            for (long i = 0; i < o.ticks; ++i) {
                terrain_frame(o.terrain);
                if (i == 2)
                    for (const std::array<long, 2>& key : o.destroy_keys) destroy_tagged(key.data());
                world_tick_headless();
                age_regions();
                transit_update(tick_ms);
            }
        } else {
            platform::input_script_enable(true);
            // The keyboard and the mouse read the scripted source as the
            // game's devices read the real one: the bound commands (the
            // on-foot posture, gesture and item keys, the hat mode key)
            // are polled from them, not from the key queue.
            config.openDevices(nullptr, direct_input_create());
            // The start's launch sequence has no transition to end it here:
            // the player takes the controls at once.
            if (craft_record* rec = craft_record_of(player_craft)) rec->order_bits &= uint8_t(~0x03u);
            active_screen = return_screen = screen_3d_view;
            size_t next = 0;
            for (long i = 0; i < o.ticks; ++i) {
                for (; next < events.size() && events[next].frame == i; ++next) input_event_apply(events[next]);
                terrain_frame(o.terrain);
                world_tick_headless();
                age_regions();
                // The headless run has no frames but its ticks: a transition
                // sequence steps once a tick.
                transit_update(tick_ms);
                player_frame();
                if (active_screen == screen_3d_view) end_of_game_checks();
            }
            config.closeDevices();
            platform::input_script_enable(false);
        }
        if (o.save && !save_game()) {
            std::fprintf(stderr, "qvworld: the save game was not written\n");
            code = 1;
        }
        if (o.load) {
            world_flush();
            world_restart();
        }
        if (o.terrain && player_craft) {
            // What the ground is under the player's craft, beside where it
            // stands (the terrain placed again after a load).
            terrain_frame(true);
            const region* r = region_from_handle(player_craft->region);
            if (r && r->surface_kind != 0 && planet_surface_loaded(r)) {
                const float ground = planet_surface_height(player_craft->position.x, player_craft->position.y);
                std::printf("terrain: ground %.1f under the player's craft at %.1f, %.1f above its bottom\n",
                            double(ground), player_craft->position.z, double(player_craft->model_bottom_offset()));
                print_surface(r);
            }
        }
        const std::string text = world_dump_text();
        if (o.dump.empty()) {
            std::fwrite(text.data(), 1, text.size(), stdout);
        } else {
            std::ofstream file(o.dump, std::ios::binary);
            file << text;
            if (!file) {
                std::fprintf(stderr, "qvworld: cannot write %s\n", o.dump.c_str());
                code = 1;
            }
        }
    } else {
        code = 1;
    }
    world_headless_close();
    program_log = nullptr;
    static_teardown();
    return code;
}
