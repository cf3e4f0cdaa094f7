// Stand-ins of the factory's services (see launch_services.h).
#include "dynamics/launch_services.h"

#include <cstdio>

#include "gamedata/gamedata.h"

std::vector<std::string> launch_service_calls;

namespace {
void record(const std::string& what) {
    if (launch_service_calls.size() >= 256) launch_service_calls.erase(launch_service_calls.begin());
    launch_service_calls.push_back(what);
}
}  // namespace

void add_muzzle_flash(dynamic&, const vec3d&, const vec3d&, float size, int kind) {
    char text[48];
    std::snprintf(text, sizeof text, "muzzle_flash %d %.2f", kind, double(size));
    record(text);
}

void place_on_ground(dynamic&) { record("place_on_ground"); }

