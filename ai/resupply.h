#pragma once
// The resupply of a craft (the resupply event, scripts and the repair key):
// missiles refilled from the class's missile list, lost bay craft replaced,
// the craft restored.
struct dynamic;

// Each missile tube's values cleared; the missile stock refilled from the
// class's missile list (allocated once when the object has none).
void rearm_missiles(dynamic& object);
// Every bay slot in state 4 (lost) becomes free (state 0, ready time 0);
// slots in states 1-3 stay as they are.
void reset_bays(dynamic& object);
// No longer derelict; shield and armour to their maxima; the four subsystem
// healths and the condition to 100.
void repair(dynamic& object);
