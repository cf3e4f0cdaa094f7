#pragma once
// The contract of command/. Other folders include this header only.
#include "command/chat_panel.h"
#include "command/cockpit_standins.h"
#include "command/hotspots.h"
#include "command/hud_fields.h"
#include "command/mp_notices.h"
#include "command/popup_menu.h"
#include "command/radio.h"
#include "command/tacops.h"
