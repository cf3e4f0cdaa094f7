#include "game/world_start.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/command_line.h"
#include "game/frontend.h"
#include "game/main_loop.h"
#include "game/shell.h"
#include "game/ship_keys.h"
#include "game/startup.h"
#include "game/station_menu.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "hud/hud.h"
#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

void show_loading_screen(const char* text, const char* corner) {
    if (console_mode) {
        if (corner) console_print(corner);
        return;
    }
    // Nothing is drawn before the renderer is ready (the single-player
    // program restarts its first world before its first frame otherwise).
    if (!gfx || !gfx->isD3D()) return;
    const bool was_open = g2d_frame_is_open();
    if (!was_open) g2d_frame_open();
    const int w = scene_screen_width(), h = scene_screen_height();
    g2d_fill_box_alpha(0, w, 0, h, 0xFF000000u);
    if (text) g2d_text_pal(text, (w - g2d_text_width(9, text)) / 2, h / 2, 0, 9, 15, false);
    if (corner) g2d_text_pal(corner, w - g2d_text_width(6, corner) - 8, h - 24, 0, 6, 15, false);
    if (!was_open) g2d_frame_close();
}

namespace {

// A fixed text field of the player object, to its NUL or its end.
std::string game_field_text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
void game_field_store(char* field, size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(width - 1, text.size()));
}

}  // namespace

void restart_hooks_install() {
    restart_imports& r = restart_import;
    r.runs_game = [] { return in_game != 0; };
    r.player_craft = [] { return player_craft; };
    r.set_player_craft = [](dynamic* craft) { player_craft = craft; };
    r.set_clocks = [](int32_t minutes, int32_t countdown_ms, int32_t clock_ms) {
        minute_counter = minutes;
        minute_countdown = countdown_ms;
        game_clock_ms = clock_ms;
        clock_catch_up = 0;
    };
    r.show_loading_screen = show_loading_screen;
    // The save game reads the world back before the scenario would build it.
    r.load_game = load_game;
    save_game_import.set_player_craft = r.set_player_craft;
    // The camera owns the view values the file keeps; a save always leaves
    // the external view in its first kind and rebuilds the stars.
    save_game_import.before_save = [] {
        view_submode = 1;
        stars_init();
        game_save_globals& g = save_globals;
        g.view_mode = int16_t(view_mode);
        g.external_follow = external_view_active;
        g.external_sub_mode = view_submode;
        g.orbit_angle[0] = int32_t(camera_yaw);
        g.orbit_angle[1] = int32_t(camera_pitch);
        g.distance_factor = camera_distance;
        g.view_target = view_target;
        g.tacops_display_flags = tacops_display_flags;
        g.tacops_filter = tacops_filter;
        g.com_delay = comm_delay;
        g.com_lines = comm_lines;
        g.com_icons = comm_icons;
        // The file keeps the recent radio texts in its portrait names' place.
        g.portraits = {};
        for (size_t i = 0; i < radio_recent.size() && i < g.portraits.size(); ++i) g.portraits[i] = radio_recent[i];
    };
    save_game_import.after_load = [] {
        const game_save_globals& g = save_globals;
        view_mode = g.view_mode;
        external_view_active = g.external_follow;
        camera_yaw = uint32_t(g.orbit_angle[0]);
        camera_pitch = uint32_t(g.orbit_angle[1]);
        camera_roll = 0;
        camera_distance = g.distance_factor;
        view_target = g.view_target;
        tacops_display_flags = g.tacops_display_flags;
        tacops_filter = g.tacops_filter;
        comm_delay = g.com_delay;
        comm_lines = g.com_lines;
        comm_icons = g.com_icons;
        radio_recent.clear();
        for (const std::string& said : g.portraits)
            if (!said.empty()) radio_recent.push_back(said);
    };
    save_game_import.show_restore_progress = [](const char* text) {
        show_loading_screen(msgtree_lookup("GAME_RESTORE"), text);
    };
    r.radio_messages_free_all = radio_messages_free_all;
    // A new scenario: the body on foot starts from the control's start values
    // and its first control step recentres the cursor instead of turning.
    r.reset_subsystems = [] {
        tacops_init();
        foot_control_reset();
        foot_recentre_request = 1;
    };
    r.flush_subsystems = [] {
        // The terrain reads its definitions again and forgets the loaded
        // planet: the next surface update loads it anew with its craters.
        planet_terrain_restart();
        perscan_init_sections();
        tacops_init();
        hud_reset_navigation();
        hud_label_flags = 4;  // a restart shows the markers' default labels
        view_target = {};
        camera_secondary = {};
        night_vision_on = 0;
        perscan_shown = 0;  // the personnel scanner closes with the old world
    };
    // The surface start: the player's planet, zone and site names (a base
    // entry may replace the zone and site, kept for the next start) and a
    // scenario script's start point.
    r.load_planet = [](dynamic* craft, region* r) {
        planet_start_request request;
        if (gamer) {
            request.planet = game_field_text(gamer->launch_base, sizeof gamer->launch_base);
            request.zone = game_field_text(gamer->launch_zone, sizeof gamer->launch_zone);
            request.site = game_field_text(gamer->launch_scene, sizeof gamer->launch_scene);
        }
        request.script_x = restart_script_start.x;
        request.script_y = restart_script_start.y;
        request.script_height_feet = restart_script_start.height_feet;
        request.script_heading = restart_script_start.heading;
        request.shared_world = network_client || !in_game;
        if (!planet_surface_start(craft, r, uint32_t(minute_counter), request)) return false;
        if (gamer) {
            game_field_store(gamer->launch_zone, sizeof gamer->launch_zone, request.zone);
            game_field_store(gamer->launch_scene, sizeof gamer->launch_scene, request.site);
        }
        return true;
    };
    r.region_palette = [](const region*) {
        planet_texture_cache_clear();
        palette_load(0);
    };
    // The views belong to the camera: the view mode by craft kind, the chase
    // view a launch ends in, and the body model's offset from the eye.
    r.set_view_mode = [](int mode) { view_mode = mode; };
    r.select_external_view = [] { camera_set_external_view(0, 1, 2.0f); };
    r.set_body_model_offset = [](const vec3d& offset) { player_body_view_offset = offset; };
}

void world_imports_install(bool multiplayer) {
    // The object code reads the world clock and, in the multiplayer program,
    // asks the network layer for the ids of new objects.
    dynamics_import.world_clock = [] { return int32_t(game_clock_ms); };
    dynamics_import.frame_clock = [] { return int32_t(scene_frame_clock_ms()); };
    ship_keys_install();
    // The clock texts: the minute under way, its blink and the time compression
    // (no compression setting exists yet: always x1).
    dynamics_import.game_clock = [] {
        return game_clock_reading{int32_t(minute_counter), int32_t(minute_countdown), blink_on != 0, 0};
    };
    // The debug log's jump lines carry the wall-clock time.
    dynamics_import.time_text = mp_time_text;
    if (multiplayer) {
        dynamics_import.mp_assign_id = mp_assign_id;
        dynamics_import.mp_owner_text = mp_owner_text;
        // The anomaly records' comings and goings go to the trace while it is open.
        dynamics_import.mp_trace_text = [](const char* line) { mp_trace("Anomaly", 0, "%s", line); };
    } else {
        dynamics_import.jink_switch = [] { return jink_switch; };
    }
    // Hits and deaths: the player's craft decides the cues and the scoring
    // side; the multiplayer program tells the other machines.
    dynamics_import.player_craft = [] { return player_craft; };
    // Ground vehicles look ahead for obstacles only when the command line asks.
    dynamics_import.ground_avoidance = [] { return ground_avoid_switch; };
    // The terrain following hands the flight HUD its ground clearance.
    dynamics_import.hud_set_ground_proximity = hud_set_ground_proximity;
    // The scripts' map-zone placement and navigation find their zone
    // in the terrain's planet table and has the terrain re-place the objects.
    dynamics_import.planet_find_mzone = planet_find_mzone;
    // Surface objects stay while other objects refer to them, and the AI
    // asks which site a position lies on (a site by its zone and index).
    dynamics_import.keep_referenced_ti_tags = planet_keep_referenced_ti_tags;
    targets_import.planet_site_at = [](const vec3d& at) {
        return planet_site_number_at(at, ded2CurrentPlanet);
    };
    targets_import.planet_site_contains = [](int site, const vec3d& at) {
        return planet_site_contains(planet_site_by_number(site, ded2CurrentPlanet), at, ded2CurrentPlanet);
    };
    dynamics_import.planet_surface_invalidate = planet_surface_invalidate;
    // The world restart sets the player's craft, the clocks and the views.
    restart_hooks_install();
    // The transition sequences drive the camera's external view and hold
    // back the radio's new messages while they run.
    transition_view_links& t = transition_view;
    t.view_target = &view_target;
    t.view_mode = &view_mode;
    t.submode = &view_submode;
    t.follow = &external_view_active;
    t.angles[0] = &camera_yaw;
    t.angles[1] = &camera_pitch;
    t.angles[2] = &camera_roll;
    t.distance = &camera_distance;
    t.static_point = &camera_follow_point;
    t.external_view_preset = camera_set_external_view;
    t.terrain_camera_invalidate = planet_surface_invalidate;
    // The crew keeps talking through the planetfall descent (mode 6).
    radio_hooks.transition_running = [] { return transit_mode != 0 && transit_mode != 6; };
    // The object factory plays its launch sounds through the game's sound,
    // and launches the pods and cargo units of destroyed objects.
    factory_import = factory_default_imports();
    factory_import.pilot_radio_message = pilot_radio_message;  // the fighter pilots' chatter
    factory_import.marine_radio_message = marine_radio_message;
    // A hand weapon fired on foot follows the body's aim.
    factory_import.player_aim_point = fp_player_aim;
    damage_import.launch_pod = factory_launch_pod;
    // Shield regeneration and self-repair wait for the periodic timers.
    dynamics_import.periodic_timers = periodic_counters;
    if (multiplayer) {
        dynamics_import.mp_send_damage = mp_send_damage;
        dynamics_import.mp_object_destroyed = mp_object_destroyed;
        // An object forgotten for good leaves the other machines too (a
        // shot is not announced: only full objects carry a network id).
        world_import.mp_object_destroyed = [](object_core* object) {
            if (object->is_full()) mp_object_destroyed(static_cast<dynamic*>(object), nullptr, 0);
        };
        // The server simulates the regions its players watch and sends
        // boarders to a client's craft; a client reports its tactical map.
        world_import.mark_observed_regions = mp_mark_client_regions;
        world_import.mp_send_boarders = mp_send_boarders;
        // The player's craft docking at a station tells the server.
        transit_import.mp_send_dock_station = [](dynamic* station) { mp_send_dock_station(station); };
        mp_tacops_region = [] { return tacops_region ? int(tacops_region->index) : -1; };
    }
    // A planet's destruction (a script's action, a planet-killing weapon)
    // reaches the terrain engine by the planet's lower-cased name, and spares
    // the player's craft while player damage is off.
    dynamics_import.planet_set_destroyed = [](const char* region_name) {
        const std::string name = platform::lower_ascii(region_name ? region_name : "");
        ded2SetPlanetDestroyed(name.c_str());
    };
    // The orbital strike: its crater dents the planet's terrain; the camera
    // leaves the tactical map and watches the fall from the strike point.
    dynamics_import.planet_add_crater = [](region* surface, const vec3d& point, float radius) {
        if (surface) ded2AddCrater(surface->name(), point.x, point.y, int32_t(radius));
    };
    dynamics_import.strike_view = [](region* there, const vec3d& point, float, float) {
        if (view_mode == view_mode_tactical_map) tacops_leave_pending = true;
        view_mode = view_external;
        view_submode = submode_spectator;
        view_target = {};
        spectator_region = there;
        spectator_point = point;
    };
    world_import.player_spared = [](const dynamic* object) { return damage_off_switch && object == player_craft; };
    // The ground of a planet surface comes from the terrain engine around
    // its camera; a region whose planet is not the loaded one has none.
    world_import.planet_surface_height = [](const region* r, double x, double y, float* height) {
        if (!planet_surface_loaded(r)) return false;
        const float h = planet_surface_height(x, y);
        if (!planet_ground_found) return false;
        *height = h;
        return true;
    };
    world_import.planet_surface_update = [](const region* r, double x, double y) {
        planet_surface_follow(r, vec3d(x, y, 0));
    };
    world_import.planet_object_at = [](const region* r, double x, double y, double z,
                                       const object_core* skip) -> object_core* {
        if (!planet_surface_loaded(r)) return nullptr;
        dynamic* d = planet_object_at(r, vec3d(x, y, z), 0.0f);
        return d == skip ? nullptr : d;
    };
    scene_planet_day_length = [](const region* r) { return int(planet_day_length(r)); };
    world_import.planet_local_time = [](const region* r, double x, double y, int32_t* minutes) {
        return planet_surface_loaded(r) && planet_local_time(r, x, y, minutes);
    };
    // A fired launcher of the carrier reloads from the stores as the command
    // state allows; the HUD moves its missile selection on after a launch.
    craft_store_import.reload_launcher = [](int slot) {
        if (gamer) gamer->reload_launcher(slot);
    };
    craft_store_import.reload_extra_launcher = [](int slot) {
        if (gamer) gamer->reload_extra_launcher(slot);
    };
    // Docking at a station or the headquarters opens the ship computer's
    // screen with the place's name; the tactical map closes first.
    transit_import.open_screen = [](int screen, int return_to, const char* text) {
        active_screen = int16_t(screen);
        return_screen = int16_t(return_to);
        std::snprintf(screen_message, sizeof screen_message, "%s", text ? text : "");
    };
    transit_import.leave_tactical_map = [] {
        if (view_mode == view_mode_tactical_map) tacops_leave_pending = true;
    };
    // A shown tactical map follows the object it tracks (or the player's
    // craft while it tracks nothing) from region to region.
    transit_import.tacops_follow_move = [](dynamic* object, region* from, region* to) {
        if (view_mode != view_mode_tactical_map || !to || tacops_region != from) return;
        const bool tracked = tacops_tracked == object;
        if (!tracked && !(tacops_tracked == nullptr && object == player_craft)) return;
        tacops_region = to;
        tacops_reset_view(!tracked);
    };
    transit_import.shown_region = [] { return tacops_region; };
    // The player set down by the transporter: a shown map starts over on his body.
    transporter_import.tacops_track_body = [](dynamic* body, uint32_t yaw, uint32_t pitch, float zoom) {
        if (view_mode != view_mode_tactical_map) return;
        tacops_reset_view(true);
        tacops_tracked = body;
        tacops_yaw = int32_t(yaw);
        tacops_pitch = int32_t(pitch);
        tacops_set_zoom(zoom);
    };
    transit_import.screen_flash = screen_flash;
    transit_import.stars_init = stars_init;
    transit_import.remember_player_region = remember_player_region;
    transit_import.set_tacops_view_offset = [](const vec3d& offset) { tacops_view_offset = offset; };
    transit_import.select_route_leg = hud_nav_select_route_leg;
    world_import.hud_cycle_missile = [](int direction) { hud_cycle_missile(direction != 0); };
    world_import.hud_select_missile_type = hud_select_missile_type;
    // The carrier's solar panels face the sun of the sky the scene draws.
    world_import.sun_direction = [](vec3d* direction) {
        *direction = sun_direction;
        return true;
    };
    // AG events generate their wings in the player's region; a dedicated
    // server would pick a random client's craft (none until the sessions
    // exist) and a client generates nothing.
    event_ag_region_source = [] {
        if (!in_game || network_client || !player_craft) return static_cast<region*>(nullptr);
        return region_from_handle(player_craft->region);
    };
}

// Start-up's data steps, as the game's init takes them.
bool world_headless_open(bool multiplayer) {
    msgtree_reset();
    msgtree_load_language(0);
    gamedata_remember_cwd();
    int* sets[] = {&reslib1_set, &reslib2_set, &reslib3_set, &reslib4_set, &reslib5_set};
    const char* names[] = {"RESLIB1A.RES", "RESLIB2.RES", "RESLIB3.RES", "RESLIB4.RES", "RESLIB5A.RES"};
    for (int i = 0; i < 5; ++i) {
        *sets[i] = resfs_open(names[i]);
        if (*sets[i] == 0) {
            std::fprintf(stderr, "cannot open the resource set %s\n", names[i]);
            return false;
        }
    }
    gamedata_set = reslib1_set;
    assets_load(gamedata_set);
    class_load(gamedata_set, "objclass.dat");
    objdefs_load(gamedata_set, "objdefs.dat");
    class_check();
    connect_load(gamedata_set, "connect.dat");
    world_import.radio_message_post = radio_message_post;
    world_import.open_station_menu = station_menu_open;
    for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
    gamer = new (std::nothrow) GAMER_CLASS;
    if (!gamer) return false;
    alliance_init();
    gfx = new GfxCon;
    gfx->textureSetA = gamedata_set;
    gfx->textureSetB = reslib3_set;
    world_imports_install(multiplayer);
    // As the game's start-up does: the planets' map zones are known before
    // the restart places the surface regions' mission objects in them
    // (only when the terrain runs on the console renderer).
    planet_terrain_start();
    return true;
}

void world_headless_close() {
    world_flush();
    player_craft = nullptr;
    // No sequence outlives its world, nor drives the view after it.
    transit_mode = 0;
    transit_countdown = 0;
    transition_view = {};
    radio_hooks.transition_running = nullptr;
    // The view and the tactical map the start set up follow this world's
    // objects and regions: a later world starts from a fresh process's.
    camera_reset();
    tacops_state_reset();
    if (gamer) {
        gamedata_free();
        gamer->destroy(1);
        gamer = nullptr;
    }
    objdefs_free();
    connect_free();
    craft_records_free_targets();
    class_free_all();
    msgtree_free();
    delete gfx;
    gfx = nullptr;
    // What the open loaded and remembered goes too: a later world (or a test
    // after this one) must not find this world's carriers in the asset table
    // or write its save folder under this working folder.
    asset_manager.clear();
    game_folder.clear();
    for (int* set : {&reslib1_set, &reslib2_set, &reslib3_set, &reslib4_set, &reslib5_set}) {
        resfs_close_set(*set);
        *set = 0;
    }
}

