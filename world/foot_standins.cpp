/*
 * Each on-foot action passes only its own name and a null pointer to `standin_record`.
 */
#include "world/foot_standins.h"

#include "dynamics/dynamics.h"

void player_fp_reload() { standin_record("player_fp_reload", nullptr); }
void player_teleport_to_target() { standin_record("player_teleport_to_target", nullptr); }
