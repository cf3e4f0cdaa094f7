// Stand-ins of the factory's services (see launch_services.h).
#include "dynamics/launch_services.h"

#include <cstdio>

#include "gamedata/gamedata.h"

std::vector<std::string> launch_service_calls;

namespace {
void record(const std::string& what) {
    // At 256 entries the oldest goes first, so the list holds the latest 256 calls in order and
    // stops growing there.
    if (launch_service_calls.size() >= 256) launch_service_calls.erase(launch_service_calls.begin());
    launch_service_calls.push_back(what);
}
}  // namespace

void place_on_ground(dynamic&) { record("place_on_ground"); }

