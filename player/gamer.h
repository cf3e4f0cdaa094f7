#pragma once
// Stand-in for the player's command state: the command-state record, its
// profile and the player-state file replace this class when they land. It
// holds only what start-up, the game loop and the main loop read today.
#include <cstdint>

class GAMER_CLASS {
public:
    // Reads the data tables of the game-data set (gamedata_load), as the real
    // record's constructor does.
    GAMER_CLASS();
    ~GAMER_CLASS() = default;
    GAMER_CLASS(const GAMER_CLASS&) = delete;
    GAMER_CLASS& operator=(const GAMER_CLASS&) = delete;

    // Runs the destructor and frees the object when bit 0 of flags is set.
    void destroy(int flags);

    int16_t status = 0;      // 0 alive, 1 retired, 2 KIA, 4 MIA
    int16_t career = 0;      // 0 commander
    int16_t game_mode = 0;   // 2 instant action
    uint8_t instant_action = 0;
    int tow_state = 0;
    int tow_due_minute = 0;
};

// The player's command state, or null.
extern GAMER_CLASS* gamer;

// Loads profile `profile` into the gamer: 0 when loaded. The stand-in finds no
// profile: it sets the configuration key "ExitOption" to 16384, saves it and
// returns 1.
int gamer_load_profile(GAMER_CLASS* g, int profile);
