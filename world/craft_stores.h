#pragma once
// The player's craft stores and equipment: which item each store slot of a
// player craft holds, the class an item launches, what feeds each weapon
// mount, the asset class of a player-owned object, the mean condition of a
// craft's components, the personnel id ranges and the equipment tests of the
// carrier's asset.
#include <cstdint>

#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/craft_records.h"

// The class-list index of the class an item launches (probes, missiles,
// rockets, mines); 0 for an item outside the table or a class not in the
// class list. A found index is kept for the next call.
int item_class_index(int item);
// Forgets the kept indices (the class list was loaded again).
void item_class_index_reset();
// The carrier's missile store slot; slot 20 stands for the pair item 438,
// held only with both 438 and 439 in stock; else 9999.
int store_slot_item(int slot);
// The class of the slot's item has both class-list flags 0x400 and 0x1000.
bool store_item_is_dual_weapon(int slot);

// What the command state does to a carrier launcher that has fired: the
// vessel-systems operations fill these (reload from stock when the combat
// officer can). While null the launcher stays empty (9999).
struct craft_store_imports {
    void (*reload_launcher)(int slot) = nullptr;        // slots 0..19
    void (*reload_extra_launcher)(int slot) = nullptr;  // mine launchers 0..9
};
extern craft_store_imports craft_store_import;

// --- personnel id ranges
inline bool is_officer_id(int id) { return id >= 0 && id <= 8; }
inline bool is_pilot_id(int id) { return id >= 9 && id <= 16; }
inline bool is_system_engineer_id(int id) { return id >= 17 && id <= 36; }
inline bool is_flight_engineer_id(int id) { return id >= 37 && id <= 56; }
inline bool is_medic_id(int id) { return id >= 57 && id <= 76; }
inline bool is_marine_id(int id) { return id >= 77 && id <= 116; }
inline bool is_guest_id(int id) { return id >= 117 && id <= 156; }
inline bool is_prisoner_id(int id) { return id >= 157 && id <= 196; }
inline bool is_intruder_id(int id) { return id >= 197 && id <= 236; }

// The class name of fighter, shuttle or ground-vehicle class n of the
// player's fleet ("" without one).
const char* fc_asset_name(int n);
const char* sc_asset_name(int n);
const char* oc_asset_name(int n);

// Whether one of the carrier's fire-control target slots 1-8 selects store
// slot n (false while the player flies another craft).
bool player_mounts_item(int n);
// Whether one of the carrier's fire-control target slots 1-8 uses store
// slot n: false for any other craft.
bool store_has_fatal_target(craft_record& craft, int n);

// The gun views of the player's ground vehicle: gun modes A and B, flipped
// together by the main-gun menu and the key handling. While mode A is set
// the cockpit hotspots are not run (except on the tactical map).
extern uint8_t vehicle_gun_mode_a, vehicle_gun_mode_b;

// The HUD's flight-mode tag of the player's craft: " TOWED ", " OFF ",
// " H/S ", " A/L " (debug log open, lifting off), on a planet surface " LAND ",
// " TAXI " (not for ground vehicles) and " FLOAT ", then by the craft's
// flight mode " VTOL " or " TAXI "; a ground vehicle " W" in a gun view,
// else " C".
const char* player_flight_mode_text(const dynamic& craft);

// The units of item 71 one jump of the player's carrier costs by its
// installed drive and reactor (the current entries of the asset's first two
// upgrade lists, `upgrade_levels`[0] and [1]); 0 when a key component
// (2, 50, 51, 52, 54) is below 20 or there is no player.
int carrier_jump_cost();

// The percentage a turret array gives (array index i): 100 without arrays;
// otherwise the power setting of its system times its component's condition
// / 5, the arrays present taken in the order 27, 61, 62.
int turret_array_efficiency(int i);
