// The small routines the map's drawing puts things on the screen with: the
// camera projection, a text at a map point, an object's height marker, the
// contacts always shown on a planet map, a clipped dot and the static of a
// map that lost its region.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command/host_hooks.h"
#include "command/tacops.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "scene/scene.h"
#include "world/world.h"

// Map points reach the screen through the shared camera_frame, so the frame's camera must be built
// before anything here projects. World text and a marker's height number pass through
// tacops_project and are dropped when it refuses the point, while marker lines go to
// g2d_world_line with the camera the caller hands in. The static needs no camera and takes its
// rows, runs and starting pattern from the replaceable random source.
int (*tacops_static_random)() = [] { return std::rand(); };

int32_t tacops_clamp_int32(double v) {
    // Written as a negated test so that NaN also lands here; casting NaN or an out-of-range double
    // to int32 is undefined. In-range values lose their fraction toward zero: 2.9 gives 2, -2.9
    // gives -2.
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return int32_t(std::trunc(v));
}

bool tacops_project(const vec3d& point, int& sx, int& sy) {
    const vec3d c = view_from_world(camera_frame, point);
    // In front of the camera and inside the view's cone (the vertical test
    // scaled to the screen's shape).
    if (!(c.z >= 4.76837158203125e-07)) return false;
    const int half_w = scene_screen_width() / 2, half_h = scene_screen_height() / 2;
    if (!(std::abs(double(muldiv_sat(tacops_clamp_int32(c.y), half_h, half_w))) < c.z)) return false;
    if (!(std::abs(double(tacops_clamp_int32(c.x))) < c.z)) return false;
    g2d_project(c.x, c.y, c.z, sx, sy);
    return true;
}

vec3d tacops_unproject(int sx, int sy, float depth) {
    vec3d c;
    g2d_unproject(c, sx, sy, depth);
    // Only the rotation is undone and no camera position is added, so the result is an offset, not
    // a map point.
    return obj_transform_unrotate(c, camera_frame);
}

void tacops_draw_world_text(const char* text, const vec3d& point, int flags, int font, uint32_t colour,
                            int max_length) {
    char line[256];
    std::snprintf(line, sizeof line, "%s", text ? text : "");
    int sx = 0, sy = 0;
    if (!tacops_project(point, sx, sy)) return;
    // A negative limit keeps the whole text and 0 blanks it. The cut is made in the local copy, so
    // the caller's string stays intact.
    if (max_length >= 0 && size_t(max_length) < std::strlen(line)) line[max_length] = 0;
    g2d_text(line, sx, sy, flags, font, colour, 0x3F3F3F, false, true);
}

void tacops_draw_marker(const obj_transform& camera, const vec3d& object_point, vec3d base, uint32_t colour,
                        bool square, bool height_text, float half_size, bool line) {
    const vec3d& p = object_point;
    const bool surface = region_is_surface(tacops_region);
    vec3d normal(0, 0, 1);
    if (!surface) {
        // In space the caller's base is replaced entirely: the foot lies on the level plane
        // through the camera focus, so the line shows height relative to the focus. On a surface
        // only z is replaced.
        base = vec3d(p.x, p.y, tacops_camera.z);
    } else {
        base.z = crash_surface_probe(tacops_region, vec3d(p.x, p.y, p.z + 1), vec3d(p.x, p.y, p.z - 1), nullptr);
    }
    const bool log_open = command_host_hooks.log_open && command_host_hooks.log_open();
    if (surface && log_open && line) g2d_world_line(camera, base, vec3d(base.x, base.y, 0), 0xFF0000FFu, false);
    if (line) g2d_world_line(camera, p, base, colour, false);
    if (square) {
        // With the normal straight up, a runs along +y and b along -x. For half_size 4, at(1, 1)
        // is the base moved by (-4, 4, 0), and the square is 8 across.
        const vec3d a = vec3d_scale(vec3d_normalize(vec3d_cross(normal, vec3d(1, 0, 0))), half_size);
        const vec3d b = vec3d_scale(vec3d_normalize(vec3d_cross(normal, vec3d(0, 1, 0))), half_size);
        const auto at = [&](double sa, double sb) {
            return vec3d(base.x + sa * a.x + sb * b.x, base.y + sa * a.y + sb * b.y, base.z + sa * a.z + sb * b.z);
        };
        g2d_world_line(camera, at(-1, 1), at(1, 1), colour, false);
        g2d_world_line(camera, at(-1, -1), at(1, -1), colour, false);
        g2d_world_line(camera, at(-1, 1), at(-1, -1), colour, false);
        g2d_world_line(camera, at(1, 1), at(1, -1), colour, false);
        g2d_world_line(camera, at(-1, 0), at(1, 0), colour, false);
        g2d_world_line(camera, at(0, 1), at(0, -1), colour, false);
    }
    if (height_text) {
        int sx = 0, sy = 0;
        if (!tacops_project(vec3d(base.x, base.y, (p.z + base.z) / 2), sx, sy)) return;
        char feet[16];
        // Metres to whole feet: 100 m above the base prints 328, and a point 10 m below it prints
        // -32.
        std::snprintf(feet, sizeof feet, "%d", tacops_clamp_int32((p.z - base.z) / 0.3048));
        g2d_text_pal(feet, sx, sy, 0x109, 0, 10, false);
    }
}

bool tacops_planet_contact_shown(const dynamic* object) {
    if (!object) return false;
    if (object->is_full()) {
        const dynamic* carrier = craft_record_at(0);
        // The carrier test must come first: without a carrier, an object whose home resolves to
        // null would otherwise match.
        const bool home_is_carrier = carrier && dynamic_resolve(object->home) == carrier;
        if (object->owner_slot >= 0 || object->person_id >= 0 || object->is_player_craft() || object->drone_record() ||
            home_is_carrier)
            return true;
    }
    if (tacops_detail == 3) return true;
    // In the wider planet views, other contacts show only while flagged for evacuation or
    // selected.
    return (object->flags & object_evacuate) != 0 || object == tacops_selected;
}

void tacops_dot(int x, int y, int palette) {
    if (x < g2d_clip.left || x > g2d_clip.right || y < g2d_clip.top || y > g2d_clip.bottom) return;
    g2d_point_pal(x, y, palette);
}

void tacops_static_frame() {
    screen_flash_level = 0;
    g2d_clear();
    const uint16_t* patterns = scene_host_hooks.noise_patterns;
    if (patterns) {
        const int w = scene_screen_width(), h = scene_screen_height();
        // The draw must not be negative, because the remainder indexes the pattern table; a
        // replacement random source has to keep to that, as rand() does.
        int word = tacops_static_random() % noise_pattern_count;
        unsigned bit = 1;
        g2d_poly batch;
        batch.set_palette_color(255, 255);
        // The draw/skip toggle and the pattern position run on from row to row.
        bool drawing = true;
        for (int y = 0; y < h; ++y) {
            // About one row in four gets static; the rest stay cleared.
            if ((tacops_static_random() & 3) != 0) continue;
            for (int x = 0; x < w;) {
                // A run is cut at the row's end: at width 640, a draw of 700 gives 60 pixels, or
                // 40 if x is already 600. A zero run only flips the toggle, so the row ends only
                // once the source yields non-zero runs.
                const int run = std::min(tacops_static_random() % w, w - x);
                if (drawing) {
                    for (int i = 0; i < run; ++i, ++x) {
                        if (patterns[word] & bit) batch.point(x, y);
                        bit <<= 1;
                        // Each word covers 16 pixels, lowest bit first. Skipped runs do not
                        // advance the pattern.
                        if (bit > 0x8000) {
                            bit = 1;
                            word = (word + 1) % noise_pattern_count;
                        }
                    }
                } else {
                    x += run;
                }
                drawing = !drawing;
            }
        }
        batch.flush();
    }
    if (scene_host_hooks.pump_messages) scene_host_hooks.pump_messages();
}
