#pragma once
// The contract of hud/: the cockpit view, the HUD frame, the display frames,
// the stand-ins of the HUD blocks still to come, the HUD's common helpers,
// the radar contact list and the target operations. Other folders include
// this header only.
#include "hud/cockpit_view.h"
#include "hud/display_frames.h"
#include "hud/helpers.h"
#include "hud/hud_blocks.h"
#include "hud/hud_frame.h"
#include "hud/radar.h"
