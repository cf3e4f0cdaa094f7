#pragma once
// The fast-particle systems' table tests: a renderer that draws (so the
// systems keep particles) without a device (so they make no buffers), the
// game's generator under a fixed seed, and a model of the size the effects
// were tuned on (scale 1, 1, 1).
#include <gtest/gtest.h>

#include "effects/effects.h"
#include "render/render.h"

class FastSystemsTest : public ::testing::Test {
protected:
    class drawing_gfx : public GfxCon {
    public:
        bool isD3D() override { return true; }
    };

    void SetUp() override {
        saved = ::gfx;
        ::gfx = &drawing;
        savedDevice = fast_particles_device;
        fast_particles_device = [] { return static_cast<sfx_device*>(nullptr); };
        random_seed(1, 2);
        model.boundsMin = zrVector(0, 0, 0);
        model.boundsMax = zrVector(8.6314f, 7.083f, 11.38256f);
    }
    void TearDown() override {
        zrFastParticleManager::instance()->reset();
        tag_fx_reset();
        fast_particles_device = savedDevice;
        ::gfx = saved;
    }
    drawing_gfx drawing;
    zrModel model;
    Gfx* saved = nullptr;
    sfx_device* (*savedDevice)() = nullptr;
};
