#pragma once
// The think steps of the object update. Stand-ins until the AI issue builds
// them here: each records its call (dynamics/update_standins.h) and changes
// nothing.
struct dynamic;

// The AI decision step of a craft or other object.
void ai_think(dynamic& object);
// The decision step of a person on foot.
void fp_ai(dynamic& object);
// The player's craft refills its tracked targets.
void build_target_list(dynamic& object);
