#pragma once
// A terrain planet of four tiles loaded in name only, whose engine clock
// reads `minutes` of a 1,440-minute day, with the surface region's planet
// location pointing at `location`: the local time at the map's centre
// line (game y = 0) then reads `minutes`. Tests of the HUD and the scene
// set the surface's time of day through it.
#include <cstdio>

#include "terrain/terrain.h"
#include "world/world.h"

namespace qvtest {

class planet_clock {
public:
    planet_clock(region& surface, platform::handle32 location, int minutes) : surface_(surface) {
        std::snprintf(planet_.name, sizeof planet_.name, "%s", surface.name());
        planet_.size = 4;
        saved_location_ = surface.planet_location;
        surface.planet_location = location;
        if (region_location* l = location_from_handle(location)) {
            saved_day_ = l->planet_value;
            l->planet_value = 1440;
        }
        ded2CurrentPlanet = &planet_;
        ded2Engine.planetLoaded = 1;
        set(minutes);
    }
    ~planet_clock() {
        if (region_location* l = location_from_handle(surface_.planet_location)) l->planet_value = saved_day_;
        surface_.planet_location = saved_location_;
        ded2CurrentPlanet = nullptr;
        ded2Engine.planetLoaded = 0;
        ded2Engine.timeOfDay = 0;
    }
    void set(int minutes) { ded2Engine.timeOfDay = minutes; }

private:
    region& surface_;
    ded2Planet planet_;
    platform::handle32 saved_location_;
    int32_t saved_day_ = 0;
};

}  // namespace qvtest
