// Meshes uploaded to the OpenGL device (offscreen): the buffers a built mesh
// makes hold exactly its CPU vertices and indices, and go with the mesh.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "render/mesh/mesh.h"
#include "render/model/model_writer.h"
#include "tests/render/gl_fixture.h"

namespace {

// A cube with a texture pair per corner and a normal per position.
std::vector<uint8_t> cube_file() {
    model_mesh_desc m;
    m.name = "Cube";
    m.boundsMin = {-1, -1, -1};
    m.boundsMax = {1, 1, 1};
    // Bit 0 of i picks the sign of x, bit 1 that of y and bit 2 that of z, so corner 5 (binary
    // 101) is (1, -1, 1).
    for (int i = 0; i < 8; ++i) m.positions.push_back({i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f});
    m.normals = m.positions;
    for (int i = 0; i < 8; ++i) m.uvs.push_back({float(i & 1), float((i >> 1) & 1)});
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& q : quads)
        for (const auto& t : {std::array<int, 3>{q[0], q[1], q[2]}, std::array<int, 3>{q[0], q[2], q[3]}}) {
            const uint16_t a = uint16_t(t[0]), b = uint16_t(t[1]), c = uint16_t(t[2]);
            m.faces.push_back({{a, b, c}, {a, b, c}, 0});
        }
    model_material_desc mat;
    mat.textures.fill("NULLSTRING");
    for (int32_t& tex : mat.record.textures) tex = -1;
    m.materials.push_back(mat);
    model_desc d;
    d.root.mesh = m;
    return model_file_bytes(d).value();
}

// Points the global renderer at the fixture's device, so a mesh built in a test uploads there. The
// inherited member gfx hides the global of the same name, hence the leading :: wherever the global
// is meant.
class MeshGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        saved_ = ::gfx;
        ::gfx = gfx.get();
    }
    // The global goes back before the base class tears down, so it does not outlast the device it
    // points to.
    void TearDown() override {
        ::gfx = saved_;
        DeviceFixture::TearDown();
    }

    std::unique_ptr<zrMesh> built() {
        const std::vector<uint8_t> file = cube_file();
        byte_reader in(file);
        in.take(4 + 2 + 48 + 2);  // magic, version, pivot, child count
        auto mesh = std::make_unique<zrMesh>();
        EXPECT_EQ(mesh->readHeader(in, false), "");
        EXPECT_EQ(mesh->readBody(in, {}), "");
        // Creates the device buffers as well as the geometry, so the header and body have to be
        // read first.
        mesh->buildStrips();
        return mesh;
    }

private:
    Gfx* saved_ = nullptr;
};

TEST_F(MeshGl, TheDevicesBuffersHoldTheBuiltVerticesAndIndices) {
    auto mesh = built();
    // Copied out because the vertex handle is still queried after the mesh is gone.
    const int vb = mesh->vertexBuffer, ib = mesh->indexBuffer;
    ASSERT_GE(vb, 0);
    ASSERT_GE(ib, 0);
    // The byte comparison below takes its length from the CPU array, so both counts must agree
    // before it means anything.
    ASSERT_EQ(gfx->getVertexCount(vb), mesh->uniqueVertexCount);
    ASSERT_EQ(mesh->vertices.size(), size_t(mesh->uniqueVertexCount));
    const void* vertices = gfx->lockVertexBuffer(vb, 0, mesh->uniqueVertexCount, 0);
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(std::memcmp(vertices, mesh->vertices.data(), mesh->vertices.size() * sizeof(zrVertex)), 0);
    gfx->unlockVertexBuffer(vb);
    ASSERT_FALSE(mesh->indices.empty());
    const uint16_t* indices = gfx->lockIndexBuffer(ib, 0, int(mesh->indices.size()));
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(std::memcmp(indices, mesh->indices.data(), mesh->indices.size() * sizeof(uint16_t)), 0);
    gfx->unlockIndexBuffer(ib);

    mesh.reset();  // the buffers go with the mesh
    // A count of 0 for the old handle shows that destroying the mesh released its vertex buffer.
    EXPECT_EQ(gfx->getVertexCount(vb), 0);
}

}  // namespace
