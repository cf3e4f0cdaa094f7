#pragma once
// AI and people on foot: what the neighbours of the AI code may use.
//   hardpoints.h  the hardpoint lists of a class (mounts, turrets, missiles,
//                 bays, pods) and their entries
#include "ai/hardpoints.h"
