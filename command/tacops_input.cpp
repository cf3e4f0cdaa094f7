// The tactical map's keys and mouse: the key table, the mouse gestures
// (click to zoom in, right click to zoom out, left drag to pan, right drag
// to turn, both buttons to zoom), picking labels, the pick modes and the
// home view.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "command/hotspot_dispatch.h"
#include "command/object_lists.h"
#include "command/object_menu.h"
#include "command/popup_menu.h"
#include "command/tacops.h"
#include "command/tacops_standins.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

namespace {

// The mouse position the handler saw last.
int32_t tacops_seen_x = 0, tacops_seen_y = 0;
// Where the current rotation and zoom drag began.
int32_t tacops_rotate_start_x = 0, tacops_rotate_start_y = 0;
// Both drags work from the values at their start, not step by step: each step adds the whole mouse
// offset to these, so rounding never builds up. They hold the video's angles or the map's,
// whichever the drag turns.
int32_t tacops_rotate_start_yaw = 0, tacops_rotate_start_pitch = 0;
int32_t tacops_zoom_start_y = 0;
// The video's zoom or the map's, as tacops_drag_video says, so the flag must not change while the
// drag runs.
float tacops_zoom_start = 0;

// The single-player program plays the game whatever `in_game` says.
bool tacops_playing() { return in_game || !multiplayer_program; }

bool tacops_surface() { return region_is_surface(tacops_region); }

// Detail 1 is the planet overview, drawn with X halved, and 2 the tile view that a zoom in from
// there opens. In both the map camera cannot be dragged by a pan or a turn.
bool tacops_overview_or_tile() { return tacops_detail == 1 || tacops_detail == 2; }

// The high bit is the key's state now; the low bits are masked off. Only the left Shift key
// counts.
bool tacops_shift_held() { return (platform::get_async_key_state(platform::VK_LSHIFT) & 0x8000) != 0; }

// The map point under screen pixel (x, y) at `depth` along the view.
vec3d tacops_point_under(int x, int y, float depth) { return vec3d_add(tacops_camera, tacops_unproject(x, y, depth)); }

// This also drops the tracked object, so code that sets tacops_tracked must not call it
// afterwards.
void tacops_face_down() {
    tacops_tracked = nullptr;
    tacops_yaw = tacops_roll = 0;
    tacops_pitch = tacops_pitch_down;
}

// The cursor and the drag anchor move with the camera, so neither still refers to the old view
// until the next mouse step works out the cursor again.
void tacops_move_camera_to(const vec3d& p) { tacops_camera = tacops_cursor = tacops_drag_anchor = p; }

// The launch delay of the selected orbital weapon's class, in milliseconds.
int32_t tacops_weapon_delay() {
    // An index of 0 or less, or one past the class table, gives no delay instead of a read outside
    // the table.
    const int cls = item_class_index(store_slot_item(tacops_ots_weapon));
    if (cls <= 0 || cls >= int(objdef_table.size())) return 0;
    return objdef_table[size_t(cls)].reload_ms;
}

// Puts the transporter point at the cursor and finds its height. Colour 15 means no object there,
// 9 a standing structure and 4 any other object; the player's own craft is passed to the object
// lookups.
void tacops_place_transporter() {
    tacops_transporter_colour = 15;
    tacops_transporter_pos = tacops_cursor;
    vec3d& p = tacops_transporter_pos;
    object_core* at = world_import.planet_object_at ? world_import.planet_object_at(tacops_region, p.x, p.y, p.z,
                                                                                     dynamics_player_craft())
                                                    : nullptr;
    // With no object the point goes to the surface height. If that lookup is not installed or
    // fails, the cursor's own height stays.
    if (!at) {
        float h = 0;
        if (world_import.planet_surface_height && world_import.planet_surface_height(tacops_region, p.x, p.y, &h))
            p.z = h;
    } else {
        // The probe must start above the object, so its top is taken as its height plus twice its
        // radius: at z 10 with radius 50 the probe runs from 110 down to -110. If nothing is found
        // at height 1, it runs from 1 to -1.
        object_core* on = world_import.planet_object_at(tacops_region, p.x, p.y, 1.0, dynamics_player_craft());
        const double t = on ? 2.0 * on->radius + on->position.z : 1.0;
        p.z = crash_surface_probe(tacops_region, vec3d(p.x, p.y, t), vec3d(p.x, p.y, -t), at);
        const dynamic* d = at->as_dynamic();
        tacops_transporter_colour = d && d->is_standing_structure() ? 9 : 4;
    }
    tacops_transporter_set = true;
}

// The pick modes that follow the mouse every step.
void tacops_pick_follow() {
    // This runs on every mouse step that reaches the map, with or without a button down, so the
    // target trails the mouse until a release ends the mode.
    switch (tacops_pick) {
        case tacops_pick_transporter: tacops_place_transporter(); break;
        case tacops_pick_detonation:
            tacops_detonation_pos = tacops_cursor;
            tacops_detonation_pos.z = 0;
            tacops_ots_state = 1;
            // Written again on each step, so the countdown stands at the full delay for as long as
            // the detonation point is being picked.
            tacops_ots_countdown = tacops_weapon_delay();
            break;
        case tacops_pick_waypoint_position:
            waypoints_set_position(tacops_region, tacops_craft_slot, tacops_cursor);
            break;
        default: break;
    }
}

// The object a contact-list index names, or null.
dynamic* tacops_contact_object(int index) {
    // A label keeps only an index into the contact list and is picked a frame after it was drawn,
    // so the index is checked again here.
    if (!contact_buffer || index < 0 || index >= contact_count) return nullptr;
    object_core* o = contact_buffer[index].object;
    return o ? o->as_dynamic() : nullptr;
}

// The map's answer to a left press, by the nearest label.
void tacops_click_label(const tacops_label& l, int count, const vec3d& lo, const vec3d& hi, bool shift) {
    // lo and hi bound all the labels under the mouse, not just the nearest, so centre is the
    // middle of the group.
    const vec3d centre = vec3d_scale(vec3d_add(lo, hi), 0.5f);
    const double extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    switch (l.kind) {
        case tacops_label_object: {
            dynamic* object = tacops_contact_object(l.ref);
            tacops_selected = object;
            // With Shift the press only selects, and the view stays where it is.
            if (!shift) {
                tacops_move_camera_to(centre);
                if (count == 1) {
                    // The view angles are left alone here, since tacops_face_down would clear the
                    // tracking again. The box is two radii wide, so a radius of 50 gives a zoom of
                    // 200.
                    tacops_tracked = object;
                    tacops_set_zoom(float(extent) * 2.0f);
                } else {
                    tacops_set_zoom(float(extent));
                    tacops_face_down();
                }
            }
            // The object's menu puts it on the recently observed list.
            if (count == 1 && tacops_pick == tacops_pick_none && object) tacops_open_object_menu();
            return;
        }
        case tacops_label_position_waypoint:
        case tacops_label_object_waypoint: {
            // For waypoint labels ref is the craft slot and sub the waypoint's index in its route,
            // as tacops_draw_routes stored them. The slot clicked becomes the one being edited.
            tacops_craft_slot = int8_t(l.ref);
            waypoints_set_current(tacops_craft_slot, l.sub);
            if (l.kind == tacops_label_object_waypoint) {
                // The waypoint's own object is what the label stands for.
                const waypoint_set* set = waypoint_sets(tacops_craft_slot);
                object_core* o = set && l.sub >= 0 && l.sub < waypoints_per_set ? set->object_at(l.sub) : nullptr;
                tacops_selected = o ? o->as_dynamic() : nullptr;
            }
            // A single hit starts the matching pick mode. Several hits, which get here only with
            // Shift, just make the waypoint current.
            if (count == 1)
                tacops_pick = l.kind == tacops_label_object_waypoint ? tacops_pick_waypoint_target
                                                                     : tacops_pick_waypoint_position;
            return;
        }
        case tacops_label_mzone:
            if (shift) return;
            tacops_mzone = tacops_mzone_by_index(l.ref);
            tacops_move_camera_to(l.pos);
            tacops_set_zoom(204800.0f);
            tacops_face_down();
            tacops_anim_ms = 0;
            return;
        case tacops_label_site:
            if (shift) return;
            tacops_move_camera_to(centre);
            tacops_set_zoom(1600.0f);
            tacops_face_down();
            return;
        default: return;
    }
}

// The pan and rotation of a press: the flags of a video drag, and whether
// the map camera takes the gesture (not in the overview or tile modes).
bool tacops_gesture_begin() {
    // Where the press began decides whether the whole gesture moves the video or the map, even if
    // the mouse later crosses the border.
    tacops_drag_video = tacops_mouse_in_video();
    return tacops_drag_video || !tacops_overview_or_tile();
}

void tacops_waypoint_to_selected() {
    // With nothing selected the mode stays on, so the player can still press on an object.
    if (!tacops_selected) return;
    waypoints_set_object(tacops_region, tacops_craft_slot, tacops_selected);
    tacops_pick = tacops_pick_none;
}

// Ends a left press. The click is acted on here and not at the press, because only now is it known
// whether the mouse moved; a press that began in the video does nothing to the map.
void tacops_left_release() {
    if (!tacops_click_in_video) {
        switch (tacops_pick) {
            case tacops_pick_none:
                if (!tacops_left_moved) tacops_zoom_in();
                break;
            case tacops_pick_transporter:
            case tacops_pick_detonation: tacops_pick = tacops_pick_none; break;
            case tacops_pick_waypoint_target: tacops_waypoint_to_selected(); break;
            case tacops_pick_waypoint_position:
                waypoints_set_position(tacops_region, tacops_craft_slot, tacops_cursor);
                tacops_pick = tacops_pick_none;
                break;
            default: break;
        }
        tacops_pan_end();
    }
    tacops_left_down = tacops_click_in_video = 0;
}

}  // namespace

// ---- keys ----

int tacops_handle_key(int code, int character) {
    // While a menu is open its clicks are not the map's. The hold keeps the map from acting on a
    // button still down when the menu closes.
    if (popup_menu_chain)
        tacops_mouse_hold = true;
    else
        tacops_handle_mouse();
    if (command_host_hooks.keys_to_popup_or_chat && command_host_hooks.keys_to_popup_or_chat(code, character))
        return 0;
    // The first key that gets this far after a pending leave closes the map, whatever key it is.
    // The popup and chat hook above may take the key first.
    if (tacops_leave_pending) {
        tacops_pick = tacops_pick_none;
        tacops_leave();
        return 0;
    }
    const bool playing = tacops_playing();
    // Returning 0 means the key was used up; returning the code passes it on to the caller.
    switch (code) {
        case 1:
        case 101:
            // The single-player program has no chat input: Esc does nothing,
            // Shift+Esc passes on.
            if (!multiplayer_program) return code == 1 ? 0 : code;
            if (command_host_hooks.chat_input_open) command_host_hooks.chat_input_open(code == 1 ? 0 : 1);
            return 0;
        case 75:
        case 218: return 0;
        case 57: tacops_display_flags ^= tacops_flag_space; return 0;
        case 157: case 257: case 357: case 457: case 557: case 657: case 757:
            // The hundreds pick the label level in reverse: 157 gives 6, 457 gives 3 and 757 gives
            // 0. The line below makes sure the markers are on.
            hud_label_flags = 6 - (code - 157) / 100;
            tacops_display_flags |= tacops_flag_space;
            return 0;
        case 28: tacops_display_flags ^= tacops_flag_enter; return 0;
        case 13: tacops_zoom_in(); return 0;
        case 12: tacops_zoom_out(); return 0;
        case 76: tacops_home(); return 0;
        case 51:
        case 52:
            if (!(tacops_display_flags & tacops_flag_video_lines)) return code;
            // The line is a byte and wraps: one step back from 0 gives 255.
            tacops_video_line = uint8_t(tacops_video_line + (code == 51 ? -1 : 1));
            return 0;
        case 68:
            if (!playing) return code;
            if (tacops_selected) camera_set_external_view(6, 8, 2.0f);
            return 0;
        case 59: case 60: case 61: case 62: case 63: case 64: case 65: case 66: case 67:
            if (!playing) return code;
            // With an external view open, the first press goes back to the map; only a press
            // without one leaves it.
            if (external_view_active) {
                tacops_reset_view(true);
                view_target = {};
            } else {
                tacops_leave();
            }
            return 0;
        case 216:
            // Out of play the leave is put off: the code passes on now, and the next call to reach
            // the pending check does the leaving.
            if (!playing) {
                tacops_leave_pending = true;
                return code;
            }
            tacops_leave();
            return 0;
        case 231:
            if (playing) tacops_leave();
            return 0;
        case 245:
            if (command_host_hooks.log_open && command_host_hooks.log_open() && tacops_selected) {
                tacops_selected->destroy(dynamics_player_craft(), false, "ALT-X from TACOPS");
                // Cleared at once so that no later key, label or overlay uses the destroyed
                // object.
                tacops_selected = nullptr;
            }
            return 0;
        default: return code;
    }
}

// ---- mouse ----

void tacops_handle_mouse() {
    // One mouse step. The order matters: blocked presses first, then the cursor, the pick modes
    // that read it, the right button, and last the left, which looks at what the right one did.
    const int buttons = tacops_mouse_buttons;
    const bool left = buttons & 1, right = buttons & 2;
    // Taken before the right button's code sets tacops_right_down, so the left button's code can
    // still tell a new right press from a held one.
    const bool right_was_down = tacops_right_down;
    // A press a panel button took is no map gesture: the map waits until
    // every button is up again.
    if (mouse_click_consumed) {
        if (!left && !right) mouse_click_consumed = 0;
        return;
    }
    // A hold ends on the first step with both buttons up, and that step then goes on as normal.
    if (tacops_mouse_hold) {
        if (left || right) return;
        tacops_mouse_hold = false;
    }
    const int x = tacops_mouse_x, y = tacops_mouse_y;
    // A move of one pixel during a drag is enough to make its release no longer a click.
    if (x != tacops_seen_x || y != tacops_seen_y) {
        if (tacops_left_drag) tacops_left_moved = 1;
        if (tacops_right_drag) tacops_right_moved = 1;
        tacops_seen_x = x;
        tacops_seen_y = y;
    }
    // The cursor lies at the zoom distance, the depth tacops_pan_drag also uses. With two
    // different depths the map would jump when a pan starts.
    tacops_cursor = tacops_point_under(x, y, tacops_zoom);
    if (tacops_surface() && tacops_pick == tacops_pick_waypoint_position) {
        // A waypoint is placed on the ground plane below the eye.
        const vec3d eye_offset = vec3d_sub(tacops_camera, tacops_eye_position());
        tacops_cursor = tacops_point_under(x, y, float(-eye_offset.z));
    }
    tacops_pick_follow();

    // Handled before the left button, so two buttons pressed in the same step start a zoom drag
    // and never click a label.
    if (right) {
        if (!tacops_right_down)
            tacops_rotate_begin();
        else
            tacops_rotate_drag(x, y);
        tacops_right_down = 1;
    } else if (tacops_right_down) {
        // Besides zooming out when the mouse has not moved, letting go of the right button cancels
        // any pick mode.
        if (!tacops_right_moved) tacops_zoom_out();
        tacops_rotate_end();
        tacops_pick = tacops_pick_none;
        tacops_right_down = 0;
    }

    if (left) {
        // Only a fresh left press with the right button up can click a label or start a pan.
        if (!tacops_left_down && !tacops_right_down) {
            if (tacops_mouse_in_video()) {
                tacops_click_in_video = 1;
            } else if (tacops_pick == tacops_pick_none || tacops_pick == tacops_pick_waypoint_target) {
                // A label hit holds the mouse until both buttons are up, so its release does not
                // also zoom in.
                if (tacops_click_map())
                    tacops_mouse_hold = true;
                else
                    tacops_pan_begin();
                // The click above has already set tacops_selected if it hit an object. A press on
                // empty map gives the waypoint the object selected before.
                if (tacops_pick == tacops_pick_waypoint_target) tacops_waypoint_to_selected();
            }
        }
        // A zoom drag starts when either button joins the other (a right
        // press under a held left one too, so the drag never runs from
        // stale start values).
        if (right && (!tacops_left_down || !right_was_down))
            tacops_zoom_drag_begin();
        else if (right)
            tacops_zoom_drag(x, y);
        else if (!tacops_click_in_video && tacops_pick == tacops_pick_none)
            tacops_pan_drag(x, y);
        // Under a hold the press is not recorded as down, so tacops_left_release never runs for
        // it.
        if (!tacops_mouse_hold) tacops_left_down = 1;
    } else if (tacops_left_down) {
        tacops_left_release();
    }
}

// Finds the labels near the mouse. Returns the index of the nearest or -1, with count the number
// hit and minimum and maximum the box around all their objects in map units. Every label's picked
// mark is rewritten.
int tacops_pick_labels(vec3d& minimum, vec3d& maximum, int& count) {
    for (tacops_label& l : tacops_labels) l.picked = 0;
    count = 0;
    minimum = maximum = {};
    int nearest = -1;
    int64_t best = 0;
    for (int i = 0; i < tacops_label_count; ++i) {
        tacops_label& l = tacops_labels[size_t(i)];
        const int64_t dx = int64_t(tacops_mouse_x) - l.screen_x, dy = int64_t(tacops_mouse_y) - l.screen_y;
        const int64_t d2 = dx * dx + dy * dy;
        // A hit is closer than 10 pixels: an offset of 6 and 7 gives 85 and counts, 6 and 8 gives
        // 100 and does not.
        if (d2 >= 100) continue;
        // Map zones lie edge to edge in the overview: only a near hit counts.
        if (l.kind == tacops_label_mzone && tacops_detail == 1 && (std::llabs(dx) > 3 || std::llabs(dy) > 2))
            continue;
        vec3d centre = l.pos;
        double e = 0;
        switch (l.kind) {
            case tacops_label_object:
                if (contact_buffer && l.ref >= 0 && l.ref < contact_count && contact_buffer[l.ref].object) {
                    // Object labels are added without a map position, so the box is built from
                    // where the object is at this frame's time.
                    const object_core* o = contact_buffer[l.ref].object;
                    e = o->radius;
                    centre = o->position_at(scene_frame_clock_ms());
                }
                break;
            case tacops_label_position_waypoint:
            case tacops_label_object_waypoint: {
                const waypoint_set* set = waypoint_sets(l.ref);
                e = set && l.sub >= 0 && l.sub < waypoints_per_set ? set->object_radius(l.sub) : 100.0;
                break;
            }
            case tacops_label_mzone: e = 102400; break;
            case tacops_label_site: e = 1600; break;
            default: break;
        }
        const vec3d lo(centre.x - e, centre.y - e, centre.z - e), hi(centre.x + e, centre.y + e, centre.z + e);
        l.picked = 1;
        // The first hit sets the box. Merging it with the zeroed one would pull the map's origin
        // into every pick.
        if (count == 0) {
            minimum = lo;
            maximum = hi;
        } else {
            minimum.set(std::min(minimum.x, lo.x), std::min(minimum.y, lo.y), std::min(minimum.z, lo.z));
            maximum.set(std::max(maximum.x, hi.x), std::max(maximum.y, hi.y), std::max(maximum.z, hi.z));
        }
        ++count;
        // The strict comparison lets the label added first win a tie.
        if (nearest < 0 || d2 < best) {
            nearest = i;
            best = d2;
        }
    }
    return nearest;
}

// Returns true when the press hit a label, whatever was done with it, and false when the caller
// should start a pan.
bool tacops_click_map() {
    vec3d lo, hi;
    int count = 0;
    const int nearest = tacops_pick_labels(lo, hi, count);
    if (nearest < 0) return false;
    const bool shift = tacops_shift_held();
    // Several hits without Shift are framed, so the next click can tell them apart. Two objects of
    // radius 10 at x 0 and 100 give a box from -10 to 110, so the camera goes to 50 and the zoom
    // to 120. Shift takes the nearest instead.
    if (count >= 2 && !shift) {
        tacops_move_camera_to(vec3d_scale(vec3d_add(lo, hi), 0.5f));
        tacops_set_zoom(float(std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z})));
        tacops_face_down();
        return true;
    }
    tacops_click_label(tacops_labels[size_t(nearest)], count, lo, hi, shift);
    return true;
}

// ---- zoom and home ----

void tacops_zoom_out() {
    if (tacops_detail == 1) return;
    // At the widest zoom the view is reset; otherwise a stacked view is brought back, and only
    // with an empty stack does the zoom double.
    if (tacops_zoom >= tacops_zoom_widest)
        tacops_reset_view(true);
    else if (tacops_view_stack)
        tacops_pop_view();
    else
        tacops_zoom *= 2.0f;
}

// Zooms in on the cursor: overview to tile, tile to the free map, and from there by halves. The
// old view is stacked before anything changes, so tacops_zoom_out can return to it.
void tacops_zoom_in() {
    if (tacops_overview_or_tile()) {
        if (!tacops_in_planet_bounds(tacops_clamp_int32(tacops_cursor.x), tacops_clamp_int32(tacops_cursor.y),
                                     tacops_detail == 1))
            return;
        tacops_push_view();
        // The overview is drawn with X halved, so a cursor at x 3000 there stands for map x 6000.
        tacops_camera.x = tacops_detail == 1 ? tacops_cursor.x * 2.0 : tacops_cursor.x;
        tacops_camera.y = tacops_cursor.y;
        tacops_camera.z = float(tacops_camera.z);
        tacops_mzone_focused = false;
        if (tacops_detail == 1) {
            tacops_zoom = 204800.0f;
            tacops_detail = 2;
        } else {
            tacops_zoom = 12800.0f;
            tacops_detail = 3;
        }
        return;
    }
    if (tacops_zoom > tacops_zoom_closest) {
        tacops_push_view();
        tacops_camera.x = tacops_cursor.x;
        tacops_camera.y = tacops_cursor.y;
        tacops_camera.z = float(tacops_camera.z);
        tacops_zoom *= 0.5f;
    } else {
        tacops_zoom = tacops_zoom_closest;
    }
}

// Steps back one stage at a time: from a close surface view to the tile around the camera, and
// from the tile to the overview. Away from a surface it centres the widest view on the origin.
void tacops_home() {
    if (tacops_detail == 0) tacops_face_down();
    if (!tacops_surface() || !ded2CurrentPlanet) {
        tacops_camera = {};
        tacops_zoom = tacops_zoom_widest;
        return;
    }
    if (tacops_detail <= 2) {
        tacops_zoom = planet_map_extent();
        tacops_detail = 1;
        tacops_anim_ms = 0;
        // The camera sits off centre by 0.15 of the map's extent: an extent of 1000000 puts it at
        // x -150000.
        tacops_camera = vec3d(-0.15 * tacops_zoom, 0, 0);
        return;
    }
    // Popping views replaces the camera, so the place the player was looking at is saved first. It
    // also picks the map zone below.
    const vec3d kept = tacops_camera;
    while (tacops_view_stack && tacops_detail > 2) tacops_pop_view();
    // If popping stopped at a tile view, that view is used as it is; otherwise one is set up
    // around the saved camera.
    if (tacops_detail != 2) {
        tacops_mzone_focused = false;
        tacops_camera = kept;
        if (!tacops_view_stack) tacops_push_view();
        tacops_detail = 2;
        tacops_zoom = 204800.0f;
    }
    tacops_mzone = planet_mzone_at(kept);
    if (tacops_mzone) {
        tacops_mzone_focused = true;
        tacops_focus_mzone(tacops_mzone, true);
    }
}

// The planet reaches size times 102400 each way from the origin, edges excluded: size 3 gives
// 307200 on both axes, and 153600 for X in the overview. The products are 64-bit so that a large
// size cannot overflow.
bool tacops_in_planet_bounds(int32_t x, int32_t y, bool overview) {
    if (!ded2CurrentPlanet) return false;
    const int64_t h = int64_t(ded2CurrentPlanet->size) * 102400;
    const int64_t hx = overview ? h / 2 : h;
    return -hx < x && x < hx && -h < y && y < h;
}

// ---- drags ----

void tacops_rotate_begin() {
    if (!tacops_gesture_begin()) return;
    tacops_right_drag = 1;
    tacops_right_moved = 0;
    tacops_rotate_start_pitch = tacops_drag_video ? tacops_video_pitch : tacops_pitch;
    tacops_rotate_start_yaw = tacops_drag_video ? tacops_video_yaw : tacops_yaw;
    tacops_rotate_start_x = tacops_mouse_x;
    tacops_rotate_start_y = tacops_mouse_y;
}

void tacops_rotate_drag(int x, int y) {
    if (!tacops_right_drag) return;
    // A drag across the whole screen is one full turn.
    const uint32_t dyaw = uint32_t(muldiv_sat(65536, x - tacops_rotate_start_x, scene_screen_width() - 1)) << 16;
    // The result is in 65536ths of a turn, moved up to the 32-bit angle. On a screen 1025 high,
    // 256 pixels give 16384, a quarter turn. The unsigned arithmetic lets a full turn wrap to 0.
    const uint32_t dpitch = uint32_t(muldiv_sat(65536, y - tacops_rotate_start_y, scene_screen_height() - 1)) << 16;
    const int32_t yaw = int32_t(uint32_t(tacops_rotate_start_yaw) + dyaw);
    const int32_t pitch = int32_t(uint32_t(tacops_rotate_start_pitch) + dpitch);
    if (tacops_drag_video) {
        tacops_video_yaw = yaw;
        tacops_video_pitch = pitch;
    } else {
        tacops_yaw = yaw;
        tacops_pitch = pitch;
    }
}

void tacops_rotate_end() {
    // A zoom drag has already cleared this flag, so letting go of the right button first leaves
    // tacops_drag_video alone for it.
    if (!tacops_right_drag) return;
    tacops_right_drag = tacops_right_moved = 0;
    tacops_drag_video = 0;
}

void tacops_pan_begin() {
    if (!tacops_gesture_begin()) return;
    // A pan of the map lets go of the tracked object; a press in the video does not.
    if (!tacops_drag_video) tacops_tracked = nullptr;
    tacops_left_drag = 1;
    tacops_left_moved = 0;
    tacops_drag_anchor = tacops_cursor;
}

void tacops_pan_drag(int x, int y) {
    // This solves tacops_point_under for the camera: the anchor less the offset under the mouse.
    // On the step that starts the pan it gives back the same camera.
    if (!tacops_left_drag || tacops_drag_video) return;
    // The grabbed point stays under the mouse.
    tacops_camera = vec3d_sub(tacops_drag_anchor, tacops_unproject(x, y, tacops_zoom));
}

void tacops_pan_end() {
    if (!tacops_left_drag) return;
    tacops_left_drag = tacops_left_moved = 0;
    tacops_drag_video = 0;
}

// Stops the pan and the rotation. When one button is let go, the other does nothing more until a
// new press.
void tacops_zoom_drag_begin() {
    tacops_left_drag = tacops_right_drag = 0;
    // Neither release of a zoom drag is a click.
    tacops_left_moved = tacops_right_moved = 1;
    tacops_drag_video = tacops_mouse_in_video();
    tacops_zoom_start = tacops_drag_video ? tacops_video_zoom : tacops_zoom;
    tacops_zoom_start_y = tacops_mouse_y;
}

void tacops_zoom_drag(int, int y) {
    if (tacops_drag_video) {
        // In the video each pixel is worth 4 units, and the zoom stops at 100. Dragging down
        // widens the view in both cases.
        const float z = tacops_zoom_start + 4.0f * float(y - tacops_zoom_start_y);
        tacops_video_zoom = z < 100.0f ? 100.0f : z;
        return;
    }
    // The full screen height is worth 2^32 units of zoom, so on a screen 1024 high one pixel is
    // 4194304.
    tacops_zoom = float(double(y - tacops_zoom_start_y) * 4294967296.0 / scene_screen_height() + tacops_zoom_start);
}
