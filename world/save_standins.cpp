#include "world/save_standins.h"

std::vector<region_route> route_cache;
void route_cache_free() { route_cache.clear(); }

game_save_globals save_globals;
save_game_imports save_game_import;
