/*
 * Draws one frame of the game and hands the rest of the program the settings that frame depends
 * on. Redraw_The_World first copies the configuration into display_switches and into the globals
 * of the terrain and effects code, then draws the world or the tactical map. A screenshot is only
 * requested by a flag, and the frame's end carries it out, when the picture is complete. Craft
 * sounds are updated last from a small set of facts gathered from the player's craft.
 */
#include "game/redraw.h"

#include <cstdio>
#include <string>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/command_line.h"
#include "game/sound_game.h"
#include "game/startup.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

display_switch_values display_switches;
uint8_t screenshot_requested = 0;
int screenshot_number = 0;

namespace {

uint8_t option(const char* key) { return config.getBool(key) ? 1 : 0; }

void copy_display_switches() {
    display_switch_values& d = display_switches;
    d.dynamic_stars = option("DynamicStarsFX");
    d.leak_damage = option("LeakDamageFX");
    d.impact_damage = option("ImpactDamageFX");
    d.exploding_child_particles = option("ExplodingChildParticleFX");
    d.ocean_detail_mesh = option("PteOceanDetailMesh");
    d.ocean_detail_texture = option("PteOceanDetailTexture");
    d.ground_detail_mesh = option("PteGroundDetailMesh");
    ded2GroundDetailMesh = d.ground_detail_mesh;
    d.ground_detail_texture = option("PteGroundDetailTexture");
    d.cloud_plane = option("PteCloudPlane");
    d.no_cloud_shader = option("PteNoCloudShader");
    d.no_ocean_shader = option("PteNoOceanShader");
    // The terrain's water and cloud switches follow the options every frame.
    ded2OceanDetailMesh = d.ocean_detail_mesh;
    ded2OceanDetailTexture = d.ocean_detail_texture;
    ded2NoOceanShader = d.no_ocean_shader;
    ded2NoCloudShader = d.no_cloud_shader;
    ded2WeatherSystem.cloudPlaneOption = d.cloud_plane;
    d.flight_path_trails = option("FlightPathTrails");
    d.specular = option("SpecularLighting");
    // The multiplayer program fixes these four whatever the local configuration says: fragments,
    // grass and trees on, flocks off.
    if (multiplayer_program) {
        d.explosion_fragments = d.grass = d.trees = 1;
        d.flocks = 0;
    } else {
        d.explosion_fragments = option("ExplosionFragments");
        d.grass = option("PteGrass");
        d.trees = option("PteTrees");
        d.flocks = option("PteFlocks");
    }
    d.terrain_extra = 0;
    // Copied after the branch above, so the terrain gets the forced multiplayer values too.
    ded2GrassOn = d.grass;
    ded2TreesOn = d.trees;
    ded2FlocksOn = d.flocks;
    dynamic_stars_fx = d.dynamic_stars;
    exploding_child_fx = d.exploding_child_particles;
    model_breakup_body_emitters = d.exploding_child_particles != 0;
    specular_lighting_fx = d.specular;
}

// What the craft sounds read of the record the player controls.
sound_craft_facts craft_facts(dynamic& object) {
    sound_craft_facts f;
    f.object = &object;
    // The record can be missing; then the kind flags and the engine flag stay false, and the other
    // facts still come from the object itself.
    const craft_record* craft = craft_record_of(&object);
    f.record_number = object.owner_slot;
    f.carrier = craft && craft->kind_carrier;
    f.on_foot = craft && craft->kind_body;
    f.ground_vehicle = craft && craft->kind_vehicle;
    if (const objdef* def = object.definition()) f.object_type = def->class_type;
    // On foot the "engine" loop is the rebreather, run by the suit's air supply.
    f.engines_running = craft && (craft->kind_body ? craft->engine_loop_on() : craft->engines_on != 0);
    f.thrust = object.speed != 0;
    f.planet_surface = !object.in_space();
    f.in_water = object.is_afloat() || object.is_under_water() || object.is_on_seabed();
    return f;
}

}  // namespace

void request_screenshot() { screenshot_requested = 1; }

void player_craft_sounds_update() {
    if (player_craft) sound_update_craft(craft_facts(*player_craft));
}

void take_screenshot() {
    if (!screenshot_requested) return;
    // Cleared before the attempt, so one request gives one try, even when no file name is free.
    screenshot_requested = 0;
    if (gfx) gfx->flushText();
    std::string name = photo_next_free_name(screenshot_number, "PNG");
    if (!name.empty()) g2d_screenshot(platform::resolve_path(name).c_str());
}

// The switches are copied before the screen test, so they follow the configuration on other
// screens too. A screenshot requested there stays pending until the 3D view is drawn again.
void Redraw_The_World() {
    copy_display_switches();
    if (active_screen != screen_3d_view) return;
    if (view_mode != view_external) view_submode = submode_floating;
    // The tactical map is drawn only while the view target resolves to no object. With a target,
    // the world is drawn instead, and a view mode still set to the map is first changed to a
    // cockpit view.
    if (tacops_region && !dynamic_resolve(view_target)) {
        if (gfx) gfx->showCursor(true);
        tacops_draw(scene_frame_ms());
    } else {
        if (view_mode == view_mode_tactical_map) camera_select_cockpit_view(1);
        // The cursor is hidden only in the on-foot base view.
        if (gfx) gfx->showCursor(view_mode != view_base_foot);
        if (player_craft) draw_all();
    }
    // Comes after the drawing, so the photo shows this frame and not the one before.
    take_screenshot();
    player_craft_sounds_update();
    if (in_game) sound_update_listener();
}
