#pragma once
// The contract of command/. Other folders include this header only.
#include "command/cockpit_standins.h"
#include "command/hotspots.h"
#include "command/hud_fields.h"
#include "command/popup_menus.h"
#include "command/radio.h"
#include "command/tacops.h"
