#pragma once
// The terrain on the OpenGL device over the demo data: the device made the
// current one, a first texture taking handle 1 (handle 0 is start-up's own,
// which the terrain reads as none), the device's second texture set the
// demo's RESLIB3 and the shaders released; the engine started on request.
#include <gtest/gtest.h>

#include <cstring>

#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"

// Row-vector look-at, left-handed like the renderer's projection.
inline zrMatrix terrain_look_at(const zrVector& eye, const zrVector& at) {
    zrVector z = at - eye;
    z.normalize();
    zrVector up(0, 1, 0);
    zrVector x(up.y * z.z - up.z * z.y, up.z * z.x - up.x * z.z, up.x * z.y - up.y * z.x);
    x.normalize();
    zrVector y(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x);
    zrMatrix m;
    const float rows[16] = {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0,
                            -(x.x * eye.x + x.y * eye.y + x.z * eye.z), -(y.x * eye.x + y.y * eye.y + y.z * eye.z),
                            -(z.x * eye.x + z.y * eye.y + z.z * eye.z), 1};
    std::memcpy(m.m, rows, sizeof rows);
    return m;
}

class TerrainOnDevice : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        // The renderer opens the shader set when it is made: the setup first.
        ASSERT_TRUE(qvtest::parse_demo_setup());
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        saved = ::gfx;
        ::gfx = gfx.get();
        first = gfx->createTexture(4, 4, "first", 21, 0);
        const int set = resfs_open("RESLIB3.RES");
        ASSERT_NE(set, 0);
        gfx->textureSetB = set;
        ded2ReleaseShaders();
    }
    void TearDown() override {
        releaseEngine();
        releaseDevice(true);
    }

    // The engine started on the device's shader versions, or on forced ones.
    void start(float pixel = 0.0f, float vertex = 0.0f) {
        ded2ProbeShaderVersions(pixel, vertex);
        ded2Settings::instance()->createShaders();
        ded2Init();
    }
    // The engine, its shaders and its resource sets let go.
    static void releaseEngine() {
        ded2Release();
        ded2ReleaseShaders();
        ded2ProbeShaderVersions(0.0f, 0.0f);
        ded2ResourceSet = ded2ResourceSet2 = 0;
        resfs_static_tear_down();
    }
    // The device's fog, depth and blending back to their defaults.
    void restoreStates() {
        gfx->setFog(GFX_FOG_NONE, 0, 0, 0, 0, true);
        gfx->setState(GFX_STATE_FOGENABLE, 0);
        gfx->setState(GFX_STATE_ZENABLE, 1);
        gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
        gfx->setState(GFX_STATE_ALPHABLENDENABLE, 0);
        gfx->flushStates();
    }
    // The first texture released (the states restored first if asked), the
    // previous device made the current one again, and the device closed.
    void releaseDevice(bool states) {
        if (gfx) {
            if (states) restoreStates();
            gfx->releaseTexture(first);
        }
        ::gfx = saved;
        qvgl::DeviceFixture::TearDown();
    }

    // Local time `minute` (of a 1,440-minute day) where the camera stands,
    // the light and the ground rebuilt for it.
    static void timeAtCamera(int minute) {
        const int day = ded2Engine.dayLength > 0 ? ded2Engine.dayLength : 1440;
        const double extent = double(ded2Engine.worldExtent);
        const int zone = int((ded2CameraWrappedX() - extent / 2) / extent * day);
        ded2SetTimeOfDay(minute * day / 1440 - zone);
        ded2UpdateTerrain(1);
    }

    Gfx* saved = nullptr;
    int first = GFX_NONE;
    zrMatrix view;
};
