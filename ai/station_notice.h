#pragma once
// Stand-in for the station notice of the people on foot (the text a person
// at a station shows in the middle of the screen), until the on-foot
// stations land here: nobody sets it.

// The notice, or null for none.
extern const char* station_notice_text;
