// The system lamps of the system-status page (see radar_display.h).
#include <climits>

#include "command/command.h"
#include "core/core.h"
#include "gamedata/gamedata.h"
#include "hud/radar_display.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"

// Turns the condition of the player's components into lamp colours and draws the lamps. A system
// light takes the worst of a list of components in `gamer`; the fighter, shuttle and vehicle
// lights share one template that reads a single component from the record of the player's own
// slot. Both routes end in `hud_draw_lamp`, which enlarges the lamp of the last damaged component
// while the damage flash lasts. The flash time belongs to the craft, and `flash_clock` keeps
// several lamps in one frame from running it down more than once.
bitmap* hud_lamp_sheet = nullptr;

namespace system_lamps_detail {

constexpr uint32_t lamp_absent = 0xFF3F3F3Fu;
constexpr uint32_t lamp_sound = 0xFF7F0000u;
constexpr uint32_t lamp_worn = 0xFFFFFF00u;
constexpr uint32_t lamp_failed = 0xFF3F3FFFu;
constexpr uint32_t lamp_faint_red = 0x0FFF0000u;
constexpr uint32_t lamp_bright_red = 0xFFFF0000u;
constexpr int16_t state_destroyed = 4;
// The drawing clock of the frame that last ran the damage flash down.
int32_t flash_clock = INT_MIN;

// The colour of a lamp by the lowest condition of its systems; `low_off`
// is the colour of a badly damaged lamp in the blink's dark half.
uint32_t condition_colour(int lowest, uint32_t low_off) {
    // Condition 90 and above is sound and 26 to 89 is worn. At 25 and below the lamp alternates
    // between the sound colour and `low_off`.
    if (lowest >= 90) return lamp_sound;
    if (lowest >= 26) return lamp_worn;
    return scene_blink_phase() ? lamp_sound : low_off;
}

craft_record* lamp_player_record() { return craft_record_of(dynamics_player_craft()); }

bool is_last_damaged(int component) {
    const craft_record* c = lamp_player_record();
    return c && last_damaged_component(*c) == component;
}

// A small craft's lamp: one component of its own record, no state test.
template <class Record, int First, int Count>
void small_craft_light(Record (&records)[16], int x, int y, int w, int h, int cell, const int32_t* lamp,
                       uint32_t low_off) {
    const craft_record* c = lamp_player_record();
    // The component number is the second entry; the first is not read here, so `lamp` must point
    // to at least two values.
    const int n = lamp[1];
    const AssetClass* asset = c ? craft_record::asset_class(*c) : nullptr;
    // Owner slots are numbered across the craft kinds: with `First` 17, owner slot 20 selects
    // record 3. A slot outside this kind's range draws the absent lamp.
    const int slot = c ? c->owner_slot - First : -1;
    if (!asset || !asset->has_system(n) || slot < 0 || slot >= Count || n < 0) {
        hud_draw_lamp(x, y, w, h, lamp_absent, cell, is_last_damaged(n));
        return;
    }
    const int size = int(sizeof records[slot].components / sizeof records[slot].components[0]);
    // A fitted component numbered past the end of the record's array counts as condition 0 and so
    // shows as badly damaged.
    const int condition = n < size ? records[slot].components[n].condition : 0;
    hud_draw_lamp(x, y, w, h, condition_colour(condition, low_off), cell, is_last_damaged(n));
}

}  // namespace system_lamps_detail

uint32_t hud_system_light_colour(const int32_t* systems, bool& highlighted) {
    using namespace system_lamps_detail;
    const AssetClass* asset = player_asset_class();
    // The list holds its length first and the component numbers after it; a null list counts as
    // empty and gives the absent colour.
    const int count = systems ? systems[0] : 0;
    highlighted = false;
    bool any = false;
    int lowest = 100;
    for (int i = 1; i <= count; ++i) {
        const int n = systems[i];
        // Tested before the check that the system is fitted, so a component that is skipped for
        // the colour can still highlight the lamp.
        if (is_last_damaged(n)) highlighted = true;
        if (!gamer || !asset || n < 0 || n > 64 || !asset->has_system(n)) continue;
        const component_record& part = gamer->components[n];
        // One destroyed component decides the lamp and ends the scan. The highlight then speaks
        // for this component alone, dropping a match found earlier in the list.
        if (part.state == state_destroyed) {
            highlighted = is_last_damaged(n);
            return scene_blink_phase() ? lamp_sound : lamp_failed;
        }
        any = true;
        if (part.condition < lowest) lowest = part.condition;
    }
    // Conditions 95 and 40 give a lowest of 40 and the worn colour. `any` tells a list with
    // nothing fitted from one whose systems are all at 100.
    return any ? condition_colour(lowest, lamp_faint_red) : lamp_absent;
}

void hud_draw_system_light(int x, int y, int w, int h, int cell, const int32_t* systems) {
    bool highlighted = false;
    const uint32_t colour = hud_system_light_colour(systems, highlighted);
    hud_draw_lamp(x, y, w, h, colour, cell, highlighted);
}

void hud_draw_fighter_light(int x, int y, int w, int h, int cell, const int32_t* lamp) {
    if (gamer) system_lamps_detail::small_craft_light<fc_record, 1, 16>(gamer->fc, x, y, w, h, cell, lamp, system_lamps_detail::lamp_bright_red);
}
void hud_draw_shuttle_light(int x, int y, int w, int h, int cell, const int32_t* lamp) {
    if (gamer) system_lamps_detail::small_craft_light<sc_record, 17, 16>(gamer->sc, x, y, w, h, cell, lamp, system_lamps_detail::lamp_faint_red);
}
void hud_draw_vehicle_light(int x, int y, int w, int h, int cell, const int32_t* lamp) {
    if (gamer) system_lamps_detail::small_craft_light<oc_record, 33, 16>(gamer->oc, x, y, w, h, cell, lamp, system_lamps_detail::lamp_faint_red);
}

void hud_draw_lamp(int x, int y, int w, int h, uint32_t argb, int cell, bool highlighted) {
    using namespace system_lamps_detail;
    craft_record* c = lamp_player_record();
    if (highlighted && c && damage_flash_ms(*c) != 0) {
        // Once a frame, however many lamps show the component.
        const int32_t now = scene_frame_clock_ms();
        // The first highlighted lamp of a frame takes the frame's time off; later ones find the
        // same clock value and only read what is left.
        if (now != flash_clock) {
            flash_clock = now;
            const int left = damage_flash_ms(*c) - scene_frame_ms();
            set_damage_flash_ms(*c, left > 0 ? left : 0);
        }
        const int t = damage_flash_ms(*c);
        if (t > 0) {
            const g2d_rect& clip = g2d_clip;
            const int ccx = (clip.left + clip.right) / 2, ccy = (clip.top + clip.bottom) / 2;
            const int bcx = x + w / 2, bcy = y + h / 2;
            // The lamp shrinks from the clip area onto its own place as t falls from 500 to 0. A
            // lamp 20 wide in a clip 320 wide is 20 + 150 = 170 wide at t = 250, with its centre
            // halfway between the two centres.
            const int cx = bcx + muldiv_sat(ccx - bcx, t, 500);
            const int cy = bcy + muldiv_sat(ccy - bcy, t, 500);
            w += muldiv_sat(clip.right - clip.left - w, t, 500);
            h += muldiv_sat(clip.bottom - clip.top - h, t, 500);
            // The corner is taken from the moved centre and the enlarged size, so w and h must be
            // updated first.
            x = cx - w / 2;
            y = cy - h / 2;
        }
    }
    bitmap* sheet = hud_lamp_sheet ? hud_lamp_sheet : bitmap_icons(2);
    if (sheet) g2d_draw_bitmap_cell(x, y, x + w, y + h, argb, cell, 32, 32, 8, 21, sheet);
}

void hud_radar_display_reset() {
    radar_sweep_ms = radar_sweep_period_ms;
    hud_lamp_sheet = nullptr;
    // Set back so that a clock value left from before the reset cannot match the next frame and
    // hold up its countdown.
    system_lamps_detail::flash_clock = INT_MIN;
}
