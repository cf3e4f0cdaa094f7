// The space backdrop: stars, sun, lens flares and the sky box.
#include "scene/backdrop.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "effects/effects.h"
#include "render/render.h"
#include "scene/batch.h"
#include "scene/bitmap2d.h"
#include "scene/camera.h"
#include "scene/frame2d.h"
#include "scene/palette.h"
#include "scene/projection.h"
#include "scene/scene_services.h"
#include "scene/shapes.h"
#include "scene/world_frame.h"
#include "world/world.h"

vec3d star_positions[star_count];
uint32_t star_colours[star_count];
vec3d sun_direction;
vec3d sun_view_direction;
int sun_visible = 0;
uint8_t dynamic_stars_fx = 0;
zrSkyBox* skybox_object = nullptr;
region* skybox_region = nullptr;
uint32_t skybox_ambient = 0x001F1F1F;
SkyboxParser skybox_colours;

namespace {

// Smallest view depth that counts as ahead of the eye; it keeps the divisions by d.z away from
// zero.
constexpr float in_front = 4.7683716e-7f;
constexpr double star_range_squared = 900000000.0;  // 30,000 units
constexpr int skybox_viewport = 3;

// The flare table from a = 18 down to -13: small radius, large radius,
// small size, large size, colour index; empty where both radii are 0.
struct flare {
    // a places the flare on the line through the sun and the view centre, in twelfths of the sun's
    // offset: 12 is on the sun, -12 is its mirror point. A large radius other than 0 selects
    // large_size and the other bitmap.
    int a, small_radius, large_radius, small_size, large_size, colour;
};
constexpr flare flares[] = {
    {18, 16, 0, 0, 0, 1},   {17, 64, 0, 0, 0, 4},   {13, 6, 0, 0, 0, 2},    {12, 64, 0, -128, 0, 15},
    {11, 12, 0, 0, 0, 3},   {7, 6, 0, 0, 0, 4},     {2, 1, 0, 20, 0, 5},    {-1, 1, 0, 20, 0, 6},
    {-3, 14, 0, 0, 14, 0},  {-4, 10, 0, 0, 0, 15},  {-5, 18, 0, 0, 0, 14},  {-7, 4, 0, 0, 0, 12},
    {-11, 12, 40, 0, 2, 2}, {-13, 80, 160, 0, 2, 1},
};

bool planet_surface(const region* r) { return region_is_surface(r); }

// Gives an empty string in place of null, so the result can go straight to strcasecmp.
const char* region_name_at(const region* r, int n) {
    const char* s = r ? connect_string(r->names[n]) : nullptr;
    return s ? s : "";
}

double random_signed() {
    const int v = crt::rand();
    return (crt::rand() & 1) ? -double(v) : double(v);
}

bitmap* sprite(const char* name) { return bitmap_load(name, BITMAP_BMP, BITMAP_FORMAT_1555, BITMAP_PURGEABLE); }

// Fills the sky colour table from skybox.ini of the primary texture set,
// else the supplemental one; left empty (and tried again) when neither has it.
void load_sky_colours() {
    for (int set : {Gfx::primaryResourceSet(), Gfx::supplementalResourceSet()}) {
        resource_entry* entry = set ? resfs_find(set, "skybox.ini") : nullptr;
        const unsigned char* data = entry ? resfs_read(set, entry) : nullptr;
        if (!data) continue;
        skybox_colours.parse(reinterpret_cast<const char*>(data), size_t(entry->size));
        return;
    }
}

}  // namespace

// Places a star in a random direction from the centre, taken from a point in a cube scaled to unit
// length. The point at the very middle has no direction and is drawn again.
void star_place(const vec3d& centre, int index, bool random_distance) {
    if (index < 0 || index >= star_count) return;
    double x, y, z, squared;
    do {
        x = 2.0 * crt::rand() / crt::rand_max - 1.0;
        y = 2.0 * crt::rand() / crt::rand_max - 1.0;
        z = 2.0 * crt::rand() / crt::rand_max - 1.0;
        squared = x * x + y * y + z * z;
    } while (squared == 0);
    const double unit = 1.0 / fast_sqrt(float(squared));
    // The fixed 27,000 is inside the 30,000 limit of horizon_draw, so a star that was just moved
    // isn't moved again until the viewer has gone at least 3,000 units.
    const double length = random_distance ? 30000.0 * crt::rand() / crt::rand_max : 27000.0;
    star_positions[index] = vec3d(centre.x + x * unit * length, centre.y + y * unit * length, centre.z + z * unit * length);
}

void stars_init() {
    double x, y, z;
    do {
        x = random_signed();
        y = random_signed();
        z = random_signed();
    } while (x == 0 || y == 0 || z == 0);
    sun_direction = vec3d_normalize(vec3d(x, y, z));
    for (int i = 0; i < star_count; ++i) {
        star_place(camera_anchor, i, true);
        uint32_t rgb[3];
        // Each channel falls between 127 and 255, so no star is dark: the largest draw gives 0.5 *
        // 255, cut to 127.
        for (uint32_t& c : rgb) c = uint32_t((1.0 - crt::rand() / 2.0 / crt::rand_max) * 255.0);
        star_colours[i] = 0xC0000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
    }
}

// Sets the sun's direction in world and in view space, and returns in `view` the frame used to
// draw the stars. Off a planet this is the camera itself; on a planet it is the camera turned by
// the time of day.
void sun_direction_update(region* r, bool planet, obj_transform& view, const obj_transform& camera) {
    view = camera;
    if (!planet) {
        // Built from constants, so the sun stands in the same direction in every region that is
        // not a planet surface.
        obj_transform sun;
        obj_transform_rotate_z(sun, 0xC4D00000u);
        obj_transform_rotate_y(sun, 0x105B0000u);
        sun_direction = vec3d_normalize(sun.axis(0));
        sun_view_direction = obj_transform_rotate(sun_direction, view);
        return;
    }
    // The local time of day: the terrain engine's planets are not loaded
    // here yet, so midnight.
    (void)r;
    const int minutes = 0;
    // A day of 1440 minutes maps to 65536: 360 minutes would give 16384, a quarter turn. The next
    // call multiplies by 65536 again, so there a full turn is 2^32 and a negative angle wraps
    // correctly in uint32_t.
    const int angle = ((minutes + 1440) % 1440) * 65536 / 1440;
    obj_transform_rotate_x(view, uint32_t(-int64_t(angle) * 65536));
    const vec3d up = view.axis(2);
    sun_view_direction = vec3d(-up.x, -up.y, -up.z);
    zrMatrix m;
    m.rotateX(float(angle) / 65536.0f * 360.0f);
    sun_direction = vec3d(-m.m[8], -m.m[9], -m.m[10]);
}

// Has to run before lens_flares_draw in a frame, because it sets the sun_visible and
// sun_view_direction that the flares read.
void horizon_draw(region* r, const obj_transform& camera) {
    if (!stars_ready) {
        stars_init();
        stars_ready = 1;
    }
    obj_transform view;
    const bool planet = planet_surface(r);
    sun_direction_update(r, planet, view, camera);
    sun_visible = 0;
    const int w = scene_screen_width(), h = scene_screen_height();
    const vec3d& d = sun_view_direction;
    if (d.z > in_front) {
        // Both axes scale by half the width, which keeps pixels square: with w = 640 and x / z =
        // 0.5 the sun is at 320 + 160 = 480. y is subtracted because screen rows count downwards.
        const int sx = w / 2 + float_muldiv(float(w / 2), float(d.x), float(d.z));
        const int sy = h / 2 - float_muldiv(float(w / 2), float(d.y), float(d.z));
        if (sx >= 0 && sx < w - 1 && sy >= 0 && sy < h - 1) {
            sun_visible = 1;
            // The radius is 10 pixels on a 480-line screen and grows with the height, to 20 at
            // 960.
            const int radius = float_muldiv(10, float(h), 480);
            g2d_draw_bitmap(sy - radius, sy + radius, sx - radius, sx + radius, sprite("flare6.bmp"), 255,
                            0xFFFFFFFFu);
        }
    }
    // Comes before the return below, so the fields are kept up even when the stars are switched
    // off.
    if (!planet) asteroid_fields_update(r, camera_anchor, camera);
    if (!dynamic_stars_fx || view_mode == view_mode_tactical_map || planet) return;
    g2d_poly stars;
    stars.setBlend(5, 2);  // SRCALPHA, ONE
    for (int i = 0; i < star_count; ++i) {
        vec3d v = obj_transform_rotate(vec3d_sub(star_positions[i], camera_anchor), view);
        if (v.x * v.x + v.y * v.y + v.z * v.z > star_range_squared) {
            // Left behind: the star reappears 27,000 units away.
            star_place(camera_anchor, i, false);
            v = obj_transform_rotate(vec3d_sub(star_positions[i], camera_anchor), view);
            if (v.x * v.x + v.y * v.y + v.z * v.z > star_range_squared) continue;
        }
        if (!(v.z > 0)) continue;
        // Same scale as the sun's, worked out in quarter pixels: w = 640 and x / z = 0.1 give 128,
        // shifted down to 32. The shift rounds towards lower values on both sides of the centre.
        const int sx = w / 2 + (float_muldiv(float(2 * w), float(v.x), float(v.z)) >> 2);
        const int sy = h / 2 - (float_muldiv(float(2 * w), float(v.y), float(v.z)) >> 2);
        if (sx < 0 || sx >= w - 1 || sy < 0 || sy >= h - 1) continue;
        stars.setColour(star_colours[i]);
        stars.point(sx, sy + 1);
    }
}

// Draws nothing if the sun was off screen or if a ray towards it meets an object of the region.
// Otherwise it strings the flares along the line from the sun through the view centre.
void lens_flares_draw(region* r) {
    if (!sun_visible || !r) return;
    // Anything between the eye and the sun hides the flares.
    const dynamic* own = dynamics_player_craft();
    // The player's own craft can block the sun only in the external and tactical map views.
    const bool own_counts = view_mode == view_external || view_mode == view_mode_tactical_map;
    // next_object takes no argument, so the position of the walk is kept elsewhere; don't start
    // another walk of the same region inside this loop.
    for (object_head* h = r->first_object(); h; h = r->next_object()) {
        auto* object = static_cast<object_core*>(h);
        if (object == own && !own_counts) continue;
        const vec3d p = object->position_at(scene_frame_clock_ms());
        // Eye and sun direction are turned into the object's own frame, so its collision shape is
        // tested where it stands. The ray ends after 20,000 units, and objects beyond that don't
        // hide the sun.
        const vec3d eye = obj_transform_unrotate(vec3d_sub(vec3d_sub(camera_anchor, p), camera_eye_offset),
                                                 object->transform);
        const vec3d towards = obj_transform_unrotate(sun_direction, object->transform);
        const vec3d end(eye.x + 20000.0 * towards.x, eye.y + 20000.0 * towards.y, eye.z + 20000.0 * towards.z);
        float t = 0;
        if (crash_group_ray_test(group_from_handle(object->group), t, vec3d(-eye.y, eye.z, eye.x),
                                 vec3d(-end.y, end.z, end.x), false, 0.0f))
            return;
    }
    g2d_untextured_begin();
    // Pushed only after the last early return, so each path that changes the states reaches the
    // pops at the end, which run in reverse order.
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
    g2d_device_state(27, 1);  // ALPHABLENDENABLE
    g2d_device_state(14, 0);  // ZWRITEENABLE
    const vec3d& d = sun_view_direction;
    if (d.z > in_front) {
        const int ox = float_muldiv(float(view_half_width), float(d.x), float(d.z));
        const int oy = float_muldiv(float(view_half_width), float(d.y), float(d.z));
        int halo = 128, glare = 255;
        // A sun exactly at the centre keeps the starting values, as its length of 0 has no use as
        // a divisor. With a half width of 320, a length of 150 gives a halo of 128; glare is 64 at
        // 20 pixels and down to 32 at 40, where the fade stops.
        if (ox != 0 || oy != 0) {
            const double length = std::sqrt(double(ox) * ox + double(oy) * oy);
            halo = muldiv_sat(view_half_width, 64, int(length + 10));
            glare = muldiv_sat(view_half_width, 4, std::max(1, int(length)));
        }
        if (glare > 32) g2d_fade_grey(glare);
        if (halo >= 1) {
            for (const flare& f : flares) {
                // With the sun 120 pixels to the right, a = 18 lands 180 to the right and a = -7
                // lands 70 to the left.
                const int x = view_centre_x + muldiv_sat(ox, f.a, 12);
                const int y = view_centre_y - muldiv_sat(oy, f.a, 12);
                int size = (f.large_radius ? f.large_size : f.small_size) + halo;
                if (size == 2) size = 3;
                size = std::clamp(size, 1, 255);
                const palette_colour& c = base_palette[size_t(f.colour)];
                auto tint = [size](int six_bit) {
                    const int k = 4 * six_bit;
                    // Widens a six-bit palette value, blends it towards white by size / 2 parts in
                    // 256 and dims it by size: 63 at size 128 gives 126. The result can't exceed
                    // 252, so a channel never spills into the next.
                    return uint32_t(((k * (256 - size / 2) + (size / 2) * 256) * size) >> 16);
                };
                const uint32_t colour = uint32_t(size) << 24 | tint(c.r) << 16 | tint(c.g) << 8 | tint(c.b);
                const int radius = f.large_radius ? f.large_radius : f.small_radius;
                g2d_draw_bitmap(y - radius, y + radius, x - radius, x + radius,
                                sprite(f.large_radius ? "flare4.bmp" : "flare3.bmp"), size, colour);
            }
        }
    }
    g2d_untextured_end();
    gfx->popState(GFX_STATE_ZWRITEENABLE);
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
}

const char* option_space_background() { return config.getString("SpaceBackground"); }

// Loads the sky box when there is none or when the region's name 1 changes, then draws it around
// the viewer. Regions that share that name keep the loaded box.
void skybox_draw(const obj_transform& camera, region* r) {
    if (!skybox_object) skybox_region = nullptr;
    if (skybox_object && strcasecmp(region_name_at(r, 1), region_name_at(skybox_region, 1)) != 0) skybox_release();
    // The next call reads this region's name again, so the region must still exist then, unless
    // skybox_release has run in between.
    skybox_region = r;
    if (!skybox_object) {
        skybox_object = new zrSkyBox(2000.0f, 0xFFFFFF);
        // Any value but "16" counts as "32".
        const char* depth = option_space_background();
        const int format = depth && std::string_view(depth) == "16" ? 23 : 20;
        const char* sky = region_name_at(r, 2);
        skybox_object->load(sky, ".png", format);
        if (skybox_colours.empty()) load_sky_colours();
        // The colour table is looked up by the bare file name: a sky called "sky\blue" is found as
        // "blue".
        const char* file = find_last_char(sky, '\\');
        skybox_ambient = skybox_colours.colourOf(file ? file + 1 : sky);
    }
    if (!gfx) return;
    gfx->setState(GFX_STATE_AMBIENT, int(skybox_ambient));
    zrMatrix m;
    matrix_from_frame(m, camera);
    // Without a translation the box stays centred on the viewer, however far the camera moves. The
    // camera's turn goes into the box's orientation, which is why both transforms below are
    // identity.
    m.clearTranslation();
    static GfxViewport sky_viewport;
    viewport_whole_screen(sky_viewport, skybox_viewport, camera_fov, 1.0f, 10000.0f);
    gfx->identityWVM();
    gfx->identityMWM();
    skybox_object->setOrientation(m);
    // With no depth test or depth write, whatever is drawn later covers the sky. The states are
    // set and not pushed, so later drawing has to turn them on again itself.
    gfx->setState(GFX_STATE_ZENABLE, 0);
    gfx->setState(GFX_STATE_ZWRITEENABLE, 0);
    skybox_object->draw();
    if (screen_flash_level > 0) g2d_screen_flash_overlay();
}

// The null pointer makes the next skybox_draw load a new box and forget the old region.
void skybox_release() {
    delete skybox_object;
    skybox_object = nullptr;
}
