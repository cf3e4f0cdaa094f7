#pragma once
// The player's body on foot at a service station or a jump pad: the use key
// asks a yes/no question on the radio; the yes-answer to the station's
// question tells the wait left or opens the station menu.

// Radio question kinds (the question's priority).
inline constexpr int question_use_station = 16;
inline constexpr int question_use_jump_pad = 17;

void player_use_station();
void player_use_jump_pad();
// The yes-answer to "FP_USE_STATION".
void player_station_service();
// The radio text of the wait left before the station may be used again
// (whole minutes rounded up by one from a minute on); empty when none.
const char* station_wait_text(int wait_ms);
