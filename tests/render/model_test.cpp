// Model nodes: trees read from .3D files on the console device, shared
// meshes through the cache, the hierarchy operations, transforms, bounds,
// tags, copies, handles and damaged files.
#include "render/model/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "render/gfx_con.h"
#include "render/model/model_writer.h"
#include "tests/render/console_models.h"
#include "tests/render/log_capture.h"

namespace {

// Corner i takes its sides from its bits: bit 0 picks x, bit 1 y and bit 2 z, so corner 5 is at
// +x, -y, +z. Positions and bounds include the centre, which nothing here checks against the
// node's pivot, so a caller that wants to place a box by its node leaves the centre at zero.
model_mesh_desc box(const std::string& name, float half = 1, vec3f centre = {0, 0, 0}) {
    model_mesh_desc m;
    m.name = name;
    m.boundsMin = {centre.x - half, centre.y - half, centre.z - half};
    m.boundsMax = {centre.x + half, centre.y + half, centre.z + half};
    for (int i = 0; i < 8; ++i)
        m.positions.push_back({centre.x + (i & 1 ? half : -half), centre.y + (i & 2 ? half : -half),
                               centre.z + (i & 4 ? half : -half)});
    // With the centre at the origin, the corner positions double as outward directions. They are
    // not of unit length.
    m.normals = m.positions;
    for (const vec3f& p : m.positions) m.uvs.push_back({p.x > centre.x ? 1.f : 0.f, p.z > centre.z ? 1.f : 0.f});
    // Two triangles for each of the six sides, as indices into the eight corners.
    const int tris[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                             {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    // The position and uv triples are the same, so a corner has one uv and one normal wherever it
    // is used. That is why the built mesh has 8 unique vertices for its 36 list indices.
    for (const auto& t : tris)
        m.faces.push_back({{uint16_t(t[0]), uint16_t(t[1]), uint16_t(t[2])}, {uint16_t(t[0]), uint16_t(t[1]), uint16_t(t[2])}, 0});
    model_material_desc mat;
    mat.textures.fill("NULLSTRING");
    for (int32_t& t : mat.record.textures) t = -1;
    m.materials.push_back(mat);
    return m;
}

// The box is centred on the node's own origin and the placement goes into the last three pivot
// values, so moving a node leaves its mesh unchanged.
model_node_desc node(const std::string& name, vec3f at = {0, 0, 0}, float half = 1) {
    model_node_desc n;
    n.mesh = box(name, half);
    n.pivot[9] = at.x;
    n.pivot[10] = at.y;
    n.pivot[11] = at.z;
    return n;
}

model_tag_desc tag(const std::string& text, std::vector<vec3f> points = {{0, 0, 0}}, int32_t word = 0) {
    return {text, word, points};
}

// Hull with Bridge (tagged), Turret1 and Turret2; Turret2 carries a Barrel.
model_desc ship() {
    // Offsets are relative to the parent: Barrel, 2 forward of Turret2 at (6, 10, 5), ends up at
    // (6, 10, 7) in the world. Bridge, at y 10 with half size 2, is the highest part at y 12. The
    // tests count on these numbers, on the order of the children and on the two root tags.
    model_desc d;
    d.root = node("Hull", {0, 0, 0}, 10);
    d.root.tags = {tag("/engine", {{0, 0, -10}}), tag("/gun:0,left", {{-3, 0, 10}}, 0x11223344)};
    model_node_desc bridge = node("Bridge", {0, 10, -5}, 2);
    bridge.tags = {tag("/COCKPIT", {{0, 1, 1}})};
    model_node_desc t1 = node("Turret1", {-6, 10, 5});
    model_node_desc t2 = node("Turret2", {6, 10, 5});
    // The barrel and the tag must be added before the turret goes into the children list, which
    // takes a copy.
    t2.children.push_back(node("Barrel", {0, 0, 2}, 0.5f));
    t2.tags = {tag("/TURRET:1,FLAK")};
    d.root.children = {bridge, t1, t2};
    return d;
}

// value() throws when the writer gives no bytes, so a bad description fails at once instead of
// reaching the loader.
std::vector<uint8_t> bytes_of(const model_desc& d) { return model_file_bytes(d).value(); }

// The result of load is ignored on purpose: the damaged-file tests inspect the node that a refused
// load leaves behind. The final false keeps the tree unmerged, so the children can still be found.
std::unique_ptr<zrModel> loaded(const std::vector<uint8_t>& bytes, const char* file = "ship.3D") {
    auto m = std::make_unique<zrModel>();
    byte_reader in(bytes);
    m->load(in, file, nullptr, false);
    return m;
}

class ModelTest : public ConsoleModels {};

// Lists the node first, then its children's subtrees in table order. A node without a mesh name
// gives "-", since a string cannot be built from a null pointer.
std::vector<std::string> names(zrModel* m) {
    std::vector<std::string> out{m->getMeshName() ? m->getMeshName() : "-"};
    for (int i = 0; i < m->getChildCount(); ++i) {
        auto sub = names(m->getChild(i));
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

TEST_F(ModelTest, ATreeLoadsWithNamesPivotsTagsAndBounds) {
    auto m = loaded(bytes_of(ship()));
    ASSERT_NE(m->getMesh(), nullptr);
    EXPECT_EQ(names(m.get()), (std::vector<std::string>{"Hull", "Bridge", "Turret1", "Turret2", "Barrel"}));
    EXPECT_EQ(m->fileName, "ship");
    EXPECT_FALSE(m->skinned);
    zrModel* bridge = m->getChild(0);
    EXPECT_EQ(bridge->parent, m.get());
    EXPECT_EQ(bridge->pivot.m[13], 10.f);
    EXPECT_EQ(bridge->worldMatrix.m[14], -5.f);
    // The file says "Barrel"; the search ignores case.
    zrModel* barrel = m->findNode("barrel");
    ASSERT_NE(barrel, nullptr);
    EXPECT_EQ(barrel->worldMatrix.getTranslation().x, 6.f);
    EXPECT_EQ(barrel->worldMatrix.getTranslation().z, 7.f);

    // Tags: upper-cased, the stored word as colour, points in node space.
    ASSERT_EQ(m->getTagCount(), 2);
    EXPECT_EQ(m->getTag(0)->kind, TAG_ENGINE);
    const zrTag* gun = m->getTag(1);
    EXPECT_EQ(gun->kind, TAG_GUN);
    EXPECT_STREQ(gun->label, "LEFT");
    EXPECT_EQ(gun->colour, 0x11223344u);
    EXPECT_NEAR(gun->points[0].x, -3.f, 1e-6f);
    // An index one past the last tag gives null.
    EXPECT_EQ(m->getTag(2), nullptr);
    EXPECT_EQ(bridge->getTag(0)->kind, TAG_COCKPIT);

    // Bounds: the hull's box holds every node; the bridge reaches y 12.
    EXPECT_NEAR(m->boundsMin.x, -10.f, 1e-5f);
    EXPECT_NEAR(m->boundsMax.y, 12.f, 1e-5f);
    EXPECT_NEAR(m->size, (m->subtreeMax - m->subtreeMin).length(), 1e-4f);
    EXPECT_NEAR(m->subtreeMax.y, 12.f, 1e-5f);

    // The geometry is built on the CPU, nothing uploaded but handles.
    EXPECT_EQ(m->getMesh()->uniqueVertexCount, 8);
    // 12 triangles of 3 corners.
    EXPECT_EQ(m->getMesh()->listIndices.size(), 36u);
    // One node holds the mesh, and its place in the cache adds nothing to the count.
    EXPECT_EQ(m->getMesh()->refCount, 1);
}

TEST_F(ModelTest, ASecondLoadSharesEveryMeshAndReadsNoBody) {
    std::vector<uint8_t> file = bytes_of(ship());
    auto first = loaded(file);
    size_t cached = mesh_cache_size();
    // The same file with every position moved: a body that were read again
    // would show it.
    model_desc moved = ship();
    // Corner 0 goes from z -10 to z -9. Names and counts stay as they were, so the meshes are
    // still found in the cache.
    moved.root.mesh.positions[0] = {-10, -10, -9};
    std::vector<uint8_t> other = bytes_of(moved);
    // Equal lengths mean the tag blocks sit at the same offset in both files.
    ASSERT_EQ(other.size(), file.size());
    auto second = loaded(other);
    EXPECT_EQ(mesh_cache_size(), cached);
    EXPECT_EQ(second->getMesh(), first->getMesh());
    for (const char* n : {"Hull", "Bridge", "Turret1", "Turret2", "Barrel"}) {
        EXPECT_EQ(first->findNode(n)->getMesh(), second->findNode(n)->getMesh()) << n;
        EXPECT_EQ(first->findNode(n)->getMesh()->refCount, 2) << n;
    }
    // Tags belong to the node and not to the shared mesh, so they are read again even when the
    // mesh bodies are skipped.
    EXPECT_EQ(second->getTagCount(), 2);
    EXPECT_EQ(second->getChild(0)->getTagCount(), 1);
    first.reset();
    // The shared mesh outlives the model that first loaded it.
    EXPECT_EQ(second->getMesh()->refCount, 1);
    second.reset();  // the fixture checks the cache is back as it was
}

// The file name is part of what identifies a cached mesh, so the same bytes under another name
// share nothing.
TEST_F(ModelTest, EqualNodePathsInTwoFilesGetSeparateMeshes) {
    std::vector<uint8_t> file = bytes_of(ship());
    auto a = loaded(file, "ship.3D");
    auto b = loaded(file, "other.3D");
    EXPECT_NE(a->getMesh(), b->getMesh());
    EXPECT_EQ(a->getMesh()->refCount, 1);
}

TEST_F(ModelTest, FindNodeTakesTheLastMatchInPreOrder) {
    model_desc d;
    d.root = node("Root");
    model_node_desc a = node("Twin");
    a.children.push_back(node("Twin"));
    model_node_desc b = node("Other");
    b.children.push_back(node("TWIN"));
    d.root.children = {a, b};
    auto m = loaded(bytes_of(d));
    // Pre-order gives Root, Twin, Twin, Other, TWIN. Case is ignored, so the last one wins.
    EXPECT_EQ(m->findNode("twin"), m->getChild(1)->getChild(0));
    // A search from a child stays in that child's subtree. The start node matches too, but its own
    // child comes later and replaces it.
    EXPECT_EQ(m->getChild(0)->findNode("Twin"), m->getChild(0)->getChild(0));
    EXPECT_EQ(m->findNode("root"), m.get());
    EXPECT_EQ(m->findNode("nowhere"), nullptr);  // also after a search that found one
    EXPECT_EQ(m->findNode(nullptr), nullptr);
}

TEST_F(ModelTest, ChildTableOperations) {
    zrModel root;
    zrModel* a = new zrModel;
    zrModel* b = new zrModel;
    zrModel* c = new zrModel;
    root.addChild(a);
    root.addChild(b);
    root.addChild(c);
    // A null child is ignored and takes no slot.
    root.addChild(nullptr);
    EXPECT_EQ(root.getChildCount(), 3);
    EXPECT_EQ(root.getChild(3), nullptr);
    EXPECT_EQ(root.getChild(-1), nullptr);
    // Detaching does not keep the order: (a, b, c) becomes (c, b). An index held across this call
    // may name another child.
    root.detachChild(a);  // the last child fills its place
    EXPECT_EQ(root.getChild(0), c);
    EXPECT_EQ(root.getChild(1), b);
    EXPECT_EQ(root.getChildCount(), 2);
    EXPECT_EQ(a->parent, &root);  // left as it was
    zrModel stranger;
    zrModel other;
    stranger.parent = &other;
    root.detachChild(&stranger);  // not in the table: only its parent goes
    EXPECT_EQ(stranger.parent, nullptr);
    // Out of the table, this node is no longer deleted with root, so the test deletes it.
    delete a;

    // An attached child outlives its holder.
    zrModel* carried = new zrModel;
    {
        zrModel holder;
        holder.attachChild(carried);
        // The flag runs parallel to the child table. A 1 makes the holder's destructor let the
        // child go instead of deleting it.
        EXPECT_EQ(holder.childNotOwned[0], 1);
    }
    EXPECT_EQ(zrModel::fromHandle(carried->handle()), carried);
    delete carried;

    // No more than 100 children.
    zrModel full;
    for (int i = 0; i < 101; ++i) {
        zrModel* child = new zrModel;
        full.addChild(child);
        // The 101st child is refused and stays with the caller, so it is deleted here. The first
        // hundred go with their parent.
        if (i == 100) delete child;
    }
    EXPECT_EQ(full.getChildCount(), 100);
}

TEST_F(ModelTest, HandlesResolveUntilTheNodeIsDeleted) {
    auto m = loaded(bytes_of(ship()));
    // The handle is a plain value, so it can be kept after the node is gone and asked again.
    platform::handle32 barrel = m->findNode("Barrel")->handle();
    EXPECT_EQ(zrModel::fromHandle(barrel), m->findNode("Barrel"));
    m.reset();
    EXPECT_EQ(zrModel::fromHandle(barrel), nullptr);
}

TEST_F(ModelTest, RotationTurnsAboutZThenXThenY) {
    zrModel n;
    // With a turn about one axis the order plays no part, so the result must equal that single
    // rotation in all 16 values.
    n.setRotation({90, 0, 0});
    zrMatrix x;
    x.rotateX(90);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(n.localMatrix.m[i], x.m[i]) << i;

    // Set before the rotation, so the test also shows that setRotation keeps the translation.
    n.setPosition({1, 2, 3});
    n.setRotation({10, 20, 30});
    zrMatrix rz, rx, ry;
    rz.rotateZ(30);
    rx.rotateX(10);
    ry.rotateY(20);
    // Rz x Rx x Ry: a point is turned about z first.
    zrVector p(1, 0.5f, -2);
    // transformed is applied from left to right, so this chain turns about z, then x, then y, and
    // moves the point last.
    zrVector expected = p.transformed(rz).transformed(rx).transformed(ry) + zrVector(1, 2, 3);
    zrVector got = p.transformed(n.localMatrix);
    EXPECT_NEAR(got.x, expected.x, 1e-5f);
    EXPECT_NEAR(got.y, expected.y, 1e-5f);
    EXPECT_NEAR(got.z, expected.z, 1e-5f);
    // The reverse order must land somewhere else, or the comparison above could not tell the two
    // orders apart.
    zrVector wrong = p.transformed(ry).transformed(rx).transformed(rz) + zrVector(1, 2, 3);
    EXPECT_GT((got - wrong).length(), 0.01f);
}

TEST_F(ModelTest, TransformsComposeLocalPivotAndParent) {
    auto m = loaded(bytes_of(ship()));
    zrModel* t2 = m->findNode("Turret2");
    zrModel* barrel = m->findNode("Barrel");
    m->setPosition({100, 0, 0});
    t2->setRotation({0, 90, 0});
    // Carries the new position and rotation down the tree into the world matrices and stamps the
    // nodes with the given time.
    m->updateTransforms(0.25f);
    EXPECT_EQ(barrel->lastUpdateTime, 0.25f);
    // The barrel sits 2 forward of the turret, which is turned 90 degrees about y.
    zrVector origin = zrVector(0, 0, 0).transformed(barrel->worldMatrix);
    zrVector forward = zrVector(0, 0, 2).transformed(zrMatrix().operator*(t2->localMatrix));
    // The turn takes (0, 0, 2) to (2, 0, 0), so the barrel's origin is at x 100 + 6 + 2 = 108 and
    // z 5.
    EXPECT_NEAR(origin.x, 100 + 6 + forward.x, 1e-4f);
    EXPECT_NEAR(origin.z, 5 + forward.z, 1e-4f);
    // A node that ignores its parent's transform.
    barrel->nodeFlags = 1;
    m->updateTransforms(0);
    // Its own pivot alone gives z 2; with the turned turret above it the value was 5.
    EXPECT_EQ(barrel->worldMatrix.getTranslation().z, 2.f);
}

TEST_F(ModelTest, TildeNodesAndTheirChildrenStayOutOfTheBounds) {
    model_desc d;
    d.root = node("Root", {0, 0, 0}, 1);
    // If these were counted, this box would reach x 51 and its child y 51. The child has no tilde
    // of its own and is left out because of its parent.
    model_node_desc far = node("~Shadow", {50, 0, 0}, 1);
    far.children.push_back(node("Below", {0, 50, 0}));
    d.root.children = {far, node("Near", {3, 0, 0})};
    auto m = loaded(bytes_of(d));
    EXPECT_NEAR(m->boundsMax.x, 4.f, 1e-5f);
    EXPECT_NEAR(m->boundsMax.y, 1.f, 1e-5f);
    // The box spans x -1 to 4 and 2 units in both y and z, so its diagonal is the root of 25 + 4 +
    // 4.
    EXPECT_NEAR(m->size, std::sqrt(25.f + 4 + 4), 1e-4f);
}

TEST_F(ModelTest, TagPointsWidenTheSubtreeAndIgnoreBoundsKeepsTheBoxOut) {
    model_desc d;
    d.root = node("Root", {0, 0, 0}, 1);
    d.root.tags = {tag("/WP:0", {{0, 0, 20}})};
    auto m = loaded(bytes_of(d));
    EXPECT_NEAR(m->subtreeMax.z, 20.f, 1e-5f);
    // The tag point counts for the subtree box but not for boundsMax, which stays at the root
    // box's 1.
    EXPECT_NEAR(m->boundsMax.z, 1.f, 1e-5f);

    model_desc big;
    big.root = node("Root", {0, 0, 0}, 1);
    model_node_desc aura = node("Aura", {0, 0, 0}, 30);
    // This tag is what sets ignoreBounds. Without it the aura's box would push boundsMax.x to 30.
    aura.tags = {tag("/BIG")};
    big.root.children = {aura};
    auto b = loaded(bytes_of(big));
    EXPECT_EQ(b->getChild(0)->ignoreBounds, 1);
    EXPECT_NEAR(b->boundsMax.x, 1.f, 1e-5f);
}

TEST_F(ModelTest, TagPointsAreMillimetresWithOnlyFourKept) {
    model_desc d;
    d.root = node("Root");
    // Stored (a, b, c) = (1000, 2000, 3000) is the point (-2, 3, 1).
    std::vector<vec3f> seven;
    // The z values run from 1 to 7, so a kept point shows which stored one it was.
    for (int i = 0; i < 7; ++i) seven.push_back({-2, 3, float(1 + i)});
    d.root.tags = {tag("/LAUNCHBAY:1", seven), tag("/COCKPIT", {{0.5f, 0, 0}})};
    auto m = loaded(bytes_of(d));
    ASSERT_EQ(m->getTagCount(), 2);
    const zrTag* bay = m->getTag(0);
    EXPECT_EQ(bay->pointCount, 4);
    EXPECT_FLOAT_EQ(bay->points[0].x, -2);
    EXPECT_FLOAT_EQ(bay->points[0].y, 3);
    EXPECT_FLOAT_EQ(bay->points[0].z, 1);
    EXPECT_FLOAT_EQ(bay->points[3].z, 4);
    EXPECT_EQ(m->getTag(1)->kind, TAG_COCKPIT);  // all seven points were consumed
}

TEST_F(ModelTest, ATagBlockOfAnotherNodeStopsThatNodeAndItsChildren) {
    model_desc d = ship();
    d.root.children[2].tagNodeName = "Nobody";  // Turret2's block names another node
    auto m = loaded(bytes_of(d));
    // Blocks read before the mismatch keep their tags: Hull has its two and Bridge its one.
    EXPECT_EQ(m->getTagCount(), 2);
    EXPECT_EQ(m->getChild(0)->getTagCount(), 1);
    EXPECT_EQ(m->findNode("Turret2")->getTagCount(), 0);
    // Its children are not read either.
    EXPECT_EQ(m->findNode("Barrel")->getTagCount(), 0);

    model_desc missing = ship();
    missing.root.tagBlock = false;  // the root's block is missing: nothing after it is read
    auto n = loaded(bytes_of(missing));
    EXPECT_EQ(n->getTagCount(), 0);
    // A missing tag block costs the tags but does not refuse the file; the meshes stay.
    EXPECT_NE(n->getMesh(), nullptr);
}

TEST_F(ModelTest, ACopySharesMeshesAndCopiesTags) {
    auto m = loaded(bytes_of(ship()));
    m->setPosition({1, 2, 3});
    // Changed on the source, like the position above, so that a copy which took either of them
    // over would show it.
    m->getTag(0)->effect = 42;
    {
        zrModel copy(*m);
        EXPECT_EQ(copy.getMesh(), m->getMesh());
        EXPECT_EQ(m->getMesh()->refCount, 2);
        EXPECT_EQ(copy.findNode("Barrel")->getMesh()->refCount, 2);
        EXPECT_EQ(copy.localMatrix.m[12], 0.f);  // identity
        EXPECT_EQ(copy.fileName, "ship");
        EXPECT_EQ(copy.getTagCount(), 2);
        EXPECT_EQ(copy.getTag(0)->effect, 0);
        // The copied tree is linked to itself: a grandchild's parent is the copied child and not
        // the source's.
        EXPECT_EQ(copy.getChild(2)->getChild(0)->parent, copy.getChild(2));
        EXPECT_EQ(copy.size, m->size);
    }
    EXPECT_EQ(m->getMesh()->refCount, 1);
    // No effect was ever made for the 42, so it is cleared before the node is deleted.
    m->getTag(0)->effect = 0;
}

TEST_F(ModelTest, ASkinnedFileMarksTheRootAndItsMeshOnly) {
    model_desc d = ship();
    d.skinned = true;
    d.root.mesh.bones.push_back({"root", -1, {}, {0, 0, 0}, {}});
    // Each position takes four weight entries: the first gives bone 0 the full weight, and the
    // other three are unused, with bone -1 and weight 0.
    for (size_t p = 0; p < d.root.mesh.positions.size(); ++p)
        for (int k = 0; k < 4; ++k) d.root.mesh.boneWeights.push_back({k ? -1 : 0, k ? 0.f : 1.f});
    auto m = loaded(bytes_of(d));
    EXPECT_TRUE(m->skinned);
    EXPECT_TRUE(m->getMesh()->skinned);
    EXPECT_EQ(m->getMesh()->boneCount, 1);
    EXPECT_FALSE(m->getChild(0)->skinned);
    EXPECT_FALSE(m->getChild(0)->getMesh()->skinned);
    EXPECT_EQ(m->getMesh()->skinVertices.size(), 8u);
}

TEST_F(ModelTest, FileNamesMarkTreesAndNavalMeshes) {
    std::vector<uint8_t> file = bytes_of(ship());
    struct Row {
        const char* file;
        bool tree, naval;
    };
    // The tree prefix is matched with its case and the naval prefix without. Both must start the
    // name, so "a.naval.3D" is neither.
    for (const Row& r : {Row{"tree_oak.3D", true, false}, Row{"Tree_oak.3D", false, false},
                         Row{"NAVAL_cutter.3D", false, true}, Row{"navalyard.3D", false, true},
                         Row{"a.naval.3D", false, false}}) {
        auto m = loaded(file, r.file);
        EXPECT_EQ(m->getMesh()->isTree, r.tree) << r.file;
        EXPECT_EQ(m->getMesh()->isNaval, r.naval) << r.file;
        // The file name marks the root's mesh; a child's mesh is not marked.
        EXPECT_EQ(m->getChild(0)->getMesh()->isNaval, false) << r.file;
    }
}

// ---- damaged and refused files ----------------------------------------------------------

TEST_F(ModelTest, MagicAndVersion) {
    std::vector<uint8_t> good = bytes_of(ship());
    struct Row {
        const char* name;
        // Offset of the bytes to overwrite: the magic fills bytes 0 to 3, and the version follows
        // in two bytes, low byte first.
        size_t at;
        std::vector<uint8_t> bytes;
        bool loads;
    };
    const Row rows[] = {
        {"version 11", 4, {11, 0}, true},
        {"version 12", 4, {12, 0}, true},
        {"version 10", 4, {10, 0}, false},
        {"version 0x8000", 4, {0x00, 0x80}, false},
        {"unknown magic", 0, {1, 2, 3, 4}, false},
    };
    for (const Row& r : rows) {
        std::vector<uint8_t> file = good;
        std::copy(r.bytes.begin(), r.bytes.end(), file.begin() + std::ptrdiff_t(r.at));
        auto m = loaded(file);
        EXPECT_EQ(m->getMesh() != nullptr, r.loads) << r.name;
    }
}

TEST_F(ModelTest, EveryCutShortFileLeavesAnEmptyNode) {
    model_desc d = ship();
    // Bones and weights are added so that the cuts pass through that data too.
    d.skinned = true;
    d.root.mesh.bones.push_back({"root", -1, {"x"}, {0, 0, 0}, {}});
    for (size_t p = 0; p < d.root.mesh.positions.size(); ++p)
        for (int k = 0; k < 4; ++k) d.root.mesh.boneWeights.push_back({0, 0.25f});
    std::vector<uint8_t> file = bytes_of(d);
    auto whole = loaded(file);
    // The offset where the node tree ends and the tag blocks begin.
    const size_t treeEnd = whole->treeEnd;
    // Released before the cuts are tried. While it lived, its meshes would be found in the cache
    // and their bodies would not be read.
    whole.reset();
    LogCapture log;
    // Starts after the 4 bytes of magic and 2 of version, so the header itself is whole in each
    // cut.
    for (size_t cut = 6; cut < file.size(); ++cut) {
        auto m = loaded(std::vector<uint8_t>(file.begin(), file.begin() + std::ptrdiff_t(cut)));
        // A cut inside the tree must leave nothing half read: neither a mesh on the root nor the
        // children that were complete.
        if (cut < treeEnd) {
            EXPECT_EQ(m->getMesh(), nullptr) << cut;
            EXPECT_EQ(m->getChildCount(), 0) << cut;
        }
        // Cut inside the tags: either refused, or the tags stop where the file does.
    }
    EXPECT_NE(log.text().find("Model ship.3D refused: "), std::string::npos);
}

TEST_F(ModelTest, BadCountsRefuseTheFileWithALogLine) {
    std::vector<uint8_t> good = bytes_of(ship());
    auto whole = loaded(good);
    const size_t tags = whole->treeEnd;
    // As above, no mesh may stay cached, or the damaged copies would not be read in full.
    whole.reset();
    // memcpy, because the offsets into the file need not be aligned for an int32_t.
    auto set_i32 = [](std::vector<uint8_t>& f, size_t at, int32_t v) { std::memcpy(&f[at], &v, 4); };
    struct Row {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* logged;
    };
    // The child count sits 48 bytes after the 6-byte header. In the root's tag block the name
    // length is at 4, the tag count at 13 and the first tag's text length at 17. That tag's point
    // count follows at 17 + 12 + 8 = 37.
    const Row rows[] = {
        {"101 children", [](std::vector<uint8_t>& f) { f[6 + 48] = 101; }, "more than 100 children"},
        // The root's block: magic, name "Hull" (4 + 5 bytes), tag count.
        {"tag count past the file", [&](std::vector<uint8_t>& f) { set_i32(f, tags + 13, 0x7FFFFFF); }, "tag count"},
        {"tag text past the file", [&](std::vector<uint8_t>& f) { set_i32(f, tags + 17, 0x7FFFFFF); }, "tag text"},
        {"node name past the file", [&](std::vector<uint8_t>& f) { set_i32(f, tags + 4, 0x7FFFFFF); }, "node name"},
        // First tag "/ENGINE" (4 + 8), reserved, word, then its point count.
        {"point count past the file", [&](std::vector<uint8_t>& f) { set_i32(f, tags + 17 + 12 + 8, 0x10000000); },
         "points"},
        {"negative point count", [&](std::vector<uint8_t>& f) { set_i32(f, tags + 17 + 12 + 8, -1); }, "points"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> file = good;
        r.damage(file);
        LogCapture log;
        auto m = loaded(file);
        // Most of the rows damage the tag blocks, after the tree has been read, and still the
        // whole model is given up, unlike with a block that is missing or names another node.
        EXPECT_EQ(m->getMesh(), nullptr);
        EXPECT_EQ(m->getChildCount(), 0);
        EXPECT_EQ(m->getTagCount(), 0);
        EXPECT_NE(log.text().find(r.logged), std::string::npos) << log.text();
    }
}

TEST_F(ModelTest, AMissingFileLeavesAnEmptyNode) {
    zrModel m("nowhere.3D");
    EXPECT_EQ(m.getMesh(), nullptr);
    // The constructor has no result to return, so its caller sees a failure by the null mesh; load
    // reports it as false.
    EXPECT_FALSE(m.load("nowhere.3D", nullptr, false));
}

}  // namespace
