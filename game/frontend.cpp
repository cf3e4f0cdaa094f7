/*
 * Runs the visits to the front-end screens and puts the game back in order after them. The
 * dispatch step compares the active screen with the last one initialised, runs the wanted screen,
 * then applies the navigation and cargo jettison left pending, and reports whether the main loop
 * should end. Screens draw inside a scoped virtual back-buffer frame. Options are compared before
 * and after a visit, so that sound, input, gamma and window are only redone on a change. The
 * active screen, the gamer and the configuration are shared by all these steps, so their order
 * matters.
 */
#include "game/frontend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "effects/effects.h"
#include "frontend/frontend.h"
#include "game/command_line.h"
#include "game/key_queue.h"
#include "game/main_loop.h"
#include "game/redraw.h"
#include "game/shell.h"
#include "game/startup.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

// -1 means no screen was initialised yet. On a fresh start into the 3D view, the first dispatch
// therefore sees a change, sets frontend_entered and runs back_to_3d_view once; the next dispatch
// finds both screens equal and skips it.
int16_t last_initialised_screen = -1;
bool frontend_entered = false;
// Filled through the handle in the gamer's transfer_backup and read by jettison_cargo_pod. The
// done flag beside that handle, not the table's content, starts a jettison.
std::array<int16_t, 462> jettison_table = {};

namespace {

static_assert(std::is_same_v<decltype(jettison_table), transfer_buffer>, "the jettison table is a transfer-list copy");

// The result is null when the launch made nothing or made something that is not a dynamic object;
// the jettison then skips the loading.
dynamic* factory_cargo_pod(region* where, int kind, dynamic& launcher) {
    object_core* made = launch_object(where, kind, 0, nullptr, &launcher, 0, nullptr, 1.0f, -1);
    return made ? made->as_dynamic() : nullptr;
}

// The handle the gamer's transfer_backup holds: one for the run, made again
// only when the handle table was emptied since.
platform::handle32 jettison_handle;

// A default or stale handle does not resolve to the table, so a new one is inserted; otherwise the
// same handle comes back and repeated calls add no entries.
platform::handle32 jettison_table_handle() {
    transfer_buffer* table = &jettison_table;
    if (transfer_buffer_handles.resolve(jettison_handle) != table) jettison_handle = transfer_buffer_handles.insert(table);
    return jettison_handle;
}

// The options a front-end visit may change and the parts of the game that
// must start again when one did.
struct sound_options {
    bool effects, music;
    int effects_volume, music_volume;
    static sound_options now() {
        return {config.soundFX(), config.music(), config.soundFXVolume(), config.musicVolume()};
    }
    // Compares every field. A field added to the struct must also be filled in now(), or it is
    // zero on both sides and its change goes unnoticed.
    bool operator==(const sound_options&) const = default;
};

// Snapshot of the control options, compared around a screen visit; a difference makes
// run_frontend_screen read the input options again.
struct input_options {
    int controller, hat_mode, throttle, invert_y;
    static input_options now() {
        return {config.controller(), config.primaryHatMode(), config.throttle(), config.mouseInvertY()};
    }
    bool operator==(const input_options&) const = default;
};

void sound_restart() {
    sound_shutdown();
    sound_init();
}

// The front end draws into the 640x480 virtual back buffer; the scene is
// ended afterwards only when it was begun here.
struct virtual_backbuffer_frame {
    bool scene_begun = false;
    // The render target is switched before the clear, so the clear hits the virtual buffer and not
    // the screen. Without a renderer only the flag and the cursor are set.
    virtual_backbuffer_frame() {
        virtual_backbuffer_on = 1;
        if (gfx) {
            gfx->beginRenderToTexture(virtual_backbuffer);
            gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL);
            if (!gfx->isInScene()) {
                gfx->beginScene();
                scene_begun = true;
            }
        }
        set_cursor_visible(true);
    }
    // Undoes the constructor in reverse order: the scene must end before its render target is
    // released. The wait keeps a button still held from the last click from carrying on into what
    // follows.
    ~virtual_backbuffer_frame() {
        if (gfx) {
            if (scene_begun) gfx->endScene();
            gfx->endRenderToTexture();
        }
        virtual_backbuffer_on = 0;
        wait_for_buttons_released();
    }
    // A copy would run the destructor a second time and end the same scene and render target
    // twice.
    virtual_backbuffer_frame(const virtual_backbuffer_frame&) = delete;
    virtual_backbuffer_frame& operator=(const virtual_backbuffer_frame&) = delete;
};

// After a front-end visit: the planet textures, the palette and the keys.
void reopen_after_frontend() {
    planet_texture_cache_clear();
    palette_load(0);
    keyboard_open();
}

void craft_sounds_and_view_check() {
    player_craft_sounds_update();
    // The popup menu's next check counts the view as changed.
    last_view_mode = -1;
}

// The "Resolution" option as the screens left it (640x480 when missing);
// read without loading the file again, which would drop what the screens
// changed and did not save.
void resolution_option(int& width, int& height) {
    const char* text = config.resolution();
    parse_resolution(text && *text ? text : "640x480", width, height);
}

// One of the screens the front end draws itself, then back towards the 3D view.
void run_frontend_screen() {
    // Old requests and queued keys are dropped first, so that a navigation found pending
    // afterwards comes from this visit.
    pending_navigation = 0;
    key_flush();
    if (frontend_640) WindowResize(640, 480);
    const sound_options sound_before = sound_options::now();
    const input_options input_before = input_options::now();
    {
        // The inner block ends the frame before the window is resized below.
        virtual_backbuffer_frame frame;
        fe_enter(active_screen);
    }
    keyboard_open();
    if (!(sound_options::now() == sound_before)) sound_restart();
    if (!(input_options::now() == input_before)) input_options_read();
    int width = 640, height = 480;
    resolution_option(width, height);
    if (frontend_640) WindowResize(width, height);
    // With frontend_640 off, this is the call that applies a resolution changed on the screen.
    if (width != screen_width || height != screen_height) WindowResize(width, height);
    wait_for_buttons_released();
}

void back_to_3d_view() {
    if (gfx) g2d_texture_cache_clear();
    if (log_level > 0) {
        log_printf("Exit_option is %d\n", config.exitOption());
        log_printf("Active Screen is %d\n", int(active_screen));
        log_printf("Return Screen is %d\n", int(return_screen));
    }
    frontend_entered = false;
    screen_flash_level = 0;
    if (gfx) gfx->clear(GFX_CLEAR_TARGET);
    if (view_mode == view_mode_tactical_map) tacops_store_view_position();
    // Makes the 3D view the last initialised screen, so the next dispatch does not take the return
    // for another screen change.
    last_initialised_screen = screen_3d_view;
    probe_slots_reset();
    // Slots 0 to 48 inclusive. Empty slots, craft not in space and records without a definition
    // are left out.
    for (int slot = 0; slot <= 48; ++slot) {
        craft_record* record = craft_record_at(slot);
        if (record && record->slot_state == slot_in_space && record->definition()) record->build_store_list();
    }
}

// The match is exact and case-sensitive: "LOW" gives 0, "MEDIUM" gives 1, and anything else, null
// or "low" included, gives 2.
int lighting_quality_level(const char* text) {
    if (text && std::strcmp(text, "LOW") == 0) return 0;
    if (text && std::strcmp(text, "MEDIUM") == 0) return 1;
    return 2;
}


}  // namespace

// The jettison launches its pod through this pointer, so another launcher can be put in;
// frontend_glue_reset restores the default.
dynamic* (*cargo_pod_launch)(region* where, int kind, dynamic& launcher) = factory_cargo_pod;

void frontend_enter(bool roster_first) {
    // 1.
    config.save();
    key_flush();
    // 2.
    if (config.fullScreenFE()) WindowResize(640, 480);
    {
        // 3. and 6.
        virtual_backbuffer_frame frame;
        // 4.
        if (gamer) gamer->destroy(1);
        // Must be null before the roster runs, because the test after it takes a non-null gamer as
        // the sign that a profile was chosen.
        gamer = nullptr;
        // 5.
        if (roster_first) {
            active_screen = screen_roster;
            fe_enter(screen_roster);
            if (!gamer) {
                active_screen = return_screen = screen_quit;
            } else if (active_screen == screen_roster) {
                // The roster was left with a gamer but without naming another screen, so play goes
                // on in the 3D view. A different screen set by the roster is kept.
                active_screen = return_screen = screen_3d_view;
            }
        } else {
            active_screen = screen_server_browser;
            fe_enter(screen_server_browser);
        }
    }
    // 7.
    reopen_after_frontend();
    config.load();
    control_open();
    if (player_craft) craft_sounds_and_view_check();
}

int frontend_dispatch() {
    // 1.
    remember_player_region();
    // 2.
    if (active_screen != last_initialised_screen) {
        if (log_level > 0) log_printf("Initializing frontend with %d\n", int(active_screen));
        const int s = active_screen;
        // The commlink mutes the sound only for a message that is not empty and does not begin
        // with 'M'.
        const bool quiet_commlink = s == screen_commlink && screen_message[0] != 0 && screen_message[0] != 'M';
        if (s == 1 || s == 2 || s == 5 || s == 6 || quiet_commlink) sound_mute_all();
        last_initialised_screen = active_screen;
        frontend_entered = true;
    }
    // 3.
    switch (active_screen) {
        case 1: case 2: case 4: case 5: case 6: case 8: case 9: case 10: case 11: case 13: case 17: case 18:
        case 19: case 25: case 26: case 27:
            run_frontend_screen();
            // A finished screen goes through the same two steps as a 3D view frame, so a route or
            // jettison ordered there takes effect in this same call.
            [[fallthrough]];
        case screen_3d_view:
            apply_pending_navigation();
            jettison_cargo_pod();
            break;
        case screen_quit:
            active_screen = screen_roster;
            [[fallthrough]];
        case screen_options:
            ingame_options(1);
            break;
        default:
            // An unlisted screen number becomes quit, which the end of this call turns into the
            // result 1.
            active_screen = screen_quit;
            break;
    }
    // 4. Another profile was chosen: the running world is saved and goes.
    if (const int exit = config.exitOption(); exit & 0x2000) {
        // The bit is cleared before the configuration is saved, so that the profile change is not
        // handled again; 0x2001, for example, becomes 0x0001.
        config.setExitOption(exit & ~0x2000);
        if (log_level > 0) log_printf("PLAYER CHANGED TO %d\n", config.playerProfile());
        config.save();
        save_game_write();
        world_slot = -1;
    }
    // 5.
    last_view_mode = -1;
    // 6.
    if (active_screen == screen_3d_view && frontend_entered) back_to_3d_view();
    // 7.
    if (active_screen == screen_quit || active_screen == screen_end_of_game) {
        // 1 stands for quit and 2 for the end of the game; otherwise loop_exit_state is passed on.
        const int result = active_screen == screen_quit ? 1 : 2;
        active_screen = last_initialised_screen;
        return result;
    }
    return loop_exit_state;
}

void ingame_options(int from_game) {
    // 1.
    options_from_game = uint8_t(from_game);
    const int width_before = screen_width, height_before = screen_height;
    config.save();
    key_flush();
    // 2.
    const sound_options sound_before = sound_options::now();
    const int aa_before = config.fullScreenAA();
    const float gamma_before = gamma_option_value(config.gamma());
    const bool environment_before = config.environmentMap();
    // 3.
    {
        // Cleared before the frame is built, because from then on drawing goes to the virtual
        // buffer.
        if (gfx) gfx->clear(GFX_CLEAR_TARGET);
        virtual_backbuffer_frame frame;
        active_screen = screen_options;
        fe_enter(screen_options);
    }
    // 4.
    reopen_after_frontend();
    if (!(sound_options::now() == sound_before)) sound_restart();
    control_open();
    if (player_craft) craft_sounds_and_view_check();
    // 5. The display options as the options screen left them.
    if (config.environmentMap() != environment_before) ShaderMgr::instance()->setEnvironmentMap(config.environmentMap());
    zrFastParticleManager::instance()->setHyperspaceFX(config.hyperspaceFX());
    ShaderMgr::instance()->setQuality(lighting_quality_level(config.lightingQuality()));
    ded2ApplyQualityOptions(config.pteCloudQuality(), config.waterReflection());
    const float gamma = gamma_option_value(config.gamma());
    // Null when there is no renderer or it is of another kind; gamma and anti-aliasing are then
    // left alone.
    auto* device = dynamic_cast<GfxD3D*>(gfx);
    if (gamma != gamma_before && device) device->setGamma(gamma);
    // 6.
    int width = 640, height = 480;
    resolution_option(width, height);
    const int aa = config.fullScreenAA();
    // A changed anti-aliasing setting also forces the resize, even at the same size, and is set on
    // the device before it.
    if (width != width_before || height != height_before || aa != aa_before) {
        if (gfx) g2d_texture_cache_clear();
        if (aa != aa_before && device) device->setFullScreenAA(aa);
        WindowResize(width, height);
    }
}

// Returns true when there is nothing to save: no gamer, mode 2 or instant action. False means only
// that save_game reported a failure.
bool save_profile() {
    if (!gamer || gamer->mode == 2 || gamer->instant_action) return true;
    if (world_slot >= 0 && world_slot <= 9) remember_player_region();
    return_screen = active_screen;
    const int profile = config.playerProfile();
    bool written = true;
    // A profile number above 9 writes no game file, yet the gamer's settings are still stored
    // below and the result stays true.
    if (profile <= 9) {
        char text[48];
        std::snprintf(text, sizeof text, "Save Game Profile %d", profile);
        gamer->log_event("System: ", text);
        written = gamer->save_game(profile) == 0;
        if (log_level > 0) log_printf("Player profile %d saved status(%d) \n", profile, int(gamer->status));
    }
    if (log_level > 0) log_printf("Writing qvconfig.ini with index %d\n", profile);
    // The player's keys go into the configuration, which is then saved.
    gamer_store_profile();
    return written;
}

void apply_pending_navigation() {
    // The request stays pending until there is a craft, a gamer and a destination text, so it is
    // tried again at later calls.
    if (!pending_navigation || !player_craft || !gamer || gamer->nav_text()[0] == 0) return;
    pending_navigation = 0;
    dynamic& craft = *player_craft;
    set_target(craft, nullptr);
    craft.leader = {};
    craft.escorted = {};
    craft.goal = {};
    const region* here = region_from_handle(craft.region);
    // The field holds at most 11 characters and may fill all 12 bytes.
    char goal[sizeof gamer->nav_second + 1] = {};
    std::memcpy(goal, gamer->nav_second, sizeof gamer->nav_second);
    // The route starts from the region's index in the regions array, or from -1 when the craft has
    // no region.
    route_autopilot_to(here && regions ? int(here - regions) : -1, goal);
}

void jettison_cargo_pod() {
    if (!gamer) return;
    if (!gamer->transfer_backup) gamer->transfer_backup = jettison_table_handle();
    // Nothing happens until the transfer is marked done, though the handle has been supplied by
    // then.
    if (!gamer->transfer_backup_done) return;
    const bool any = std::any_of(jettison_table.begin(), jettison_table.end(), [](int16_t n) { return n != 0; });
    craft_record* carrier = craft_record_at(0);
    if (any && carrier) {
        const int kind = (crt::rand() & 1) ? launch_cargo_1 : launch_cargo_2;
        if (dynamic* pod = cargo_pod_launch(region_from_handle(carrier->region), kind, *carrier)) {
            order_stop(*pod);
            // The scratch table is shared, so it is emptied before the pod's load goes in and
            // again once the pod has taken it.
            cargo_scratch_clear();
            std::copy(jettison_table.begin(), jettison_table.end(), cargo_scratch);
            // Personnel never travel in a pod.
            cargo_scratch_clear_range(445, 461);
            cargo_from_scratch(*pod);
            pod->bump_contents_revision();
            cargo_scratch_clear();
            pod->lifetime = 0;
            char time[32];
            const char* text = game_time_text(time, sizeof time);
            // The pod is named "CP" plus the game time text from its twelfth character on: a
            // 14-character text adds its last three, one of 11 or fewer adds nothing.
            const std::string name = std::string("CP") + (std::strlen(text) > 11 ? text + 11 : "");
            // The old name block is freed before its handle is overwritten; the new one has room
            // for the terminating zero.
            block_free(pod->custom_name);
            pod->custom_name = block_alloc(name.size() + 1, "Frontend", __LINE__);
            std::memcpy(block_bytes(pod->custom_name).data(), name.c_str(), name.size() + 1);
        }
    }
    // Cleared even if the table was all zero or no pod was made, so each request is served once.
    gamer->transfer_backup_done = 0;
}

void remember_player_region() {
    if (!player_craft) return;
    const region* r = region_from_handle(player_craft->region);
    const char* name = r ? r->name() : nullptr;
    if (!name || !*name) return;
    // A name of any length: the copy is bounded, and the gamer's field
    // keeps the first 11 characters.
    std::string text = name;
    // With surface kind 0 the last character of the name is dropped: "ABC1" is stored as "ABC".
    // The name was checked for being empty above, which pop_back needs.
    if (r->surface_kind == 0) text.pop_back();
    if (gamer) gamer->set_nav_name(text.c_str());
}

void frontend_glue_reset() {
    last_initialised_screen = -1;
    frontend_entered = false;
    jettison_table.fill(0);
    // The entry is erased while the handle still names it; the next jettison_table_handle call
    // then inserts a new one.
    transfer_buffer_handles.erase(jettison_handle);
    jettison_handle = {};
    cargo_pod_launch = factory_cargo_pod;
}
