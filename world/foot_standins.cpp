#include "world/foot_standins.h"

#include "dynamics/dynamics.h"

void player_fp_medikit() { standin_record("player_fp_medikit", nullptr); }
void player_fp_recharge_armor() { standin_record("player_fp_recharge_armor", nullptr); }
void player_use_station() { standin_record("player_use_station", nullptr); }
void player_use_jump_pad() { standin_record("player_use_jump_pad", nullptr); }
