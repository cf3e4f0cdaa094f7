#include "player/gamer.h"

#include "gamedata/gamedata.h"
#include "platform/platform.h"

GAMER_CLASS* gamer = nullptr;

GAMER_CLASS::GAMER_CLASS() { gamedata_load(); }

void GAMER_CLASS::destroy(int flags) {
    if (flags & 1) {
        delete this;
        return;
    }
    this->~GAMER_CLASS();
}

int gamer_load_profile(GAMER_CLASS*, int) {
    // No player-state file yet: the game starts as for a new profile. The
    // configuration manager's save replaces this write when it lands.
    platform::profile_write_string("reserved", "ExitOption", "16384", "qvconfig.ini");
    return 1;
}
