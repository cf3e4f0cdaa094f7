#pragma once
// The HUD settings of a craft record under the names the cockpit, the
// hotspots and the menus use. The record keeps them in its cockpit bytes
// (their offsets are fixed by the save game); this is the one place that
// says which byte holds which setting. The record is packed, so a setting
// wider than a byte is read and written by value (`set_NAME`).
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

// The craft's weapons are engaged (armed).
inline uint8_t& engaged(craft_record& c) { return c.weapons_engaged; }
inline uint8_t& engines_on(craft_record& c) { return c.engines_on; }
inline uint8_t& reactor_on(craft_record& c) { return c.reactor_on; }
inline uint8_t& sensor_setting(craft_record& c) { return c.sensor_state; }
// The radar target is held (the lock key).
inline uint8_t& target_lock(craft_record& c) { return c.keep_target; }
// The carrier's second lamp of the lamp row turns red.
inline uint8_t& alert_lamp(craft_record& c) { return c.alarm_state; }
// Power levels 0..10 of the guns and of the turret arrays.
inline uint8_t& gun_power_level(craft_record& c) { return c.weapon_power; }
inline uint8_t& pta_power_level(craft_record& c) { return c.second_power; }
// The main gun's charge, 0..30,000.
inline int32_t gun_charge(const craft_record& c) { return c.weapon_energy; }
inline void set_gun_charge(craft_record& c, int32_t v) { c.weapon_energy = v; }
inline int32_t sreactor_output(const craft_record& c) { return c.solar_power; }
inline void set_sreactor_output(craft_record& c, int32_t v) { c.solar_power = v; }
inline int32_t cloak_time_ms(const craft_record& c) { return c.cloak_energy; }
inline void set_cloak_time_ms(craft_record& c, int32_t v) { c.cloak_energy = v; }
inline int32_t cloak_radiation(const craft_record& c) { return c.cloak_heat; }
inline void set_cloak_radiation(craft_record& c, int32_t v) { c.cloak_heat = v; }
inline int16_t shield_setting(const craft_record& c) { return c.shield_command; }
inline void set_shield_setting(craft_record& c, int16_t v) { c.shield_command = v; }
inline int32_t last_damaged_component(const craft_record& c) { return c.damaged_component; }
inline void set_last_damaged_component(craft_record& c, int32_t v) { c.damaged_component = v; }
inline int32_t damage_flash_ms(const craft_record& c) { return c.damaged_display_ms; }
inline void set_damage_flash_ms(craft_record& c, int32_t v) { c.damaged_display_ms = v; }
// The threats at the craft this frame (the main loop clears them each
// frame; the object code counts): a gun or turret engages it; a homing
// missile closes on it; something takes it as its target.
inline uint8_t& threat_fire_count(craft_record& c) { return c.incoming_warnings[0]; }
inline uint8_t& threat_missile_count(craft_record& c) { return c.incoming_warnings[1]; }
inline uint8_t& threat_lock_count(craft_record& c) { return c.incoming_warnings[2]; }
// The cursor of each visual-data page.
inline uint8_t& page_cursor(craft_record& c, int page) { return c.power_page_bytes[page]; }
// The probe slot the probe keys act on.
inline uint8_t& selected_probe_slot(craft_record& c) { return c.nav_bytes[2]; }
// The navigation map's zoom as a power of two.
inline int32_t map_zoom_exp(const craft_record& c) { return c.display_setting; }
inline void set_map_zoom_exp(craft_record& c, int32_t v) { c.display_setting = v; }
// The turret arrays are switched on.
inline uint8_t& pta_enabled(craft_record& c) { return c.cockpit_bytes[3]; }
inline uint8_t pta_enabled(const craft_record& c) { return c.cockpit_bytes[3]; }
// The gun-sight pointer of the cockpit is shown.
inline uint8_t& gun_sight_on(craft_record& c) { return c.cockpit_bytes[4]; }
// The crew portraits are shown, and which crew class the crew page lists.
inline uint8_t& crew_portraits_on(craft_record& c) { return c.cockpit_bytes[5]; }
inline uint8_t& crew_page_class(craft_record& c) { return c.cockpit_bytes[6]; }
// The carrier's main gun is switched on (its toggle in the charge-level menu).
inline uint8_t& main_gun_toggle(craft_record& c) { return c.cockpit_bytes[7]; }
// The cursors the pages' keys and menus step (signed on the pages): the
// power sub-page, the crew row and the support craft shown.
inline uint8_t& power_page(craft_record& c) { return page_cursor(c, 3); }
inline uint8_t& crew_page_member(craft_record& c) { return page_cursor(c, 4); }
inline uint8_t& support_page_craft(craft_record& c) { return page_cursor(c, 5); }
