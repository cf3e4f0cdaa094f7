#pragma once
// Stand-ins for the player's actions on foot that the on-foot keys call,
// until the on-foot issues land (their operations replace these here). Each
// records its call through `standin_record` with its name and does nothing
// more.

void player_fp_medikit();
void player_fp_recharge_armor();
// The station or the jump pad ahead of the player.
void player_use_station();
void player_use_jump_pad();
