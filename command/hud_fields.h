#pragma once
// The HUD settings of a craft record under the names the cockpit, the
// hotspots and the menus use. The record keeps them in its cockpit bytes
// (their offsets are fixed by the save game); this is the one place that
// says which byte holds which setting.
#include <cstdint>

#include "world/world.h"

// Bit 0 the fleet-lamp column, bit 1 the status-block column, bit 2 hides
// the centre panel.
inline uint8_t& hud_panel_visibility(craft_record& c) { return c.cockpit_display; }
// The display last chosen: 0 radar, 1 navigation, 2 visual data.
inline uint8_t& active_display(craft_record& c) { return c.byte_194; }
inline uint8_t& vdd_page(craft_record& c) { return c.right_page; }
inline uint8_t& nav_page(craft_record& c) { return c.left_page; }
// 0 air, 1 ground, 2 space, 3 support locator.
inline uint8_t& radar_target_mode(craft_record& c) { return c.radar_mode; }
inline uint8_t& nav_display_on(craft_record& c) { return c.display_toggles[0]; }
inline uint8_t& radar_display_on(craft_record& c) { return c.display_toggles[1]; }
inline uint8_t& vdd_display_on(craft_record& c) { return c.display_toggles[2]; }
// 0x1 FC lamps, 0x2 SC lamps, 0x4 OC lamps, 0x8 probe lamps, 0x10
// missile-tube lamps, 0x20 sensor interference.
inline uint8_t& hud_strip_flags(craft_record& c) { return c.cockpit_bytes[0]; }
inline uint8_t hud_strip_flags(const craft_record& c) { return c.cockpit_bytes[0]; }
// The mine lamps are shown (0 or 1).
inline uint8_t& hud_mine_lamps(craft_record& c) { return c.cockpit_bytes[1]; }
inline uint8_t hud_mine_lamps(const craft_record& c) { return c.cockpit_bytes[1]; }
// The gun-view station of a naval craft: 0 the gun-charge gauge, 1 nothing.
inline uint8_t& gun_view_station(craft_record& c) { return c.cockpit_bytes[2]; }
// Bit 0 autopilot on, bit 1 its second mode.
inline uint8_t& autopilot_flags(craft_record& c) { return c.autopilot; }
