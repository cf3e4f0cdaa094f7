/*
 * Runs the base particle effects and their manager against a device that only records calls, so
 * batching, buffer use and parameters can be checked by number. The fixture's tests fill a local
 * manager with effects, mostly run whole frames through it, and then read the recorded locks and
 * draws. Both the recordings and the manager's vertex cursor carry over from frame to frame, so a
 * test clears the records it wants to count afresh. The tests without the fixture work on single
 * effects: their billboards, parameters, transform and deletion at exit.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "effects/effects.h"

namespace {

// Records what the effects do on the device; locks hand out real memory.
class recording_sfx_device : public sfx_device {
public:
    struct lock_call {
        uint32_t buffer;
        int offset, bytes;
        unsigned flags;
    };
    struct draw_call {
        bool points;
        int base, vertices, count;
    };
    uint32_t create_buffer(buffer_kind kind, int bytes) override {
        memory.emplace_back(size_t(bytes));
        kinds.push_back(kind);
        ++created;
        // Handles are the index plus one, which keeps 0 free to mean "no buffer"; lock() takes the
        // one off again. Released buffers stay in memory, so a handle is never reused.
        return uint32_t(memory.size());
    }
    void release_buffer(uint32_t) override { ++released; }
    void* lock(uint32_t buffer, int offset, int bytes, unsigned flags) override {
        // Recorded before the failure check, so a refused lock still shows up in the list.
        locks.push_back({buffer, offset, bytes, flags});
        if (fail_locks) return nullptr;
        return memory[buffer - 1].data() + offset;
    }
    void unlock(uint32_t) override {}
    void set_alpha_test(bool) override {}
    void set_point_sprites(bool on, bool) override { sprites.push_back(on); }
    // Stored as format then stride, the reverse of the order of the arguments.
    void set_stream(uint32_t, int stride, unsigned fvf) override { streams.push_back({int(fvf), stride}); }
    void draw_quads(uint32_t, int base, int vertices, int quads) override {
        draws.push_back({false, base, vertices, quads});
    }
    void draw_points(int start, int count) override { draws.push_back({true, start, count, count}); }

    std::vector<std::vector<uint8_t>> memory;
    std::vector<buffer_kind> kinds;
    std::vector<lock_call> locks;
    std::vector<draw_call> draws;
    std::vector<bool> sprites;
    std::vector<std::pair<int, int>> streams;
    int created = 0, released = 0;
    bool fail_locks = false;
};

class SfxManagerTest : public ::testing::Test {
protected:
    void SetUp() override { manager.device = &device; }
    // Clears the manager while the recording device is still there to take its calls. The current
    // manager is a global that a test may have pointed at this fixture's manager, which is about
    // to be destroyed.
    void TearDown() override {
        manager.clearAll();
        sfx_current_manager = &sfx_manager;
    }
    // A base effect of `count` live billboards.
    zrParticleSystem* effect(int count, int blend, int texture) {
        auto* e = manager.add(new zrParticleSystem(count, zrVector(0, 0, 0), blend, nullptr, 0));
        // Respawning gives the particles a visible alpha; with an alpha of 0 the effect would be
        // deleted by the first update.
        e->respawnAll();
        e->texture = texture;
        return e;
    }
    // Updating comes before queueing, so an effect that ends in this frame is already deleted and
    // adds no quads to the buckets.
    void frame() {
        manager.resetTransformAll();
        manager.updateAll();
        manager.queueAll();
        manager.renderAll();
    }

    recording_sfx_device device;
    zrSFXManager manager;
};

}  // namespace

TEST_F(SfxManagerTest, BucketsByBlendAndTextureDrawInChunksOf48) {
    effect(30, 0, 7);
    effect(19, 0, 7);  // joins the first bucket: 49 quads
    effect(5, 1, 7);   // the same texture, alpha blended: a bucket of its own
    frame();
    ASSERT_EQ(manager.batches.size(), 2u);
    EXPECT_EQ(manager.batches[0].quads.size(), 49u);
    EXPECT_EQ(manager.batches[1].quads.size(), 5u);
    ASSERT_EQ(device.draws.size(), 3u);
    EXPECT_EQ(device.draws[0].count, 48);
    EXPECT_EQ(device.draws[0].vertices, 192);
    EXPECT_EQ(device.draws[1].count, 1);
    // The chunk before held 48 quads of 4 vertices, so this one starts at 192. It draws a single
    // quad yet still takes a full 192 slots, which is why the next base is 384 and the cursor ends
    // at 576.
    EXPECT_EQ(device.draws[1].base, 192);
    EXPECT_EQ(device.draws[2].count, 5);
    EXPECT_EQ(device.draws[2].base, 384);
    EXPECT_EQ(manager.vertexCursor, 576);
    // Each chunk locks 192 quad vertices at the cursor.
    ASSERT_EQ(device.locks.size(), 4u);  // the index fill, then three chunks
    EXPECT_EQ(device.locks[1].offset, 0);
    // 192 vertices of 24 bytes each.
    EXPECT_EQ(device.locks[1].bytes, 4608);
    // The lock at the start of the ring discards the old contents. Later ones promise not to touch
    // vertices already handed to the device, so it need not wait for earlier draws.
    EXPECT_EQ(device.locks[1].flags, unsigned(SFX_LOCK_DISCARD));
    EXPECT_EQ(device.locks[2].offset, 192 * 24);
    EXPECT_EQ(device.locks[2].flags, unsigned(SFX_LOCK_NOOVERWRITE));
    // The index buffer holds 4i, 4i+1, 4i+2, 4i, 4i+2, 4i+3.
    const auto* index = reinterpret_cast<const uint16_t*>(device.memory[manager.quadIndices - 1].data());
    // Entries 6 to 11 belong to the second quad, i = 1, whose vertices are 4 to 7.
    EXPECT_EQ(std::vector<uint16_t>(index + 6, index + 12), (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));
    // A second frame empties and reuses the buckets.
    frame();
    EXPECT_EQ(manager.batches.size(), 2u);
    EXPECT_EQ(manager.batches[0].quads.size(), 49u);
}

// The ring holds 8 x 192 = 1536 vertices. 48 x 9 quads need nine chunks, so the eighth starts at
// 1344 and the ninth wraps to 0, leaving the cursor at 192.
TEST_F(SfxManagerTest, TheRingWrapsAfterEightChunksAndDiscards) {
    effect(48 * 9, 0, 1);
    frame();
    ASSERT_EQ(device.draws.size(), 9u);
    EXPECT_EQ(device.draws[7].base, 1344);
    EXPECT_EQ(device.draws[8].base, 0);
    EXPECT_EQ(device.locks.back().flags, unsigned(SFX_LOCK_DISCARD));
    EXPECT_EQ(manager.vertexCursor, 192);

    // A failed lock skips its chunk and the ring still moves on.
    device.draws.clear();
    device.fail_locks = true;
    frame();
    EXPECT_TRUE(device.draws.empty());
    // Nine skipped chunks still advance the cursor: 192 + 9 x 192 = 1920, which is 384 past the
    // ring's 1536.
    EXPECT_EQ(manager.vertexCursor, 384);
}

TEST_F(SfxManagerTest, UpdateDeletesSpentEffectsAndRemoveIgnoresNullAndAbsent) {
    zrParticleSystem* spent = effect(3, 0, 1);
    // With no particles at all, this effect counts as spent on its first update.
    zrParticleSystem* empty = manager.add(new zrParticleSystem(0, zrVector(0, 0, 0), 0, nullptr, 0));
    zrParticleSystem* kept = effect(2, 0, 1);
    for (zrParticle& p : spent->particles) p.alpha = 0;
    // Copied now because the frame deletes the effect, after which its own handle field can't be
    // read.
    const platform::handle32 spent_handle = spent->handle;
    EXPECT_EQ(zrSFXManager::fromHandle(spent_handle), spent);
    (void)empty;
    frame();
    ASSERT_EQ(manager.effects.size(), 1u);
    EXPECT_EQ(manager.effects.front(), kept);
    EXPECT_EQ(zrSFXManager::fromHandle(spent_handle), nullptr);  // a stale reference resolves to nothing
    EXPECT_EQ(manager.batches[0].quads.size(), 2u);

    manager.remove(nullptr);
    // Lives on the stack and was never added, so remove() must leave it alone rather than delete
    // it.
    zrParticleSystem outside(1, zrVector(0, 0, 0), 0, nullptr, 0);
    manager.remove(&outside);
    EXPECT_EQ(manager.effects.size(), 1u);
    manager.remove(kept);
    EXPECT_TRUE(manager.effects.empty());
    // A record's 32-bit reference: the global manager's effect, once.
    zrParticleSystem* global = sfx_manager.add(new zrParticleSystem(1, zrVector(0, 0, 0), 0, nullptr, 0));
    // The same reference is used twice below: the first call deletes the effect, the second finds
    // a stale handle and does nothing, as does 0.
    const int32_t reference = int32_t(global->handle.raw);
    sfx_remove_reference(reference);
    EXPECT_TRUE(sfx_manager.effects.empty());
    sfx_remove_reference(reference);
    sfx_remove_reference(0);
    manager.remove(kept);  // on an empty list: nothing
}

TEST_F(SfxManagerTest, ReleaseDropsTheBuffersAndTheNextFrameMakesThemAgain) {
    effect(10, 0, 1);
    frame();
    // One vertex buffer and one index buffer.
    EXPECT_EQ(device.created, 2);
    manager.releaseDeviceObjects();
    EXPECT_EQ(device.released, 2);
    EXPECT_EQ(manager.quadBuffer, 0u);
    EXPECT_EQ(manager.effects.size(), 1u);
    device.locks.clear();
    frame();
    EXPECT_EQ(device.created, 4);
    // The new index buffer has to be filled again, then the ten quads take one chunk. That chunk
    // goes at 192, where the first frame left the cursor.
    ASSERT_EQ(device.locks.size(), 2u);
    EXPECT_EQ(device.locks[1].flags, unsigned(SFX_LOCK_NOOVERWRITE));  // the cursor was not reset
}

TEST_F(SfxManagerTest, PointSpritesWriteOneVertexPerLiveParticle) {
    // drawPointSprites() finds its device through the current manager, not through the manager
    // that owns the effect.
    sfx_current_manager = &manager;
    zrParticleSystem* e = effect(200, 0, 1);
    // One dead particle leaves 199 to draw. Live ones are packed together, so the first draw is a
    // full 192 and the second has 7; a slot kept for the dead one would give 191 and 8.
    e->particles[0].flags = 0;
    e->drawPointSprites();
    ASSERT_EQ(device.draws.size(), 2u);  // 192 slots, then the rest
    EXPECT_TRUE(device.draws[0].points);
    EXPECT_EQ(device.draws[0].count, 192);
    EXPECT_EQ(device.draws[1].count, 7);
    EXPECT_EQ(device.streams.front(), (std::pair<int, int>{int(SFX_FVF_POINT), 16}));
    EXPECT_EQ(device.sprites.front(), true);
    // The sprite state is switched off again after drawing, so it does not leak into whatever is
    // drawn next.
    EXPECT_EQ(device.sprites.back(), false);
}

TEST(SfxParticles, BillboardsFaceTheCameraWithTheParticleColour) {
    zrParticleSystem e(1, zrVector(0, 0, 0), 0, nullptr, 0);
    zrParticle& p = e.particles[0];
    p.flags = 1, p.position = zrVector(10, 0, 0), p.size = 2, p.alpha = 127.6f, p.colour = 0x11223344;
    e.buildBillboards();  // no renderer: the view is the identity
    const zrParticleQuad& q = e.quads[0];
    // The corners lie half the size from the centre: 10 - 1 = 9 here, and 10 + 1 = 11 at the
    // opposite corner.
    EXPECT_FLOAT_EQ(q.corner[0].x, 9);
    EXPECT_FLOAT_EQ(q.corner[0].y, -1);
    EXPECT_FLOAT_EQ(q.corner[2].x, 11);
    EXPECT_FLOAT_EQ(q.corner[2].y, 1);
    // The particle's alpha replaces the colour's own top byte: 127.6 rounds to 128, or 0x80, and
    // 0x11 is dropped.
    EXPECT_EQ(q.colour, 0x80223344u);
}

TEST(SfxParticles, ReadParametersTakesTextureBlendAndCount) {
    std::istringstream in(
        "[ship.Manual.a]\nTexture=none.tga\nBlendMode=alphablend\nNumParticles=12\n"
        "[ship.Manual.b]\nBlendMode=Other\n"
        "[ship.Manual.huge]\nNumParticles=99999999\n");
    qvsfx_read(in);
    zrParticleSystem e(4, zrVector(0, 0, 0), 0, "x.tga", 0);
    EXPECT_EQ(e.readParameters("ship", "missing"), -1);
    EXPECT_EQ(e.textureName, "x.tga");
    // Section names match in any case.
    EXPECT_EQ(e.readParameters("SHIP", "A"), 0);
    EXPECT_EQ(e.textureName, "none.tga");
    EXPECT_EQ(e.blendMode, 1);
    EXPECT_EQ(e.particles.size(), 12u);
    EXPECT_EQ(e.quads.size(), 12u);
    // A section that is found does not keep earlier values: an unknown blend name gives mode 0,
    // and a missing count gives an empty pool.
    EXPECT_EQ(e.readParameters("ship", "b"), 0);
    EXPECT_EQ(e.blendMode, 0);
    EXPECT_TRUE(e.particles.empty());  // no NumParticles: the pool is emptied
    EXPECT_FALSE(e.update());
    EXPECT_EQ(e.readParameters("ship", "huge"), 0);
    // The count is capped at 16384, so a wild value in a file can't ask for a huge pool.
    EXPECT_EQ(e.particles.size(), 16384u);

    e.writeParameters("ship", "out");
    const sfxMod* out = sfx_find_mod("ship", "Manual", "out");
    EXPECT_STREQ(sfx_get_param(out, "NumParticles"), "16384");
    EXPECT_STREQ(sfx_get_param(out, "BlendMode"), "AddAlpha");
    // The parameter tree is global, so sections left in it would be visible to later tests.
    sfx_tree.clear();
}

TEST(SfxParticles, TheNodeFollowsAMatrix) {
    zrMatrix m;
    // Elements 12 to 14 hold the translation; added to the node's offset of (1, 0, 0), x becomes 5
    // + 1 = 6.
    m.m[12] = 5, m.m[13] = 6, m.m[14] = 7;
    zrParticleSystem e(1, zrVector(1, 0, 0), 0, nullptr, 0);
    e.followMatrix(&m);
    EXPECT_FLOAT_EQ(e.getWorldPosition().x, 6);
    EXPECT_FLOAT_EQ(e.getWorldPosition().z, 7);
    // The effect follows the matrix itself, not a copy: resetTransform() picks up the new value
    // and x falls to 0 + 1. The matrix must therefore outlive its use by the effect.
    m.m[12] = 0;
    e.resetTransform();
    EXPECT_FLOAT_EQ(e.getWorldPosition().x, 1);
    e.respawnAll();
    EXPECT_FLOAT_EQ(e.particles[0].position.x, 1);
    EXPECT_GE(e.particles[0].alpha, 55);
    EXPECT_LE(e.particles[0].alpha, 254);
    EXPECT_EQ(std::string(sfx_type_names[20]), "Spiral");
    // Halves round to the even neighbour, so 2.5 goes down and 3.5 goes up.
    EXPECT_EQ(sfx_round(2.5f), 2);
    EXPECT_EQ(sfx_round(3.5f), 4);
    const zrVector d = sfx_random_direction();
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-5f);
}

// Effects still alive when the program ends are deleted by the global
// manager's destructor; each leaves the handle table then, which must
// outlive the manager.
TEST(SfxParticlesDeathTest, EffectsAliveAtExitLeaveCleanly) {
    // The statement runs in a child process, where std::exit runs the destructors of globals. A
    // crash in one of them would spoil the exit code of 0 expected here.
    EXPECT_EXIT(
        {
            sfx_manager.add(new zrParticleSystem(1, zrVector(0, 0, 0), 0, nullptr, 0));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
