#pragma once
// The contract of command/. Other folders include this header only.
#include "command/chat_log.h"
#include "command/cockpit_standins.h"
#include "command/commlink_menus.h"
#include "command/hotspot_dispatch.h"
#include "command/hotspots.h"
#include "command/hud_fields.h"
#include "command/menu_protocol.h"
#include "command/menu_stubs.h"
#include "command/object_lists.h"
#include "command/popup_menu.h"
#include "command/radio.h"
#include "command/tacops.h"
