// Meshes: the .3D mesh header and body through the writer and back, the mesh
// cache and release, material merging, the geometry built without a device,
// strips, the normal table and damaged meshes.
#include "render/mesh/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <tuple>

#include "render/model/model_writer.h"
#include "tests/support/recording_gfx.h"

namespace {

// The renderer for the test's life; the previous one comes back afterwards.
class MeshTest : public ::testing::Test {
protected:
    // The recording device stands in for the renderer, because mesh code reaches it through the
    // global pointer. The model size is a static that outlives a test, so it is set again here; at
    // 20 the texture coordinate scale is 10.
    void SetUp() override {
        saved_ = gfx;
        gfx = &device;
        zrMesh::preparedModelSize = 20;
    }
    void TearDown() override {
        gfx = saved_;
        // Puts back a hook that answers true to each key, undoing the one a test may have
        // installed to switch map flags off.
        mesh_config_bool = [](const char*) { return true; };
    }
    // A member rather than a local, so it is still alive when the meshes local to a test body are
    // destroyed and release their textures and buffers.
    RecordingGfx device;

private:
    Gfx* saved_ = nullptr;
};

// Texture handles start at -1, meaning none, and all colour words share one value, so two
// materials made with different colours differ in their words even when their textures are equal.
zrMaterial material(uint32_t colour = 0x00332211) {
    zrMaterial m{};
    for (int32_t& t : m.textures) t = -1;
    for (uint32_t& c : m.colours) c = colour;
    m.opacity = 1;
    return m;
}

// Slot 0 takes the base texture; the other slots hold "NULLSTRING", a name for which the reader
// loads nothing.
model_material_desc material_desc(const std::string& base = "NULLSTRING", uint32_t colour = 0x00332211) {
    model_material_desc d;
    d.record = material(colour);
    d.textures.fill("NULLSTRING");
    d.textures[0] = base;
    return d;
}

// Three position indices come first, then the three texture pair indices of the same corners, then
// the material. All are cut to 16 bits.
zrFace face(int a, int b, int c, int ta, int tb, int tc, int material = 0) {
    return {{uint16_t(a), uint16_t(b), uint16_t(c)}, {uint16_t(ta), uint16_t(tb), uint16_t(tc)}, uint16_t(material)};
}

// A unit cube: 8 positions, 14 texture pairs (a cross unfolding), 12 faces.
model_mesh_desc cube(const std::string& name = "Cube") {
    model_mesh_desc m;
    m.name = name;
    m.boundsMin = {-1, -1, -1};
    m.boundsMax = {1, 1, 1};
    for (int i = 0; i < 8; ++i)
        m.positions.push_back({i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f});
    // Each normal equals its position and is left unnormalised, so a test can compare a built
    // vertex's normal directly with the position it came from.
    for (const vec3f& p : m.positions) m.normals.push_back(p);
    // The pairs run along a grid four wide in steps of a quarter: pair 13 is (0.25, 0.75).
    for (int i = 0; i < 14; ++i) m.uvs.push_back({float(i % 4) / 4, float(i / 4) / 4});
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    // Row q gives the texture pairs for the corners in row q of quads, in the same order, so the
    // two tables have to be edited together.
    const int quadUv[6][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {4, 5, 9, 8}, {5, 6, 10, 9}, {9, 10, 13, 12}};
    for (int q = 0; q < 6; ++q) {
        const int* p = quads[q];
        const int* t = quadUv[q];
        // Each quad is split along the diagonal from corner 0 to corner 2, and both halves keep
        // the quad's winding. Quad 0 gives position triangles 0, 1, 3 and 0, 3, 2.
        m.faces.push_back(face(p[0], p[1], p[2], t[0], t[1], t[2]));
        m.faces.push_back(face(p[0], p[2], p[3], t[0], t[2], t[3]));
    }
    m.materials.push_back(material_desc("hull.dds"));
    return m;
}

// If the writer refuses the description, the test is marked as failed and an empty file is
// returned instead of reading a missing value.
std::vector<uint8_t> file_of(const model_mesh_desc& mesh, bool skinned = false) {
    model_desc d;
    d.skinned = skinned;
    d.root.mesh = mesh;
    auto bytes = model_file_bytes(d);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::vector<uint8_t>{});
}

// The 56 bytes before the root's mesh header: magic, version, pivot and child count. The tests
// that damage files count their offsets from here.
constexpr size_t root_mesh_offset = 4 + 2 + 48 + 2;

// The root node's mesh of a model file, read as the model loader reads it.
struct read_result {
    std::unique_ptr<zrMesh> mesh = std::make_unique<zrMesh>();
    // Empty when both header and body were read; otherwise the reason for the refusal.
    std::string fault;
    size_t bodyStart = 0;
    // Where reading stopped. After a good read this is the offset just past the mesh, which other
    // tests use to find records by counting back from the end.
    size_t end = 0;
};

// The body is tried only after a good header, since its layout depends on the counts and flags
// read there. The first fault is kept. A null override leaves the texture names as stored.
read_result read_root(const std::vector<uint8_t>& file, bool skinned = false, const char* override = nullptr) {
    read_result r;
    byte_reader in(file);
    in.take(root_mesh_offset);
    r.mesh->skinned = skinned;
    r.fault = r.mesh->readHeader(in, skinned);
    r.bodyStart = in.offset();
    if (r.fault.empty()) r.fault = r.mesh->readBody(in, zrMeshReadOptions{override});
    r.end = in.offset();
    return r;
}

// A cube with a chain of three bones, root to spine to head, and four weight slots per position.
// Slot 0 of position p names bone p % 3, so position 4 hangs on bone 1; the other slots store -1,
// which reads back as bone 0.
model_mesh_desc skinned_root() {
    model_mesh_desc m = cube("Body");
    m.bones.push_back({"root", -1, {"helper"}, {0, 0, 0}, {}});
    m.bones.push_back({"spine", 0, {}, {0, 1, 0}, {}});
    m.bones.push_back({"head", 1, {"a", "bc"}, {0, 2, 0}, {}});
    for (int p = 0; p < 8; ++p) {
        m.boneWeights.push_back({p % 3, 0.75f});
        m.boneWeights.push_back({-1, 0.25f});
        m.boneWeights.push_back({-1, 0});
        m.boneWeights.push_back({-1, 0});
    }
    return m;
}

// ---- round trips -----------------------------------------------------------------

struct Layout {
    const char* name;
    model_mesh_desc mesh;
    bool skinned;
};

// Variants of the cube, each with another storage layout. The round trip and the cut-short test
// both walk this list, so a layout added here is covered by both.
std::vector<Layout> layouts() {
    std::vector<Layout> out;
    out.push_back({"floats", cube(), false});
    model_mesh_desc packed = cube();
    packed.flags = MESH_PACKED;
    packed.boundsMin = {-1, -2, -4};
    packed.boundsMax = {1, 2, 4};
    // The positions are stretched to fill the new bounds. The three extents differ, so a scale
    // applied to the wrong axis would show up in the round trip.
    for (vec3f& p : packed.positions) p = {p.x, p.y * 2, p.z * 4};
    out.push_back({"packed", packed, false});
    model_mesh_desc indexed = cube();
    indexed.flags = MESH_INDEXED_NORMALS;
    indexed.normals.clear();
    // Per-position normals are replaced by one table index per position, so the normals array has
    // to stay empty in this layout.
    for (const vec3f& p : indexed.positions) indexed.normalIndices.push_back(uint16_t(nearest_normal(p)));
    out.push_back({"indexed normals", indexed, false});
    model_mesh_desc corner = cube();
    corner.flags = MESH_CORNER_NORMALS;
    corner.normals.clear();
    // Three normals per face, 36 in all. Their y alternates between 0 and 1 because y is the
    // component the round trip compares, so a shift by one normal is noticed.
    for (size_t i = 0; i < corner.faces.size() * 3; ++i) corner.normals.push_back({0, float(i % 2), 1});
    out.push_back({"corner normals", corner, false});
    for (uint32_t flag : {uint32_t(MESH_NO_MATERIALS), uint32_t(MESH_NO_MATERIALS_2)}) {
        model_mesh_desc none = cube();
        none.flags = flag;
        none.materials.clear();
        out.push_back({flag == MESH_NO_MATERIALS ? "no materials 0x8" : "no materials 0x10", none, false});
    }
    model_mesh_desc empty = cube("Empty");
    // The faces stay while positions and normals go. After reading, such a mesh must carry
    // MESH_NO_POSITIONS, and the other layouts must not.
    empty.positions.clear();
    empty.normals.clear();
    out.push_back({"faces without positions", empty, false});
    out.push_back({"skinned root", skinned_root(), true});
    return out;
}

TEST_F(MeshTest, RoundTripsThroughTheWriter) {
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        const model_mesh_desc& d = layout.mesh;
        std::vector<uint8_t> file = file_of(d, layout.skinned);
        read_result r = read_root(file, layout.skinned);
        ASSERT_EQ(r.fault, "");
        const zrMesh& m = *r.mesh;
        EXPECT_EQ(m.name, d.name);
        EXPECT_EQ(m.vertexCount, int(d.positions.size()));
        EXPECT_EQ(m.uvCount, int(d.uvs.size()));
        EXPECT_EQ(m.faceCount, int(d.faces.size()));
        EXPECT_EQ(m.flags & MESH_NO_POSITIONS, d.positions.empty() ? MESH_NO_POSITIONS : 0u);
        EXPECT_EQ(m.materialCount, int(d.materials.size()));
        // The body is everything after the header up to the end of the mesh.
        EXPECT_EQ(size_t(m.bodySize), r.end - r.bodyStart);
        for (size_t i = 0; i < d.positions.size(); ++i) {
            zrVector p = m.position(int(i));
            // Packed positions are rounded to steps of the box. The coarsest axis here is z, 8
            // units over 1023 steps or about 0.008, which stays under 0.01. Unpacked floats must
            // come back exactly.
            float tolerance = (d.flags & MESH_PACKED) ? 0.01f : 0.f;
            EXPECT_NEAR(p.x, d.positions[i].x, tolerance);
            EXPECT_NEAR(p.y, d.positions[i].y, tolerance);
            EXPECT_NEAR(p.z, d.positions[i].z, tolerance);
        }
        EXPECT_EQ(m.normalIndices, d.normalIndices);
        // Normals are read into a flat float array, three per normal, so index i * 3 + 1 below is
        // the y of normal i.
        ASSERT_EQ(m.normals.size(), d.normals.size() * 3);
        for (size_t i = 0; i < d.normals.size(); ++i) EXPECT_EQ(m.normals[i * 3 + 1], d.normals[i].y);
        if (layout.skinned) {
            ASSERT_EQ(m.bones.size(), 3u);
            EXPECT_EQ(m.bones[2].name, "head");
            // Parent and child links are pointers into the mesh's own bone array, so that array
            // must not be reallocated once they are set.
            EXPECT_EQ(m.bones[2].parentBone, &m.bones[1]);
            ASSERT_EQ(m.bones[0].children.size(), 1u);
            EXPECT_EQ(m.bones[0].children[0], &m.bones[1]);
            EXPECT_EQ(m.bones[2].translation[1], 2.f);
            EXPECT_EQ(m.boneWeights[1].bone, 0);  // a stored -1
            // The weights are flat with four per position, so entry 4 is slot 0 of position 1,
            // which names bone 1 % 3 = 1.
            EXPECT_EQ(m.boneWeights[4].bone, 1);
        }
    }
}

TEST_F(MeshTest, ASkinnedFileHasTheBoneCountInTheRootHeaderOnly) {
    model_desc d;
    d.skinned = true;
    d.root.mesh = skinned_root();
    model_node_desc child;
    child.mesh = cube("Arm");
    d.root.children.push_back(child);
    std::vector<uint8_t> file = model_file_bytes(d).value();
    read_result root = read_root(file, true);
    ASSERT_EQ(root.fault, "");
    // The child's node: pivot and child count, then a header of 32 bytes and its name.
    byte_reader in(file);
    // The end offset counts from the start of the file, so a fresh reader can skip straight past
    // the root's mesh and then past the child's 48-byte pivot and 2-byte child count.
    in.take(root.end + 48 + 2);
    size_t start = in.offset();
    zrMesh child_mesh;
    ASSERT_EQ(child_mesh.readHeader(in, false), "");
    // A bone count in the child's header would make it longer than 36 bytes and shift the fields
    // that follow.
    EXPECT_EQ(in.offset() - start, 32u + 4);  // and "Arm" with its zero
    EXPECT_EQ(child_mesh.name, "Arm");
    EXPECT_EQ(child_mesh.vertexCount, 8);
}

TEST_F(MeshTest, MaterialColoursTexturesAndMapFlags) {
    model_mesh_desc d = cube();
    d.materials.clear();
    model_material_desc a = material_desc("Hull.DDS", 0x00112233);
    a.textures[1] = "null.bmp";
    a.textures[2] = "";           // names a specular map, loads nothing
    a.textures[4] = "glow.dds";
    d.materials.push_back(a);
    // The flags decide the byte order of the colour words. The same stored 0x00112233 reads as
    // 0x00332211 without corner normals and unchanged with them.
    for (uint32_t flags : {0u, uint32_t(MESH_CORNER_NORMALS)}) {
        SCOPED_TRACE(flags);
        d.flags = flags;
        // The number of normals has to follow the flag: 36, one per face corner, with corner
        // normals, or 8, one per position, without.
        d.normals.assign(flags ? d.faces.size() * 3 : d.positions.size(), {0, 0, 1});
        // A fresh device for each round, so its load list and handles hold just this round's
        // textures.
        RecordingGfx local;
        gfx = &local;
        read_result r = read_root(file_of(d));
        ASSERT_EQ(r.fault, "");
        const zrMaterial& m = r.mesh->materials[0];
        EXPECT_EQ(m.colours[0], flags ? 0x00112233u : 0x00332211u);
        // Two of the names load. "NULLSTRING", "null.bmp" and the empty string are skipped, and
        // their slots keep the handle -1.
        EXPECT_EQ(local.loads, (std::vector<std::string>{"Hull.DDS", "glow.dds"}));
        EXPECT_EQ(m.textures[0], local.handles["Hull.DDS"]);
        EXPECT_EQ(m.textures[1], -1);
        EXPECT_EQ(m.textures[2], -1);
        // The map flags follow the names and not the loaded handles: slot 2 has an empty name and
        // no texture, yet the specular flag is set.
        EXPECT_EQ(m.flags & (MATERIAL_SPECULAR_MAP | MATERIAL_GLOW_MAP), MATERIAL_SPECULAR_MAP | MATERIAL_GLOW_MAP);
        EXPECT_EQ(r.mesh->textureNames[0][1], "null.bmp");
        // The mesh has to go while local is still the renderer, because it gives its textures back
        // through the global pointer. Switching first would send the releases to the wrong device.
        r.mesh.reset();
        EXPECT_EQ(local.liveTextures(), 0);
        gfx = &device;
    }

    // The options switch the map flags off; a replacement name is loaded for every texture.
    mesh_config_bool = [](const char* key) { return std::string(key) != "GlowMaps"; };
    d.flags = 0;
    d.normals.assign(d.positions.size(), {0, 0, 1});
    read_result r = read_root(file_of(d), false, "override.dds");
    ASSERT_EQ(r.fault, "");
    EXPECT_EQ(r.mesh->materials[0].flags & (MATERIAL_SPECULAR_MAP | MATERIAL_GLOW_MAP), MATERIAL_SPECULAR_MAP);
    // Two loads, as in the rounds above: switching GlowMaps off clears the flag but does not save
    // a texture load.
    EXPECT_EQ(device.loads, (std::vector<std::string>{"override.dds", "override.dds"}));
}

// ---- cache and release -------------------------------------------------------------

TEST_F(MeshTest, ReleaseKeepsAReferencedMeshCachedAndErasesTheLastOne) {
    // The cache is shared by the whole process, so the test compares against the size it found and
    // does not assume zero.
    size_t before = mesh_cache_size();
    auto* mesh = new zrMesh;
    mesh_cache_insert("ship:Hull.(8,12):1", mesh);
    // Set by hand to stand for two users; inserting into the cache is not relied on to count them.
    mesh->refCount = 2;
    EXPECT_EQ(mesh_cache_find("ship:Hull.(8,12):1"), mesh);
    EXPECT_EQ(mesh_cache_find("SHIP:Hull.(8,12):1"), nullptr);  // keys compare exactly
    EXPECT_EQ(mesh->release(), 1);
    EXPECT_EQ(mesh_cache_find("ship:Hull.(8,12):1"), mesh);
    // The last reference takes the mesh out of the cache, so the pointer is not used after this
    // line.
    EXPECT_EQ(mesh->release(), 0);
    EXPECT_EQ(mesh_cache_find("ship:Hull.(8,12):1"), nullptr);
    EXPECT_EQ(mesh_cache_size(), before);
}

TEST_F(MeshTest, DestroyingAMeshReleasesItsTexturesAndBuffers) {
    read_result r = read_root(file_of(cube()));
    ASSERT_EQ(r.fault, "");
    r.mesh->buildStrips();
    // The cube has one material with one real texture name, so one live texture is expected.
    EXPECT_EQ(device.liveTextures(), 1);
    r.mesh.reset();
    EXPECT_EQ(device.liveTextures(), 0);
    EXPECT_TRUE(device.vertexBuffers.at(0).released);
    EXPECT_TRUE(device.indexBuffers.at(0).released);
}

// ---- merging -------------------------------------------------------------------------

struct MergeCase {
    const char* name;
    std::vector<std::pair<std::string, uint32_t>> materials;  // base texture, colour
    // The material of each face in file order; the length also sets how many faces the case has.
    std::vector<int> faceMaterials;
    int expectedCount;
    std::vector<int> expectedFaceMaterials;  // after the sort
    // One entry per material left after merging, with 0 for a material that has no faces.
    std::vector<int> expectedSectionFaces;
};

// Materials with equal textures and words become one, and faces are then sorted by material. In
// the second case material 2 equals material 0, so faces 2, 1, 0, 2 become 0, 1, 0, 0 and sort to
// 0, 0, 0, 1, giving sections of 3 and 1 faces. Materials without faces are kept.
TEST_F(MeshTest, MergeMaterials) {
    const MergeCase cases[] = {
        {"a differing colour word stays separate", {{"a.dds", 1}, {"a.dds", 2}}, {1, 0, 1}, 2, {0, 1, 1}, {1, 2}},
        {"equal textures and words merge", {{"a.dds", 1}, {"b.dds", 1}, {"a.dds", 1}}, {2, 1, 0, 2}, 2,
         {0, 0, 0, 1}, {3, 1}},
        {"no duplicates still sorts", {{"a.dds", 1}, {"b.dds", 1}}, {1, 0, 1, 0}, 2, {0, 0, 1, 1}, {2, 2}},
        {"a material without faces", {{"a.dds", 1}, {"b.dds", 1}, {"c.dds", 1}}, {2, 0}, 3, {0, 2}, {1, 0, 1}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingGfx local;
        gfx = &local;
        model_mesh_desc d = cube();
        d.materials.clear();
        for (const auto& [texture, colour] : c.materials) d.materials.push_back(material_desc(texture, colour));
        d.faces.resize(c.faceMaterials.size());
        for (size_t i = 0; i < d.faces.size(); ++i) {
            // Face i starts at position i, which marks it so that its place can be recognised
            // after the sort.
            d.faces[i] = face(int(i), 1, 2, 0, 1, 2, c.faceMaterials[i]);
        }
        read_result r = read_root(file_of(d));
        ASSERT_EQ(r.fault, "");
        zrMesh& m = *r.mesh;
        EXPECT_EQ(m.materialCount, c.expectedCount);
        std::vector<int> got;
        for (const zrFace& f : m.faces) got.push_back(f.material);
        EXPECT_EQ(got, c.expectedFaceMaterials);
        std::vector<int> sectionFaces;
        for (const zrSection& s : m.sections) sectionFaces.push_back(s.primitiveCount);
        EXPECT_EQ(sectionFaces, c.expectedSectionFaces);
        // Faces of one material keep their order (their first position tells it).
        for (size_t i = 1; i < m.faces.size(); ++i)
            if (m.faces[i].material == m.faces[i - 1].material) {
                // Within a material the sort must be stable. In the second case the first
                // positions come out as 0, 2, 3 and then 1.
                EXPECT_LT(m.faces[i - 1].position[0], m.faces[i].position[0]);
            }
        // One reference per material slot that holds the texture.
        std::map<int, int> slots;
        for (const zrMaterial& mat : m.materials)
            for (int32_t t : mat.textures)
                if (t >= 0) ++slots[t];
        // Merging has to give back the references of the material it drops. In the second case
        // a.dds is requested twice but ends with one reference; in the first, two separate
        // materials hold it and both references stay. A handle found in no slot must be at zero.
        for (const auto& [handle, count] : local.refs) EXPECT_EQ(count, slots[handle]) << handle;
        EXPECT_EQ(m.textureNames.size(), c.materials.size());  // names stay in file order
        r.mesh.reset();
        EXPECT_EQ(local.liveTextures(), 0);
        gfx = &device;
    }
}

TEST_F(MeshTest, MergeMovesCornerNormalsWithTheirFaces) {
    model_mesh_desc d = cube();
    d.flags = MESH_CORNER_NORMALS;
    d.materials = {material_desc("a.dds", 1), material_desc("b.dds", 2)};
    // The first face uses material 1 and the second material 0, so sorting swaps them, and their
    // normals must swap too.
    d.faces = {face(0, 1, 2, 0, 1, 2, 1), face(3, 4, 5, 3, 4, 5, 0)};
    d.normals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    read_result r = read_root(file_of(d));
    ASSERT_EQ(r.fault, "");
    EXPECT_EQ(r.mesh->faces[0].position[0], 3);
    EXPECT_EQ(r.mesh->normals[1], 1.f);  // the first face's normal is now (0, 1, 0)
    // Each face owns nine floats of corner normals, so index 9 is the x of the second face's first
    // corner, here from the face that was first in the file.
    EXPECT_EQ(r.mesh->normals[9], 1.f);
}

// ---- building --------------------------------------------------------------------------

std::unique_ptr<zrMesh> built(const model_mesh_desc& d, bool skinned = false, bool naval = false) {
    read_result r = read_root(file_of(d, skinned), skinned);
    EXPECT_EQ(r.fault, "");
    // Set between reading and building, because the build looks at it to choose between strips and
    // lists.
    r.mesh->isNaval = naval;
    r.mesh->buildStrips();
    // The mesh is a member of the result, so it is not moved out by itself on return and needs the
    // explicit move.
    return std::move(r.mesh);
}

TEST_F(MeshTest, TheCubeGetsOneVertexPerDistinctPositionAndTexturePair) {
    model_mesh_desc d = cube();
    // The expected vertices, counted independently from the description: corners share a vertex
    // when both their position and texture pair indices match.
    std::set<std::pair<int, int>> distinct;
    for (const zrFace& f : d.faces)
        for (int c = 0; c < 3; ++c) distinct.insert({f.position[c], f.uv[c]});
    auto m = built(d);
    EXPECT_EQ(m->uniqueVertexCount, int(distinct.size()));
    EXPECT_EQ(m->vertexSource.size(), distinct.size());
    // Every corner's index leads to its own position and texture pair.
    for (size_t f = 0; f < d.faces.size(); ++f)
        for (int c = 0; c < 3; ++c) {
            // With a single material the merge leaves the face order alone, so corner c of face f
            // is still at index f * 3 + c.
            const zrVertex& v = m->vertices[m->indices[f * 3 + c]];
            const vec3f& p = d.positions[d.faces[f].position[c]];
            EXPECT_EQ(v.x, p.x);
            EXPECT_EQ(v.z, p.z);
            EXPECT_EQ(v.u, d.uvs[d.faces[f].uv[c]][0]);
            // The build turns the second texture coordinate over: 0.25 in the file becomes 0.75 in
            // the vertex.
            EXPECT_EQ(v.v, 1 - d.uvs[d.faces[f].uv[c]][1]);
            EXPECT_EQ(v.nx, p.x);  // the position's normal
        }
    // The first corner to need a vertex creates it: vertex 0 is face 0's first corner.
    EXPECT_EQ(m->vertexSource[0], d.faces[0].position[0]);
    // An unskinned build drops these inputs once the vertices exist, so the checks above read them
    // from the description.
    EXPECT_TRUE(m->uvs.empty());
    EXPECT_TRUE(m->faces.empty());
    EXPECT_TRUE(m->normals.empty());
}

TEST_F(MeshTest, CornerNormalsSplitVerticesThatShareAPositionAndTexturePair) {
    model_mesh_desc d = cube();
    d.flags = MESH_CORNER_NORMALS;
    d.faces = {face(0, 1, 2, 0, 1, 2), face(0, 1, 2, 0, 1, 2), face(0, 1, 2, 0, 1, 2)};
    d.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1},  {0, 0, -0.f}, {0, 0, 1}, {0, 0, 1},
                 {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    // Face 1's first corner gets a normal of its own, which forces a new vertex although its
    // position and texture pair match those of face 0.
    d.normals[3] = {0, 1, 0};
    d.normals[6] = {0, -0.f, 1};  // equal to (0, 0, 1) as floats
    auto m = built(d);
    EXPECT_EQ(m->uniqueVertexCount, 4);
    // Face 0 makes vertices 0 to 2, and face 1 adds vertex 3 for its changed corner. Face 2 reuses
    // vertex 0 because -0 equals 0 as a float; comparing the bytes would have made a fifth vertex.
    EXPECT_EQ(m->indices, (std::vector<uint16_t>{0, 1, 2, 3, 1, 2, 0, 1, 2}));
    EXPECT_EQ(m->vertices[3].ny, 1.f);
}

TEST_F(MeshTest, ListMeshesKeepListsAndSections) {
    model_mesh_desc d = cube();
    d.materials = {material_desc("a.dds", 1), material_desc("b.dds", 2), material_desc("c.dds", 3)};
    // Faces 0 to 3 use material 0 and the other eight use material 2. Material 1 stays empty, so a
    // section without faces is covered too.
    for (size_t i = 0; i < d.faces.size(); ++i) d.faces[i].material = i < 4 ? 0 : 2;
    auto m = built(d);
    ASSERT_EQ(m->sections.size(), 3u);
    // For a list mesh this field holds the number of triangles, while the index array holds three
    // times as many. For strips it is the number of indices.
    EXPECT_EQ(m->indexCount, 12);
    EXPECT_EQ(m->indices.size(), 36u);
    EXPECT_EQ(m->listIndices, m->indices);
    EXPECT_EQ(device.indexBuffers.at(0).count, 36);
    const int faces[3] = {4, 0, 8};
    // The section of material 2 starts after the four faces of material 0, at index 4 * 3 = 12.
    const int first[3] = {0, 0, 12};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(m->sections[s].isStrip);
        EXPECT_EQ(m->sections[s].primitiveCount, faces[s]);
        if (faces[s] == 0) continue;
        EXPECT_EQ(m->sections[s].firstIndex, first[s]);
        auto range = std::minmax_element(m->indices.begin() + first[s], m->indices.begin() + first[s] + faces[s] * 3);
        EXPECT_EQ(m->sections[s].minVertex, *range.first);
        // The range counts both ends: indices from 2 to 9 span 8 vertices.
        EXPECT_EQ(m->sections[s].vertexRange, *range.second - *range.first + 1);
    }
}

// The triangles a strip draws, degenerate ones left out, each turned so its
// smallest index comes first (winding kept).
std::multiset<std::array<int, 3>> strip_triangles(const uint16_t* s, int count) {
    // A multiset, so a triangle drawn twice counts as a difference.
    std::multiset<std::array<int, 3>> out;
    for (int i = 0; i + 2 < count; ++i) {
        // Winding flips with each step along a strip, so odd triangles have their first two
        // indices swapped. The strip 5, 6, 7, 8 gives 5, 6, 7 and then 7, 6, 8.
        std::array<int, 3> t = i % 2 ? std::array<int, 3>{s[i + 1], s[i], s[i + 2]}
                                     : std::array<int, 3>{s[i], s[i + 1], s[i + 2]};
        // Triangles that repeat an index cover no area. They are skipped here but still advance i,
        // so the winding of later triangles stays right.
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
        // Rotating, unlike sorting, keeps the winding: 7, 6, 8 becomes 6, 8, 7, so a triangle
        // facing the wrong way does not compare equal.
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        out.insert(t);
    }
    return out;
}

std::multiset<std::array<int, 3>> list_triangles(const uint16_t* s, int faces) {
    std::multiset<std::array<int, 3>> out;
    for (int i = 0; i < faces; ++i) {
        std::array<int, 3> t{s[i * 3], s[i * 3 + 1], s[i * 3 + 2]};
        // Uses the same normal form as the strip helper, so the two sets can be compared directly.
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        out.insert(t);
    }
    return out;
}

TEST_F(MeshTest, SkinnedAndNavalMeshesDrawEveryTriangleOnceAsStrips) {
    struct Case {
        const char* name;
        bool skinned, naval;
    };
    for (const Case& c : {Case{"skinned", true, false}, Case{"naval", false, true}}) {
        SCOPED_TRACE(c.name);
        model_mesh_desc d = c.skinned ? skinned_root() : cube();
        d.materials = {material_desc("a.dds", 1), material_desc("b.dds", 2), material_desc("c.dds", 3)};
        // Faces 1, 4, 7 and 10 go to material 2 and the other eight to material 0; material 1 gets
        // none.
        for (size_t i = 0; i < d.faces.size(); ++i) d.faces[i].material = i % 3 == 1 ? 2 : 0;
        // Both cases share one device, so this remembers which index buffer will be the first of
        // this case.
        size_t before = device.indexBuffers.size();
        auto m = built(d, c.skinned, c.naval);
        int total = 0;
        for (int s = 0; s < 3; ++s) {
            const zrSection& sec = m->sections[s];
            if (s == 1) {  // no faces: left alone
                EXPECT_EQ(sec.primitiveCount, 0);
                EXPECT_FALSE(sec.isStrip);
                continue;
            }
            EXPECT_TRUE(sec.isStrip);
            EXPECT_EQ(sec.material, s);
            // Strips lie one after another without gaps, so each starts where the indices counted
            // so far end.
            EXPECT_EQ(sec.firstIndex, total);
            // A strip of n triangles takes n + 2 indices. The primitive count includes the
            // degenerate triangles, so it can exceed the number of faces.
            int count = sec.primitiveCount + 2;
            int faces = s == 0 ? 8 : 4;
            // The list section of the same material, from the kept list indices.
            int listFirst = s == 0 ? 0 : 24;
            EXPECT_EQ(strip_triangles(&m->indices[total], count), list_triangles(&m->listIndices[listFirst], faces));
            total += count;
        }
        EXPECT_EQ(m->indexCount, total);
        EXPECT_EQ(int(m->indices.size()), total);
        EXPECT_EQ(device.indexBuffers.at(before).count, total);
    }
}

TEST_F(MeshTest, SkinnedVerticesCarryTheirPositionsBoneWeightsAndInfluences) {
    auto m = built(skinned_root(), true);
    // The vertex buffer created last belongs to the mesh just built.
    const RecordingGfx::Buffer& vb = device.vertexBuffers.back();
    EXPECT_EQ(vb.format, GFX_VERTEX_NORMAL_TEX3);
    EXPECT_EQ(vb.usage, 0x8);  // no animations: static
    ASSERT_EQ(m->skinVertices.size(), size_t(m->uniqueVertexCount));
    for (int i = 0; i < m->uniqueVertexCount; ++i) {
        const zrSkinVertex& s = m->skinVertices[i];
        // Vertices are split from positions, so the expected bone comes from the source position.
        // Bone indices are stored as floats in the vertex.
        EXPECT_EQ(s.bones[0], float(m->vertexSource[i] % 3));
        EXPECT_EQ(s.weights[0], 0.75f);
        // Slot 1 holds -1 in the file; it becomes bone 0 but keeps its weight of 0.25.
        EXPECT_EQ(s.bones[1], 0.f);
        EXPECT_EQ(s.weights[1], 0.25f);
    }
    EXPECT_EQ(std::memcmp(vb.bytes.data(), m->skinVertices.data(), vb.bytes.size()), 0);
    // Bone 0 is named by slot 0 of positions 0, 3 and 6 and by the three -1 slots of all eight.
    EXPECT_EQ(m->bones[0].influenceCount, 3u + 24u);
    // Slot 0 alone names bone 1, at the positions where p % 3 is 1.
    EXPECT_EQ(m->bones[1].influencedPositions, (std::vector<int32_t>{1, 4, 7}));
    EXPECT_EQ(m->lastMorphFrame, -1);
    EXPECT_FALSE(m->normals.empty());  // skinned meshes keep their normals
}

TEST_F(MeshTest, TextureCoordinateScale) {
    // The rows fit a straight line from 10 at size 20 to 20 at size 40000 with the fraction
    // dropped: 20020 gives about 15.003 and so 15, and 0 gives 9.995 and so 9. Results below 1 and
    // NaN are held at 1.
    const std::pair<float, int> rows[] = {{20, 10}, {20.5f, 10}, {40000, 20}, {20020, 15}, {0, 9}, {-1e9f, 1},
                                          {NAN, 1}};
    for (auto [size, scale] : rows) EXPECT_EQ(zrMesh::uvScale(size), scale) << size;
    // Has to be set before the build, which writes the scaled coordinates into the vertices.
    zrMesh::preparedModelSize = 40000;
    auto m = built(cube());
    for (const zrVertex& v : m->vertices) {
        EXPECT_EQ(v.su, v.u * 20);
        EXPECT_EQ(v.sv, v.v * 20);
    }
}

TEST_F(MeshTest, UploadedBuffersHoldTheBuiltVerticesAndIndices) {
    auto m = built(cube());
    const RecordingGfx::Buffer& vb = device.vertexBuffers.at(0);
    EXPECT_EQ(vb.format, GFX_VERTEX_NORMAL_TEX2);
    EXPECT_EQ(vb.count, m->uniqueVertexCount);
    EXPECT_EQ(std::memcmp(vb.bytes.data(), m->vertices.data(), vb.bytes.size()), 0);
    const RecordingGfx::Buffer& ib = device.indexBuffers.at(0);
    EXPECT_EQ(std::memcmp(ib.bytes.data(), m->indices.data(), ib.bytes.size()), 0);
}

TEST_F(MeshTest, OnTheConsoleDeviceAMeshKeepsItsCpuDataAndWritesNothing) {
    GfxCon console;
    gfx = &console;
    auto m = built(cube());
    EXPECT_EQ(m->vertexBuffer, 0);  // the console hands out handle 0 and locks to null
    EXPECT_EQ(m->indexBuffer, 0);
    // Six quads with four corners give 24 pairs of position and texture pair. The pairs (2, 4) and
    // (3, 5) occur in both quad 0 and quad 3, which leaves 22.
    EXPECT_EQ(m->uniqueVertexCount, 22);
    EXPECT_EQ(m->listIndices.size(), 36u);
    // The lock yields null on this device, so a repeated upload has to return without writing.
    m->uploadVertices();
    m.reset();
    gfx = nullptr;  // without a renderer geometry is still built, nothing is uploaded
    auto n = built(cube());
    EXPECT_EQ(n->vertexBuffer, -1);
    EXPECT_EQ(n->uniqueVertexCount, 22);
    gfx = &device;
}

TEST_F(MeshTest, MoreVerticesThan16BitIndicesCanNameAreRefused) {
    model_mesh_desc d = cube();
    d.positions.assign(60000, {0, 0, 0});
    d.normals.assign(60000, {0, 0, 1});
    // The two pairs have equal values, so vertices are told apart here by their indices and not by
    // their coordinates.
    d.uvs.assign(2, {0, 0});
    d.faces.clear();
    for (int i = 0; i + 2 < 60000; i += 3) d.faces.push_back(face(i, i + 1, i + 2, 0, 1, 0));
    // The second pass visits each position again with the other texture pair. That makes 60000 * 2
    // = 120000 distinct vertices, far above the 65536 that 16 bits can name, although the position
    // count alone would fit.
    for (int i = 0; i + 2 < 60000; i += 3) d.faces.push_back(face(i, i + 1, i + 2, 1, 0, 1));
    read_result r = read_root(file_of(d));
    ASSERT_EQ(r.fault, "");
    // Reading succeeds because each stored index is in range; the limit is met when corners are
    // split into vertices.
    EXPECT_FALSE(r.mesh->buildGeometry());
}

// ---- packing and the normal table ------------------------------------------------

TEST(MeshPacking, PackPositionAndScale) {
    const float lo[3] = {-10, 0, 0};
    // The y and z extents equal their largest packed values, 2047 for 11 bits and 1023 for 10, so
    // one unit is one step on those axes.
    const float hi[3] = {10, 2047, 1023};
    EXPECT_EQ(packPosition(-10, 0, 0, lo, hi), 0u);
    EXPECT_EQ(packPosition(10, 2047, 1023, lo, hi), 0xFFFFFFFFu);
    // x takes the top 11 bits, y the next 11 and z the low 10. Halfway along x is 1023.5 steps,
    // and the fraction is dropped.
    EXPECT_EQ(packPosition(0, 5, 7, lo, hi), 1023u << 21 | 5u << 10 | 7u);
    // Too large an x stops at 2047, too small a y at 0, and NaN packs as 0.
    EXPECT_EQ(packPosition(1e9f, -1e9f, NAN, lo, hi), 2047u << 21);  // held inside the box
    float scale[3];
    // The upper corner comes before the lower one here, the reverse of packPosition.
    computePackScale(scale, hi, lo);
    EXPECT_FLOAT_EQ(scale[0], 20.f / 2047);
    EXPECT_FLOAT_EQ(scale[1], 1.f);
    EXPECT_FLOAT_EQ(scale[2], 1.f);
}

TEST(NormalTable, TellingRows) {
    const auto& t = normal_table();
    // The first twelve entries are the corners of an icosahedron and are compared closely; the
    // rest come from subdividing it.
    const float exact[12][3] = {
        {0.000000f, -1.000000f, 0.000000f},  {0.894427f, -0.447214f, 0.000000f},  {0.276393f, -0.447214f, 0.850651f},
        {-0.723607f, -0.447214f, 0.525731f}, {-0.723607f, -0.447214f, -0.525731f}, {0.276394f, -0.447214f, -0.850650f},
        {0.723607f, 0.447214f, 0.525731f},   {-0.276393f, 0.447214f, 0.850651f},  {-0.894427f, 0.447214f, 0.000000f},
        {-0.276393f, 0.447214f, -0.850651f}, {0.723607f, 0.447214f, -0.525731f},  {0.000000f, 1.000000f, 0.000000f},
    };
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(t[i].x, exact[i][0], 2e-6f) << i;
        EXPECT_NEAR(t[i].y, exact[i][1], 2e-6f) << i;
        EXPECT_NEAR(t[i].z, exact[i][2], 2e-6f) << i;
    }
    // The subdivided points: on their edge or face, in the table's order (the
    // flat subdivision spaces them slightly differently from the reference
    // rows; see build_normal_table).
    const std::pair<int, std::array<float, 3>> near[] = {
        {12, {0.115307f, -0.993330f, 0.000000f}},  {19, {0.836085f, -0.548600f, 0.000000f}},
        {20, {0.035632f, -0.993330f, 0.109664f}},  {252, {0.161463f, -0.979882f, 0.117310f}},
        {811, {0.717459f, 0.587548f, -0.374219f}},
    };
    for (const auto& [i, v] : near) {
        EXPECT_NEAR(t[i].x, v[0], 0.03f) << i;
        EXPECT_NEAR(t[i].y, v[1], 0.03f) << i;
        EXPECT_NEAR(t[i].z, v[2], 0.03f) << i;
    }
    for (int i = 0; i < NORMAL_TABLE_SIZE; ++i) {
        EXPECT_NEAR(std::sqrt(t[i].x * t[i].x + t[i].y * t[i].y + t[i].z * t[i].z), 1.f, 1e-6f);
        // Looking up an entry must return its own index, or a normal would change when stored as
        // an index and read back.
        EXPECT_EQ(nearest_normal(t[i]), i);  // no two entries coincide
    }
    // The input need not have unit length; the closest direction wins. NaN falls back to entry 0.
    EXPECT_EQ(nearest_normal({0, -0.9f, 0.001f}), 0);
    EXPECT_EQ(nearest_normal({NAN, 0, 0}), 0);
}

// ---- damaged meshes ----------------------------------------------------------------------

TEST_F(MeshTest, EveryCutShortFileIsRefused) {
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        std::vector<uint8_t> file = file_of(layout.mesh, layout.skinned);
        // The uncut file is read once to learn where the mesh ends. Bytes after that are not
        // needed by the reader, so cutting them would prove nothing.
        size_t end = read_root(file, layout.skinned).end;
        // Starts at the mesh header because read_root skips the bytes before it without a check.
        // The first cut leaves no header at all.
        for (size_t cut = root_mesh_offset; cut < end; ++cut) {
            std::vector<uint8_t> part(file.begin(), file.begin() + cut);
            read_result r = read_root(part, layout.skinned);
            EXPECT_NE(r.fault, "") << cut;
        }
        // A cut late in the body comes after textures were loaded, so a refused mesh must still
        // give them back when it is destroyed.
        EXPECT_EQ(device.liveTextures(), 0);
    }
}

TEST_F(MeshTest, BadCountsAndIndicesAreRefused) {
    // A sound file, damaged in one place. Offsets: the header's counts follow
    // the name "Cube" and the flags; the faces end the body (no aux records).
    model_mesh_desc indexed = cube();
    indexed.flags = MESH_INDEXED_NORMALS;
    indexed.normals.clear();
    // Entry 5 is an arbitrary valid index; one of the eight is overwritten below.
    indexed.normalIndices.assign(8, 5);
    const std::vector<uint8_t> plain = file_of(cube());
    const std::vector<uint8_t> withIndices = file_of(indexed);
    // Past the first 4 header bytes, the 5 bytes of "Cube" with its zero, and the 4 bytes of
    // flags.
    const size_t counts = root_mesh_offset + 4 + 5 + 4;
    // A face takes 14 bytes: three position indices, three texture pair indices and a material, 2
    // bytes each. The twelve faces are the last 168 bytes of the mesh.
    const size_t faces = read_root(plain).end - 12 * 14;
    // The header ends 24 bytes past the start of the counts, and the material count lies 24 bytes
    // into the body.
    const size_t materialCount = counts + 24 + 24;
    struct Case {
        const char* name;
        bool indexedNormals;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // Copies the low n bytes of the value in host order, which matches the file on a little-endian
    // machine: le(8, 2) gives 08 00.
    auto le = [](int32_t v, int n = 4) {
        std::vector<uint8_t> b(n);
        std::memcpy(b.data(), &v, n);
        return b;
    };
    // The index cases use the first value out of range: 8 for eight positions, 14 for fourteen
    // pairs, 1 for one material. Within a face, byte 2 is the second position index, byte 10 the
    // third texture pair index and byte 12 the material.
    const Case cases[] = {
        {"face position", false, faces + 3 * 14 + 2, le(8, 2)},
        {"face texture pair", false, faces + 10, le(14, 2)},
        {"face material", false, faces + 11 * 14 + 12, le(1, 2)},
        {"normal index", true, read_root(withIndices).end - 12 * 14 - 4, le(812, 2)},
        {"huge position count", false, counts, le(0x7FFFFFFF)},
        {"negative face count", false, counts + 8, le(-1)},
        {"huge aux count", false, counts + 12, le(0x10000000)},
        {"stored animations", false, counts + 16, le(2)},
        {"huge material count", false, materialCount, le(0x7FFFFFFF)},
        {"negative material count", false, materialCount, le(-3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = c.indexedNormals ? withIndices : plain;
        ASSERT_EQ(read_root(file).fault, "");
        // The bytes are replaced in place and the file keeps its length, so a refusal comes from
        // the value and not from a short read.
        std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + std::ptrdiff_t(c.at));
        EXPECT_NE(read_root(file).fault, "");
        EXPECT_EQ(device.liveTextures(), 0);
    }
}

TEST_F(MeshTest, BadSkeletonsAreRefused) {
    struct Case {
        const char* name;
        std::function<void(model_mesh_desc&)> damage;
    };
    // Entry 6 is slot 2 of position 1. With three bones, 3 is the first index too high, and -2 is
    // the first too low because -1 is allowed.
    const Case cases[] = {
        {"bone weight past the bones", [](model_mesh_desc& d) { d.boneWeights[6].bone = 3; }},
        {"negative bone weight index", [](model_mesh_desc& d) { d.boneWeights[6].bone = -2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_mesh_desc d = skinned_root();
        c.damage(d);
        EXPECT_NE(read_root(file_of(d, true), true).fault, "");
    }
    // A parent out of range, and a stored child count that disagrees.
    std::vector<uint8_t> file = file_of(skinned_root(), true);
    read_result good = read_root(file, true);
    ASSERT_EQ(good.fault, "");
    // The last bone ("head") ends with parent, child count, translation and matrix.
    size_t parentAt = good.end - 64 - 12 - 4 - 4;
    for (int32_t bad : {3, -2}) {
        std::vector<uint8_t> f = file;
        std::memcpy(&f[parentAt], &bad, 4);
        EXPECT_NE(read_root(f, true).fault, "") << bad;
    }
    std::vector<uint8_t> f = file;
    int32_t children = 1;
    // The child count follows the parent. No bone names "head" as its parent, so a stored count of
    // 1 contradicts the links and must be refused.
    std::memcpy(&f[parentAt + 4], &children, 4);
    EXPECT_NE(read_root(f, true).fault, "");
}

}  // namespace
