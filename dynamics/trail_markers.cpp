// The flight-path trail step (see trail_markers.h).
#include "dynamics/trail_markers.h"

#include <cmath>

#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "world/world.h"

// Lets a moving object leave a marker behind itself whenever the current view shows its trail.
// dynamic::drop_trail_marker runs cheap field tests first, then asks the trail_import hooks for
// the option, the contact's colour and, through trail_view_shows, the view. A new marker comes
// from the object's region, and its handle stays in last_marker, against which the next call
// measures the spacing.
trail_marker_imports trail_import;

namespace {

// Whether the current view shows the trail of `d` (in region `here`).
bool trail_view_shows(const dynamic& d, const region* here) {
    const int view = trail_import.view_mode ? trail_import.view_mode() : 0;
    dynamic* player = dynamics_player_craft();
    const region* player_region = player ? region_from_handle(player->region) : nullptr;
    switch (view) {
        case 0:
        case 6:
        case 12:
        case 18: {
            if (!player || here != player_region) return false;
            const craft_record* craft = craft_record_of(player);
            // In the views above, only the object the player craft targets shows a trail, and only
            // while keep_target is set.
            return craft && craft->keep_target && craft->craft_target == head_handle(&d);
        }
        case trail_view_external:
            return player && here == player_region;
        case trail_view_map: {
            const region* shown = trail_import.map_region ? trail_import.map_region() : nullptr;
            return shown && here == shown;
        }
        default:
            return false;
    }
}

}  // namespace

void dynamic::drop_trail_marker() {
    if (is_person()) return;
    ::region* here = region_from_handle(region);
    if (!here) return;
    if (region_is_surface(here) && owner_slot < 0 && !drone_record() && !program_log) return;
    // Every object asks each tick: the field tests come before the option's
    // lookup by name and the contact's colour.
    if (maneuver == 5 || towed_by || transit_mode != 0 || cloak_state != 0 || vec3d_length(velocity) <= radius) return;
    const bool on = trail_import.trails_on ? trail_import.trails_on() : config.flightPathTrails();
    if (!on) return;
    const int colour = trail_import.contact_colour ? trail_import.contact_colour(*this) : -1;
    if (colour < 0) return;
    if (!trail_view_shows(*this, here)) return;
    const vec3d forward = transform.axis(0), lateral = transform.axis(1);
    const vec3d p = vec3d_sub(render_position(dynamics_world_clock()), vec3d_scale(forward, 2 * radius));
    // With no marker left to measure from, this huge distance lets the next one drop at once.
    // Otherwise the gap must exceed two radii in whole units: for radius 50, 100.9 is cut to 100
    // and waits, 101 passes.
    int64_t distance = 0x3FFFFFFF;
    if (const auto* last = static_cast<const trail_marker*>(head_resolve(last_marker)))
        distance = int64_t(vec3d_length(vec3d_sub(last->position, p)));
    if (distance <= int64_t(2 * radius)) return;
    trail_marker* marker = here->new_trail_marker();
    if (!marker) return;
    marker->flags = trail_marker_flags;
    marker->position = p;
    marker->radius = radius;
    marker->life_ms = 5000;
    marker->colour = uint32_t(colour);
    // A triangle with its tip one radius ahead of p and a base two radii wide across it.
    marker->corners[0] = vec3d_add(p, vec3d_scale(forward, radius));
    marker->corners[1] = vec3d_add(p, vec3d_scale(lateral, radius));
    marker->corners[2] = vec3d_sub(p, vec3d_scale(lateral, radius));
    last_marker = head_handle(marker);
}
