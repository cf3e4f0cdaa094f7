// The cockpit hotspot tables and their gates.
#include "command/hotspots.h"

#include <cstddef>

#include "command/hud_fields.h"
#include "command/tacops.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

// Holds the clickable areas of each cockpit view and decides which of them the player can use at
// the moment. The start tables are built and size-checked at compile time, then copied into
// writable tables that `hotspot_tables_reset` restores. A frame takes one table, collects the
// conditions once with `hotspot_gates_now`, and walks the rows up to the end record, asking
// `contains` and `hotspot_usable` of each. The first row that passes both wins, so overlapping
// rows rely on their order and on flags that exclude each other.
const bool* hotspot_test_mode = nullptr;

namespace {

// Rows are added in order; the builder fills the end record behind the last.
template <size_t N>
struct table_builder {
    // A row left unfilled would keep the default kind 3 and end the table early, which is why
    // `done` insists on an exact count.
    std::array<hotspot, N> rows{};
    size_t count = 0;

    // The right edge is a coordinate but the lower edge is given as a height: the row spans x0 to
    // x1 and y0 to y0 + height. In compile-time evaluation a write past row N - 1 is an error, so
    // a surplus row stops the build.
    constexpr void row(int32_t kind, int32_t id, int32_t x0, int32_t y0, int32_t x1, int32_t height, uint32_t flags,
                       const char* tooltip = nullptr) {
        rows[count++] = hotspot{kind, id, x0, y0, x1, height, flags, tooltip};
    }
    // A row of lamps: lamp i has id first + i and its left edge at x0 + step * i.
    constexpr void lamps(int32_t kind, int32_t first, int n, int32_t x0, int32_t step, int32_t y0, int32_t width,
                         int32_t height, uint32_t flags) {
        // Both edges move with the step, and a negative step runs leftwards: first 52, x0 572,
        // step -10 and width 8 put lamp 2 at id 54, from x 552 to 560.
        for (int i = 0; i < n; ++i) row(kind, first + i, x0 + step * i, y0, x0 + step * i + width, height, flags);
    }
    // N has to be the number of rows plus one for the end record. A smaller count reaches the
    // throw, which is not a constant expression, so the constexpr tables below fail to compile
    // instead of running with a gap. After adding or removing a row, change N here, in the
    // function's return type and in the header.
    constexpr std::array<hotspot, N> done(uint32_t end_flags = 0) {
        rows[count++] = hotspot{hotspot_end, 0, 0, 0, 0, 0, end_flags, nullptr};
        return count == N ? rows : throw "hotspot table size";
    }
};

// The radar, navigation and visual-data buttons and the display areas of the small craft.
template <size_t N>
constexpr void small_craft_pages(table_builder<N>& t) {
    // Flag 0x20 makes these page buttons usable only while the visual-data display is on. The
    // carrier has eight such buttons at other heights and lists them itself.
    t.row(22, 166, 423, 367, 441, 13, 0x20, " System Status Relay ");
    t.row(23, 167, 423, 381, 441, 14, 0x20, " Video Link ");
    t.row(24, 168, 423, 396, 441, 15, 0x20, " Stores Manifest Display ");
    t.row(28, 172, 423, 410, 441, 15, 0x20, " ACM Status ");
    t.row(29, 173, 423, 423, 441, 13, 0x20, " Radar Target Mask ");
}
template <size_t N>
constexpr void displays(table_builder<N>& t) {
    // The display areas carry no flags and their kinds have no test of their own, so they can be
    // hovered even while the display is switched off.
    t.row(10, 100, 0, 344, 197, 135, 0, " Navigation Interface Display ");
    t.row(11, 101, 220, 344, 419, 135, 0, " Tactical Radar Scanner ");
    t.row(12, 102, 442, 344, 639, 135, 0, " Visual Data Display ");
}
template <size_t N>
constexpr void radar_buttons(table_builder<N>& t, bool space) {
    // Without the space button the table is one row shorter, and the N of the caller has to allow
    // for that.
    if (space) t.row(14, 158, 201, 352, 219, 13, 0x10, " Space Targets ");
    t.row(15, 159, 201, 364, 219, 13, 0x10, " Air Targets ");
    t.row(16, 160, 201, 378, 219, 13, 0x10, " Ground Targets ");
    t.row(17, 161, 201, 392, 219, 13, 0x10, " Support Unit Locator ");
}
template <size_t N>
constexpr void nav_buttons(table_builder<N>& t, uint32_t waypoint_flags) {
    // `waypoint_flags` replaces the usual 0x8 for the waypoint button alone. The vehicle passes
    // 0x2000008, so its waypoint page needs class flag 0x20 as well as a navigation display that
    // is on.
    t.row(18, 162, 197, 419, 215, 13, 0x8, " Region Map ");
    t.row(19, 163, 197, 433, 215, 13, waypoint_flags, " Waypoint Tracking System ");
    t.row(21, 165, 197, 447, 215, 13, 0x8, " Navigation Information Relay ");
}

constexpr std::array<hotspot, 103> carrier_start() {
    table_builder<103> t;
    t.row(0, 39, 1, 112, 55, 12, 0x2, " Nuclear Reactor Output Level ");
    t.row(0, 40, 1, 130, 55, 12, 0x2, " Solar Reactor Output Level ");
    t.row(0, 41, 1, 148, 55, 12, 0x2, " Shield Level ");
    t.row(0, 42, 1, 166, 55, 12, 0x2, " Armor Level ");
    t.row(0, 43, 1, 184, 55, 12, 0x2, " Hull Level ");
    t.row(0, 103, 1, 202, 55, 12, 0x802, " Cloaking System Radiation Level ");
    t.row(0, 44, 1, 220, 55, 12, 0x2, " HyperDrive System Recharge timer ");
    t.row(0, 45, 1, 238, 55, 12, 0x2002, " Main Gun Charge Level ");
    t.row(0, 46, 1, 256, 55, 12, 0x4002, " PTA Charge Level ");
    t.row(0, 155, 1, 274, 55, 12, 0x4000002, " Mine Control ");
    t.row(0, 154, 1, 292, 55, 12, 0x8002, " Missile Control ");
    t.row(0, 157, 1, 310, 55, 12, 0x2, " Hyperion Subspace Device ");
    // This area lies across the gauges above it and comes after them, so it wins only where no
    // usable gauge holds the pointer: at (10, 181), between the gauges ending at 178 and starting
    // at 184, or over a gauge whose gate is closed.
    t.row(0, 34, 1, 170, 30, 141, 0x2);
    t.row(0, 51, 584, 310, 639, 12, 0x1, " Craft Status/Control ");
    t.row(0, 35, 584, 292, 639, 12, 0x200001, " Fighter Control ");
    t.row(0, 36, 584, 274, 639, 12, 0x400001, " Shuttle Control ");
    t.row(0, 174, 584, 256, 639, 12, 0x41, " Diagnostics Menu ");
    t.row(0, 47, 348, 326, 370, 11, 0x1004, " Electromagnetic Disruptor ");
    t.row(0, 48, 376, 326, 399, 11, 0x4, " Tractor Beam ");
    t.row(0, 50, 403, 326, 426, 11, 0x4, " AutoPilot ");
    // The two tube rows meet at y 299: ids 110 to 119 cover 290 to 299, ids 120 to 129 cover 299
    // to 308. The shared line goes to the first row because it is listed first.
    t.lamps(4, 110, 10, 62, 12, 290, 7, 9, 0x2);
    t.lamps(4, 120, 10, 62, 12, 299, 7, 9, 0x2);
    t.lamps(5, 130, 10, 62, 12, 277, 7, 9, 0x2);
    t.lamps(6, 52, 16, 572, -10, 295, 8, 8, 0x1);
    t.lamps(7, 68, 16, 572, -10, 276, 8, 8, 0x1);
    t.row(0, 150, 0, 0, 639, 12, 0, " Commlink ");
    radar_buttons(t, true);
    t.row(18, 162, 197, 419, 215, 13, 0x8, " Region Map ");
    t.row(19, 163, 197, 433, 215, 13, 0x8, " Waypoint Tracking System ");
    t.row(21, 165, 197, 447, 215, 13, 0x8, " Navigation Information Relay ");
    t.row(20, 164, 197, 461, 215, 13, 0x8, " Probe Link System ");
    t.row(22, 166, 423, 354, 441, 13, 0x20, " System Status Relay ");
    t.row(23, 167, 423, 367, 441, 14, 0x20, " Video Link ");
    t.row(24, 168, 423, 381, 441, 15, 0x20, " Stores Manifest Display ");
    t.row(25, 169, 423, 396, 441, 14, 0x20, " Power System Status ");
    t.row(26, 170, 423, 410, 441, 13, 0x20, " Crew Status Display ");
    t.row(27, 171, 423, 423, 441, 13, 0x20, " Support Ship Status ");
    t.row(28, 172, 423, 436, 441, 15, 0x20, " ACM Status ");
    t.row(29, 173, 423, 451, 441, 13, 0x20, " Radar Target Mask ");
    displays(t);
    return t.done();
}

constexpr std::array<hotspot, 37> fighter_start() {
    table_builder<37> t;
    // 0x202 is the left-column bit 0x2 plus gate 0x200, so the gauge needs a craft class with a
    // maximum speed.
    t.row(0, 41, 1, 220, 55, 12, 0x202, " Shield Level ");
    t.row(0, 42, 1, 238, 55, 12, 0x2, " Hull Armor Level ");
    t.row(0, 44, 1, 256, 55, 12, 0x2, " HyperDrive System Recharge timer ");
    t.row(0, 45, 1, 274, 55, 12, 0x2002, " Main Gun Charge Level ");
    t.row(0, 154, 1, 292, 55, 12, 0x2, " Weapons Control ");
    t.row(0, 157, 1, 310, 55, 12, 0x2, " Hyperion Subspace Device ");
    t.row(0, 109, 584, 310, 639, 12, 0x1, " Craft Orders/Status ");
    t.row(0, 174, 584, 292, 639, 12, 0x41, " Diagnostics Menu ");
    t.row(0, 150, 0, 0, 639, 12, 0, " Commlink ");
    radar_buttons(t, true);
    nav_buttons(t, 0x8);
    small_craft_pages(t);
    t.row(0, 47, 348, 326, 370, 11, 0x1004, " Electromagnetic Disruptor ");
    t.row(0, 50, 403, 326, 426, 11, 0x4, " AutoPilot ");
    displays(t);
    t.lamps(4, 110, 10, 62, 12, 295, 7, 9, 0x2);
    return t.done();
}

constexpr std::array<hotspot, 30> shuttle_start() {
    table_builder<30> t;
    t.row(0, 41, 1, 256, 55, 12, 0x202, " Shield Level ");
    t.row(0, 42, 1, 274, 55, 12, 0x2, " Hull Armor Level ");
    t.row(0, 44, 1, 292, 55, 12, 0x2, " HyperDrive System Recharge timer ");
    t.row(0, 157, 1, 310, 55, 12, 0x2, " Hyperion Subspace Device ");
    t.row(0, 109, 584, 310, 639, 12, 0x1, " Craft Orders/Status ");
    t.row(0, 105, 584, 292, 639, 12, 0x1, " Other Craft Control ");
    t.row(0, 107, 584, 274, 639, 12, 0x1, " Drone Control ");
    t.row(0, 106, 584, 256, 639, 12, 0x1, " Crew Control ");
    t.row(0, 108, 584, 238, 639, 12, 0x8000001, " Cargo Control ");
    t.row(0, 174, 584, 220, 639, 12, 0x41, " Diagnostics Menu ");
    radar_buttons(t, true);
    nav_buttons(t, 0x8);
    small_craft_pages(t);
    t.row(0, 47, 348, 326, 370, 11, 0x1004, " Electromagnetic Disruptor ");
    t.row(0, 50, 403, 326, 426, 11, 0x4, " AutoPilot ");
    t.row(0, 48, 376, 326, 399, 11, 0x4, " Tractor Beam ");
    displays(t);
    t.row(0, 150, 0, 0, 639, 12, 0, " Commlink ");
    return t.done();
}

constexpr std::array<hotspot, 37> vehicle_start() {
    table_builder<37> t;
    t.row(0, 41, 1, 238, 55, 12, 0x202, " Shield Level ");
    t.row(0, 42, 1, 256, 55, 12, 0x2, " Hull Armor Level ");
    t.row(0, 45, 1, 274, 55, 12, 0x2002, " Main Gun Charge Level ");
    t.row(0, 154, 1, 292, 55, 12, 0x8002, " Weapons Control ");
    t.row(0, 157, 1, 310, 55, 12, 0x2000002, " Hyperion Subspace Device ");
    t.row(0, 109, 584, 310, 639, 12, 0x2000001, " Craft Orders/Status ");
    t.row(0, 106, 584, 292, 639, 12, 0x2000001, " Crew Control ");
    // Two gates at once: 0xa000001 is 0x8000000 (not the last slot of its group) plus 0x2000000
    // (class flag 0x20) plus the right-column bit.
    t.row(0, 108, 584, 274, 639, 12, 0xa000001, " Cargo Control ");
    t.row(0, 174, 584, 256, 639, 12, 0x41, " Diagnostics Menu ");
    t.row(0, 150, 0, 0, 639, 12, 0, " Commlink ");
    radar_buttons(t, false);
    nav_buttons(t, 0x2000008);
    small_craft_pages(t);
    displays(t);
    t.row(0, 47, 348, 326, 370, 11, 0x1004, " Electromagnetic Disruptor ");
    t.row(0, 50, 403, 326, 426, 11, 0x2000004, " AutoPilot ");
    t.lamps(4, 110, 10, 62, 12, 295, 7, 9, 0x2);
    return t.done();
}

constexpr std::array<hotspot, 2> on_foot_start() {
    table_builder<2> t;
    // The only real row needs the test mode, so on foot nothing is usable while that switch is
    // off.
    t.row(0, 174, 584, 310, 639, 12, 0x41, " Diagnostics Menu ");
    return t.done();
}

constexpr std::array<hotspot, 104> tacops_start() {
    table_builder<104> t;
    const char* const left_bar[] = {" Menu Toggle ",
                                    " Toggle Tracking Video Camera ",
                                    " Toggle Grid Display ",
                                    " Toggle Display Updates ",
                                    " Access Perscan  Computer ",
                                    " Access Commlink Computer ",
                                    " Access Navitron Computer ",
                                    " Access Logistix Computer ",
                                    " Access Tactical Computer ",
                                    " Leave Tacops "};
    // The bar grows upwards from the bottom: i = 3 gives id 4 at y 424 to 436. Only the first row
    // lacks gate 0x10000, so the menu toggle still answers when `tacops_mode` is 0 and the other
    // nine do not.
    for (int i = 0; i < 10; ++i) t.row(0, 1 + i, 1, 466 - 14 * i, 61, 12, i == 0 ? 0 : 0x10000, left_bar[i]);
    // The rows of the bottom bar lie on top of each other: ids 11, 14, 15 and 16 all start at x
    // 64. Each carries one of the gates 0x20000 to 0x100000, which stand for `tacops_mode` 1 to 4,
    // so at most one set is usable at a time and the overlap does no harm.
    t.row(0, 11, 64, 466, 123, 12, 0x20000, " Set Waypoints ");
    t.row(0, 12, 125, 466, 201, 12, 0x20000, " Feature Disabled On Server ");
    t.row(0, 13, 203, 466, 257, 12, 0x20000, " Feature Disabled On Server ");
    t.row(0, 14, 64, 466, 123, 12, 0x40000, " Close ");
    t.row(0, 15, 64, 466, 140, 12, 0x80000, " Close ");
    t.row(0, 16, 64, 466, 118, 12, 0x100000, " Close ");
    t.row(0, 17, 125, 466, 161, 12, 0x40000, " Select Craft ");
    t.row(0, 18, 207, 466, 265, 12, 0x40000, " Select Craft Profile ");
    t.row(0, 19, 163, 466, 205, 12, 0x40000, " Crew in Craft ");
    t.row(0, 20, 267, 466, 295, 12, 0x40000, " Select Waypoint Number ");
    t.row(0, 21, 297, 466, 335, 12, 0x40000, " Add Waypoint ");
    t.row(0, 22, 337, 466, 377, 12, 0x40000, " Delete Waypoint ");
    t.row(0, 23, 379, 466, 419, 12, 0x40000, " Set Waypoint Position ");
    t.row(0, 24, 421, 466, 461, 12, 0x40000, " Set Waypoint Target ");
    t.row(0, 25, 463, 466, 637, 12, 0x40000, " Select Waypoint Action ");
    t.row(0, 26, 119, 466, 179, 12, 0x100000, " Selected OTS Weapon Type ");
    t.row(0, 27, 181, 466, 241, 12, 0x100000, " Set Detonation Point ");
    t.row(0, 28, 243, 466, 303, 12, 0x100000, " Launch OTS Weapon ");
    t.row(0, 29, 141, 466, 201, 12, 0x80000, " Set Transporter Position ");
    t.row(0, 30, 203, 466, 233, 12, 0x80000, " Crew in Transporter ");
    t.row(0, 31, 235, 466, 295, 12, 0x80000, " Loaded Cargo / Max Cargo ");
    t.row(0, 32, 297, 466, 357, 12, 0x80000, " Deploy Personnel ");
    t.row(0, 33, 359, 466, 419, 12, 0x80000, " Evacuate Personnel ");
    t.row(0, 150, 0, 0, 639, 12, 0, " Commlink ");
    // Taller than the others, this row reaches down to y 260 while the next begins at 256. In test
    // mode the shared strip belongs to this row, otherwise to the next.
    t.row(0, 174, 584, 242, 639, 18, 0x40, " Diagnostics Menu ");
    t.row(0, 156, 584, 256, 639, 12, 0x1, " Tacops Options ");
    t.row(0, 153, 584, 270, 639, 12, 0x1, " Zoom To ");
    t.row(0, 152, 584, 284, 639, 12, 0x1, " Priority Item Control ");
    t.row(0, 151, 584, 298, 639, 12, 0x481, " Fleet C&C ");
    t.row(0, 51, 584, 312, 639, 12, 0x481, " Command Craft Control ");
    // The craft groups combine several gates: 0x200481 needs at least one fighter (0x200000), a
    // carrier in use (0x400) and the commander's career (0x80); 0x1 only names the column.
    t.row(0, 35, 584, 326, 639, 12, 0x200481, " Fighter Craft Control ");
    t.row(0, 36, 584, 340, 639, 12, 0x400481, " Shuttle Craft Control ");
    t.row(0, 37, 584, 354, 639, 12, 0x800481, " Other Craft Control ");
    t.row(0, 38, 584, 368, 639, 12, 0x1000481, " Probe Control ");
    t.lamps(6, 52, 16, 572, -10, 328, 9, 9, 0x481);
    t.lamps(7, 68, 16, 572, -10, 342, 9, 9, 0x481);
    // Lamp 85 starts out as 562 to 571 and is widened below to 574. Lamp 84 begins at 572, so x
    // 572 to 574 still goes to lamp 84.
    t.lamps(8, 84, 16, 572, -10, 356, 9, 9, 0x481);
    // The OC lamps 85-87 are three units wider and overlap their right-hand
    // neighbours, which come first in the table and so win.
    for (size_t i = 0; i < t.count; ++i)
        if (t.rows[i].kind == 8 && t.rows[i].id >= 85 && t.rows[i].id <= 87) t.rows[i].x1 = t.rows[i].x0 + 12;
    t.lamps(9, 140, 10, 572, -10, 370, 9, 9, 0x481);
    t.row(0, 157, 500, 439, 639, 11, 0x1, " Hyperion Subspace Device");
    return t.done(0x1);
}

// Untouched master copies, computed at compile time; only the writable tables below are changed
// while the game runs.
constexpr auto carrier_rows = carrier_start();
constexpr auto fighter_rows = fighter_start();
constexpr auto shuttle_rows = shuttle_start();
constexpr auto vehicle_rows = vehicle_start();
constexpr auto on_foot_rows = on_foot_start();
constexpr auto tacops_rows = tacops_start();

// Converting the result to int drops the fraction. On a screen 1280 wide, 423 becomes 846; at 800
// wide it becomes 528, from 528.75.
int scale_x(int v) { return float_muldiv(float(v), float(scene_screen_width()), 640.0f); }
int scale_y(int v) { return float_muldiv(float(v), float(scene_screen_height()), 480.0f); }

}  // namespace

std::array<hotspot, 103> hotspots_carrier = carrier_rows;
std::array<hotspot, 37> hotspots_fighter = fighter_rows;
std::array<hotspot, 30> hotspots_shuttle = shuttle_rows;
std::array<hotspot, 37> hotspots_vehicle = vehicle_rows;
std::array<hotspot, 2> hotspots_on_foot = on_foot_rows;
std::array<hotspot, 104> hotspots_tacops = tacops_rows;

// Assigns the contents in place, so a pointer obtained from `hotspot_table_for_player` remains
// valid across a reset.
void hotspot_tables_reset() {
    hotspots_carrier = carrier_rows;
    hotspots_fighter = fighter_rows;
    hotspots_shuttle = shuttle_rows;
    hotspots_vehicle = vehicle_rows;
    hotspots_on_foot = on_foot_rows;
    hotspots_tacops = tacops_rows;
}

int hotspot_scale_x(int v) { return scale_x(v); }
int hotspot_scale_y(int v) { return scale_y(v); }

bool hotspot::contains(int x, int y) const {
    const int left = scale_x(x0);
    const int top = scale_y(y0);
    // An ordinary record scales its far edges as positions instead of adding a scaled size, so
    // neighbours that share a coordinate meet on the same pixel after truncation. Kind 1 scales
    // only its corner: on a 1280-wide screen a record from 348 to 370 runs from 696 to 718, not to
    // 740.
    const int right = kind == 1 ? left + (x1 - x0) : scale_x(x1);
    const int bottom = kind == 1 ? top + height : scale_y(y0 + height);
    return x >= left && x <= right && y >= top && y <= bottom;
}

// The pointer comes without a length, so a caller has to stop at the end record. The on-foot and
// tactical-map tables are not chosen here; the caller has to pick them itself.
hotspot* hotspot_table_for_player() {
    const craft_record* craft = craft_record_of(dynamics_player_craft());
    if (!craft) return nullptr;
    // The kind bytes are tested in a fixed order, so a craft with more than one set gets the first
    // match.
    if (craft->kind_carrier) return hotspots_carrier.data();
    if (craft->kind_fighter) return hotspots_fighter.data();
    if (craft->kind_support) return hotspots_shuttle.data();
    if (craft->kind_vehicle) return hotspots_vehicle.data();
    return nullptr;
}

namespace {

// The flag gates in the order the dispatcher tests them.
bool flags_pass(uint32_t f, const hotspot_gates& g) {
    struct gate {
        uint32_t bit;
        bool open;
    };
    // The bits 0x1, 0x2 and 0x4 are missing on purpose from this list: they say where a record
    // sits and close nothing. A new gate bit has no effect until it has a row here.
    const gate gates[] = {
        {0x40, g.test_mode},
        {0x10000000, !g.network_client},
        {0x2000000, (g.class_flags & 0x20) != 0},
        {0x200, g.moves},
        {0x8, g.nav_on},
        {0x10, g.radar_on},
        {0x400, g.carrier_in_use},
        {0x800, g.cloak},
        {0x1000, g.emd},
        {0x2000, g.guns},
        {0x8000, g.pods},
        {0x4000000, g.mines},
        {0x4000, g.turrets},
        {0x80, g.commander},
        {0x20, g.vdd_on},
        {0x10000, g.tacops_mode != 0},
        {0x20000, g.tacops_mode == 1},
        {0x40000, g.tacops_mode == 2},
        {0x80000, g.tacops_mode == 3},
        {0x100000, g.tacops_mode == 4},
        {0x8000000, g.not_last_group_slot},
        {0x200000, g.fc_count > 0},
        {0x400000, g.sc_count > 0},
        {0x800000, g.oc_count > 0},
    };
    // Every gate bit set in the record must be open; one closed gate is enough to refuse it, and a
    // record without gate bits passes.
    for (const gate& t : gates)
        if ((f & t.bit) && !t.open) return false;
    return true;
}

bool kind_passes(const hotspot& h, const hotspot_gates& g) {
    switch (h.kind) {
        case hotspot_tube_lamp: return (g.strip_flags & 0x10) != 0;
        case hotspot_mine_lamp: return g.mine_lamps != 0;
        // The id gives the lamp's index in its group: with an `fc_count` of 4, ids 52 to 55 pass
        // and 56 fails, since 56 - 52 is not below 4. The strip bit must be on as well. Tube, mine
        // and probe lamps are tested as whole strips, without an index.
        case hotspot_fc_lamp: return (g.strip_flags & 0x1) && h.id - 52 < g.fc_count;
        case hotspot_sc_lamp: return (g.strip_flags & 0x2) && h.id - 68 < g.sc_count;
        case hotspot_oc_lamp: return (g.strip_flags & 0x4) && h.id - 84 < g.oc_count;
        case hotspot_probe_lamp: return (g.strip_flags & 0x8) != 0;
        default: return true;
    }
}

}  // namespace

bool hotspot_usable(const hotspot& h, const hotspot_gates& g) {
    // The open debug log overrides all flag gates of id 151 at once, including the commander and
    // carrier tests, but no other record's.
    if (!flags_pass(h.flags, g) && !(h.id == 151 && g.program_log)) return false;
    return kind_passes(h, g);
}

// Anything that cannot be determined keeps its closed default, so a missing craft, asset class or
// record leads to fewer usable hotspots and not to an error.
hotspot_gates hotspot_gates_now() {
    hotspot_gates g;
    // The multiplayer program takes the cheat switch and ignores it.
    g.test_mode = hotspot_test_mode && *hotspot_test_mode && !multiplayer_program;
    g.network_client = network_client != 0;
    g.program_log = program_log != nullptr;
    g.tacops_mode = tacops_mode;
    g.commander = gamer && gamer->career == 0;
    if (const AssetClass* asset = player_asset_class()) {
        g.fc_count = asset->fc_count();
        g.sc_count = asset->sc_count();
        g.oc_count = asset->oc_count();
    }
    // This looks at slot 0 whatever craft the player is in, so it can be true while the player
    // sits in a shuttle.
    const craft_record* carrier = craft_record_at(0);
    g.carrier_in_use = carrier && carrier->slot_state != 0;
    dynamic* craft = dynamics_player_craft();
    // The group counts and the carrier test are taken before this point because they do not depend
    // on the player's craft. Everything after it stays closed without one, including the lamp
    // strips.
    if (!craft) return g;
    g.class_flags = craft->class_flags();
    const objdef* def = craft->definition();
    g.moves = def && def->max_speed != 0;
    g.cloak = craft->has_cloak();
    g.emd = craft->has_emd();
    g.guns = craft->has_guns();
    g.pods = craft->has_weapon_pods();
    g.mines = craft->can_lay_mines();
    g.turrets = craft->has_turret_arrays();
    g.not_last_group_slot = craft->not_last_group_slot();
    // The display switches and lamp strips live in the craft record, so a craft without one has
    // its displays counted as off.
    if (const craft_record* record = craft_record_of(craft)) {
        g.nav_on = record->display_toggles[0] != 0;
        g.radar_on = record->display_toggles[1] != 0;
        g.vdd_on = record->display_toggles[2] != 0;
        g.strip_flags = hud_strip_flags(*record);
        g.mine_lamps = hud_mine_lamps(*record);
    }
    return g;
}
