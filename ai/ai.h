#pragma once
// AI and people on foot: what the neighbours of the AI code may use.
//   hardpoints.h  the hardpoint lists of a class (mounts, turrets, missiles,
//                 bays, pods) and their entries
//   resupply.h    missiles, bays and repair of a craft
#include "ai/hardpoints.h"
#include "ai/resupply.h"
