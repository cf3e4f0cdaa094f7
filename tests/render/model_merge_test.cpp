// Node merging on the console device: the merged mesh's layout (running
// offsets of positions, faces, materials and texture pairs), tags moved onto
// the root, children deleted or let go, the cases that stay unmerged, and a
// merged model drawing the same world triangles as its unmerged twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "render/gfx_con.h"
#include "render/model/model.h"
#include "render/model/model_writer.h"
#include "tests/render/console_models.h"
#include "tests/support/box_node.h"

namespace {

using qvtest::box_node;

class ModelMerge : public ConsoleModels {};

// A node of `positions` points on a line and `faces` faces over them, with
// its mesh made by hand (not built, not cached) so a test can arrange the
// tree before merging it.
zrModel* hand_node(const char* name, int positions, int faces, vec3f at, int materials = 1) {
    auto* node = new zrModel;
    auto* m = new zrMesh;
    m->name = name;
    m->vertexCount = positions;
    m->faceCount = faces;
    m->uvCount = positions;
    m->materialCount = materials;
    for (int i = 0; i < positions; ++i) {
        const float p[3] = {float(i), 0, 0};
        uint32_t w[3];
        std::memcpy(w, p, sizeof w);
        m->positions.insert(m->positions.end(), w, w + 3);
        m->normals.insert(m->normals.end(), {0, 1, 0});
        m->uvs.insert(m->uvs.end(), {float(i), 0});
    }
    for (int f = 0; f < faces; ++f) {
        const auto a = uint16_t(f % positions), b = uint16_t((f + 1) % positions), c = uint16_t((f + 2) % positions);
        m->faces.push_back({{a, b, c}, {a, b, c}, uint16_t(f % materials)});
    }
    for (int i = 0; i < materials; ++i) {
        zrMaterial mat{};
        for (int32_t& t : mat.textures) t = -1;
        mat.colours[0] = uint32_t(std::hash<std::string>{}(name)) + uint32_t(i);  // distinct across nodes
        m->materials.push_back(mat);
    }
    m->sections.assign(size_t(materials), zrSection{});
    for (const zrFace& f : m->faces) ++m->sections[f.material].primitiveCount;
    m->refCount = 1;
    node->mesh = m;
    node->pivot.setTranslation({at.x, at.y, at.z});
    return node;
}

zrTag tag_at(const char* text, zrVector p) {
    zrTag t;
    parseTag(&t, text);
    t.pointCount = 1;
    t.points[0] = p;
    return t;
}

TEST_F(ModelMerge, TheTreeBecomesOneMeshAtRunningOffsets) {
    // Root 4 positions / 2 faces; children 8/12 and 12/20, the second turned
    // 90 degrees about y; the first carries a tag, the root one of its own.
    std::unique_ptr<zrModel> root(hand_node("Root", 4, 2, {0, 0, 0}));
    zrModel* a = hand_node("A", 8, 12, {10, 0, 0});
    zrModel* b = hand_node("B", 12, 20, {0, 5, 0}, 2);
    b->pivot.m[0] = 0, b->pivot.m[2] = -1, b->pivot.m[8] = 1, b->pivot.m[10] = 0;
    root->addChild(a);
    root->addChild(b);
    zrTag own = tag_at("/ENGINE", {1, 2, 3});
    root->addTag(&own);
    zrTag gun = tag_at("/GUN:0,LEFT", {1, 0, 0});
    a->addTag(&gun);
    zrModel* extra = hand_node("Extra", 3, 1, {0, 0, 7});
    root->attachChild(extra);  // from outside: let go, not deleted

    ASSERT_TRUE(root->mergeTree());
    const zrMesh* m = root->getMesh();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "Optimized");
    EXPECT_EQ(root->getChildCount(), 0);
    EXPECT_EQ(m->vertexCount, 4 + 8 + 12 + 3);
    EXPECT_EQ(m->faceCount, 2 + 12 + 20 + 1);
    EXPECT_EQ(m->materialCount, 1 + 1 + 2 + 1);
    EXPECT_EQ(m->uvCount, 27);
    EXPECT_EQ(m->flags & MESH_CORNER_NORMALS, 0u);

    struct {
        int face, firstPosition, material;
    } faces[] = {
        {0, 0, 0},       // the root's own
        {2, 4, 1},       // A's first face: positions after the root's 4
        {14, 12, 2},     // B's first face: after 4 + 8
        {15, 13, 3},     // B's second face, its second material
        {34, 24, 4},     // Extra, after every other node
    };
    for (const auto& f : faces) {
        SCOPED_TRACE(f.face);
        EXPECT_EQ(m->faces[size_t(f.face)].position[0], f.firstPosition);
        EXPECT_EQ(m->faces[size_t(f.face)].uv[0], f.firstPosition);
        EXPECT_EQ(m->faces[size_t(f.face)].material, f.material);
    }

    // Positions moved into the root's space: A at x 10, B turned (x -> -z)
    // and raised to y 5, Extra at z 7.
    struct {
        int index;
        zrVector at;
    } points[] = {{3, {3, 0, 0}}, {4 + 2, {12, 0, 0}}, {12 + 2, {0, 5, -2}}, {24 + 2, {2, 0, 7}}};
    for (const auto& p : points) {
        SCOPED_TRACE(p.index);
        const zrVector v = m->position(p.index);
        EXPECT_NEAR(v.x, p.at.x, 1e-5f);
        EXPECT_NEAR(v.y, p.at.y, 1e-5f);
        EXPECT_NEAR(v.z, p.at.z, 1e-5f);
    }
    EXPECT_NEAR(root->boundsMax.x, 17.f, 1e-5f);  // A's last point
    EXPECT_NEAR(root->boundsMin.z, -11.f, 1e-5f);  // B's last point
    EXPECT_NEAR(m->boundsMax[2], 7.f, 1e-5f);

    // The root keeps its own tag and gains A's with its point moved.
    ASSERT_EQ(root->getTagCount(), 2);
    EXPECT_EQ(root->getTag(0)->kind, TAG_ENGINE);
    EXPECT_NEAR(root->getTag(0)->points[0].x, 1.f, 1e-6f);
    EXPECT_EQ(root->getTag(1)->kind, TAG_GUN);
    EXPECT_NEAR(root->getTag(1)->points[0].x, 11.f, 1e-5f);

    // The node attached from outside lives on, out of the table, placed at
    // the root's origin and without the mesh the merge took over.
    EXPECT_EQ(zrModel::fromHandle(extra->handle()), extra);
    EXPECT_EQ(extra->getMesh(), nullptr);
    delete extra;
}

TEST_F(ModelMerge, CasesThatStayUnmerged) {
    // Stored animations anywhere in the tree.
    {
        std::unique_ptr<zrModel> root(hand_node("Root", 4, 2, {0, 0, 0}));
        root->getMesh()->animationCount = 1;
        root->addChild(hand_node("A", 8, 12, {10, 0, 0}));
        EXPECT_FALSE(root->mergeTree());
        EXPECT_EQ(root->getChildCount(), 1);
        root->prepare(true);  // node by node
        EXPECT_EQ(root->getMesh()->name, "Root");
        EXPECT_TRUE(root->getChild(0)->getMesh()->geometryBuilt);
        root->getMesh()->animationCount = 0;
    }
    // More positions than 16-bit face indices can name, all parts together.
    {
        std::unique_ptr<zrModel> root(hand_node("Root", 40000, 3, {0, 0, 0}));
        root->addChild(hand_node("A", 40000, 3, {10, 0, 0}));
        root->prepare(true);
        EXPECT_EQ(root->getChildCount(), 1);
        EXPECT_EQ(root->getMesh()->name, "Root");
        EXPECT_TRUE(root->getMesh()->geometryBuilt);
        EXPECT_TRUE(root->getChild(0)->getMesh()->geometryBuilt);
    }
    // A root without a mesh has nothing to merge into.
    {
        zrModel empty;
        EXPECT_FALSE(empty.mergeTree());
    }
}

// ---- merged and unmerged twins ------------------------------------------------

enum class normals_kind { per_position, packed, indexed, per_face, mixed };

void set_kind(model_node_desc& n, normals_kind kind) {
    model_mesh_desc& m = n.mesh;
    for (vec3f& v : m.normals) {
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        v = {v.x / len, v.y / len, v.z / len};
    }
    switch (kind) {
    case normals_kind::per_position:
    case normals_kind::mixed:
        break;
    case normals_kind::packed:
        m.flags |= MESH_PACKED;
        break;
    case normals_kind::indexed:
        m.flags |= MESH_INDEXED_NORMALS;
        for (const vec3f& v : m.normals) m.normalIndices.push_back(uint16_t(nearest_normal(v)));
        m.normals.clear();
        break;
    case normals_kind::per_face: {
        m.flags |= MESH_CORNER_NORMALS;
        std::vector<vec3f> corners;
        for (size_t f = 0; f < m.faces.size(); ++f)
            for (int c = 0; c < 3; ++c) {
                // Each face's own flat normal, different from its neighbours'.
                const float s = float(f % 3) - 1;
                const float len = std::sqrt(2 + s * s);
                corners.push_back({1 / len, s / len, 1 / len});
            }
        m.normals = corners;
        break;
    }
    }
}

model_desc twin_tree(normals_kind kind) {
    model_desc d;
    d.root = box_node("Hull", 4, {0, 0, 0}, 2);
    model_node_desc tower = box_node("Tower", 1, {0, 5, 2});
    // Turned 90 degrees about y.
    tower.pivot[0] = 0, tower.pivot[2] = -1, tower.pivot[6] = 1, tower.pivot[8] = 0;
    model_node_desc mast = box_node("Mast", 0.5f, {1, 2, 0}, 3);
    // Turned about x: y -> (0, 0.6, 0.8), z -> (0, -0.8, 0.6).
    mast.pivot[4] = 0.6f, mast.pivot[5] = 0.8f, mast.pivot[7] = -0.8f, mast.pivot[8] = 0.6f;
    model_node_desc wing = box_node("Wing", 2, {-6, 0, 0});
    for (model_node_desc* n : {&d.root, &tower, &mast, &wing}) set_kind(*n, kind);
    if (kind == normals_kind::mixed) {
        set_kind(tower, normals_kind::per_face);
        set_kind(mast, normals_kind::indexed);
        set_kind(wing, normals_kind::packed);
    }
    tower.children.push_back(mast);
    d.root.children = {tower, wing};
    return d;
}

using triangle = std::array<float, 18>;  // three corners: position, then normal

void world_triangles(const zrModel& node, std::vector<triangle>& out) {
    const zrMesh* m = node.getMesh();
    if (m) {
        zrMatrix turn = node.worldMatrix;
        turn.clearTranslation();
        for (size_t i = 0; i + 2 < m->listIndices.size(); i += 3) {
            triangle t{};
            for (int c = 0; c < 3; ++c) {
                const zrVertex& v = m->vertices[m->listIndices[i + size_t(c)]];
                const zrVector p = zrVector(v.x, v.y, v.z).transformed(node.worldMatrix);
                zrVector n = zrVector(v.nx, v.ny, v.nz).transformed(turn);
                if (n.length() > 0) n.normalize();
                const float values[6] = {p.x, p.y, p.z, n.x, n.y, n.z};
                std::copy(values, values + 6, t.begin() + c * 6);
            }
            out.push_back(t);
        }
    }
    for (int i = 0; i < node.childCount; ++i) world_triangles(*node.children[i], out);
}

std::vector<triangle> sorted_triangles(const zrModel& root) {
    std::vector<triangle> out;
    world_triangles(root, out);
    // Rounded keys: the two sides differ only in the last bits.
    auto key = [](const triangle& t) {
        std::array<long, 18> k{};
        for (size_t i = 0; i < 18; ++i) k[i] = std::lround(t[i] * 1000);
        return k;
    };
    std::sort(out.begin(), out.end(), [&](const triangle& a, const triangle& b) { return key(a) < key(b); });
    return out;
}

TEST_F(ModelMerge, AMergedModelDrawsTheTrianglesOfItsUnmergedTwin) {
    const struct {
        const char* name;
        normals_kind kind;
        bool cornerNormals;
    } cases[] = {
        {"per position", normals_kind::per_position, false},
        {"packed positions", normals_kind::packed, false},
        {"indexed normals", normals_kind::indexed, false},
        {"per-face normals", normals_kind::per_face, true},
        {"mixed kinds", normals_kind::mixed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = model_file_bytes(twin_tree(c.kind)).value();
        zrModel plain, merged;
        {
            byte_reader in(bytes);
            plain.load(in, "plain.3D", nullptr, false);
        }
        {
            byte_reader in(bytes);
            merged.load(in, "merged.3D", nullptr, true);
        }
        ASSERT_EQ(plain.getChildCount(), 2);
        ASSERT_EQ(merged.getChildCount(), 0);
        ASSERT_EQ(merged.getMeshName(), std::string("Optimized"));
        EXPECT_EQ((merged.getMesh()->flags & MESH_CORNER_NORMALS) != 0, c.cornerNormals);
        EXPECT_TRUE(merged.getMesh()->geometryBuilt);

        const std::vector<triangle> a = sorted_triangles(plain), b = sorted_triangles(merged);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_EQ(a.size(), size_t(4 * 12));
        for (size_t i = 0; i < a.size(); ++i)
            for (size_t k = 0; k < 18; ++k) ASSERT_NEAR(a[i][k], b[i][k], 2e-3f) << "triangle " << i << " value " << k;

        // The merged box is the tight box of the world points (the
        // unmerged tree's is wider: it moves box corners, not points).
        zrVector lo(1e20f, 1e20f, 1e20f), hi(-1e20f, -1e20f, -1e20f);
        for (const triangle& t : b)
            for (int k = 0; k < 3; ++k) {
                lo = {std::fmin(lo.x, t[size_t(k) * 6]), std::fmin(lo.y, t[size_t(k) * 6 + 1]), std::fmin(lo.z, t[size_t(k) * 6 + 2])};
                hi = {std::fmax(hi.x, t[size_t(k) * 6]), std::fmax(hi.y, t[size_t(k) * 6 + 1]), std::fmax(hi.z, t[size_t(k) * 6 + 2])};
            }
        for (const auto& [got, want] : {std::pair{merged.subtreeMin, lo}, std::pair{merged.subtreeMax, hi}}) {
            EXPECT_NEAR(got.x, want.x, 1e-4f);
            EXPECT_NEAR(got.y, want.y, 1e-4f);
            EXPECT_NEAR(got.z, want.z, 1e-4f);
        }
        EXPECT_NEAR(merged.size, (hi - lo).length(), 1e-3f);
    }
}

}  // namespace
