#pragma once
// The contract of hud/: the cockpit view, the HUD frame, the display frames,
// the gauges, the status blocks and fleet lamps, the status line, store
// panels and lamp row, the craft slot status, the radar display and system
// lamps, the visual data display and its pages, the store weapons (selection, status line, locks, range ring,
// target pointer), the navigation display and its
// pages, the on-foot HUD, its map and optics, the HUD's
// common helpers, the radar contact list and the target operations. Other folders include this header only.
#include "hud/cockpit_view.h"
#include "hud/contacts.h"
#include "hud/display_frames.h"
#include "hud/flight_hud.h"
#include "hud/flight_symbols.h"
#include "hud/gauges.h"
#include "hud/helpers.h"
#include "hud/hud_frame.h"
#include "hud/hud_map.h"
#include "hud/markers.h"
#include "hud/nav_display.h"
#include "hud/object_fields.h"
#include "hud/on_foot.h"
#include "hud/radar.h"
#include "hud/radar_display.h"
#include "hud/slot_status.h"
#include "hud/status_blocks.h"
#include "hud/status_line.h"
#include "hud/target_view.h"
#include "hud/vdd.h"
#include "hud/weapons.h"
