#pragma once
// The demo planet's terrain set on the console renderer, for the terrain
// tests that load the planet. Read from the built demo folder itself
// (nothing here writes): the program's working copy does not outlive the
// death tests of this program, whose children's exit removes it.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/support/demo_working.h"

namespace qvtest {

class TerrainDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gfx;
        gfx = &console;
    }
    void TearDown() override {
        ded2Release();
        gfx = saved;
        ded2ResourceSet = ded2ResourceSet2 = 0;
        resfs_static_tear_down();
    }
    // The demo's terrain set opened as "RESLIB3.RES".
    static bool openDemoTerrainSet() {
        const std::filesystem::path work = built_demo_working();
        if (!std::filesystem::is_regular_file(work / "qvsetup.ini")) return false;
        resfs_parse_setup_text(read_file(work / "qvsetup.ini"), work.string());
        return resfs_open("RESLIB3.RES") != 0;
    }
    // The engine started and the demo planet loaded.
    static bool loadDemoPlanet() {
        if (!openDemoTerrainSet()) return false;
        ded2Init();
        ded2LoadPlanet("OrrinPrime", 1);
        return ded2Engine.planetLoaded == 1;
    }

    GfxCon console;
    Gfx* saved = nullptr;
};

}  // namespace qvtest
