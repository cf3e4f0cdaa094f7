#pragma once
// A craft or vehicle found standing in the world joins the player's fleet:
// it takes the last fighter, shuttle or ground-vehicle record of the
// player's side with its command-state record, and the craft that record
// held before goes back into the world as an ordinary object that keeps
// the command-state record inside it, to be restored when it joins again.
struct dynamic;

// Whether the object's class may join, by the player's career (any of the
// joinable class types while the debug log is open); false without an
// asset class of the same name.
bool fleet_eligible(const dynamic& object);
// The player on foot takes the object over and boards it (nothing unless
// the player controls his own body and the object may join).
void join_player_fleet(dynamic& object);
// Whether the player's person is aboard the craft, by the place he is at.
bool carries_player(const dynamic& craft);

// The bytes of the command state's SC, FC and OC records a kept copy holds
// (kind 1, 2, 3), as the save game stores them too; 0 for another kind.
int fleet_kept_record_bytes(int kind);
