#pragma once
// The fixture of the shader tests: the renderer's two resource sets (the
// demo data built once per suite, or the test's own folders), a device whose
// shader versions a test may lower, and the render services counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "render/mesh/mesh.h"
#include "render/services.h"
#include "render/shader/shader_mgr.h"
#include "render/shader/skinned_shaders.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/demo_working.h"

namespace qvshader {

using qvgl::channels_near;

// Row-vector product a x b.
inline zrMatrix product(const zrMatrix& a, const zrMatrix& b) {
    zrMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[r * 4 + k] * b.m[k * 4 + c];
            out.m[r * 4 + c] = s;
        }
    return out;
}

inline zrMatrix transposed(const zrMatrix& a) {
    zrMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[c * 4 + r] = a.m[r * 4 + c];
    return out;
}

inline zrMatrix rows(std::initializer_list<float> values) {
    zrMatrix out;
    std::copy(values.begin(), values.end(), out.m);
    return out;
}

struct Counts {
    int create = 0, releaseShaders = 0, releaseObjects = 0, restoreObjects = 0, beams = 0, glowPasses = 0;
    bool skyCube = false;
};
inline Counts counts;

// The two resource sets of the renderer and a device whose shader versions a test may lower.
class ShaderTest : public qvgl::DeviceFixture {
protected:
    // Which sets the renderer opens: the demo folder's RESLIB2, or the test's own two folders.
    virtual bool useDemo() const { return true; }

    void SetUp() override {
        if (useDemo()) {
            ASSERT_TRUE(std::filesystem::is_directory(demoSet())) << "the demo data was not built";
        }
        std::string two = useDemo() ? demoSet().string() : supplemental.str();
        resfs_archive_defs.push_back({"reslib4", {{primary.str() + "/", false, {"*"}}}});
        resfs_archive_defs.push_back({"reslib2", {{two + "/", false, {"*"}}}});
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        GfxDeviceInfo& info = deviceInfo();
        savedVs = info.vertexShaderVersion;
        savedPs = info.pixelShaderVersion;
        ::gfx = gfx.get();
        ShaderMgr* m = ShaderMgr::instance();
        m->quality = 2;
        m->textureFiltering = 0;
        m->skyBox = nullptr;
        m->glowEffects.clear();
        m->clearLists();
        counts = {};
        render_import.createParticleShaders = [] { ++counts.create; };
        render_import.releaseParticleShaders = [] { ++counts.releaseShaders; };
        render_import.releaseParticleDeviceObjects = [] { ++counts.releaseObjects; };
        render_import.restoreParticleDeviceObjects = [] { ++counts.restoreObjects; };
        render_import.clearBeams = [] { ++counts.beams; };
        render_import.skyBoxCubeLoaded = [](const zrSkyBox*) { return counts.skyCube; };
        // The glow draws the beams once per run.
        render_import.drawBeams = [](int) { ++counts.glowPasses; };
    }
    void TearDown() override {
        if (gfx) {
            GfxDeviceInfo& info = deviceInfo();
            info.vertexShaderVersion = savedVs;
            info.pixelShaderVersion = savedPs;
        }
        // The manager's objects go with the device; the next device makes its own.
        ::gfx = nullptr;
        render_import = {};
        qvgl::DeviceFixture::TearDown();
        resfs_archive_defs.resize(resfs_archive_defs.size() - 2);
    }
    GfxDeviceInfo& deviceInfo() {
        GfxAdapterInfo& a = gfxEnum.adapters[size_t(gfxEnum.chosen)];
        return a.devices[size_t(a.currentDevice)];
    }
    void versions(float vs, float ps) {
        deviceInfo().vertexShaderVersion = vs;
        deviceInfo().pixelShaderVersion = ps;
    }
    gpu::device& dev() { return *gfx->getDevice(); }
    uint32_t pixelOf(gpu::surface_id s, int x, int y) {
        gpu::rect r{x, y, x + 1, y + 1};
        gpu::locked_rect locked;
        if (gpu::failed(dev().lock_rect(s, &r, gpu::LOCK_READONLY, &locked))) return 0xDEADBEEF;
        uint32_t p = gpu::pixel_to_argb(gpu::FMT_A8R8G8B8, static_cast<const uint8_t*>(locked.bits));
        dev().unlock_rect(s);
        return p;
    }
    // The full-screen quad through a program, as the glow draws it.
    void drawScreenQuad(GfxShader* shader) {
        const float quad[16] = {1, 1, 0, 1, -1, 1, 0, 1, -1, -1, 0, 1, 1, -1, 0, 1};
        gfx->drawPrimitivesUPShader(quad, 2, 16, shader, GFX_TRIANGLE_FAN);
    }

    // The renderer's set of the demo folder the build made; it only reads it.
    static std::filesystem::path demoSet() { return qvtest::built_demo_working() / "reslib2"; }

    qvtest::TempDir primary, supplemental;
    float savedVs = 0, savedPs = 0;
};

}  // namespace qvshader
