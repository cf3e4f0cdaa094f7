#include "game/startup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "effects/effects.h"
#include "frontend/frontend.h"
#include "hud/hud.h"
#include "game/campaign.h"
#include "game/chat_input.h"
#include "game/station_menu.h"
#include "game/client_script.h"
#include "game/command_line.h"
#include "game/craft_keys.h"
#include "game/frontend.h"
#include "game/game_text.h"
#include "game/key_input.h"
#include "game/key_queue.h"
#include "game/key_rows.h"
#include "game/main_loop.h"
#include "game/main_menu.h"
#include "game/renderer.h"
#include "game/shell.h"
#include "game/sound_game.h"
#include "game/world_start.h"
#include "gamedata/gamedata.h"
#include "multiplayer/multiplayer.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

using namespace platform;

int world_slot = -1;
dynamic* player_craft = nullptr;
uint16_t noise_table[97] = {};
int reslib1_set = 0, reslib2_set = 0, reslib3_set = 0, reslib4_set = 0, reslib5_set = 0;
bool resources_opened = false;
bool virtual_backbuffer_created = false;

namespace {

bool shutdown_done = false;

[[noreturn]] void fatal_end(const char* text, int code) {
    fatal_error(text);
    game_shutdown();
    std::exit(code);
}

void apply_renderer_options() {
    if (!gfx) return;
    gfx->setHardwareTL(config.hardwareTL());
    gfx->setCompressedTextures(config.compressedTextures());
    gfx->setSpecularLighting(config.specularLighting());
}

}  // namespace

float gamma_option_value(const char* text) {
    if (!text || equal_nocase(text, "OFF")) return 1.0f;
    double value = std::strtod(text, nullptr);
    return value > 0 && value < 1e6 ? float(value) : 1.0f;
}

char resource_variant_letter(int language) {
    return language >= 0 && language <= 4 ? char('A' + language) : 'A';
}

void select_language(int n) {
    if (n >= 1 && n <= 10) msgtree_load_language(n - 1);
}

void delete_temp_saves() {
    // The game folder is gone after the shutdown freed it: the working folder
    // of game_main stands in, never the root of the file system.
    std::string folder = !game_folder.empty() ? game_folder : std::string(work_folder);
    if (folder.empty()) return;
    for (const char* name : {"\\save\\player.sav", "\\save\\player.log"}) remove_file(folder + name);
}

void close_resource_sets() { resfs_close_all(); }

void free_game_tables() {
    planet_release();
    g2d_shutdown();
    radar_uninstall();
    hud_object_fields = {};
    objdefs_free();
    connect_free();
    craft_records_free_targets();
    msgtree_free();
    asteroid_fields_age(0, true);
}

void game_shutdown() {
    explosion_defs_close();
    if (shutdown_done) return;
    shutdown_done = true;
    log_printf("-- Game shutting down --\n");
    sound_shutdown();
    sound_device_delete();
    // The terrain goes before the resource sets it reads: the world's flush
    // below would otherwise restart a running engine from closed sets.
    planet_terrain_stop();
    if (resources_opened) close_resource_sets();
    key_flush();
    if (gamer) {
        gamedata_free();
        gamer->destroy(1);
        gamer = nullptr;
    }
    world_flush();
    free_game_tables();
    class_free_all();
    game_folder.clear();
    if (program_log && program_log != stdout) std::fclose(program_log);
    program_log = nullptr;
    delete_temp_saves();
}

int texture_filtering_option(const char* text) {
    std::string_view t = text ? text : "";
    if (t == "BILINEAR" || t == "TRILINEAR") return 0;
    return t == "ANISO NORMAL" ? 1 : 2;
}

void graphics_kernel_init(window_handle window) {
    int width = 640, height = 480;
    configured_resolution(width, height);
    gfx->setMode(window_mode != 0, width, height, 32, 0, false);
    if (gfx->createDevice(nullptr, window) == -1) {
        fatal_error("Graphics Kernel Init Failed!");
        gfx = nullptr;
        std::exit(1);
    }
    GfxD3D* d3d = dynamic_cast<GfxD3D*>(gfx);
    if (!console_mode || !multiplayer_program) {
        bool old_shaders = gfx->getVertexShaderVersion() < 1.1f || gfx->getPixelShaderVersion() < 1.1f;
        if (old_shaders && !multiplayer_program) {
            fatal_error("FATAL: Video card does not support pixel and vertex shader 1.1");
            gfx = nullptr;
            std::exit(1);
        }
        if (old_shaders && d3d) d3d->pixelShadersOn = false;
    }
    gfx->defaultTextureFormat = 21;  // A8R8G8B8
    apply_renderer_options();
    if (!console_mode) {
        ShaderMgr::instance()->setTextureFiltering(texture_filtering_option(config.textureFiltering()));
        ShaderMgr::instance()->setEnvironmentMap(config.environmentMap());
        ded2ApplyQualityOptions(config.pteCloudQuality(), config.waterReflection());
        ded2SetTerrainVisibility(config.terrainVisibility());
        if (d3d) {
            d3d->setFullScreenAA(config.fullScreenAA());
            d3d->setGamma(gamma_option_value(config.gamma()));
        }
        zrFastParticleManager::instance()->setHyperspaceFX(config.hyperspaceFX());
    }
    sfx_manager_register();
    qvsfx_read("qvsfx.ini");
    for (const char* name : {"explosion.dds", "explosion2.dds", "explosion3.dds"})
        gfx->loadTexture(name, 0, 1025, 0, 0);
    // The whole model folder, or else only the person models.
    if (config.preloadModels()) preload_models();
    else if (config.preloadSkelModels()) preload_person_models();
    show_window(window);
    keep_window_placement(window);
    gfx->clear(GFX_CLEAR_TARGET);
    virtual_backbuffer = gfx->createTexture(640, 480, "Virtual Backbuffer", 0, 4);
    if (virtual_backbuffer < 0) fatal_error("Can't create virtual framebuffer!");
    virtual_backbuffer_created = true;
}

void init() {
    // 1. The chosen language, merged over language 0 (game_main loaded it).
    // A number outside the table of language files is refused as a missing
    // language file is (it also kept language_number + 1 from overflowing).
    if (language_number < 0 || language_number >= language_file_count) {
        char text[96];
        std::snprintf(text, sizeof text, "Cannot load language %d (the languages are 0 to %d)", language_number,
                      language_file_count - 1);
        fatal_error(text);
        std::exit(-1);
    }
    if (language_number != 0) select_language(language_number + 1);
    // 2.
    gamedata_remember_cwd();
    // 3. The archives, in order; the first that fails ends the program.
    int language = language_number;
    if (language < 0 || language > 4) {
        language = 0;
        select_language(1);
    }
    char letter = resource_variant_letter(language);
    char reslib1[16], reslib5[16];
    std::snprintf(reslib1, sizeof reslib1, "RESLIB1%c.RES", letter);
    std::snprintf(reslib5, sizeof reslib5, "RESLIB5%c.RES", letter);
    struct archive {
        const char* name;
        int* set;
    } archives[] = {{reslib1, &reslib1_set},
                    {"RESLIB2.RES", &reslib2_set},
                    {"RESLIB3.RES", &reslib3_set},
                    {"RESLIB4.RES", &reslib4_set},
                    {reslib5, &reslib5_set}};
    for (const archive& a : archives) {
        *a.set = resfs_open(a.name);
        if (*a.set == 0) {
            std::string text = std::string(msgtree_lookup("ZRFLIGHT_MFS_ERR1")) + " " + a.name;
            // The file at fault: the setup file when it lacks the set.
            const std::string why = resfs_open_fault(a.name);
            if (!why.empty()) text += ": " + why;
            fatal_end(text.c_str(), 1);
        }
    }
    log_printf("Resource files loaded ok\n");
    sound_resource_set = reslib5_set;
    // 4. The asset table.
    gamedata_set = reslib1_set;
    assets_load(gamedata_set);
    log_printf("assets.ini parsed ok\n");
    resources_opened = true;
    // 5. The time seed, then language 0 again only when no other language
    // was chosen: a chosen language keeps its texts.
    crt::srand(uint32_t(elapsed_ms()));
    if (language_number == 0 || language != language_number) msgtree_load_language(0);
    // 6-9. The class tree, the object definitions, the class check, the regions.
    class_load(gamedata_set, "objclass.dat");
    log_printf("objclass.dat loaded ok\n");
    objdefs_load(gamedata_set, "objdefs.dat");
    log_printf("objdefs.dat loaded ok\n");
    class_check();
    log_printf("classes verified ok\n");
    connect_load(gamedata_set, "connect.dat");
    log_printf("connect.dat loaded ok\n");
    // 10.
    log_printf("randomising\n");
    int seed_a = 0, seed_b = 0;
    random_seed_pair(seed_a, seed_b);
    random_seed(seed_a, seed_b);
    for (uint16_t& n : noise_table) n = uint16_t(crt::rand() & 0xFFFF);
    // 11.
    log_printf("Misc allocations\n");
    // The radar's contact list, with the hooks that mark it stale; the
    // object values the markers and the scope read: the fleet class a
    // captured craft keeps, and whether an object is engaging the player
    // (it targets the player's object in the attack state).
    radar_install();
    hud_object_fields.fleet_asset_class = [](const dynamic& d) -> const AssetClass* {
        return asset_class_handles.resolve(d.kept_asset_class);
    };
    // A tag is the designation the designate keys and the designator set;
    // the world tick runs it down.
    hud_object_fields.tag_countdown_ms = [](const dynamic& d) { return int32_t(designation_timer_of(d)); };
    hud_object_fields.engaging_player = [](const dynamic& d) {
        const dynamic* p = dynamics_player_craft();
        return p && d.state == 7 && head_resolve(d.target) == static_cast<const object_head*>(p);
    };
    // 12.
    log_printf("Setup sin() table\n");
    sine_table_build();
    // 13.
    if (in_game || !multiplayer_program) {
        log_printf("Allocate mtd states\n");
        world_import.radio_message_post = radio_message_post;
        world_import.open_station_menu = station_menu_open;
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        log_printf("Init new player object\n");
        gamer = new (std::nothrow) GAMER_CLASS;
        if (!gamer) memory_allocation_failed("startup", __LINE__);
    }
    // 14.
    config.load();
    log_printf("System files loaded ok\n");
    // The fire controls: the command line's friendly-fire hold and which AI
    // shots make their firing sound, known only now (the command line and
    // the configuration are read by this point).
    weapon_fire.friendly_fire_hold = friendly_fire_hold_switch;
    weapon_fire.npc_gun_sounds = weapon_gun_sounds_from_text(config.getString("NpcCraftGunSounds"));
    // 15.
    config.openDevices(main_window, direct_input_create());
    alliance_init();
    log_printf("Race/Caste alliances loaded ok\n");
    // 16.
    log_printf("WindowResize()\n");
    int width = 640, height = 480;
    configured_resolution(width, height);
    WindowResize(width, height);
    // 17. The renderer.
    bool console_renderer = multiplayer_program && console_mode && (dedicated_server || network_client);
    gfx = console_renderer ? new GfxCon : create_direct3d_renderer();
    shell_gfx = make_shell_renderer(gfx, console_renderer);
    graphics_kernel_init(main_window);
    if (gfx) {
        gfx->textureSetA = gamedata_set;
        gfx->textureSetB = reslib3_set;
    }
    // 18.
    log_printf("palette_load()\n");
    palette_load(0);
    log_printf("Initialise Commlink\n");
    radio_messages_reset();
    log_printf("Initializing DOD4\n");
    planet_terrain_start();
    // The window's destruction releases the engine before the device goes.
    shell_hooks.terrain_stop = planet_terrain_stop;
    log_printf("sound_init()\n");
    sound_init();
    log_printf("keyboard_open()\n");
    keyboard_open();
    log_printf("Initialise debris\n");
    asteroid_clock_reset();
    log_printf("Initialise stars\n");
    stars_init();
    log_printf("Initialise planet\n");
    planet_init();
    log_printf("control_open()\n");
    control_open();
    log_printf("init() completed\n");
    // 19.
    if (gfx) {
        gfx->setCursorImage("cursor01.tga", 0, 0);
        gfx->showCursor(true);
        config.findPlayerImage();
    }
}

// What the 2D layer and the HUD take from the shell, and the flash the
// damage code raises.
void scene_hooks_install() {
    scene_host_hook_table& h = scene_host_hooks;
    h.present_frame = present_frame;
    h.pump_messages = [] { pump_messages(); };
    h.key_inject = [](int code) { key_inject(code); };
    h.set_screen = set_screen;
    h.game_shutdown = game_shutdown;
    h.frame_ms = &frame_ms;
    radio_hooks.world_view = [] { return active_screen == screen_3d_view; };
    h.hud_blink = [] { return tenth_counter % 4 < 2 ? 1 : 0; };
    h.blink_phase = &blink_on;
    h.hud_pulse = &blink_bit;
    h.game_minutes = &minute_counter;
    h.mouse_x = &cursor_x;
    h.mouse_y = &cursor_y;
    h.mouse_buttons = &mouse_buttons;
    h.screen_width = &screen_width;
    h.screen_height = &screen_height;
    h.noise_patterns = noise_table;
    // The ship computer's kit: its loop pumps, reads typed characters and
    // runs the single-player campaign step itself.
    fe_host.pump_and_tick = pump_and_tick;
    fe_host.next_typed_char = next_typed_char;
    fe_host.flush_typed_chars = typed_char_ring_clear;
    fe_host.window_active = [] { return window_inactive == 0; };
    fe_host.campaign_step = campaign_step;
    fe_host.browser_active = mpbrowse_is_active;
    damage_import.screen_flash = screen_flash;
    damage_import.pilot_radio = [](int slot, const char* text) { pilot_radio_message(slot, text); };
    shell_hooks.texture_cache_clear = g2d_texture_cache_clear;
    world_frame_hooks.cockpit_view_draw = cockpit_view_draw;
    // The network line's figures from the session's network kit: the
    // server's peer (id 0) for a client, the whole host for a server. ENet
    // keeps no lost-packet, compression or merge counts: those read 0.
    world_frame_hooks.session_statistics = [](session_stats& out) {
        static const platform::net_session* timed = nullptr;
        static uint32_t started_ms = 0;
        const platform::net_session* kit = session_channel ? session_channel->getSession() : nullptr;
        if (!kit) {
            timed = nullptr;
            return false;
        }
        const uint32_t now = platform::time_ms();
        if (kit != timed) timed = kit, started_ms = now;
        platform::net_stats s;
        if (!kit->peer_stats(0, s)) s = kit->host_stats();
        out = {};
        out.round_trip_s = double(s.round_trip_ms) / 1000.0;
        out.send_rate = double(s.sent_rate);
        out.receive_rate = double(s.received_rate);
        out.session_s = double(uint32_t(now - started_ms)) / 1000.0;
        return true;
    };
    objdef_models_install();
    hotspot_test_mode = &test_mode;
    // The on-foot zoom reads the wheel of the last poll; a held right or
    // middle button keeps it from zooming.
    cockpit_hooks.mouse_wheel_delta = [] {
        const platform::mouse_state& m = config.devices.mouse;
        return (m.buttons[1] & 0x80) || (m.buttons[2] & 0x80) ? 0 : config.mouseWheel();
    };
    damage_import.view_mode = [] { return view_mode; };
    // Trails follow the view: the contact's radar colour, the map's region
    // while its trail display is on.
    trail_import.view_mode = [] { return view_mode; };
    trail_import.contact_colour = [](const dynamic& object) {
        const int i = object.contact_index;
        return contact_buffer && i >= 0 && i < contact_count && contact_buffer[i].object == &object
                   ? int(contact_buffer[i].colour)
                   : -1;
    };
    trail_import.map_region = []() -> region* { return tacops_display_flags & 0x8 ? tacops_region : nullptr; };
    damage_import.set_view_target = [](dynamic* object) { view_target = head_handle(object); };
    world_import.view_forget_object = [](object_core* object, bool full) { camera_forget_object(object, full); };
    world_import.asteroid_field_forget = asteroid_field_forget;
    // The command interface's lists drop an object that leaves the world;
    // an order's leader adds its target to the priority list.
    world_import.tacops_forget_object = command_forget_object;
    // An emptied world leaves the tactical map nothing to show or follow,
    // and the frame no region to let go of: the region table may be freed
    // next (a game shut down and started again in one process).
    world_import.tacops_clear_region = [] {
        tacops_region = nullptr;
        last_drawn_region = nullptr;
        tacops_clear_views();
        tacops_tracked = tacops_selected = ots_missile = nullptr;
    };
    damage_import.tacops_leave = tacops_leave;
    command_host_hooks.keys_to_popup_or_chat = keys_to_popup_or_chat;
    command_host_hooks.chat_input_open = chat_input_open;
    command_host_hooks.weather_sound_level = [](float level) {
        sound_rain(level);
        sound_wind(level);
    };
    command_host_hooks.log_open = keys::log_open;
    weather_sound_hooks.rain = sound_rain;
    weather_sound_hooks.wind = sound_wind;
    dynamics_import.priority_target_push = [](dynamic* object) { target_list_push(list_priority_targets, object); };
    // A restart in a command craft puts it on the priority list.
    restart_import.priority_list_add = [](dynamic* craft) { priority_list_add(craft); };
    command_host_hooks.set_active_screen = [](int screen) { active_screen = int16_t(screen); };
}

void game_start_up() {
    game_text::copy_text(work_folder, current_folder());
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    game_shutdown_hook = game_shutdown;
    mesh_config_bool = [](const char* key) { return config.getBool(key); };
    model_fx_register();
    shader_fx_register();
    tag_fx_register();
    fast_particles_register();
    // The fast-particle manager's washes and the tunnel's projection are the scene's.
    fast_particle_screen.fadeGrey = g2d_fade_grey;
    fast_particle_screen.flashWhite = g2d_flash_white;
    fast_particle_screen.flashRed = g2d_flash_red;
    fast_particle_screen.projection = []() -> const zrMatrix* { return &g2d_projection; };
    damage_import.red_flash = [](float ms) { zrFastParticleManager::instance()->startRedFlash(ms); };
    dynamics_import.start_white_flash = [](int32_t ms) { zrFastParticleManager::instance()->startWhiteFlash(float(ms)); };
    dynamics_import.hyperspace_focus = [](const zrMatrix& orientation) {
        zrFastParticleManager::instance()->setFocus(orientation);
    };
    // The object code's trails and effect tunables are the effects'; a
    // trail starts only in the region the player looks at.
    // The effects the object code holds references to are still the tag
    // effects' stand-ins, so their removal goes there.
    dynamics_import.sfx_find_mod = [](const char* model, const char* effect, const char* mod) {
        return sfx_record_of(sfx_find_mod(model, effect, mod));
    };
    dynamics_import.sfx_get_param = sfx_record_param;
    dynamics_import.sfx_remove = tag_fx_release;
    dynamics_import.trail_contrail = trail_fx_contrail;
    dynamics_import.trail_smoke = trail_fx_smoke;
    dynamics_import.trail_beam = trail_fx_beam;
    blast_import.fragment_trail = blast_fx_fragment_trail;
    blast_import.smoke_grenade = blast_fx_smoke_grenade;
    blast_import.shield_effect = blast_fx_shield;
    blast_import.shield_trigger = blast_fx_shield_trigger;
    blast_import.hit_sparks = blast_fx_hit_sparks;
    blast_import.damage_fire = blast_fx_damage_fire;
    dynamics_import.viewed_region = []() -> region* {
        if (tacops_region) return tacops_region;
        const dynamic* craft = dynamics_player_craft();
        return craft ? region_from_handle(craft->region) : nullptr;
    };
    // The planet technique asks whether the space backdrop has its sky box.
    render_import.backdropSkyBox = [] { return skybox_object != nullptr; };
    render_import.showLoadingScreen = show_loading_screen;
    shell_hooks.free_preloaded_models = free_preloaded_models;
    shell_hooks.free_preloaded_person_models = free_preloaded_person_models;
    input_hooks_install();
    scene_hooks_install();
    mp_host_hooks = main_loop_mp_hooks();
    shell_hooks.mp_server_close = mp_server_close;

    msgtree_reset();
    msgtree_load_language(0);
    player_craft = nullptr;
    init();
}

bool game_profile_load_step() {
    if (network_client || !in_game) return false;
    if (!gamer) return true;
    if (gamer_load_profile() != 0) {
        // The load said why; what follows is the new player's path.
        log_printf("Player %d not loaded: a new profile is needed\n", config.playerProfile());
        gamer->destroy(1);
        gamer = nullptr;
        return true;
    }
    active_screen = return_screen;
    if (return_screen == 25) active_screen = return_screen = screen_3d_view;
    return false;
}

void game_run_start(int choice, bool new_profile) {
    if (choice == 2) new_profile = true;
    if (choice == 4 && return_screen == 26) new_profile = false;
    if (new_profile) {
        if (gamer) gamer->destroy(1);
        gamer = nullptr;
        active_screen = screen_profile_new;
    } else if (choice == 5) {
        // The single-player program sets up a player of its own for instant
        // action: the interceptor, a new game, the instant-action mode.
        if (!multiplayer_program) {
            if (gamer) gamer->destroy(1);
            gamer = new (std::nothrow) GAMER_CLASS();
            if (!gamer) memory_allocation_failed("startup", __LINE__);
            std::snprintf(gamer->asset_model, sizeof gamer->asset_model, "icmk2.3d");
            gamer->new_game(33);
            gamer->mode = 2;
            active_screen = return_screen = screen_3d_view;
        }
        active_screen = screen_mission;
        if (gamer) gamer->instant_action = 1;
    } else {
        active_screen = return_screen;
    }
}

void game_main() {
    game_start_up();
    delete_temp_saves();

    if (multiplayer_program && !in_game) {
        mp_server_session();
        return;
    }
    for (;;) {
        apply_renderer_options();
        bool new_profile = game_profile_load_step();
        music_start();
        int choice;
        if (multiplayer_program && (client_start || auto_connect)) {
            frontend_enter(auto_connect != 0);
            choice = 0;
            if (return_screen == screen_3d_view) {
                choice = 6;
                if (network_client) {
                    const int exit = mp_client_session();
                    client_script_finish();
                    if (exit == 1) break;
                    continue;
                }
            } else if (return_screen == screen_quit) {
                choice = 1;
            }
        } else {
            choice = main_menu();
        }
        music_stop();
        if (choice == 1) break;
        game_run_start(choice, new_profile);
        choice = main_loop();
        sound_shutdown();
        // The profile carries the save game and writes it after itself
        // (GAMER_CLASS::save_game), so a disk that refuses one keeps both as they were.
        if (choice != 3 && gamer && gamer->mode != 2 && !network_client && in_game) save_profile();
        world_slot = -1;
        world_flush();
        if (choice == 1) break;
        sound_init();
    }
    game_shutdown();
}

void startup_reset() {
    delete gfx;
    gfx = nullptr;
    shutdown_done = false;
    resources_opened = false;
    virtual_backbuffer_created = false;
    world_slot = -1;
    player_craft = nullptr;
    reslib1_set = reslib2_set = reslib3_set = reslib4_set = reslib5_set = 0;
}
