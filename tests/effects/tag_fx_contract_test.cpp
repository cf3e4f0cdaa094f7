// The tag effects' shock waves, sparks and beams are effects of the manager, tuned
// by their sections, and releasing a tag's reference removes them; the
// effects still standing in are recorded and released as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "effects/effects.h"
#include "render/render.h"

namespace {

// A renderer that says it draws, as the game's does.
class TagContractGfx : public GfxCon {
public:
    bool isD3D() override { return true; }
};

zrParticleSystem* tag_contract_effect(int32_t reference) {
    return zrSFXManager::fromHandle(platform::handle32{uint32_t(reference)});
}

TEST(TagEffectContracts, ShockWavesAndBeamsLiveInTheManagerUntilReleased) {
    tag_fx_register();
    TagContractGfx drawing;
    Gfx* saved = ::gfx;
    ::gfx = &drawing;
    std::istringstream in("[fighter.Laser.ENGINE]\nTexture=beam7.tga\nLength=8\nEndAlphaSpeed=0\n"
                          "[ship.ShockWave.boom]\nOuterRadius=5\n[ship.ShockWave3D.boom]\nRadius=4\n");
    qvsfx_read(in);
    const size_t before = sfx_manager.effects.size();

    const int32_t beam = trail_fx_beam(nullptr, zrVector(0, 0, -5), zrVector(0, 0, -15), "fighter", "ENGINE");
    auto* laser = dynamic_cast<zrLaser*>(tag_contract_effect(beam));
    ASSERT_NE(laser, nullptr);
    EXPECT_FLOAT_EQ(laser->params.endPoint.z, -13);  // 8 from the tag's point, along the tag
    EXPECT_EQ(laser->params.endAlphaSpeed, 0.0f);
    EXPECT_EQ(laser->params.startAlphaSpeed, 250.0f);  // the section's reading starts from the defaults

    const int32_t ring = render_import.createTagEffect(2, nullptr, zrVector(1, 2, 3), "ship", "boom");
    auto* wave = dynamic_cast<zrShockWave*>(tag_contract_effect(ring));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->params.outerRadius, 5.0f);
    EXPECT_FLOAT_EQ(wave->getLocalOffset().z, 3);
    const int32_t sphere = render_import.createTagEffect(3, nullptr, zrVector(0, 0, 0), "ship", "boom");
    auto* wave3d = dynamic_cast<zrShockWave3D*>(tag_contract_effect(sphere));
    ASSERT_NE(wave3d, nullptr);
    EXPECT_EQ(wave3d->params.radius, 4.0f);
    // Without a section: the defaults and "shock7.tga".
    const int32_t plain = render_import.createTagEffect(2, nullptr, zrVector(0, 0, 0), "ship", "none");
    ASSERT_NE(tag_contract_effect(plain), nullptr);
    EXPECT_EQ(tag_contract_effect(plain)->textureName, "shock7.tga");
    EXPECT_EQ(sfx_manager.effects.size(), before + 4);  // and the sparks below

    const int32_t sparks = render_import.createTagEffect(5, nullptr, zrVector(0, 0, 0), "ship", "none");
    auto* spark = dynamic_cast<zrSparks*>(tag_contract_effect(sparks));
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->particles.size(), 1u);
    EXPECT_EQ(spark->textureName, "particle_fire1.tga");
    const int32_t smoke = render_import.createTagEffect(4, nullptr, zrVector(0, 0, 0), "ship", "boom");
    auto* puffs = dynamic_cast<zrSmoke*>(tag_contract_effect(smoke));
    ASSERT_NE(puffs, nullptr);
    EXPECT_EQ(puffs->textureName, "particle_smoke1.tga");
    EXPECT_EQ(puffs->particles.size(), 10u);

    for (int32_t reference : {beam, ring, sphere, plain, sparks, smoke}) tag_release_effect(reference);
    EXPECT_EQ(sfx_manager.effects.size(), before);
    EXPECT_EQ(tag_contract_effect(ring), nullptr);
    tag_fx_release(ring);  // a stale reference removes nothing
    EXPECT_EQ(sfx_manager.effects.size(), before);

    // A renderer that draws nothing (a server) never runs the passes: its
    // tags get the recorded stand-ins, which nothing has to end.
    ::gfx = nullptr;
    const int32_t standIn = render_import.createTagEffect(2, nullptr, zrVector(0, 0, 0), "ship", "boom");
    const int32_t standInBeam = trail_fx_beam(nullptr, zrVector(0, 0, 0), zrVector(0, 0, 1), "fighter", "ENGINE");
    EXPECT_EQ(tag_contract_effect(standIn), nullptr);
    EXPECT_EQ(tag_contract_effect(standInBeam), nullptr);
    EXPECT_EQ(sfx_manager.effects.size(), before);
    EXPECT_EQ(tag_fx_log.live.size(), 2u);

    ::gfx = saved;
    tag_fx_reset();
    sfx_tree.clear();
}

}  // namespace
