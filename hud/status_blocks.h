#pragma once
// The status blocks (left column: reactor, shield, armour, hull, drive,
// guns, turrets, cloak, stores, location) with their gauges and read-outs,
// the fleet lamps (right column) and the carrier's fighter and shuttle slot
// strips. Each block's content is worked out from one snapshot of the
// player's craft (`hud_block_state`), so what a block shows is decided
// apart from where it is drawn.
#include <cstdint>
#include <string>
#include <vector>

struct craft_record;
struct hotspot;

// What the blocks and lamps read of the player's craft, its object and the
// command state, taken once a frame.
struct hud_block_state {
    bool carrier = false, fighter = false, shuttle = false, vehicle = false, on_foot = false;
    int class_type = 0;
    bool flying = false;  // the object definition's flag 0x20
    // Reactor: `GAMER_CLASS::power_output`, `reactor_on`, items 71, 67, 58.
    int power_output = 0;
    bool reactor_on = false;
    int item71 = 0, item67 = 0, item58 = 0;
    int sreactor_output = 0;
    int shield = 0, shield_max = 0, armour = 0, armour_max = 0, shield_setting = 0;
    int hull_condition = 0;  // carrier component 63
    bool in_hyperspace = false;
    int hyper_progress = 0, hyper_total = 0;
    int recharge_count = 0, recharge_period = 0;
    bool engines_on = false;
    bool has_guns = false, engaged = false;
    int gun_power_level = 0, gun_charge = 0;
    bool has_turrets = false, pta_enabled = false;
    int pta_power_level = 0;
    std::vector<int> turret_reloads;  // each turret's reload count
    int turret_count = 0, turret_period = 0;
    // The turret systems 27, 61, 62: fitted, their power setting and the
    // condition of their component.
    bool turret_system[3] = {};
    int turret_power[3] = {}, turret_condition[3] = {};
    bool has_cloak = false, cloak_ready = false;
    int cloak_radiation = 0, cloak_time_ms = 0, cloak_state = 0;
    bool has_pods = false, can_lay_mines = false;
    const char* region_name = "";
    // The fleet lamps.
    int fc_count = 0, sc_count = 0, oc_count = 0;
    bool not_last_group_slot = false;
    const char* craft_name = "";
    // The clock's switches.
    bool blink_phase = false, hud_blink = false;
};
// The snapshot of the player's craft now.
hud_block_state hud_block_state_now(craft_record& craft);

// One piece of a read-out: text and palette colour; a piece with
// `running` set is drawn left-aligned after the previous one.
struct hud_readout_piece {
    std::string text;
    int colour = 0;
};
// What a status block shows.
struct hud_block_content {
    bool known = false;  // false: an id without a block, drawn as nothing
    const char* label = "";
    bool disabled = false;
    bool gauge = false;
    int gauge_percent = 0;
    int ramp = 0;
    // Centred read-out pieces (one), or the turret read-out's running pieces.
    std::vector<hud_readout_piece> readout;
    bool readout_runs = false;
    bool location = false;  // the region name is written beside the box
};
hud_block_content hud_status_block_content(int id, const hud_block_state& s);
// The turret readiness 0..100 (0 without turrets or a reload period).
int hud_turret_readiness(const hud_block_state& s);
// The cloak timer's text and colour.
hud_readout_piece hud_cloak_timer(const hud_block_state& s);

// A fleet lamp: its label and whether it is grey; `known` false for an id
// without a lamp (and the cheat lamp while the cheat switch is off).
struct hud_lamp_content {
    bool known = false;
    const char* label = "";
    bool disabled = false;
};
hud_lamp_content hud_fleet_lamp_content(int id, const hud_block_state& s, bool test_mode);

// The status blocks of the player's cockpit (carrier, fighter, shuttle,
// ground vehicle; not in the gun view), its fleet lamps (flying classes
// only) and the carrier's slot strips, from its hotspot table.
void hud_draw_status_blocks();
void hud_draw_fleet_lamps();
void hud_draw_slot_strips();

// The index into `hud_readout_request` of a block, -1 for ids without one.
int hud_readout_index(int id);

// The read-out font slot for a screen width: blocks 0 from 1024, 1 below,
// 2 below 800; the fleet lamps take 2 already at 800.
int hud_block_font(int screen_width);
int hud_lamp_font(int screen_width);

