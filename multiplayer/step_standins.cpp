// Stand-ins of the network step's later Parts (see step_standins.h).
#include "multiplayer/step_standins.h"

void mp_lobby_step() {}
