// The effect objects a model makes by its file name: the jump gate's swirl by name in
// any case, the three anomalies with the kinds whose mesh and texture they
// draw, only on the Direct3D-shaped device and never on a server's console
// device; deleted with the model and off the manager's anomaly list.
#include "effects/effects.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "render/render.h"

namespace {

// Poses as a drawing device and notes the name of each texture it is asked for. The handle
// returned is the number of names so far, so the first load after a clear gives 1.
class DrawingGfx : public GfxCon {
public:
    bool isD3D() override { return true; }
    int loadTexture(const char* file, int, unsigned, int, int) override {
        names.push_back(file);
        return int(names.size());
    }
    std::vector<std::string> names;
};

// Serialises a model of one box mesh in memory, so the tests need no model on disk and the name
// passed to load() is all that differs between cases.
std::vector<uint8_t> box_file() {
    model_desc d;
    d.root.mesh.name = "Gate";
    d.root.mesh.boundsMin = {-1, -1, -1};
    d.root.mesh.boundsMax = {1, 1, 1};
    return model_file_bytes(d).value();
}

class ModelEffects : public ::testing::Test {
protected:
    // Registration has to come before load(), because the effects are made while a model loads.
    void SetUp() override {
        saved_ = gfx;
        model_fx_register();
    }
    // The tests point gfx at a device on their own stack, so the old pointer must be back before
    // another test uses it. Emptying model_effects undoes the registration made in SetUp.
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
        int anomaly;  // its kind, 0 none
        const char* texture;
    };
    // Case and extension make no difference, but the whole stem has to match: "Jump" makes a gate,
    // while "jumpgate.3D" and "fluxes.3D" make nothing.
    const Row rows[] = {
        {"jump.3D", 1, 0, ""},          {"JUMP.3D", 1, 0, ""},           {"Jump", 1, 0, ""},
        {"jumpgate.3D", 0, 0, ""},      {"blackhole.3D", 0, 1, "blackhole.png"},
        {"WORMHOLE.3D", 0, 2, "wormhole.png"}, {"flux.3D", 0, 3, "fluxfield.png"}, {"fluxes.3D", 0, 0, ""},
    };
    // A reference to the manager's own list, not a copy, so the same name shows the entry arriving
    // and leaving.
    auto& anomalies = zrFastParticleManager::instance()->anomalies;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        device.names.clear();
        {
            // The model dies with this inner scope, which lets the checks after it see whether its
            // effects left the manager.
            auto m = load(r.file);
            EXPECT_EQ(int(m->fastEmitters.size()), r.jumpGates);
            EXPECT_EQ(zrFastParticleManager::instance()->systemCount(), r.jumpGates);
            auto* a = static_cast<zrAnomalyFX*>(m->anomaly);
            ASSERT_EQ(a != nullptr, r.anomaly != 0);
            if (a) {
                EXPECT_EQ(a->kind, r.anomaly);
                EXPECT_EQ(anomalies, std::list<zrAnomalyFX*>{a});
                // Fatal on purpose, since front() on an empty vector is undefined.
                ASSERT_FALSE(device.names.empty());
                EXPECT_EQ(device.names.front(), r.texture);
            }
        }
        EXPECT_TRUE(anomalies.empty());
        EXPECT_EQ(zrFastParticleManager::instance()->systemCount(), 0);
    }
}

TEST_F(ModelEffects, NeverOnTheConsoleDevice) {
    GfxCon console;
    gfx = &console;
    for (const char* file : {"jump.3D", "blackhole.3D", "wormhole.3D", "flux.3D"}) {
        auto m = load(file);
        // A mesh proves that the model itself loaded, so the missing effects are not just the
        // result of a failed load.
        EXPECT_NE(m->getMesh(), nullptr);
        EXPECT_EQ(m->anomaly, nullptr);
    }
    EXPECT_EQ(zrFastParticleManager::instance()->systemCount(), 0);
    EXPECT_TRUE(zrFastParticleManager::instance()->anomalies.empty());
}

}  // namespace
