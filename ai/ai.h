#pragma once
// AI and people on foot: what the neighbours of the AI code may use.
//   hardpoints.h  the hardpoint lists of a class (mounts, turrets, missiles,
//                 bays, pods) and their entries
//   foot_control.h  the player's body on foot and the gait actions
//   foot_kit.h    kit, posture, eye height and the AI walking step on foot
//   foot_weapons.h  drawing, firing, throwing and the AI fire step on foot
//   item_manager.h  the on-foot item manager of a person (zrItemMgr)
//   foot_health.h  treatment of people on foot and the station visits
//   gestures.h    salute, wave, orders by gesture and the self-care pause
//   person_orders.h  orders and on-foot set-up of new objects
//   resupply.h    missiles, bays and repair of a craft
//   cargo.h       cargo, its owners and the shared cargo scratch table
//   cloak_tactics.h  dropping the cloak to fire
//   think.h       the think step of the object update and its stand-ins
//   craft_ai.h    the craft AI's behaviours and object tests
//   targets.h     target lists, the target search, bay launches and recovery
#include "ai/cargo.h"
#include "ai/cloak_tactics.h"
#include "ai/craft_ai.h"
#include "ai/foot_control.h"
#include "ai/foot_health.h"
#include "ai/foot_kit.h"
#include "ai/foot_weapons.h"
#include "ai/gestures.h"
#include "ai/hardpoints.h"
#include "ai/item_manager.h"
#include "ai/person_orders.h"
#include "ai/resupply.h"
#include "ai/think.h"
#include "ai/station_notice.h"
#include "ai/targets.h"
