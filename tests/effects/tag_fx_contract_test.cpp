// The tag effects' shock waves, sparks and beams are effects of the manager, tuned
// by their sections, and releasing a tag's reference removes them; the
// effects still standing in are recorded and released as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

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

// A light tag makes a spot light with the tag's cone, range, colour and
// switch, attached to the node; an arc follows its node through the node's
// own anchor when it has one, else the node; a renderer that draws nothing
// gets neither.
TEST(TagEffectContracts, SpotLightsAndArcsAreEffectsOfTheManager) {
    tag_fx_register();
    TagContractGfx drawing;
    Gfx* saved = ::gfx;
    ::gfx = &drawing;
    const size_t before = sfx_manager.effects.size();
    zrModel node;
    node.worldMatrix.setTranslation(zrVector(0, 100, 0));

    const int32_t spot = render_import.createSpotlight(&node, zrVector(0, -5, 0), zrVector(0, -20, 0), 0.7f, 40,
                                                       0xFFFFF0C8u, true);
    auto* light = dynamic_cast<zrLight*>(tag_contract_effect(spot));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->params.range, 40.0f);
    EXPECT_EQ(light->params.coneAngle, 0.7f);
    EXPECT_EQ(light->params.colour, 0xFFFFF0C8u);
    EXPECT_TRUE(light->params.castsLight);
    EXPECT_EQ(light->params.direction.y, -20.0f);
    EXPECT_EQ(light->textureName, "flare3.bmp");
    EXPECT_EQ(light->getWorldPosition().y, 95.0f);

    const int32_t loose = render_import.createElectricity(&node, zrVector(1, 0, 0), zrVector(2, 0, 0), 0.3f, 12, 0.4f,
                                                          0.5f, "beam19.tga");
    auto* arc = dynamic_cast<zrElectricity*>(tag_contract_effect(loose));
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->params.endPoint.x, 2.0f);
    EXPECT_EQ(arc->params.thickness, 0.3f);
    EXPECT_EQ(arc->params.alphaSpeed, 12.0f);
    EXPECT_EQ(arc->params.spread, 0.4f);
    EXPECT_EQ(arc->params.animStrength, 0.5f);
    EXPECT_EQ(arc->textureName, "beam19.tga");
    EXPECT_EQ(arc->anchor, nullptr);
    EXPECT_EQ(arc->getWorldPosition().y, 100.0f);

    // The node's own anchor is held by the arc, and outlives the node's
    // letting go of it until the arc goes.
    node.shareEffectAnchor(true);
    EffectAnchor* anchor = node.effectAnchor;
    const int32_t held = render_import.createElectricity(&node, zrVector(0, 0, 0), zrVector(0, 1, 0), 0.3f, 12, 0.4f,
                                                         0.5f, "beam19.tga");
    auto* heldArc = dynamic_cast<zrElectricity*>(tag_contract_effect(held));
    ASSERT_NE(heldArc, nullptr);
    EXPECT_EQ(heldArc->anchor, anchor);
    EXPECT_EQ(anchor->refCount, 1);
    node.shareEffectAnchor(false);
    EXPECT_EQ(anchor->node, nullptr);
    heldArc->updatePosition();
    EXPECT_EQ(heldArc->getWorldPosition().y, 100.0f) << "the last place kept";
    EXPECT_EQ(sfx_manager.effects.size(), before + 3);

    for (int32_t reference : {spot, loose, held}) tag_release_effect(reference);
    EXPECT_EQ(sfx_manager.effects.size(), before);

    ::gfx = nullptr;
    EXPECT_EQ(render_import.createSpotlight(&node, zrVector(0, 0, 0), zrVector(0, -1, 0), 0.7f, 40, 0, true), 0);
    EXPECT_EQ(render_import.createElectricity(&node, zrVector(0, 0, 0), zrVector(0, 1, 0), 1, 1, 1, 1, ""), 0);
    EXPECT_EQ(sfx_manager.effects.size(), before);
    ::gfx = saved;
    tag_fx_reset();
}

// A child node's world matrix holds only its place in the model (the scene
// puts the object's placement into the root's after each draw): an effect on
// a child follows the node's whole transform of its last draw once it has
// one, and its place in the model before; on the root, its world matrix.
TEST(TagEffectContracts, AnEffectOnAChildNodeFollowsItsLastDrawInTheScene) {
    tag_fx_register();
    TagContractGfx drawing;
    Gfx* saved = ::gfx;
    ::gfx = &drawing;
    zrModel root, child;
    child.parent = &root;
    child.worldMatrix.setTranslation(zrVector(0, 100, 0));
    root.worldMatrix.setTranslation(zrVector(0, 0, 7000));
    const int32_t spot = render_import.createSpotlight(&child, zrVector(0, -5, 0), zrVector(0, -20, 0), 0.7f, 40,
                                                       0xFFFFF0C8u, true);
    auto* light = dynamic_cast<zrLight*>(tag_contract_effect(spot));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->getWorldPosition().y, 95.0f) << "not drawn yet: its place in the model";
    child.sceneMatrix.setTranslation(zrVector(5000, 100, 0));  // as its draw leaves it
    light->updatePosition();
    EXPECT_EQ(light->getWorldPosition().x, 5000.0f);
    EXPECT_EQ(light->getWorldPosition().y, 95.0f);
    const int32_t onRoot = render_import.createSpotlight(&root, zrVector(0, 0, 0), zrVector(0, -1, 0), 0.7f, 40,
                                                         0xFFFFFFFFu, false);
    auto* rootLight = dynamic_cast<zrLight*>(tag_contract_effect(onRoot));
    ASSERT_NE(rootLight, nullptr);
    root.sceneMatrix.setTranslation(zrVector(1, 2, 3));  // the root's world matrix is the placement already
    rootLight->updatePosition();
    EXPECT_EQ(rootLight->getWorldPosition().z, 7000.0f);
    for (int32_t reference : {spot, onRoot}) tag_release_effect(reference);
    ::gfx = saved;
    tag_fx_reset();
}

// Every tunables name the demo explosion definitions give (demo.effect.mod)
// has its section in the demo qvsfx.ini, and the ring, sphere or sparks it
// makes draws with a texture and fades out, so wrecks do not gather effects.
TEST(TagEffectContracts, TheDemoExplosionsNameTunedEffectsThatEnd) {
    tag_fx_register();
    TagContractGfx drawing;
    Gfx* saved = ::gfx;
    ::gfx = &drawing;
    std::ifstream tunables(QV_SOURCE_DIR "/data/files/working/qvsfx.ini", std::ios::binary);
    ASSERT_TRUE(tunables);
    qvsfx_read(tunables);
    std::ifstream definitions(QV_SOURCE_DIR "/data/files/working/qvxpl.ini", std::ios::binary);
    ASSERT_TRUE(definitions);
    const std::pair<const char*, int> kinds[] = {{"shockwave", 2}, {"shockwave3d", 3}, {"smoke", 4}, {"sparks", 5}};
    int named = 0;
    for (std::string line; std::getline(definitions, line);) {
        // mesh,size,model.effect.mod,...
        const size_t first = line.find(','), second = first == std::string::npos ? first : line.find(',', first + 1);
        if (line.empty() || line[0] == ';' || line[0] == '[' || second == std::string::npos) continue;
        const std::string name = line.substr(second + 1, line.find(',', second + 1) - second - 1);
        if (name.empty()) continue;
        SCOPED_TRACE(name);
        const size_t dot = name.find('.'), last = name.rfind('.');
        ASSERT_NE(dot, last);
        const std::string model = name.substr(0, dot), effect = name.substr(dot + 1, last - dot - 1),
                          mod = name.substr(last + 1);
        int kind = 0;
        for (const auto& [word, k] : kinds)
            if (effect == word) kind = k;
        ASSERT_NE(kind, 0);
        EXPECT_NE(zrSFXBase::findMod(model.c_str(), sfx_type_names[kind == 2 ? 7 : kind == 3 ? 11 : kind == 4 ? 2 : 1],
                                     mod.c_str()),
                  nullptr);
        const int32_t reference =
            render_import.createTagEffect(kind, nullptr, zrVector(0, 0, 0), model.c_str(), mod.c_str());
        zrParticleSystem* e = tag_contract_effect(reference);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->textureName.empty());
        if (auto* ring = dynamic_cast<zrShockWave*>(e)) {
            EXPECT_GT(ring->params.outerRadius, ring->params.innerRadius);
            EXPECT_GT(ring->params.innerAlphaSpeed, 0);
            EXPECT_GT(ring->params.outerAlphaSpeed, 0);
        } else if (auto* sphere = dynamic_cast<zrShockWave3D*>(e)) {
            EXPECT_GT(sphere->params.radiusSpeed, 0);
            EXPECT_GT(sphere->params.alphaSpeed, 0);
        } else if (auto* sparks = dynamic_cast<zrSparks*>(e)) {
            EXPECT_FALSE(sparks->params.alwaysAlive);
            EXPECT_GT(sparks->particles.size(), 1u);
            EXPECT_FALSE(sparks->params.flareTexture.empty());
        } else if (auto* smoke = dynamic_cast<zrSmoke*>(e)) {
            EXPECT_FALSE(smoke->params.alwaysAlive);
        }
        tag_release_effect(reference);
        ++named;
    }
    EXPECT_GE(named, 8);
    ::gfx = saved;
    tag_fx_reset();
    sfx_tree.clear();
}
