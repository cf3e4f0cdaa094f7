#pragma once
// Stand-ins for the player's actions on foot that the on-foot keys call,
// until the on-foot issues land (their operations replace these here). Each
// records its call through `standin_record` with its name and does nothing
// more.

void player_fp_medikit();
void player_fp_recharge_armor();
void player_fp_reload();
// The station or the jump pad ahead of the player.
void player_use_station();
void player_use_jump_pad();
// Moves the player to the current target (only while the program log is open).
void player_teleport_to_target();
