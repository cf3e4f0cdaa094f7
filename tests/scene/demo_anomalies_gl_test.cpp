// The demo world's anomalies on the offscreen device: every region of the
// demo data loads its scene with the real renderer and the effects
// registered, and each location whose model file names an anomaly carries
// that anomaly's body (a black hole's funnel, a flux field's disc), the
// others none.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "effects/effects.h"
#include "render/render.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"
#include "world/world.h"

namespace {

class DemoAnomaliesGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::parse_demo_setup()) << "the demo data did not build";
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        saved = ::gfx;
        ::gfx = gfx.get();
        savedEffects = model_effects;
        model_fx_register();
    }
    void TearDown() override {
        region_unload_all();
        while (group_flush_one()) {
        }
        connect_free();
        object_handles_reset();
        model_effects = savedEffects;
        ::gfx = saved;
        qvgl::DeviceFixture::TearDown();
        resfs_close_all();
    }
    Gfx* saved = nullptr;
    decltype(model_effects) savedEffects{};
};

TEST_F(DemoAnomaliesGl, CaldersBlackHoleAndFluxFieldCarryTheirBodies) {
    const int set = resfs_open("RESLIB1A.RES");
    ASSERT_NE(set, 0);
    ASSERT_TRUE(resource_read_or_exit(set, "connect.dat", connect_read));
    // Location name to the anomaly kind its model carries (0: none).
    std::map<std::string, int> carried;
    for (int i = 0; i < region_count; ++i) {
        region& r = regions[i];
        ASSERT_EQ(region_load(&r, false, false), &r) << r.name();
        for (const region_location& l : region_locations(r)) {
            const auto* m = static_cast<const object_core*>(head_resolve(platform::handle32{l.static_object}));
            ASSERT_NE(m, nullptr);
            const zrModel* model = group_model(group_from_handle(platform::handle32{m->group}));
            ASSERT_NE(model, nullptr);
            const auto* body = static_cast<const zrAnomalyFX*>(model->anomaly);
            carried[connect_string(l.name)] = body ? int{body->kind} : 0;
        }
    }
    EXPECT_EQ(carried["Calder Maw"], 1);   // the funnel and its spews
    EXPECT_EQ(carried["Calder Flux"], 3);  // the flux disc and its jet
    int others = 0;
    for (const auto& [name, kind] : carried)
        if (name != "Calder Maw" && name != "Calder Flux") others += kind != 0;
    EXPECT_EQ(others, 0);
    EXPECT_GE(carried.size(), 8u);
}

}  // namespace
