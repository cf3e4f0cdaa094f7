#pragma once
// The crew's and the carrier's checks of the main loop: what the world tick
// asks of the fighter crews, the carrier's queued missiles and the command
// state's crew messages, and what every frame checks of the player (off the
// bridge, dead, lost without a ship, the objectives ended).

// World tick: a fighter pilot or copilot hurt to 50 or less is reported at
// every further drop of 5; a lost copilot is reported to the player flying
// the craft; a craft without its pilot stops, one with a dead pilot is lost.
void crew_life_warnings();
// World tick: while the carrier is engaged and has weapon power, each target
// slot 1..8 queued with a locked target and a store fires its missile.
void carrier_fire_queued_missiles();
// World tick: every waiting crew message goes to the log and to its
// officer's radio channel, oldest first, and leaves the list.
void crew_messages_take();

// Frame: the commander leaving the bridge is warned once until he is back.
void off_station_warning();
// Frame: the player's death (KIA), the commander without a ship (MIA) and
// the mission objectives' end switch to the commlink screen.
void end_of_game_checks();

// The off-station warning was given (reset with the loop's clocks).
extern bool off_station_warned;
