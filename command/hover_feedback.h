#pragma once
// What the cockpit shows while the pointer rests on a hotspot, before any
// click: the hotspot lit, a display page previewed (put back when the
// pointer moves on), a gauge's read-out, a status box or a one-line note
// beside a craft, store or probe lamp, and the red X over a button that has
// nothing to offer here. Also the systems menu and the one-line object
// description the target menus list.
#include <string>
#include <vector>

struct hotspot;
struct object_core;
struct popup_menu;

// Hover feedback of one record: previews of the pages it owns (the others
// put back), its highlight, and the unavailable mark.
void hotspot_preview(const hotspot& h);
// Puts back the previewed pages: bit 1 the navigation page, bit 2 the radar
// mode, bit 4 the visual-data page.
void hotspot_restore_pages(int mask);
// The player's craft's target exists and is a full dynamic.
bool hud_target_is_dynamic();
// The hovered record with no menu open: the preview, then its read-out
// request, status box or note.
void hotspot_status_panels(const hotspot& h);
// How long a panel stays shown by a hover (ms), one per panel bit.
extern int hotspot_panel_show_ms[3];
// Counts the panel timers down; a panel whose timer ran out leaves the
// HUD's panel requests (the dispatcher calls it once a frame).
void hotspot_panel_timers_tick(int ms);

// The systems menu: the ship-computer screens, Quit and Quit & Save.
popup_menu* menu_systems(popup_menu* menu, int row);
// Appends "|" and the object's row: region, race, caste, name, order,
// target, shield/hull/condition and range, TAB-separated, in the object's
// radar colour; "|region\t\t\tname" for an object that is no full dynamic.
void menu_format_object_row(std::string& text, object_core* object);
// The status box lines of a craft record (the carrier's slot 0, FC 1-16,
// SC 17-32, OC 33-48, the player's body) and of a probe slot, in order,
// "-" for a separator; empty when the slot is out of range.
std::vector<std::string> hotspot_craft_status_lines(int slot);
std::vector<std::string> hotspot_probe_status_lines(int probe_slot);
