// The single-player game's 3D view over a real window on the demo data: the
// world restarts, the frames draw the space backdrop from the player's
// cockpit, and the screenshot key saves what the player sees: the sky, the
// sun and the planet, the demo craft parked ahead of the carrier, and the
// radar's blips and the target's marker.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "hud/hud.h"
#include "platform/platform.h"
#include "player/player.h"
#include "effects/effects.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/demo_game.h"
#include "tests/game/support/window_picture.h"
#include "tests/game/support/world_point.h"
#include "tests/support/test_support.h"

namespace {

using picture = qvtest::window_picture;
using qvtest::read_picture;

// Turns `object` so that its forward axis points along `forward` (unit).
void face(dynamic& object, const vec3d& forward) {
    const vec3d helper = std::fabs(forward.z) < 0.9 ? vec3d(0, 0, 1) : vec3d(1, 0, 0);
    const double along = vec3d_dot(helper, forward);
    const vec3d up = vec3d_normalize(vec3d(helper.x - forward.x * along, helper.y - forward.y * along,
                                           helper.z - forward.z * along));
    const vec3d left = vec3d_cross(up, forward);
    object.transform.set_axis(0, forward.x, forward.y, forward.z);
    object.transform.set_axis(1, left.x, left.y, left.z);
    object.transform.set_axis(2, up.x, up.y, up.z);
}

class WorldFrameWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
        cwd = std::make_unique<qvtest::ScopedCwd>(dir.path());
        qvtest::start_demo_game(profile());
        if (HasFatalFailure()) return;
        // A stopped clock: no world tick turns the craft between the frames.
        loop_clock = [] { return 1000u; };
        main_loop_enter();
    }
    void TearDown() override {
        loop_clock = saved_clock;
        qvtest::end_demo_game();
    }
    // The demo profile the game starts on; -1 the configured one.
    virtual int profile() const { return -1; }

    // Runs one frame and saves it; the picture read back.
    picture frame_shot() {
        request_screenshot();
        EXPECT_EQ(main_loop_frame(), 1);
        // The shot went to the first free number from screenshot_number on,
        // which stays at it.
        char name[32];
        std::snprintf(name, sizeof name, "PHOTO%03d.PNG", screenshot_number);
        return read_picture(dir.path() / "SHOTS" / name);
    }

    // The craft turned along `forward` for a frame, then once more just
    // before the frame that is saved (flight control, after the drawing,
    // may turn it between frames).
    picture shot_facing(const vec3d& forward) {
        face(*player_craft, forward);
        EXPECT_EQ(main_loop_frame(), 1);
        face(*player_craft, forward);
        // The X server's own enter and motion events for the new window may
        // reach the frame's event pump late on a loaded machine and move the
        // pointer away: a test that placed it places it again just before the
        // saved frame.
        if (pointer_x >= 0)
            platform::send_message(main_window, platform::WM_MOUSEMOVE, 0, intptr_t(pointer_y) << 16 | pointer_x);
        return frame_shot();
    }

    void place_pointer(int x, int y) {
        pointer_x = x;
        pointer_y = y;
        platform::send_message(main_window, platform::WM_MOUSEMOVE, 0, intptr_t(y) << 16 | x);
    }

    int pointer_x = -1, pointer_y = -1;

    uint32_t (*saved_clock)() = loop_clock;
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ScopedCwd> cwd;
};

// The most common colour of a picture (the background).
uint32_t most_common(const picture& p) {
    std::map<uint32_t, int> counts;
    for (uint32_t c : p.argb) ++counts[c & 0xFFFFFFu];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

TEST_F(WorldFrameWindow, TheCockpitViewShowsTheSkyTheSunAndThePlanet) {
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(main_loop_frame(), 1) << "frame " << i << " exit state " << loop_exit_state;
    ASSERT_NE(player_craft, nullptr);
    player_craft->speed = 0;
    // The forward view from the cockpit (the restart may leave an external view).
    camera_select_cockpit_view(1);
    // The pointer where no panel lights under it: left wherever an earlier
    // window put it, over the radio strip it would shade the top corner.
    place_pointer(600, 200);

    // Turned towards the sun: its sprite at the centre of the view, and its
    // glare lifting the whole sky.
    const picture sunward = shot_facing(sun_direction);
    ASSERT_GT(sunward.width, 0);
    const uint32_t centre = sunward.at(sunward.width / 2, sunward.height / 2);
    for (int shift : {16, 8, 0}) EXPECT_GE(channel(centre, shift), 250) << std::hex << centre;
    for (auto [x, y] : {std::pair{4, 4}, std::pair{sunward.width - 5, sunward.height / 2}})
        for (int shift : {16, 8, 0}) EXPECT_GE(channel(sunward.at(x, y), shift), 25) << x << "," << y;

    // Turned away: the sky faces' own dark background with their stars, no
    // sun and no glare.
    const picture away = shot_facing(vec3d(-sun_direction.x, -sun_direction.y, -sun_direction.z));
    ASSERT_GT(away.width, 0);
    uint32_t sky = 0;
    {
        const picture faces = read_picture(dir.path() / "reslib4" / "orrin_BK.png");
        ASSERT_GT(faces.width, 0);
        sky = most_common(faces);
    }
    const uint32_t background = most_common(away);
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(channel(background, shift), channel(sky, shift), 3) << std::hex << background << " " << sky;
    int bright = 0;
    for (uint32_t c : away.argb) bright += channel(c, 16) > 150 && channel(c, 8) > 150 && channel(c, 0) > 150;
    EXPECT_GT(bright, 50);
    EXPECT_LT(bright, away.width * away.height / 20);

    // The region's planet and its jump point: the start sees the planet from
    // well off the plane of its ring (the planet turns about its y axis, the
    // ring's pole), and the jump point lies outside the planet and its ring.
    region* r = region_from_handle(player_craft->region);
    ASSERT_NE(r, nullptr);
    const region_location *world = nullptr, *gate = nullptr;
    for (const region_location& l : region_locations(*r)) {
        if (l.kind >= 1 && l.kind <= 3) world = &l;
        if (l.kind >= 4 && l.kind <= 6) gate = &l;
    }
    ASSERT_TRUE(world && gate);
    vec3d middle, gate_at;
    std::memcpy(&middle, world->position, sizeof middle);
    std::memcpy(&gate_at, gate->position, sizeof gate_at);
    const double radius = double(world->body_radius) * 1e6;
    EXPECT_GT(vec3d_length(vec3d_sub(gate_at, middle)), radius * world->field_outer / 100.0);
    const vec3d to = vec3d_sub(middle, player_craft->position);
    const double off_plane = std::asin(std::fabs(to.y) / vec3d_length(to)) * 180.0 / 3.14159265358979;
    EXPECT_GT(off_plane, 15.0);
    EXPECT_LT(off_plane, 60.0);

    // Turned to the planet (at the region's origin): it stands in the middle
    // of the view.
    const vec3d p = player_craft->position;
    const picture planet = shot_facing(vec3d_normalize(vec3d(-p.x, -p.y, -p.z)));
    ASSERT_GT(planet.width, 0);
    // Its ring seen at an angle, not edge on: in the bands just beyond the
    // disc's rim, above and below its centre, the ring's lit pixels spread
    // over many columns (an edge-on ring is a line a few pixels wide).
    {
        const vec3d v = view_from_world(camera_frame, middle);
        ASSERT_GT(v.z, 0);
        int cx = 0, cy = 0;
        g2d_project(v.x, v.y, v.z, cx, cy);
        cx = cx * planet.width / scene_screen_width();
        cy = cy * planet.height / scene_screen_height();
        const double disc = radius * g2d_projection.m[0] * planet.width / 2 / v.z;
        ASSERT_GT(disc, 20.0);
        int widest = 0;
        for (int side : {-1, 1}) {
            std::vector<bool> columns(size_t(planet.width), false);
            for (int k = int(disc * 1.12); k <= int(disc * 1.38); ++k)
                for (int x = std::max(0, cx - int(disc)); x <= std::min(planet.width - 1, cx + int(disc)); ++x) {
                    const int y = cy + side * k;
                    if (y < 0 || y >= planet.height) continue;
                    const uint32_t c = planet.at(x, y);
                    if (std::max({channel(c, 16), channel(c, 8), channel(c, 0)}) >= 70) columns[size_t(x)] = true;
                }
            widest = std::max(widest, int(std::count(columns.begin(), columns.end(), true)));
        }
        EXPECT_GT(widest, disc / 3) << "disc radius " << disc << " at " << cx << "," << cy;
    }
    // Along the middle row, the sphere's pixels (green over red and blue over
    // green, as the planet colour is, where the sky's haze has less green
    // than red) make one disc, lit on one side and dark on the other.
    const int y = planet.height / 2;
    int first = -1, last = -1, darkest = 255, brightest = 0;
    for (int x = 0; x < planet.width; ++x) {
        const uint32_t c = planet.at(x, y);
        if (channel(c, 8) < channel(c, 16) + 4 || channel(c, 0) <= channel(c, 8)) continue;
        if (first < 0) first = x;
        last = x;
        darkest = std::min(darkest, channel(c, 0));
        brightest = std::max(brightest, channel(c, 0));
    }
    ASSERT_GE(first, 0);
    EXPECT_LT(first, planet.width / 2);
    EXPECT_GT(last, planet.width / 2);
    EXPECT_GT(last - first, 40);
    EXPECT_GT(brightest - darkest, 40);
}

}  // namespace

namespace {

// The pixels of a palette colour (within 8 per channel) inside a
// rectangle of the picture.
int colour_pixels(const picture& p, int palette_index, int x1, int y1, int x2, int y2) {
    const palette_colour& c = base_palette[size_t(palette_index)];
    const int r = c.r << 2, g = c.g << 2, b = c.b << 2;
    int n = 0;
    for (int y = std::max(0, y1); y <= std::min(p.height - 1, y2); ++y)
        for (int x = std::max(0, x1); x <= std::min(p.width - 1, x2); ++x) {
            const uint32_t v = p.at(x, y);
            n += std::abs(channel(v, 16) - r) <= 8 && std::abs(channel(v, 8) - g) <= 8 &&
                 std::abs(channel(v, 0) - b) <= 8;
        }
    return n;
}

TEST_F(WorldFrameWindow, TheRadarShowsTheDemoCraftAndTheAheadTargetIsMarked) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    ASSERT_NE(player_craft, nullptr);
    player_craft->speed = 0;
    camera_select_cockpit_view(1);
    hud_hidden = 0;  // an earlier test of this program may have hidden it
    craft_record* craft = craft_record_of(player_craft);
    ASSERT_NE(craft, nullptr);
    // The demo mission gives the carrier its patrol zone, the start region
    // among it: the HUD tags it "PZ".
    EXPECT_TRUE(hud_in_patrol_zone(*craft));
    radar_display_on(*craft) = 1;
    active_display(*craft) = 2;  // every contact counts for the ahead target
    // The demo craft listed for the player's region.
    contact_list_invalidate();
    radar_build_contacts(hud_view_region());
    std::vector<dynamic*> ships;
    for (int i = 0; i < contact_count; ++i)
        if (dynamic* d = contact_buffer[i].object ? contact_buffer[i].object->as_dynamic() : nullptr;
            d && d != player_craft)
            ships.push_back(d);
    ASSERT_FALSE(ships.empty());
    dynamic* wanted = ships.front();
    const vec3d to = vec3d_sub(wanted->position, player_craft->position);
    const vec3d forward = vec3d_normalize(to);

    // The scope keeps a blip's screen point (for picking) only while the
    // pointer is over it: the pointer moves to the centre display's middle.
    place_pointer(320 * scene_screen_width() / 640, 410 * scene_screen_height() / 480);
    ASSERT_EQ(scene_mouse_x(), pointer_x);
    ASSERT_EQ(scene_mouse_y(), pointer_y);

    // Facing it without a target, then with the ahead target.
    craft->craft_target = {};
    const picture plain = shot_facing(forward);
    ASSERT_GT(plain.width, 0);
    face(*player_craft, forward);
    radar_get_ahead_target();
    ASSERT_EQ(head_resolve(craft->craft_target), wanted);
    const picture marked = shot_facing(forward);
    ASSERT_GT(marked.width, 0);

    // The scope (the centre display's rectangle) holds each craft's blip in
    // its contact colour (the located statics lie near the rim, under the
    // display's frame).
    const int w = marked.width, h = marked.height;
    const int sx1 = 220 * w / 640, sx2 = 419 * w / 640, sy1 = 344 * h / 480, sy2 = 477 * h / 480;
    int blips = 0;
    for (int i = 0; i < contact_count; ++i) {
        const contact_entry& e = contact_buffer[i];
        if (e.object == player_craft || !e.object->as_dynamic()) continue;
        // A craft within 10 units of the player (aboard) has no blip, and an
        // object the world added after the HUD drew waits for the next frame.
        if (e.screen_x < 0) continue;
        // The people and fixtures on the station's ring share its point on
        // the scope: a blip that shares its point with another is not looked
        // for (whichever is drawn last covers the others).
        bool covered = false;
        for (int j = 0; j < contact_count && !covered; ++j) {
            const contact_entry& other = contact_buffer[j];
            covered = j != i && other.object != player_craft && other.screen_x >= 0 &&
                      std::abs(other.screen_x - e.screen_x) <= 2 && std::abs(other.screen_y - e.screen_y) <= 2;
        }
        if (covered) continue;
        ++blips;
        EXPECT_GT(colour_pixels(marked, e.colour, e.screen_x - 1, e.screen_y - 1, e.screen_x + 1, e.screen_y + 1), 0)
            << "contact " << i << " colour " << e.colour;
        EXPECT_GE(e.screen_x, sx1);
        EXPECT_LE(e.screen_x, sx2);
        EXPECT_GE(e.screen_y, sy1);
        EXPECT_LE(e.screen_y, sy2);
    }
    EXPECT_GT(blips, 0);
    // The target's marker frames it in the 3D view above the displays (a
    // near, large target gets a wide bracket, not a mark at the middle), in
    // its contact colour: more of that colour there than without a target.
    const int colour = radar_contact_color(wanted, wanted->class_flags());
    const int before = colour_pixels(plain, colour, 0, 0, w - 1, sy1 - 1);
    const int after = colour_pixels(marked, colour, 0, 0, w - 1, sy1 - 1);
    EXPECT_GT(after, before + 8) << "colour " << colour;
}

}  // namespace

namespace {

// The demo craft parked ahead of the carrier's start, by name, with the
// colour their hull shows most of (SKEWER red, DRAYMAN tan).
struct parked_craft {
    const char* name;
    bool red;
};
constexpr parked_craft parked[] = {
    {"Picket One", true}, {"Tender", false}, {"Skarn Scout", true}, {"Skarn Lookout", true}};

dynamic* craft_named(const char* name) {
    region* r = player_craft ? region_from_handle(player_craft->region) : nullptr;
    for (dynamic* d = r ? dynamic_resolve(r->objects) : nullptr; d; d = dynamic_resolve(d->next))
        if (std::string(d->display_name(false)) == name) return d;
    return nullptr;
}

TEST_F(WorldFrameWindow, TheDemoCraftStandLitAheadOfTheCarriersStart) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    ASSERT_NE(player_craft, nullptr);
    player_craft->speed = 0;
    camera_select_cockpit_view(1);
    // The 3D view alone: the HUD's range tags of distant contacts would
    // stand over the small far craft.
    hud_hidden = 1;
    // Looking where the carrier points as it starts.
    const vec3d ahead = player_craft->transform.axis(0);
    const picture shown = shot_facing(ahead);
    ASSERT_GT(shown.width, 0);
    // Where each craft stands on the picture, from the frame's camera.
    struct spot {
        dynamic* craft;
        int x, y, reach;
        bool red;
    };
    std::vector<spot> spots;
    for (const parked_craft& p : parked) {
        dynamic* d = craft_named(p.name);
        ASSERT_NE(d, nullptr) << p.name;
        const vec3d v = view_from_world(camera_frame, d->position);
        ASSERT_GT(v.z, 0) << p.name << " is behind the camera";
        int x = 0, y = 0;
        g2d_project(v.x, v.y, v.z, x, y);
        x = x * shown.width / scene_screen_width();
        y = y * shown.height / scene_screen_height();
        // Well inside the view, above the cockpit's displays.
        EXPECT_GT(x, shown.width / 8) << p.name;
        EXPECT_LT(x, shown.width * 7 / 8) << p.name;
        EXPECT_GT(y, shown.height / 4) << p.name;
        EXPECT_LT(y, shown.height * 2 / 3) << p.name;
        const int radius = int(std::ceil(double(d->radius) * g2d_projection.m[0] * shown.width / 2 / v.z));
        spots.push_back({d, x, y, radius + 3, p.red});
    }
    // The same view with the craft hidden: only the sky behind them.
    for (const spot& s : spots) s.craft->life = 127;
    const picture hidden = shot_facing(ahead);
    for (const spot& s : spots) s.craft->life = life_active;
    hud_hidden = 0;
    ASSERT_EQ(hidden.width, shown.width);
    for (size_t i = 0; i < spots.size(); ++i) {
        const spot& s = spots[i];
        SCOPED_TRACE(parked[i].name);
        // Around its place the craft's hull: pixels brighter than the sky
        // behind them, in the hull's hue.
        int hull = 0, changed = 0;
        for (int y = std::max(0, s.y - s.reach); y <= std::min(shown.height - 1, s.y + s.reach); ++y)
            for (int x = std::max(0, s.x - s.reach); x <= std::min(shown.width - 1, s.x + s.reach); ++x) {
                const uint32_t a = shown.at(x, y), b = hidden.at(x, y);
                int lift = 0;
                for (int shift : {16, 8, 0}) lift = std::max(lift, channel(a, shift) - channel(b, shift));
                if (lift <= 12) continue;
                ++changed;
                const int r = channel(a, 16), g = channel(a, 8), bl = channel(a, 0);
                hull += s.red ? r > g + 12 && r > bl + 12 : r >= bl + 8 && g >= bl;
            }
        EXPECT_GT(changed, 0) << "nothing drawn at " << s.x << "," << s.y;
        EXPECT_GT(hull, 0) << "no hull colour at " << s.x << "," << s.y;
    }
}

}  // namespace

namespace {

// A point of a model's space (x to port, y up, z ahead) in the world, for an
// object standing at its position with its frame.
vec3d model_point_in_world(const dynamic& d, double x, double y, double z) {
    const vec3d a0 = d.transform.axis(0), a1 = d.transform.axis(1), a2 = d.transform.axis(2);
    // Model (x, y, z) is the object's (z, -x, y).
    return vec3d(d.position.x + a0.x * z - a1.x * x + a2.x * y, d.position.y + a0.y * z - a1.y * x + a2.y * y,
                 d.position.z + a0.z * z - a1.z * x + a2.z * y);
}

// How many pixels within `reach` of (x, y) pass `is`.
template <typename Pick>
int pixels_near(const picture& p, int x, int y, int reach, Pick is) {
    int n = 0;
    for (int j = std::max(0, y - reach); j <= std::min(p.height - 1, y + reach); ++j)
        for (int i = std::max(0, x - reach); i <= std::min(p.width - 1, x + reach); ++i) n += is(p.at(i, j));
    return n;
}

uint32_t strobe_clock = 0;

// The carrier seen from its chase camera: the bridge and the turrets in
// their own colours (they name no texture), the red flare where the port
// wing tip projects and the green one where the starboard tip does; then
// Lantern Hold from the cockpit, its ring strobe lit in its lit second and
// dark in its half-second dark.
TEST_F(WorldFrameWindow, TheCarrierShowsItsColoursItsFlaresAndTheStationStrobe) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    ASSERT_NE(player_craft, nullptr);
    player_craft->speed = 0;
    camera_set_external_view(0, 1, 2.0f);  // the chase camera, behind the carrier
    const vec3d ahead = player_craft->transform.axis(0);
    const picture outside = shot_facing(ahead);
    ASSERT_GT(outside.width, 0);
    const dynamic& carrier = *player_craft;
    struct mark {
        const char* what;
        vec3d at;
        int reach;
        bool (*is)(uint32_t);
    } marks[] = {
        {"bridge", model_point_in_world(carrier, 0, 12, -50), 6,
         [](uint32_t c) { return channel(c, 0) > channel(c, 16) + 30 && channel(c, 0) > 50; }},
        {"port turret", model_point_in_world(carrier, 14, 8, 40), 4,
         [](uint32_t c) { return channel(c, 16) > channel(c, 0) + 20 && channel(c, 8) > channel(c, 0) + 8; }},
        {"starboard turret", model_point_in_world(carrier, -14, 8, 40), 4,
         [](uint32_t c) { return channel(c, 16) > channel(c, 0) + 20 && channel(c, 8) > channel(c, 0) + 8; }},
        {"red port flare", model_point_in_world(carrier, 36, 0, 20), 4,
         [](uint32_t c) { return channel(c, 16) > channel(c, 8) + 60 && channel(c, 16) > 120; }},
        {"green starboard flare", model_point_in_world(carrier, -36, 0, 20), 4,
         [](uint32_t c) { return channel(c, 8) > channel(c, 16) + 60 && channel(c, 8) > 120; }},
    };
    int flareX[2] = {0, 0};
    for (const mark& m : marks) {
        SCOPED_TRACE(m.what);
        int x = 0, y = 0;
        ASSERT_TRUE(qvtest::world_point_on_picture(outside, m.at, x, y));
        EXPECT_GT(pixels_near(outside, x, y, m.reach, m.is), 0) << "at " << x << "," << y;
        if (std::string(m.what).find("flare") != std::string::npos) flareX[m.what[0] == 'g'] = x;
    }
    // Seen from behind, port is on the left.
    EXPECT_LT(flareX[0], flareX[1]);

    // Lantern Hold's ring strobe: 1 s lit, 0.5 s dark.
    region* r = region_from_handle(player_craft->region);
    dynamic* station = nullptr;
    for (dynamic* d = r ? dynamic_resolve(r->objects) : nullptr; d; d = dynamic_resolve(d->next))
        if (std::string(d->display_name(false)) == "Lantern Hold") station = d;
    ASSERT_NE(station, nullptr);
    camera_select_cockpit_view(1);
    // The carrier moved out beyond the strobe and below the ring, so that
    // the strobe (above the ring's rim) stands against the sky, not before
    // the ring or the station's core.
    const vec3d strobe = model_point_in_world(*station, 150, 40, 0);
    const vec3d outward = vec3d_normalize(vec3d_sub(strobe, station->position)), up = station->transform.axis(2);
    const vec3d from(strobe.x + outward.x * 600 - up.x * 400, strobe.y + outward.y * 600 - up.y * 400,
                     strobe.z + outward.z * 600 - up.z * 400);
    player_craft->position = player_craft->transform.origin = from;
    const vec3d toward = vec3d_normalize(vec3d_sub(strobe, from));
    uint32_t (*saved)() = node_effect_clock;
    node_effect_clock = [] { return strobe_clock; };
    // The strobe's phase starts from the test's clock: its next switch at 0, dark.
    zrModel* ring = station->get_model() ? station->get_model()->findNode("Ring") : nullptr;
    ASSERT_NE(ring, nullptr);
    for (int i = 0; i < ring->getTagCount(); ++i)
        if (zrTag* t = ring->getTag(i); t->kind == TAG_STROBE) t->paramC = t->paramDStart = 0;
    strobe_clock = 500;  // lit from 0 to 1000
    const picture lit = shot_facing(toward);
    strobe_clock = 1200;  // dark from 1000 to 1500
    const picture dark = shot_facing(toward);
    node_effect_clock = saved;
    int x = 0, y = 0;
    ASSERT_TRUE(qvtest::world_point_on_picture(lit, strobe, x, y));
    auto bright = [](uint32_t c) { return channel(c, 16) > 200 && channel(c, 8) > 200 && channel(c, 0) > 200; };
    EXPECT_GT(pixels_near(lit, x, y, 3, bright), 0) << "lit at " << x << "," << y;
    EXPECT_EQ(pixels_near(dark, x, y, 3, bright), 0) << "dark at " << x << "," << y;
}

// The bridge's spotlight, seen from ahead of the carrier: its renderer light
// brightens the deck plates below the bridge, where its cone meets the deck,
// and nothing far from it (the bow); switched off, the deck there is as the
// sun and the ambient leave it.
TEST_F(WorldFrameWindow, TheCarriersSpotlightLightsTheDeckBelowItsBridge) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    ASSERT_NE(player_craft, nullptr);
    player_craft->speed = 0;
    camera_set_external_view(4, 1, 2.0f);  // above the carrier, looking down on it
    const vec3d ahead = player_craft->transform.axis(0);
    // The effects' and the model tags' clocks stopped too: the hull's
    // blinking lights would otherwise be on in one shot and off in the
    // other, and only the spotlight may change the picture.
    struct stopped_clocks {
        uint32_t (*effect)() = sfx_effect_clock;
        uint32_t (*node)() = node_effect_clock;
        stopped_clocks() { sfx_effect_clock = node_effect_clock = [] { return 70000u; }; }
        ~stopped_clocks() {
            sfx_effect_clock = effect;
            node_effect_clock = node;
        }
    } stopped;
    const picture lit = shot_facing(ahead);
    ASSERT_GT(lit.width, 0);
    zrLight* spot = nullptr;
    for (zrParticleSystem* e : sfx_manager.effects)
        if (auto* l = dynamic_cast<zrLight*>(e)) spot = l;
    ASSERT_NE(spot, nullptr) << "the bridge's tag made no light";
    ASSERT_GE(spot->lightHandle, 0);
    gfx->enableLight(spot->lightHandle, false);
    const picture dark = shot_facing(ahead);
    gfx->enableLight(spot->lightHandle, true);
    // The cone's axis from the tag (0, 11, -39.5) towards (0, 0, -20) meets
    // the deck's top (y 7.2) about 7 ahead of the light.
    const vec3d pool = model_point_in_world(*player_craft, 0, 7.2, -32.8);
    const vec3d bow = model_point_in_world(*player_craft, 0, 7.2, 60);
    int x = 0, y = 0, bx = 0, by = 0;
    ASSERT_TRUE(qvtest::world_point_on_picture(lit, pool, x, y));
    ASSERT_TRUE(qvtest::world_point_on_picture(lit, bow, bx, by));
    // The mean gain in brightness over a patch, the light's own work: a
    // pixel's shift at a plate's edge between the shots moves it by little.
    auto gain = [&](int cx, int cy, int reach) {
        long sum = 0, n = 0;
        for (int j = std::max(0, cy - reach); j <= std::min(lit.height - 1, cy + reach); ++j)
            for (int i = std::max(0, cx - reach); i <= std::min(lit.width - 1, cx + reach); ++i, ++n)
                for (int shift : {16, 8, 0}) sum += channel(lit.at(i, j), shift) - channel(dark.at(i, j), shift);
        return n ? double(sum) / double(n) : 0.0;
    };
    EXPECT_GT(gain(x, y, 6), 25) << "no pool of light at " << x << "," << y;
    EXPECT_LT(std::fabs(gain(bx, by, 6)), 3) << "the bow at " << bx << "," << by;
}

// The Wraith, the demo's cloaking raider, starts cloaked. Its cloak is not
// a fully ready one (only the player's own, manned and stocked, is), so as
// its detection timer runs out the world ticks make it flicker now and then;
// while it flickers it is drawn, faded, and electric arcs crawl over it.
// The world runs tick by tick until the first flicker; then, in that tick's
// frames, seen from close by, arcs start on the hull and light pixels the
// same frame without them does not.
TEST_F(WorldFrameWindow, TheCloakedRaiderFlickersInTheRunWithArcsCrawlingOverIt) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    ASSERT_NE(player_craft, nullptr);
    region* r = region_from_handle(player_craft->region);
    dynamic* wraith = nullptr;
    for (dynamic* d = r ? dynamic_resolve(r->objects) : nullptr; d; d = dynamic_resolve(d->next))
        if (std::string(d->display_name(false)) == "Wraith") wraith = d;
    ASSERT_NE(wraith, nullptr);
    ASSERT_EQ(int{wraith->cloak_state}, cloak_on);
    // When the flicker comes, where the raider has flown by then and the
    // arcs' shapes are the game's random draws, seeded from the clock at
    // start: a fixed seed here gives every run the same flicker and arcs,
    // not now and then one late in the raider's flight whose arcs light
    // too few pixels for the check below.
    crt::srand(1);
    int ticks = 0;
    for (; ticks < 2400 && !(wraith->cloak_state == cloak_on && wraith->cloak_flicker_ms > 0); ++ticks) world_tick();
    ASSERT_EQ(int{wraith->cloak_state}, cloak_on) << "after " << ticks << " ticks";
    ASSERT_GT(int{wraith->cloak_flicker_ms}, 0) << "no flicker in " << ticks << " ticks";
    // The camera: the carrier 120 behind the raider, looking at it.
    const vec3d forward = wraith->transform.axis(0);
    player_craft->speed = 0;
    player_craft->velocity = vec3d();
    const vec3d from(wraith->position.x - forward.x * 120, wraith->position.y - forward.y * 120,
                     wraith->position.z - forward.z * 120);
    player_craft->position = player_craft->transform.origin = from;
    camera_select_cockpit_view(1);
    auto arcs = [] {
        std::vector<zrParticleSystem*> found;
        for (zrParticleSystem* e : sfx_manager.effects)
            if (dynamic_cast<zrElectricity*>(e)) found.push_back(e);
        return found;
    };
    for (int i = 0; i < 60 && arcs().empty(); ++i) {
        face(*player_craft, forward);
        ASSERT_EQ(main_loop_frame(), 1);
    }
    ASSERT_FALSE(arcs().empty()) << "no arc in 60 frames of the flicker";
    const picture sparked = shot_facing(forward);
    ASSERT_GT(sparked.width, 0);
    // The same frame without the arcs, the raider still flickering, not sparking.
    for (zrParticleSystem* e : arcs()) sfx_manager.remove(e);
    if (zrModel* m = wraith->get_model()) m->setNodeEffectFlag(false);
    const picture plain = shot_facing(forward);
    int x = 0, y = 0;
    ASSERT_TRUE(qvtest::world_point_on_picture(sparked, wraith->position, x, y));
    int changed = 0;
    for (int j = std::max(0, y - 80); j <= std::min(sparked.height - 1, y + 80); ++j)
        for (int i = std::max(0, x - 80); i <= std::min(sparked.width - 1, x + 80); ++i) {
            const uint32_t a = sparked.at(i, j), b = plain.at(i, j);
            changed += std::abs(channel(a, 16) - channel(b, 16)) + std::abs(channel(a, 8) - channel(b, 8)) +
                           std::abs(channel(a, 0) - channel(b, 0)) >
                       30;
        }
    EXPECT_GT(changed, 20) << "the arcs about " << x << "," << y << " after " << ticks << " ticks";
}

// Fighter 1 launched from the carrier stands beside it at its slot's place
// and is drawn there: looking from the cockpit towards it, its pixels stand
// out from the sky the same view shows with the fighter hidden.
TEST_F(WorldFrameWindow, TheLaunchedFighterIsDrawnBesideTheCarrier) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    ASSERT_NE(player_craft, nullptr);
    dynamic* carrier = player_craft;
    carrier->speed = 0;
    launch_fighter(0);
    craft_record* fighter = craft_record_at(1);
    ASSERT_NE(fighter, nullptr);
    ASSERT_EQ(int(fighter->slot_state), slot_in_space);
    ASSERT_EQ(fighter->region, carrier->region);
    fighter->speed = 0;
    fighter->velocity = {};
    // Beside the carrier: the slot's offset (-1280, 640, 0) in its frame.
    const vec3d offset = vec3d_sub(fighter->position, carrier->position);
    EXPECT_NEAR(std::sqrt(double(vec3d_dot(offset, offset))), std::sqrt(1280.0 * 1280 + 640 * 640), 50);
    EXPECT_NEAR(double(vec3d_dot(offset, carrier->transform.axis(0))), -1280, 50);

    // The camera goes near it (a small craft far off covers a pixel or two),
    // on the carrier's side of it.
    camera_select_cockpit_view(1);
    hud_hidden = 1;
    const vec3d toward = vec3d_normalize(offset);
    const vec3d from = vec3d_sub(fighter->position, vec3d_scale(toward, 80.0f));
    carrier->position = carrier->transform.origin = from;
    const picture shown = shot_facing(toward);
    ASSERT_GT(shown.width, 0);
    int x = 0, y = 0;
    ASSERT_TRUE(qvtest::world_point_on_picture(shown, fighter->position, x, y));
    const vec3d v = view_from_world(camera_frame, fighter->position);
    const int reach = int(std::ceil(double(fighter->radius) * g2d_projection.m[0] * shown.width / 2 / v.z)) + 3;
    fighter->life = 127;
    const picture hidden = shot_facing(toward);
    fighter->life = life_active;
    hud_hidden = 0;
    ASSERT_EQ(hidden.width, shown.width);
    int changed = 0;
    for (int j = std::max(0, y - reach); j <= std::min(shown.height - 1, y + reach); ++j)
        for (int i = std::max(0, x - reach); i <= std::min(shown.width - 1, x + reach); ++i) {
            int lift = 0;
            for (int shift : {16, 8, 0}) lift = std::max(lift, channel(shown.at(i, j), shift) - channel(hidden.at(i, j), shift));
            changed += lift > 12;
        }
    EXPECT_GT(changed, 0) << "nothing drawn at " << x << "," << y << " (reach " << reach << ")";
}

// Ctrl+V (code 447) shows the frame-rate line at the top right of the 3D
// view and hides it again: the line's palette-15 text is read from the
// saved frames.
TEST_F(WorldFrameWindow, CtrlVShowsAndHidesTheFrameRateLine) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    ASSERT_NE(player_craft, nullptr);
    player_craft->speed = 0;
    const vec3d ahead = player_craft->transform.axis(0);
    // The text's strip: the right half of the top 14 lines.
    auto text_pixels = [](const picture& p) { return colour_pixels(p, 15, p.width / 2, 0, p.width - 1, 13); };
    const picture before = shot_facing(ahead);
    ASSERT_GT(before.width, 0);
    ASSERT_EQ(fps_display, 0);

    key_inject(447);
    const picture shown = shot_facing(ahead);
    EXPECT_EQ(fps_display, 1);
    EXPECT_GT(text_pixels(shown), text_pixels(before) + 30);

    key_inject(447);
    const picture hidden = shot_facing(ahead);
    EXPECT_EQ(fps_display, 0);
    EXPECT_LT(text_pixels(hidden), text_pixels(before) + 10);
}

}  // namespace

namespace {

// A drawn frame clears the three threat counts it showed; the weapon-kind
// flags stored after them are the weapons' own and stay.
TEST_F(WorldFrameWindow, AFrameClearsTheThreatCountsAndKeepsTheWeaponKindFlags) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    craft_record* own = craft_record_of(player_craft);
    ASSERT_NE(own, nullptr);
    for (uint8_t& b : own->incoming_warnings) b = 1;
    ASSERT_EQ(main_loop_frame(), 1);
    EXPECT_EQ(threat_fire_count(*own), 0);
    EXPECT_EQ(threat_missile_count(*own), 0);
    EXPECT_EQ(threat_lock_count(*own), 0);
    EXPECT_EQ(own->incoming_warnings[3], 1);
    EXPECT_EQ(own->incoming_warnings[4], 1);
}

}  // namespace

namespace {

uint32_t fire_clock_ms = 1000;

// The fire key (Enter) fires the carrier's guns through its own launch at
// the raider it targets dead ahead, once its weapons are engaged
// (Backspace): under the player's own control (no autopilot) rounds leave
// only after the key and spend the weapon energy, fly, and the raider they
// hit loses shield or hull.
TEST_F(WorldFrameWindow, TheFireKeyFiresTheCarriersGunsAndTheHitRaiderTakesDamage) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    ASSERT_NE(player_craft, nullptr);
    craft_record* own = craft_record_of(player_craft);
    ASSERT_NE(own, nullptr);
    region* r = region_from_handle(player_craft->region);
    ASSERT_NE(r, nullptr);
    dynamic* raider = nullptr;
    for (dynamic* x = dynamic_resolve(r->objects); x && !raider; x = dynamic_resolve(x->next))
        if (std::string(full_name(x)).find("Raider One") != std::string::npos) raider = x;
    ASSERT_NE(raider, nullptr);
    // The raider held still 1,500 m ahead of the stopped carrier, which
    // targets it.
    const vec3d ahead = player_craft->transform.axis(0);
    player_craft->speed = 0;
    player_craft->velocity = vec3d();
    order_stop(*raider);
    raider->think_countdown = 1 << 30;
    raider->weapons_switch |= 1;
    raider->speed = 0;
    raider->velocity = vec3d();
    raider->position = raider->transform.origin = vec3d_add(player_craft->position, vec3d_scale(ahead, 1500));
    region_index_moved(*raider);
    const int health_before = int(raider->shield) + int(raider->armour);

    auto own_shots = [&] {
        int n = 0;
        for (object_core* s = static_cast<object_core*>(head_resolve(r->shots)); s;
             s = static_cast<object_core*>(head_resolve(s->next)))
            n += head_resolve(s->home) == player_craft;
        return n;
    };
    // Game time runs, 100 ms a frame; the carrier flies by hand, facing
    // the raider.
    loop_clock = [] { return fire_clock_ms; };
    auto frame = [&] {
        fire_clock_ms += 100;
        own->order_bits = 0;
        face(*player_craft, vec3d_normalize(vec3d_sub(raider->position, player_craft->position)));
        player_craft->target = head_handle(raider);
        return main_loop_frame();
    };
    // The guns ready (the start's refire wait run out), and no key, no fire.
    for (int i = 0; i < 30 && player_craft->refire_ms != 0; ++i) ASSERT_EQ(frame(), 1);
    ASSERT_EQ(int(player_craft->refire_ms), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), 1);
    EXPECT_EQ(own_shots(), 0);
    EXPECT_EQ(int(player_craft->refire_ms), 0);

    key_inject(14);
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(int(own->weapons_engaged), 1);
    EXPECT_EQ(own_shots(), 0);
    const int32_t energy = own->weapon_energy;
    key_inject(28);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(frame(), 1);  // the key's frame, then its tick
    EXPECT_EQ(own_shots(), 2);                          // both gun mounts
    EXPECT_LT(int32_t(own->weapon_energy), energy);
    // The guns sit 40 m apart and fire along the nose, so the raider dead
    // ahead lies between their rounds: it is moved onto the first round's
    // path, 600 m ahead of it.
    object_core* round = nullptr;
    for (object_core* q = static_cast<object_core*>(head_resolve(r->shots)); q && !round;
         q = static_cast<object_core*>(head_resolve(q->next)))
        if (head_resolve(q->home) == player_craft) round = q;
    ASSERT_NE(round, nullptr);
    const vec3d path = vec3d_normalize(round->velocity);
    raider->position = raider->transform.origin = vec3d_add(round->position, vec3d_scale(path, 600));
    region_index_moved(*raider);
    for (int i = 0; i < 5 && int(raider->shield) + int(raider->armour) == health_before; ++i) ASSERT_EQ(frame(), 1);
    EXPECT_LT(int(raider->shield) + int(raider->armour), health_before);
}

uint32_t seeker_clock_ms = 1000;

// How many pixels of a layout rectangle (640 x 480 units) differ between two
// pictures of one view.
int changed_units(const picture& a, const picture& b, int x1, int y1, int x2, int y2) {
    const auto px = [&](int x) { return w_units(x) * a.width / scene_screen_width(); };
    const auto py = [&](int y) { return h_units(y) * a.height / scene_screen_height(); };
    int n = 0;
    for (int y = std::max(0, py(y1)); y <= std::min(a.height - 1, py(y2)); ++y)
        for (int x = std::max(0, px(x1)); x <= std::min(a.width - 1, px(x2)); ++x) {
            int most = 0;
            for (int shift : {16, 8, 0})
                most = std::max(most, std::abs(channel(a.at(x, y), shift) - channel(b.at(x, y), shift)));
            n += most > 24;
        }
    return n;
}

// How many pixels of a layout rectangle are the HUD's text green in one
// picture and not in the other: the words drawn, whatever moves behind the
// glass between the two shots.
int changed_text_units(const picture& a, const picture& b, int x1, int y1, int x2, int y2) {
    const auto px = [&](int x) { return w_units(x) * a.width / scene_screen_width(); };
    const auto py = [&](int y) { return h_units(y) * a.height / scene_screen_height(); };
    const auto text = [](uint32_t c) { return channel(c, 8) > 0xC0 && channel(c, 16) < 0x70 && channel(c, 0) < 0x70; };
    int n = 0;
    for (int y = std::max(0, py(y1)); y <= std::min(a.height - 1, py(y2)); ++y)
        for (int x = std::max(0, px(x1)); x <= std::min(a.width - 1, px(x2)); ++x) n += text(a.at(x, y)) != text(b.at(x, y));
    return n;
}

bool sound_loaded(const char* name) {
    return sound_manager && std::any_of(sound_manager->loaded.begin(), sound_manager->loaded.end(), [&](sndBuffer* b) {
               return b && platform::equal_nocase(b->name, name);
           });
}

// The carrier's store weapons in the running game: disengaged, the status
// line's mode word reads NAV; Backspace engages the weapons and picks the
// first missile type of the launchers; the seeker pip wanders over the
// HUD until it meets the raider held ahead within the missile's range band;
// the slot acquires, then locks with the weapons officer's call and the
// tone; the status line shows the weapon's code, the seeker's state and TAC.
TEST_F(WorldFrameWindow, TheCarriersMissileSeekerWandersMeetsTheRaiderAndLocksWithTheTone) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    ASSERT_NE(player_craft, nullptr);
    craft_record* own = craft_record_of(player_craft);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(own->kind_carrier);
    dynamic* raider = craft_named("Raider One");
    ASSERT_NE(raider, nullptr);
    camera_select_cockpit_view(1);
    const vec3d ahead = player_craft->transform.axis(0);
    player_craft->speed = 0;
    player_craft->velocity = vec3d();
    order_stop(*raider);
    raider->think_countdown = 1 << 30;
    raider->speed = 0;
    raider->velocity = vec3d();
    own->craft_target = head_handle(raider);
    auto hold = [&](double distance) {
        raider->position = raider->transform.origin = vec3d_add(player_craft->position, vec3d_scale(ahead, float(distance)));
        region_index_moved(*raider);
    };
    hold(1500);
    engaged(*own) = 0;  // the demo carrier starts with its weapons engaged
    const picture navigating = shot_facing(ahead);
    ASSERT_GT(navigating.width, 0);

    // Game time runs, 50 ms a frame: the pip's angles run with it.
    loop_clock = [] { return seeker_clock_ms; };
    auto frame = [&] {
        seeker_clock_ms += 50;
        face(*player_craft, ahead);
        return main_loop_frame();
    };
    key_inject(14);
    ASSERT_EQ(frame(), 1);
    ASSERT_TRUE(engaged(*own));
    ASSERT_TRUE(hud_weapon_selected()) << "the store key picked no missile";
    target_slot& slot = own->targets()[0];
    const int item = own->mount_item(0);
    const int weapon = weapon_can_engage(item_class_index(item), raider);
    ASSERT_NE(weapon, 0) << "item " << item << " does not suit the raider";
    const objdef* def = objdef_from_handle(objdef_handle(weapon));
    ASSERT_NE(def, nullptr);
    const float min_range = def->min_range, max_range = def->max_range;  // a packed record: read, not bound
    ASSERT_LT(min_range, max_range);
    // Inside the band, but not past the distance at which the raider still
    // shows as more than a point.
    const double distance = std::min<double>((min_range + max_range) / 2, min_range + 3000);
    hold(distance);
    ASSERT_EQ(frame(), 1);
    ASSERT_EQ(int(slot.state), 0) << "the slot seeks first";
    ASSERT_EQ(head_resolve(slot.target), raider);

    // Seeking: the pip stands somewhere else each frame until it meets the
    // raider's place on the screen.
    const picture seeking = shot_facing(ahead);
    std::set<std::pair<int, int>> pip_places;
    for (int i = 0; i < 600 && slot.state == 0; ++i) {
        pip_places.insert({slot.screen_x, slot.screen_y});
        ASSERT_EQ(frame(), 1);
    }
    ASSERT_NE(int(slot.state), 0) << "the pip never met the raider";
    EXPECT_GT(pip_places.size(), 5u) << "the pip did not wander";
    while (voice_entry* e = sound_voice_queue) {
        sound_voice_queue = e->next;
        delete e;
    }
    ASSERT_FALSE(sound_loaded("BEEP10.WAV")) << "the tone before the lock";
    ASSERT_FALSE(sound_loaded("ZRV5.WAV")) << "the call before the lock";
    for (int i = 0; i < 3 && slot.state != 2; ++i) ASSERT_EQ(frame(), 1);
    ASSERT_EQ(int(slot.state), 2) << "acquired within the band, the slot locks";
    bool called = sound_loaded("ZRV5.WAV");
    for (voice_entry* e = sound_voice_queue; e; e = e->next) called = called || e->text == "ZRV5.WAV";
    EXPECT_TRUE(called) << "the weapons officer's call";
    EXPECT_TRUE(sound_loaded("BEEP10.WAV")) << "the lock tone";
    const picture locked = shot_facing(ahead);

    // The status line: TAC where NAV stood, the weapon's code at the right,
    // the seeker's word at the left (SCAN while seeking, LOCK blinking).
    EXPECT_GT(changed_units(seeking, navigating, 175, 275, 240, 297), 10) << "TAC for NAV";
    EXPECT_GT(changed_units(seeking, navigating, 455, 290, 560, 310), 10) << "the weapon's code";
    EXPECT_GT(changed_units(seeking, navigating, 175, 305, 280, 327), 10) << "the seeker's state";
    EXPECT_GT(changed_units(locked, seeking, 175, 305, 280, 327), 10) << "the seeker's state locked";

    // Disengaged again (Backspace steps on through the types and past the
    // last back to none; the engage key state is the craft record's).
    engaged(*own) = 0;
    const picture disengaged = shot_facing(ahead);
    // The carrier starts among a field's turning rocks and craft fly behind
    // the glass, so the word is compared by its own pixels.
    EXPECT_GT(changed_text_units(seeking, navigating, 175, 275, 240, 297), 10) << "TAC for NAV, in the text's pixels";
    EXPECT_LT(changed_text_units(disengaged, navigating, 175, 275, 240, 297), 5) << "NAV again";
}

}  // namespace

namespace {

std::string navigation_centre, navigation_pick;

// The navigation computer on the demo data: the map knows the carrier's
// region by the chart's name, so it opens centred there, and a region
// picked on it becomes the carrier's course through the gates once the
// computer closes.
TEST_F(WorldFrameWindow, TheMapKnowsTheCarriersRegionAndAPickedRegionBecomesItsCourse) {
    ASSERT_EQ(main_loop_frame(), 1);
    ASSERT_NE(player_craft, nullptr);
    navigation_centre.clear();
    navigation_pick.clear();
    // The player clicks the Calder system's region on the map.
    fe_stand_in_player = [](int screen) {
        if (screen != screen_navigation) return int(screen_3d_view);
        navigation_centre = fe_nav_centre;
        if (const nav_region* deep = navitron_region_by_name("DEEP")) {
            fe_click_x = navitron_view_x + navitron_region_x(*deep) - int(navitron_scroll_x);
            fe_click_y = navitron_view_y + navitron_region_y(*deep) - int(navitron_scroll_y);
            navitron_pick_destination();
        }
        navigation_pick = gamer->nav_text();
        return int(screen_3d_view);  // and closes the computer
    };
    active_screen = screen_navigation;
    const int frame = main_loop_frame();
    fe_stand_in_player = nullptr;
    ASSERT_EQ(frame, 1);

    // The centre names a region of the chart and its system (the corner
    // otherwise).
    EXPECT_EQ(navigation_centre, "VERGE");
    EXPECT_NE(navitron_system_of(navigation_centre.c_str()), nullptr);
    EXPECT_EQ(navigation_pick, "DEEP");
    // Back in the 3D view the carrier is on its route: Calder's region lies
    // beyond the Calder Gate, the first leg's target.
    EXPECT_EQ(int(active_screen), int(screen_3d_view));
    EXPECT_EQ(int(pending_navigation), 0);
    const region* calder = region_find("DEEPZ");
    ASSERT_NE(calder, nullptr);
    EXPECT_EQ(int(player_craft->goal_region), int(calder->index));
    EXPECT_EQ(int(player_craft->order), 13);
    const region* here = region_from_handle(player_craft->region);
    ASSERT_NE(here, nullptr);
    platform::handle32 gate;
    for (const region_location& l : region_locations(*here))
        if (std::string(connect_string(l.name)) == "Calder Gate") gate = l.static_object;
    ASSERT_NE(gate, platform::handle32{});
    EXPECT_EQ(player_craft->target, gate);
}

}  // namespace

namespace {

uint32_t blast_clock = 1000;

// Whether every piece of a breaking model tree has moved for `margin` of its
// parent's break-up clock since its delay (a random one) let it go.
bool pieces_flown(const zrModel* node, int64_t margin) {
    for (int i = 0; i < node->childCount; ++i) {
        const zrModel* piece = node->children[i];
        if (!piece) continue;
        if (int64_t(node->breakupClock) < int64_t(piece->breakupDelay) + margin || !pieces_flown(piece, margin))
            return false;
    }
    return true;
}

// A raider parked ahead of the carrier is destroyed through the damage code
// and the world and its effects run on a stepped clock: fireball over its
// hull, its pieces thrown clear, and seconds later its hull gone. The checks
// follow the break-up's own state, never how fast the frames come.
// The demo's configuration asks for particle contrails: the fighters in
// view trail them from their trail tags, with the texture and size of the
// tags' "Sparks" sections, grey and fading as they age.
TEST_F(WorldFrameWindow, TheDemoFightersTrailGreyParticleContrailsThatFade) {
    // The world ticks (the trails start as the craft fly: the raiders set
    // off within 15 seconds) and the effects step with the frames.
    blast_clock = 1000;
    loop_clock = [] { return blast_clock; };
    const auto saved_effects = sfx_effect_clock;
    sfx_effect_clock = [] { return blast_clock; };
    for (int i = 0; i < 150; ++i) {
        blast_clock += 100;
        ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    }
    std::vector<zrFastContrail*> trails;
    for (zrFastParticles* s : zrFastParticleManager::instance()->systems)
        if (auto* t = dynamic_cast<zrFastContrail*>(s)) trails.push_back(t);
    sfx_effect_clock = saved_effects;
    ASSERT_FALSE(trails.empty()) << "no particle contrail in the demo start";
    for (const zrFastContrail* t : trails) {
        ASSERT_NE(t->trigger, nullptr);
        EXPECT_EQ(t->trigger->emitter, t) << "linked with its tag both ways";
        EXPECT_NE(t->ownerModel, nullptr);
        EXPECT_TRUE(t->particleSize == 0.6f || t->particleSize == 0.3f || t->particleSize == 0.2f)
            << t->particleSize;
        EXPECT_GE(t->texture, 0);
        // Aged a second: the particles' lives differ and their colours are
        // greys, dimmer the older.
        float youngest = 0, oldest = 2;
        for (const zrFastParticle& p : t->particles) {
            youngest = std::max(youngest, p.life), oldest = std::min(oldest, p.life);
            const uint32_t c = p.colour, grey = c & 0xFF;
            EXPECT_EQ(c, grey << 24 | grey << 16 | grey << 8 | grey);
        }
        EXPECT_GT(youngest - oldest, 0.2f);
    }
}

// Ctrl+S's shock wave on the carrier with its shields down: with the
// demo's impact sparks on, a white spray on the hull, large for a big ship,
// that goes once its particles have burnt out.
TEST_F(WorldFrameWindow, CtrlSsShockWaveSpraysWhiteSparksOnTheBareHull) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    ASSERT_NE(player_craft, nullptr);
    blast_clock = 1000;
    const auto saved_effects = sfx_effect_clock;
    sfx_effect_clock = [] { return blast_clock; };
    player_craft->shield = 0;
    shockwave(*player_craft, vec3d(1.0, 1.0, 1.0), vec3d(1.0, 1.0, 1.0), true);  // as Ctrl+S calls it
    zrModel* hull = model_handles().resolve(player_craft->model);
    ASSERT_NE(hull, nullptr);
    auto sprays = [] {
        std::vector<zrFastImpact*> found;
        for (zrFastParticles* s : zrFastParticleManager::instance()->systems)
            if (auto* spray = dynamic_cast<zrFastImpact*>(s)) found.push_back(spray);
        return found;
    };
    ASSERT_EQ(sprays().size(), 1u);
    const zrFastImpact* spray = sprays()[0];
    EXPECT_TRUE(spray->whiteByLife);
    EXPECT_TRUE(hull->largeShip);
    EXPECT_EQ(spray->particles[0].size, 1.0f);
    EXPECT_NE(std::find(hull->emitters.begin(), hull->emitters.end(), spray), hull->emitters.end());
    for (int i = 0; i < 15; ++i) {
        blast_clock += 100;
        ASSERT_EQ(main_loop_frame(), 1);
    }
    EXPECT_TRUE(sprays().empty()) << "the spray ends after its particles";
    EXPECT_TRUE(hull->emitters.empty());
    sfx_effect_clock = saved_effects;
}

TEST_F(WorldFrameWindow, ARaiderDestroyedAheadBurnsBreaksAndIsGone) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    ASSERT_NE(player_craft, nullptr);
    camera_select_cockpit_view(1);
    hud_hidden = 1;
    dynamic* raider = craft_named("Skarn Scout");
    ASSERT_NE(raider, nullptr);
    // The carrier's bridge held about 130 units from the raider, above and
    // behind it, looking down at its broad side.
    const vec3d line = vec3d_normalize(vec3d_sub(raider->position, player_craft->position));
    const vec3d from = vec3d_add(vec3d_sub(raider->position, vec3d_scale(line, 90.0f)),
                                 vec3d_scale(raider->transform.axis(2), 90.0f));
    auto toward = [&] {
        player_craft->position = player_craft->transform.origin = from;
        player_craft->speed = 0;
        player_craft->velocity = vec3d(0, 0, 0);
        return vec3d_normalize(vec3d_sub(raider->position, player_craft->position));
    };
    // Every clock the frames, the effects, the tag sprites and the smoke read
    // steps with the frames (given back however the test ends).
    struct stepped_clocks {
        uint32_t (*effect)() = sfx_effect_clock;
        uint32_t (*node)() = node_effect_clock;
        uint32_t (*smoke)() = blast_system_clock;
        stepped_clocks() { sfx_effect_clock = node_effect_clock = blast_system_clock = [] { return blast_clock; }; }
        ~stepped_clocks() {
            sfx_effect_clock = effect;
            node_effect_clock = node;
            blast_system_clock = smoke;
        }
    };
    blast_clock = 1000;
    loop_clock = [] { return blast_clock; };
    const stepped_clocks clocks;
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            blast_clock += 100;
            face(*player_craft, toward());
            ASSERT_EQ(main_loop_frame(), 1);
        }
    };
    const picture before = shot_facing(toward());
    ASSERT_GT(before.width, 0);
    int x = 0, y = 0;
    ASSERT_TRUE(qvtest::world_point_on_picture(before, raider->position, x, y));
    const vec3d v = view_from_world(camera_frame, raider->position);
    const int reach = int(std::ceil(double(raider->radius) * g2d_projection.m[0] * before.width / 2 / v.z)) + 2;
    auto hull = [](uint32_t c) { return channel(c, 16) > channel(c, 8) + 12 && channel(c, 16) > channel(c, 0) + 12; };
    auto fire = [](uint32_t c) {
        return channel(c, 16) > 170 && channel(c, 16) > channel(c, 8) + 80 && channel(c, 16) > channel(c, 0) + 60;
    };
    const int hull_before = pixels_near(before, x, y, reach, hull);
    EXPECT_GT(hull_before, 100) << "the raider's red hull at " << x << "," << y;

    // Start-up seeds the random numbers (the pieces' delays and spins, the
    // fragments) from the real clock; a fixed seed makes every run alike.
    crt::srand(86);
    object_hit(raider, 100000000, player_craft, "test", true, false);
    EXPECT_NE(raider->life, life_active);
    const zrModel* model = model_handles().resolve(raider->model);
    ASSERT_NE(model, nullptr);
    ASSERT_GT(model->getChildCount(), 0);
    // Six tenths of a second on: fire over the hull.
    run(6);
    const picture burning = shot_facing(toward());
    // Each frame ages the raider's region by its own length, the tick never
    // again: the break-up has run as long as the frames' clock, 0.6 s (ten
    // times its milliseconds).
    EXPECT_EQ(model_breakup_elapsed(model), 6000);
    const int fire_before = pixels_near(before, x, y, reach, fire), fire_now = pixels_near(burning, x, y, reach, fire);
    EXPECT_GT(fire_now, 40);
    EXPECT_GT(fire_now, 4 * fire_before + 20);
    // Its explosion threw a ring, growing and fading, and sparks still glowing.
    auto first_of = [](auto* kind) {
        for (zrParticleSystem* e : sfx_manager.effects)
            if (auto* found = dynamic_cast<decltype(kind)>(e)) return found;
        return decltype(kind)(nullptr);
    };
    const zrShockWave* ring = first_of(static_cast<zrShockWave*>(nullptr));
    ASSERT_NE(ring, nullptr);
    const float ringRadius = ring->params.outerRadius, ringAlpha = ring->params.outerAlpha;
    EXPECT_GT(ringRadius, 5.0f);
    EXPECT_LT(ringAlpha, 255.0f);
    const zrSparks* sparks = first_of(static_cast<zrSparks*>(nullptr));
    ASSERT_NE(sparks, nullptr);
    EXPECT_GT(sparks->liveCount, 0);
    run(3);
    ring = first_of(static_cast<zrShockWave*>(nullptr));
    ASSERT_NE(ring, nullptr);
    EXPECT_GT(ring->params.outerRadius, ringRadius);
    EXPECT_LT(ring->params.outerAlpha, ringAlpha);

    // Once every piece has flown a while after its (random) delay, what was
    // thrown clear of the hull is drawn beside it, however the seed fell.
    // 0.8 s of a piece's own flight; the delays are below 1.5 s.
    const int64_t margin = 8000;
    for (int i = 0; i < 40 && !pieces_flown(model, margin); ++i) run(1);
    ASSERT_TRUE(pieces_flown(model, margin));
    const picture broken = shot_facing(toward());
    int beside = 0;
    for (int j = std::max(0, y - 3 * reach); j <= std::min(broken.height - 1, y + 3 * reach); ++j)
        for (int i = std::max(0, x - 4 * reach); i <= std::min(broken.width - 1, x + 4 * reach); ++i) {
            if (std::abs(i - x) <= reach) continue;
            const uint32_t a = broken.at(i, j), b = before.at(i, j);
            int lift = 0;
            for (int shift : {16, 8, 0}) lift = std::max(lift, channel(a, shift) - channel(b, shift));
            beside += lift > 12;
        }
    EXPECT_GT(beside, 100);

    // Five seconds on the hull no longer stands there.
    run(50);
    const picture after = shot_facing(toward());
    EXPECT_LT(pixels_near(after, x, y, reach, hull), hull_before / 4);
    // The ring has faded out and the sparks have died: neither stays with the wreck.
    EXPECT_EQ(first_of(static_cast<zrShockWave*>(nullptr)), nullptr);
    EXPECT_EQ(first_of(static_cast<zrSparks*>(nullptr)), nullptr);
    hud_hidden = 0;
}

}  // namespace

namespace {

// The demo's fighter beside Lantern Hold (profile 6).
class FighterHudWindow : public WorldFrameWindow {
protected:
    int profile() const override { return 6; }

    // How many pixels of a layout rectangle (640 x 480 units) differ
    // between two pictures of one view.
    static int changed(const picture& a, const picture& b, int x1, int y1, int x2, int y2) {
        return changed_units(a, b, x1, y1, x2, y2);
    }
};

// The fighter's flight symbols where the HUD places them: the heading strip,
// the boresight and velocity marker at the centre of the flight box, the
// speed tape at its left; Tab opens the target list in the top left; the
// station behind the fighter gets the pointer at the edge of the marker
// area; engaged weapons (Backspace, which also picks a store weapon) draw
// the range ring around the centre.
TEST_F(FighterHudWindow, TheFighterFliesWithItsSymbolsTheTargetListThePointerAndTheRing) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    craft_record* own = craft_record_of(player_craft);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(own->kind_fighter);
    ASSERT_TRUE(own->class_flags() & 0x20) << "the fighter draws the flight box";
    dynamic* station = craft_named("Lantern Hold");
    ASSERT_NE(station, nullptr);
    camera_select_cockpit_view(1);
    const vec3d ahead = player_craft->transform.axis(0);
    player_craft->velocity = vec3d_scale(ahead, 60.0f);
    player_craft->speed = 60;
    own->craft_target = {};

    hud_hidden = 1;
    const picture bare = shot_facing(ahead);
    hud_hidden = 0;
    const picture shown = shot_facing(ahead);
    ASSERT_GT(bare.width, 0);
    ASSERT_EQ(bare.width, shown.width);
    EXPECT_GT(changed(shown, bare, 220, 113, 420, 133), 40) << "the heading strip";
    EXPECT_GT(changed(shown, bare, 300, 208, 340, 248), 10) << "the boresight and velocity marker";
    EXPECT_GT(changed(shown, bare, 180, 139, 215, 299), 40) << "the speed tape";

    // Tab: the target list of the current target, top left.
    own->craft_target = head_handle(station);
    const picture targeted = shot_facing(ahead);
    key_inject(15);
    const picture listed = shot_facing(ahead);
    EXPECT_GT(target_list_timer, 0);
    EXPECT_GT(changed(listed, targeted, 0, 15, 200, 29), 30) << "the target list";
    target_list_timer = 0;

    // The station behind: its pointer at the marker area's edge.
    const vec3d away = vec3d_normalize(vec3d_sub(player_craft->position, station->position));
    own->craft_target = {};
    const picture untargeted_away = shot_facing(away);
    own->craft_target = head_handle(station);
    const picture pointed = shot_facing(away);
    EXPECT_GT(changed(pointed, untargeted_away, 200, 140, 440, 311), 20) << "the target pointer";

    // Engaged with a store weapon (Backspace picks one): the range ring
    // around the centre, gone again when the weapon target's store is let go.
    key_inject(14);
    const picture engaged_view = shot_facing(away);
    EXPECT_TRUE(engaged(*own));
    ASSERT_TRUE(hud_weapon_selected()) << "the store key picked no weapon";
    ASSERT_NE(int(own->targets()[0].store_slot), 255);
    own->targets()[0].store_slot = 255;
    const picture no_store = shot_facing(away);
    // The ring's radius follows the weapon's range (20 to 40 units, scaled
    // again by the screen width) around the HUD's centre.
    const int cy = hud_center_y * 480 / std::max(1, scene_screen_height());
    int ring = 0;
    for (int k = 0; k < 16; ++k) {
        const double a = k * 3.14159265358979 / 8;
        bool met = false;
        for (int r = 16; r <= 56 && !met; ++r) {
            const int x = 320 + int(std::lround(r * std::cos(a))), y = cy + int(std::lround(r * std::sin(a)));
            met = changed(engaged_view, no_store, x - 1, y - 1, x + 1, y + 1) > 0;
        }
        ring += met;
    }
    EXPECT_GE(ring, 12) << "the range ring";
}

}  // namespace

namespace {

// Turns `object` by `degrees` about its up axis.
void yaw(dynamic& object, double degrees) {
    const double a = degrees * 3.14159265358979 / 180;
    const vec3d x = object.transform.axis(0), y = object.transform.axis(1);
    const vec3d nx = vec3d_add(vec3d_scale(x, float(std::cos(a))), vec3d_scale(y, float(std::sin(a))));
    const vec3d ny = vec3d_sub(vec3d_scale(y, float(std::cos(a))), vec3d_scale(x, float(std::sin(a))));
    object.transform.set_axis(0, nx.x, nx.y, nx.z);
    object.transform.set_axis(1, ny.x, ny.y, ny.z);
}

// The Video Link page (page 1 of the carrier's visual data display) on the
// tender behind the carrier: turning the tender turns the live picture in
// the page, and nothing in a 40-pixel band around the page's rectangle
// changes with it (the tender is out of the view, so only the page shows
// it; the planet and the station far above the page turn by themselves).
TEST_F(WorldFrameWindow, TheVideoLinkShowsTheTargetTurningInsideItsPage) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    craft_record* own = craft_record_of(player_craft);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(own->kind_carrier);
    player_craft->speed = 0;
    player_craft->velocity = {};
    dynamic* tender = craft_named("Tender");
    ASSERT_NE(tender, nullptr);
    tender->identification = 0x7fffffff;
    camera_select_cockpit_view(1);
    own->craft_target = head_handle(tender);
    vdd_page(*own) = 1;
    const vec3d away = vec3d_normalize(vec3d_sub(player_craft->position, tender->position));
    const picture first = shot_facing(away);
    ASSERT_GT(first.width, 0);
    yaw(*tender, 90);
    const picture turned = shot_facing(away);
    ASSERT_EQ(turned.width, first.width);
    // The page: the display's rectangle in picture pixels.
    const int left = w_units(442) * first.width / scene_screen_width();
    const int right = w_units(637) * first.width / scene_screen_width();
    const int top = h_units(344) * first.height / scene_screen_height();
    const int bottom = h_units(477) * first.height / scene_screen_height();
    int inside = 0, outside = 0;
    for (int y = 0; y < first.height; ++y)
        for (int x = 0; x < first.width; ++x) {
            int most = 0;
            for (int shift : {16, 8, 0})
                most = std::max(most, std::abs(channel(first.at(x, y), shift) - channel(turned.at(x, y), shift)));
            if (most <= 24) continue;
            const bool in = x >= left && x <= right && y >= top && y <= bottom;
            const bool around = x >= left - 40 && x <= right + 40 && y >= top - 40 && y <= bottom + 40;
            if (in) ++inside;
            else if (around) ++outside;
        }
    EXPECT_GT(inside, 100) << "the tender's picture did not turn";
    EXPECT_EQ(outside, 0);
}

}  // namespace
