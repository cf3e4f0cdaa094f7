#pragma once
// The demo's terrain set as "reslib3" and the console renderer, set up once
// per program for the terrain benchmarks.
#include "bench/demo_data.h"
#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"

namespace qvbench {

// False when the demo did not build.
inline bool terrain_demo_set() {
    static bool ready = [] {
        const std::filesystem::path& demo = demo_folder("terrain");
        if (demo.empty()) return false;
        resfs_archive_defs.push_back({"reslib3", {{(demo / "reslib3").string() + "/", false, {"*"}}}});
        static GfxCon console;
        gfx = &console;
        return true;
    }();
    return ready;
}

// The demo planet loaded once with the camera at its centre (the load
// builds the cell window around it); false when the demo did not build.
inline bool terrain_demo_planet() {
    static bool ready = [] {
        if (!terrain_demo_set()) return false;
        ded2ResourceSet = resfs_open("reslib3");
        ded2Init();
        ded2LoadPlanet("OrrinPrime", 1);
        return ded2Engine.planetLoaded == 1;
    }();
    return ready;
}

}  // namespace qvbench
