#pragma once
// The player leaves the current craft on foot: the checks of who may leave
// where (by career, outfit, destination and craft), the launch of the body
// (craft record 66) into the destination region, and the hand-over of the
// item manager, the target and the followers.

// The destination by region index; `force` skips the rule that a craft in
// flight over a planet must hover before anyone steps out.
void player_exit_craft(int region_index, int force);

// Set by the flight control while a hovering craft holds its forward speed
// within 40 (1), else 0: leaving it over a planet is then allowed.
extern int player_hover_mode;
