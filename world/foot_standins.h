#pragma once
// Stand-ins for the player's actions on foot that the on-foot keys call,
// until the on-foot issues land (their operations replace these here). Each
// records its call through `standin_record` with its name and does nothing
// more.

void player_fp_reload();
// Moves the player to the current target (only while the program log is open).
void player_teleport_to_target();
