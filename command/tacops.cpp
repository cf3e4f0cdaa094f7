// The tactical map's state, its view stack and labels, entering and leaving
// the map, zoom and the planet detail modes, and centring on map zones and
// sites.
#include "command/tacops.h"
#include "command/tacops_planet.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "command/object_lists.h"
#include "command/popup_menu.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/hud.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

// Holds the tactical map's shared state and the functions that move its view. tacops_enter takes
// the region already set or the one of the player's craft, then sets up the view through
// tacops_reset_view. From there tacops_set_zoom saves the current view on a linked stack before
// changing it, tacops_pop_view walks back through the stack, and the focus functions move the
// camera to a zone or site. tacops_leave frees the stack and drops the region. The state holds
// plain object pointers, so tacops_forget_object must be told of an object before it is destroyed.
command_host_hook_table command_host_hooks;

region* tacops_region = nullptr;
vec3d tacops_camera;
int32_t tacops_yaw = 0, tacops_pitch = tacops_pitch_down, tacops_roll = 0;
float tacops_zoom = tacops_zoom_widest;
// Runs from 0 to 3. At 0 a zoom change does not alter it; from 1 up, tacops_set_zoom picks 2 or 3
// by range.
int tacops_detail = 0;
// While false, the next tacops_reset_view is a full one even if the caller asked for a partial
// one.
bool tacops_view_ready = false;
// Newest view first. The nodes are owned by this list: tacops_push_view allocates them, and
// popping, clearing or forgetting an object deletes them.
tacops_view* tacops_view_stack = nullptr;
dynamic* tacops_tracked = nullptr;
dynamic* tacops_selected = nullptr;
ded2MZone* tacops_mzone = nullptr;
bool tacops_mzone_focused = false;
int32_t tacops_mzone_origin_x = 0, tacops_mzone_origin_y = 0;
int32_t tacops_anim_ms = 0;
vec3d tacops_cursor;
vec3d tacops_drag_anchor;
char tacops_title[80] = {};
std::array<tacops_label, tacops_label_capacity> tacops_labels{};
int tacops_label_count = 0;
int32_t tacops_display_flags = 127;
int32_t tacops_filter = tacops_filter_start;
int tacops_mode = 0;
int tacops_pick = 0;
int tacops_craft_slot = 0;
int tacops_ots_weapon = -1;
int tacops_ots_state = 0;
int32_t tacops_ots_countdown = 0;
char tacops_launch_text[20] = {};
dynamic* ots_missile = nullptr;
bool tacops_transporter_set = false;
vec3d tacops_transporter_pos;
int32_t tacops_transporter_colour = 0;
vec3d tacops_detonation_pos;
bool tacops_hold = false;
float tacops_video_zoom = 1.0f;
int32_t tacops_video_yaw = 0, tacops_video_pitch = 0, tacops_video_roll = 0;
uint8_t tacops_video_line = 0;
bool tacops_leave_pending = false;
int32_t tacops_mouse_x = 0, tacops_mouse_y = 0, tacops_mouse_buttons = 0;
bool tacops_mouse_hold = false;
vec3d tacops_view_offset;

uint8_t tacops_left_down = 0, tacops_right_down = 0;
uint8_t tacops_left_drag = 0, tacops_right_drag = 0;
uint8_t tacops_left_moved = 0, tacops_right_moved = 0;
uint8_t tacops_click_in_video = 0;
int32_t tacops_drag_video = 0;

namespace {

bool tacops_on_planet_surface() { return region_is_surface(tacops_region); }

// Half the current planet's side in map units; 0 without a planet.
double tacops_planet_half() { return ded2CurrentPlanet ? ded2CurrentPlanet->size * 102400.0 : 0.0; }

// Height is left as it was. The cursor and the drag anchor follow, so neither keeps a position
// from before the jump.
void tacops_focus_camera(double x, double y) {
    tacops_camera.x = x;
    tacops_camera.y = y;
    tacops_cursor = tacops_drag_anchor = tacops_camera;
}

}  // namespace

void tacops_state_reset() {
    // Frees the saved views; setting the stack pointer to null instead would leak them.
    tacops_clear_views();
    tacops_planet_map_stale = 1;
    tacops_planet_reset();
    tacops_region = nullptr;
    tacops_camera = {};
    tacops_yaw = tacops_roll = 0;
    tacops_pitch = tacops_pitch_down;
    tacops_zoom = tacops_zoom_widest;
    tacops_detail = 0;
    tacops_view_ready = false;
    tacops_tracked = tacops_selected = nullptr;
    tacops_mzone = nullptr;
    tacops_mzone_focused = false;
    tacops_mzone_origin_x = tacops_mzone_origin_y = 0;
    tacops_anim_ms = 0;
    tacops_cursor = tacops_drag_anchor = {};
    tacops_title[0] = 0;
    tacops_labels.fill({});
    tacops_label_count = 0;
    tacops_display_flags = 127;
    tacops_filter = tacops_filter_start;
    tacops_mode = tacops_pick = tacops_craft_slot = 0;
    tacops_ots_weapon = -1;
    tacops_ots_state = 0;
    tacops_ots_countdown = 0;
    tacops_launch_text[0] = 0;
    ots_missile = nullptr;
    tacops_transporter_set = false;
    tacops_transporter_pos = tacops_detonation_pos = {};
    tacops_transporter_colour = 0;
    tacops_hold = false;
    tacops_video_zoom = 1.0f;
    tacops_video_yaw = tacops_video_pitch = tacops_video_roll = 0;
    tacops_video_line = 0;
    tacops_leave_pending = false;
    tacops_mouse_x = tacops_mouse_y = tacops_mouse_buttons = 0;
    tacops_mouse_hold = false;
    tacops_view_offset = {};
    tacops_left_down = tacops_right_down = tacops_left_drag = tacops_right_drag = 0;
    tacops_left_moved = tacops_right_moved = tacops_click_in_video = 0;
    tacops_drag_video = 0;
}

// Resets less than tacops_state_reset: the region, the selection, the map angles and the view
// stack stay. Clearing tacops_view_ready makes the next tacops_reset_view restore the angles.
void tacops_init() {
    command_lists_clear();
    tacops_display_flags = 127;
    tacops_tracked = nullptr;
    tacops_view_ready = false;
    tacops_camera = tacops_cursor = {};
    tacops_mouse_buttons = 0;
    tacops_filter = tacops_filter_start;
    tacops_mode = tacops_pick = 0;
    tacops_leave_pending = false;
    tacops_ots_state = 0;
    tacops_craft_slot = 0;
    tacops_ots_weapon = -1;
    tacops_transporter_set = false;
    tacops_zoom = tacops_zoom_widest;
    tacops_anim_ms = 0;
    tacops_drag_video = 0;
    tacops_video_yaw = tacops_video_pitch = tacops_video_roll = 0;
    tacops_video_zoom = 1.0f;
    tacops_video_line = 0;
}

void tacops_reset_view(bool full) {
    tacops_mzone = nullptr;
    tacops_mzone_focused = false;
    ded2Engine.rebuildAll = 1;
    screen_flash_level = 0;
    tacops_anim_ms = 0;
    tacops_detail = 0;
    // A partial reset keeps the camera, angles, range and tracked object. The zone, detail level,
    // saved views and labels are dropped either way.
    if (full || !tacops_view_ready) {
        view_target = {};
        tacops_yaw = tacops_roll = 0;
        tacops_pitch = tacops_pitch_down;
        tacops_tracked = nullptr;
        tacops_camera = {};
        tacops_zoom = tacops_zoom_widest;
        tacops_view_ready = true;
    }
    tacops_mouse_hold = true;
    tacops_clear_views();
    tacops_ots_state = 0;
    tacops_transporter_set = false;
    tacops_label_count = 0;
    // The contacts are listed again and the popup menus skip one frame's
    // service, so a press that reset the view does not reach a menu.
    contact_list_invalidate();
    popup_view_last = -1;
    view_mode = view_mode_tactical_map;
    screen_flash_level = 0;
    g2d_clear();
}

void tacops_view_region(region* r) {
    // A null region leaves the map as it is. Otherwise the full reset also drops the saved views,
    // so stepping back cannot return to a view of the earlier region.
    if (!r) return;
    tacops_region = region_load(r, true, true);
    planet_texture_cache_clear();
    tacops_reset_view(true);
}

void tacops_weather_sounds_off() {
    if (command_host_hooks.weather_sound_level) command_host_hooks.weather_sound_level(0.0f);
}

void tacops_enter() {
    tacops_weather_sounds_off();
    tacops_mzone_focused = false;
    // A button held while the map opens is no new press.
    tacops_mouse_buttons = scene_mouse_buttons();
    screen_flash_level = 0;
    planet_surface_invalidate();
    std::snprintf(tacops_title, sizeof tacops_title, "%s", msgtree_lookup("TACOPS_TACLINK_LOCAL"));
    tacops_pick = 0;
    tacops_leave_pending = false;
    dynamic* craft = dynamics_player_craft();
    // A region chosen earlier wins over the one the craft is in.
    if (!tacops_region && craft) tacops_region = region_from_handle(craft->region);
    // With no region the function ends before the view reset, so view_mode is not switched to the
    // map.
    if (!tacops_region) return;
    view_target = {};
    tacops_tracked = nullptr;
    tacops_reset_view(true);
    tacops_cursor = tacops_camera;
    if (tacops_on_planet_surface() && craft) {
        // Set before the zoom, so the view that tacops_set_zoom saves names the craft at the
        // widest range, and one step back returns there. A radius of 50 gives a range of 200.
        tacops_tracked = craft;
        tacops_set_zoom(4.0f * craft->radius);
    }
}

void tacops_leave() {
    tacops_clear_views();
    tacops_hold = false;
    // With no region left, the next tacops_enter falls back on the craft's own.
    tacops_region = nullptr;
    contact_list_invalidate();
    planet_texture_cache_clear();
    // A dedicated server has no craft to go back to; the single-player
    // program always plays.
    if (in_game || !multiplayer_program) team_craft_recall();
}

void tacops_store_view_position() {
    // This copies the camera to the cursor; the view stack is not touched.
    tacops_cursor = tacops_camera;
    planet_texture_cache_clear();
}

void tacops_set_zoom(float range) {
    // Saved before anything changes, so a step back finds the old angles, detail and range.
    tacops_push_view();
    // A range of 204800 gives level 2, and 25600 or less gives 3. A wider range keeps the current
    // level, and level 0 stays 0.
    if (tacops_detail != 0 && range <= 204800.0f) tacops_detail = range <= 25600.0f ? 3 : 2;
    // Levels 1 and 2 look straight down with no turn; level 3 keeps its angles.
    if (tacops_detail == 1 || tacops_detail == 2) {
        tacops_yaw = 0;
        tacops_pitch = tacops_pitch_down;
    }
    if (tacops_detail == 1) {
        tacops_mzone_focused = false;
        tacops_mzone = nullptr;
    }
    tacops_zoom = range;
}

void tacops_push_view() {
    // Repeated zooms on the same tracked object add one saved view, not one for each zoom, so a
    // single step back undoes them together.
    if (tacops_tracked && tacops_view_stack && tacops_view_stack->tracked == tacops_tracked) return;
    tacops_view* v = new (std::nothrow) tacops_view;
    if (!v) {
        // The zoom itself still goes ahead; what is lost is the step back to this view.
        memory_allocation_failed("Tacops", 273);
        return;
    }
    v->next = tacops_view_stack;
    v->camera = tacops_camera;
    v->yaw = tacops_yaw;
    v->pitch = tacops_pitch;
    v->roll = tacops_roll;
    v->detail = tacops_detail;
    v->zoom = tacops_zoom;
    v->region = tacops_tracked ? region_from_handle(tacops_tracked->region) : tacops_region;
    v->tracked = tacops_tracked;
    v->mzone = tacops_mzone;
    v->mzone_focused = tacops_mzone_focused;
    tacops_view_stack = v;
}

void tacops_pop_view() {
    const float before = tacops_zoom;
    // Leaving range 1600 with 1600, 25600 and 204800 saved, the walk drops the first and stops at
    // 25600. If no saved view is wider, it ends on the oldest one with the stack empty.
    while (tacops_view_stack) {
        tacops_view* v = tacops_view_stack;
        tacops_tracked = nullptr;
        tacops_zoom = v->zoom;
        tacops_camera = v->camera;
        tacops_pitch = v->pitch;
        tacops_yaw = v->yaw;
        tacops_roll = v->roll;
        tacops_tracked = v->tracked;
        tacops_mzone = v->mzone;
        tacops_mzone_focused = v->mzone_focused != 0;
        tacops_detail = v->detail;
        if (tacops_detail <= 1) {
            tacops_anim_ms = 0;
            tacops_mzone_focused = false;
            tacops_mzone = nullptr;
        }
        // Levels 1 and 2 show the planet from above and follow no object, even if the saved view
        // had one.
        if (tacops_detail == 1 || tacops_detail == 2) tacops_tracked = nullptr;
        tacops_view_stack = v->next;
        delete v;
        // Only a view wider than the one left ends the walk back.
        if (tacops_zoom > before) break;
    }
    // Passing true keeps the restored range and skips tacops_set_zoom, which would push a new view
    // onto the stack just popped.
    if (tacops_detail == 2 && tacops_mzone_focused) tacops_focus_mzone(tacops_mzone, true);
}

void tacops_clear_views() {
    while (tacops_view_stack) {
        tacops_view* v = tacops_view_stack;
        tacops_view_stack = v->next;
        delete v;
    }
}

int tacops_view_depth() {
    int n = 0;
    for (const tacops_view* v = tacops_view_stack; v; v = v->next) ++n;
    return n;
}

void tacops_add_label(int32_t screen_x, int32_t screen_y, int32_t ref, int32_t sub, int32_t kind, int32_t map_x,
                      int32_t map_y, int32_t map_z) {
    // Once the array is full, further labels are dropped.
    if (tacops_label_count >= tacops_label_capacity) return;
    tacops_label& l = tacops_labels[size_t(tacops_label_count++)];
    l = {screen_x, screen_y, ref, sub, kind, vec3d(map_x, map_y, map_z), 0};
}

void tacops_forget_object(const object_core* object) {
    if (!object) return;
    if (tacops_selected == object) tacops_selected = nullptr;
    if (tacops_tracked == object) tacops_tracked = nullptr;
    if (ots_missile == object) ots_missile = nullptr;
    // Walks the address of each link, so the first node needs no case of its own. After a removal
    // the link stays put, because it already points at the node that followed.
    for (tacops_view** link = &tacops_view_stack; *link;) {
        tacops_view* v = *link;
        if (v->tracked == object) {
            *link = v->next;
            delete v;
        } else {
            link = &v->next;
        }
    }
}

// The buffer needs 8 bytes; the longest text, TEAM16, takes 7 with its terminator. A slot outside
// 0 to 64 leaves it unwritten.
void crew_slot_designation(int slot, char* out) {
    if (slot < 0 || slot > 64) return;
    if (slot == 0) {
        std::strcpy(out, "CC");
        return;
    }
    static const char* const groups[] = {"FC", "SC", "OC", "TEAM"};
    // Slots count from 1 in groups of 16: slot 20 gives 19 / 16 = 1 and 19 % 16 + 1 = 4, so SC4,
    // and slot 64 gives TEAM16.
    std::snprintf(out, 8, "%s%d", groups[(slot - 1) / 16], (slot - 1) % 16 + 1);
}

void tacops_focus_mzone(ded2MZone* mzone, bool keep_zoom) {
    if (!mzone || !ded2CurrentPlanet) return;
    const double half = tacops_planet_half();
    // Map Y runs along tileX and map X runs against tileZ, with the origin at the planet's middle.
    // For a planet of size 4 half is 409600, so tile 0, 0 has a = -409600 and b = 409600, and its
    // middle is at X 307200, Y -307200.
    const int64_t a = int64_t(std::trunc(mzone->tileX * tacops_tile_units - half));
    const int64_t b = int64_t(std::trunc(half - mzone->tileZ * tacops_tile_units));
    tacops_mzone = mzone;
    // This range turns detail 1 into 2. At 1, tacops_set_zoom would clear the zone just stored
    // above.
    if (!keep_zoom) tacops_set_zoom(204800.0f);
    // The tile's middle: its two edges summed and halved toward zero.
    tacops_focus_camera(double((b + (b - 204800)) / 2), double((a + (a + 204800)) / 2));
}

void tacops_focus_site(const ded2Site* site) {
    if (!site || !ded2CurrentPlanet) return;
    const double half = tacops_planet_half();
    // The same swap of axes as in tacops_focus_mzone: X comes from the site's z, reversed, and Y
    // from its x.
    const double x0 = half - site->z, y0 = site->x - half;
    // The map's X takes the scene's x extents and its Y the z extents, as
    // the drawn site boxes do.
    double x1 = 0, x2 = 0, z1 = 0, z2 = 0;
    if (const ded2Scene* s = site->scene) {
        x1 = s->x1;
        x2 = s->x2;
        z1 = s->z1;
        z2 = s->z2;
    }
    // The mean of the two edges; with x1 = -100 and x2 = 300 the centre lies 100 beyond x0.
    // Without a scene the extents are 0 and the site's own point is used.
    const double cx = ((x0 + x1) + (x0 + x2)) / 2, cy = ((y0 + z1) + (y0 + z2)) / 2;
    // Zooming comes before the camera moves, so the saved view keeps the old position.
    tacops_set_zoom(1600.0f);
    tacops_focus_camera(cx, cy);
}

ded2MZone* tacops_mzone_by_index(int index) {
    if (!ded2CurrentPlanet || index < 0) return nullptr;
    ded2MZone* z = ded2CurrentPlanet->mzones;
    // An index past the end of the list runs out to null.
    for (int i = 0; z && i < index; ++i) z = z->next;
    return z;
}

void tacops_detail_finer() {
    // Stops at 3. The range is unchanged and no view is saved.
    if (tacops_detail < 3) ++tacops_detail;
}

vec3d tacops_eye_position() {
    obj_transform t;
    obj_transform_rotate_z(t, uint32_t(tacops_yaw));
    obj_transform_rotate_y(t, uint32_t(tacops_pitch));
    obj_transform_rotate_x(t, uint32_t(tacops_roll));
    // The camera is the point looked at, and the eye lies back from it along the view axis by the
    // zoom range.
    return vec3d_sub(tacops_camera, vec3d_scale(t.axis(0), tacops_zoom));
}
