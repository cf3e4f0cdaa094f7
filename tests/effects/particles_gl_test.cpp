// Fixed frames of the base effects on the offscreen device: billboards of
// both blend modes over two textures batched through the manager's ring,
// the same picture after a device reset, and point sprites sized by
// Direct3D's distance rule.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/effects.h"
#include "render/render.h"
#include "tests/effects/effects_gl_fixture.h"

namespace {

using qvtest::screen_x;

constexpr uint32_t kGrey = 0xFF404040u;

class BaseEffectsGl : public qvtest::EffectsGl {
protected:
    void SetUp() override {
        qvtest::EffectsGl::SetUp();
        if (HasFatalFailure()) return;
        // The start-up's hook, so that a device reset lets the manager's buffers go.
        if (!gfxDeviceHooks.releaseEffects) sfx_manager_start();
    }
    // A 16 x 16 texture of one colour.
    int plainTexture(uint32_t argb) {
        const int t = gfx->createTexture(16, 16, nullptr, 21, 1);
        if (t >= 0) writeTexture(t, std::vector<uint32_t>(256, argb));
        return t;
    }
    // A base effect of one billboard of `size` at `at`.
    zrParticleSystem* billboard(const zrVector& at, float size, uint32_t colour, int blend, int texture) {
        auto* e = new zrParticleSystem(1, zrVector(0, 0, 0), blend, "", 0);
        e->texture = texture;
        zrParticle& p = e->particles[0];
        p.flags = 1, p.position = at, p.colour = colour, p.alpha = 255, p.size = size;
        return sfx_manager.add(e);
    }
    void clearGrey() {
        setClear(kGrey);
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    }
    static bool near(uint32_t c, int r, int g, int b, int tolerance = 8) {
        return std::abs(int(c >> 16 & 255) - r) <= tolerance && std::abs(int(c >> 8 & 255) - g) <= tolerance &&
               std::abs(int(c & 255) - b) <= tolerance;
    }
};

// An effect that draws its particles as point sprites of one size.
class sprite_effect : public zrParticleSystem {
public:
    sprite_effect(float side, int texture) : zrParticleSystem(0, zrVector(0, 0, 0), 0, "", 0), side(side) {
        this->texture = texture;
    }
    void add(const zrVector& at) {
        zrParticle p;
        p.flags = 1, p.position = at, p.colour = 0xFFFFFFFFu, p.alpha = 255, p.size = side;
        particles.push_back(p);
    }
    void queueBatch() override {}
    void renderCustom() override {
        float f = side;
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        sfx_current_manager->device->set_render_state(154, bits);  // the point size
        drawPointSprites();
    }
    float side;
};

TEST_F(BaseEffectsGl, BothBlendModesOverTwoTexturesAndTheSamePictureAfterAReset) {
    const int solid = plainTexture(0xFFFFFFFFu), half = plainTexture(0x80FFFFFFu);
    ASSERT_GE(solid, 0);
    ASSERT_GE(half, 0);
    // Added red over the grey on the left; green half over it on the right.
    billboard(zrVector(-6, 0, 30), 4, 0xFFFF0000u, 0, solid);
    billboard(zrVector(6, 0, 30), 4, 0xFF00FF00u, 1, half);
    const int left = screen_x(-6, 30), right = screen_x(6, 30);
    const int probes[4][2] = {{left, 300}, {right, 300}, {400, 300}, {left, 300 - 60}};
    auto picture = [&] {
        clearGrey();
        frame();
        std::vector<uint32_t> seen;
        for (const auto& p : probes) seen.push_back(backPixel(p[0], p[1]));
        return seen;
    };
    const std::vector<uint32_t> before = picture();
    EXPECT_TRUE(near(before[0], 255, 64, 64)) << std::hex << before[0];  // added: the grey stays under the red
    EXPECT_TRUE(near(before[1], 32, 160, 32)) << std::hex << before[1];  // blended by the texture's half alpha
    EXPECT_TRUE(near(before[2], 64, 64, 64, 2)) << std::hex << before[2];
    EXPECT_TRUE(near(before[3], 64, 64, 64, 2)) << std::hex << before[3];

    zrMatrix projection, identity;
    gfx->getPM(&projection);
    ASSERT_TRUE(gfx->resetDevice());
    EXPECT_EQ(sfx_manager.quadBuffer, 0u);  // the ring went with the device's default pool
    // Textures made from memory come back blank: their texels are the test's own.
    writeTexture(solid, std::vector<uint32_t>(256, 0xFFFFFFFFu));
    writeTexture(half, std::vector<uint32_t>(256, 0x80FFFFFFu));
    // The reset sets the device's transforms back; a frame's camera sets them again.
    gfx->setPM(&projection);
    gfx->setWVM(&identity);
    gfx->setMWM(&identity);
    const std::vector<uint32_t> after = picture();
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE(near(after[i], int(before[i] >> 16 & 255), int(before[i] >> 8 & 255), int(before[i] & 255), 2))
            << i << ": " << std::hex << before[i] << " then " << after[i];
}

// Direct3D's sprite: the viewport's height x size / distance pixels across,
// the texture spread over it whole.
TEST_F(BaseEffectsGl, PointSpritesShrinkWithTheirDistance) {
    const int solid = plainTexture(0xFFFFFFFFu);
    ASSERT_GE(solid, 0);
    auto* sprites = new sprite_effect(0.5f, solid);
    sprites->add(zrVector(0, 0, 30));   // 600 x 0.5 / 30: 10 pixels
    sprites->add(zrVector(10, 0, 60));  // 5 pixels
    sfx_manager.add(sprites);
    setClear(0xFF000000u);
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    frame();
    const LitArea nearer = litArea(370, 270, 430, 330);
    EXPECT_NEAR(nearer.right - nearer.left + 1, 10, 1);
    EXPECT_NEAR(nearer.bottom - nearer.top + 1, 10, 1);
    EXPECT_NEAR(nearer.count, 100, 20);  // lit all over: the texture spans the sprite
    const int x = screen_x(10, 60);
    const LitArea farther = litArea(x - 20, 280, x + 20, 320);
    EXPECT_NEAR(farther.right - farther.left + 1, 5, 1);
    EXPECT_NEAR(farther.bottom - farther.top + 1, 5, 1);
}

}  // namespace
