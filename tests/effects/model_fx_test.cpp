// The effect objects a model makes by its file name: the jump gate's swirl by name in
// any case, the three anomalies with their kinds, only on the Direct3D-shaped
// device and never on a server's console device; deleted with the model.
#include "effects/effects.h"

#include <gtest/gtest.h>

#include <memory>

#include "render/render.h"

namespace {

class DrawingGfx : public GfxCon {
public:
    bool isD3D() override { return true; }
};

std::vector<uint8_t> box_file() {
    model_desc d;
    d.root.mesh.name = "Gate";
    d.root.mesh.boundsMin = {-1, -1, -1};
    d.root.mesh.boundsMax = {1, 1, 1};
    return model_file_bytes(d).value();
}

class ModelEffects : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = gfx;
        model_fx_register();
        model_fx_log = {};
    }
    void TearDown() override {
        gfx = saved_;
        model_effects = {};
    }

    std::unique_ptr<zrModel> load(const char* file) {
        auto m = std::make_unique<zrModel>();
        std::vector<uint8_t> bytes = box_file();
        byte_reader in(bytes);
        m->load(in, file, nullptr, false);
        return m;
    }

private:
    Gfx* saved_ = nullptr;
};

TEST_F(ModelEffects, MadeByFileNameOnTheDrawingDeviceOnly) {
    DrawingGfx device;
    gfx = &device;
    struct Row {
        const char* file;
        int jumpGates;
        std::vector<int> anomalies;
    };
    const Row rows[] = {
        {"jump.3D", 1, {}},      {"JUMP.3D", 1, {}},       {"Jump", 1, {}},  {"jumpgate.3D", 0, {}},
        {"blackhole.3D", 0, {1}}, {"WORMHOLE.3D", 0, {3}}, {"flux.3D", 0, {2}}, {"fluxes.3D", 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        model_fx_log = {};
        {
            auto m = load(r.file);
            EXPECT_EQ(int(m->fastEmitters.size()), r.jumpGates);
            EXPECT_EQ(zrFastParticleManager::instance()->systemCount(), r.jumpGates);
            EXPECT_EQ(model_fx_log.anomalyKinds, r.anomalies);
            EXPECT_EQ(m->anomaly != nullptr, !r.anomalies.empty());
        }
        EXPECT_EQ(model_fx_log.deleted, int(r.anomalies.size()));
        EXPECT_EQ(zrFastParticleManager::instance()->systemCount(), 0);
    }
}

TEST_F(ModelEffects, NeverOnTheConsoleDevice) {
    GfxCon console;
    gfx = &console;
    for (const char* file : {"jump.3D", "blackhole.3D", "wormhole.3D", "flux.3D"}) {
        auto m = load(file);
        EXPECT_NE(m->getMesh(), nullptr);
        EXPECT_EQ(m->anomaly, nullptr);
    }
    EXPECT_EQ(zrFastParticleManager::instance()->systemCount(), 0);
    EXPECT_TRUE(model_fx_log.anomalyKinds.empty());
}

}  // namespace
