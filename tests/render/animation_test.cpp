// Mesh and model animation on the console device: the list and animation
// files through the model loader, the frame readers and their conversions,
// the poses of vertex-animated and skinned meshes, the animation clock, and
// damaged files refused without a write outside the storage.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "render/gfx_con.h"
#include "render/model/animation_writer.h"
#include "render/model/model.h"
#include "render/model/model_writer.h"
#include "tests/render/log_capture.h"

namespace {

// Builds small cubes and a two-bone body in memory, writes them out as model, list and animation
// bytes, loads them back and compares the resulting meshes with values computed from the same
// simple shapes. The fixture swaps the global animation-file callback for a map, so a test calls
// put() first, may then damage or erase entries of that map, and calls load() last. Expected
// values rest on one convention shared by the builders: the bits of a corner's number give the
// signs of its coordinates, and frames carry their number in their size or translation. Models
// must be destroyed before TearDown, which checks that the mesh cache is back to its starting
// size.
model_mesh_desc box(const std::string& name, uint32_t flags = 0) {
    model_mesh_desc m;
    m.name = name;
    m.flags = flags;
    m.boundsMin = {-1, -1, -1};
    m.boundsMax = {1, 1, 1};
    for (int i = 0; i < 8; ++i) m.positions.push_back({i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f});
    if (flags & MESH_INDEXED_NORMALS)
        for (const vec3f& p : m.positions) m.normalIndices.push_back(uint16_t(nearest_normal(p)));
    else
        m.normals = m.positions;
    for (const vec3f& p : m.positions) m.uvs.push_back({p.x > 0 ? 1.f : 0.f, p.z > 0 ? 1.f : 0.f});
    const int tris[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                             {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    // Both index triples of a face are the same, which works because positions, normals and uvs
    // are filled in parallel, one per corner and in corner order.
    for (const auto& t : tris)
        m.faces.push_back({{uint16_t(t[0]), uint16_t(t[1]), uint16_t(t[2])}, {uint16_t(t[0]), uint16_t(t[1]), uint16_t(t[2])}, 0});
    model_material_desc mat;
    mat.textures.fill("NULLSTRING");
    for (int32_t& t : mat.record.textures) t = -1;
    m.materials.push_back(mat);
    return m;
}

model_desc single(const model_mesh_desc& mesh) {
    model_desc d;
    d.root.mesh = mesh;
    return d;
}

// Two bones: "hips" moves the positions with x < 0, "leg" (its child) the others.
model_desc person() {
    model_desc d;
    d.skinned = true;
    d.root.mesh = box("Body");
    d.root.mesh.bones.push_back({"hips", -1, {}, {0, 0, 0}, {}});
    d.root.mesh.bones.push_back({"leg", 0, {}, {0, -1, 0}, {}});
    // Four consecutive weight entries belong to one position. The first carries the full weight
    // and the other three are fillers with bone -1 and weight 0. Position 0 has x = -1 and so
    // follows bone 0, while position 1 has x = 1 and follows bone 1.
    for (const vec3f& p : d.root.mesh.positions)
        for (int k = 0; k < 4; ++k) d.root.mesh.boneWeights.push_back({k ? -1 : (p.x < 0 ? 0 : 1), k ? 0.f : 1.f});
    return d;
}

// Rotations are quaternions in x, y, z, w order, so {0, 0, 0, 1} means no turn. Rotations and
// translations both follow the bone order of person(), hips first. The default for legAt repeats
// the leg's translation there, so a test that moves nothing can leave it out.
animation_frame_desc bone_frame(std::array<float, 4> hips, std::array<float, 4> leg, vec3f legAt = {0, -1, 0}) {
    animation_frame_desc f;
    f.boundsMin = {-1, -1, -1};
    f.boundsMax = {1, 1, 1};
    f.rotations = {hips, leg};
    f.translations = {{0, 0, 0}, legAt};
    return f;
}

animation_entry_desc person_entry(const std::string& stem, const std::string& name, int frames) {
    animation_entry_desc e;
    e.stem = stem;
    e.name = name;
    animation_node_frames n;
    n.kind = animation_node_kind::skinned;
    // The leg drops by one unit per frame: frame 0 has it at y = -1, frame 1 at -2, frame 2 at -3.
    // A test can therefore tell from one number which frame ended up in a storage slot.
    for (int f = 0; f < frames; ++f) n.frames.push_back(bone_frame({0, 0, 0, 1}, {0, 0, 0, 1}, {0, -1.f - f, 0}));
    e.nodes.push_back(n);
    return e;
}

// A vertex-animated cube: frame f is the unit cube scaled by f + 1, its
// normals the cube's corners turned to the opposite side on odd frames.
animation_entry_desc morph_entry(const std::string& stem, const std::string& name, int frames, bool packed = false,
                                 bool indexed = false) {
    animation_entry_desc e;
    e.stem = stem;
    e.name = name;
    animation_node_frames n;
    n.kind = animation_node_kind::morph;
    n.packed = packed;
    n.indexed = indexed;
    for (int f = 0; f < frames; ++f) {
        animation_frame_desc fr;
        const float s = float(f + 1);
        fr.boundsMin = {-s, -s, -s};
        fr.boundsMax = {s, s, s};
        for (int i = 0; i < 8; ++i) {
            // The corner bits are the same as in box(), so a vertex's source position number gives
            // the expected signs for the model's own shape and for a frame's shape alike. Corner
            // 5, for example, is (s, -s, s).
            vec3f p{i & 1 ? s : -s, i & 2 ? s : -s, i & 4 ? s : -s};
            fr.positions.push_back(p);
            const float sign = f % 2 ? -1.f : 1.f;
            vec3f nrm{sign * (i & 1 ? 1.f : -1.f) / std::sqrt(3.f), sign * (i & 2 ? 1.f : -1.f) / std::sqrt(3.f),
                      sign * (i & 4 ? 1.f : -1.f) / std::sqrt(3.f)};
            fr.normals.push_back(nrm);
            // The frame gets its normals both as vectors and as table indices whatever the value
            // of indexed, so the same frame data serves either file form.
            fr.normalIndices.push_back(uint16_t(nearest_normal(nrm)));
        }
        n.frames.push_back(fr);
    }
    e.nodes.push_back(n);
    return e;
}

// Gives each test an empty set of in-memory files and a console device, and puts the two globals
// it replaces back afterwards. The callback captures this, so it must not outlive the fixture
// object.
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = gfx;
        gfx = &console;
        savedFiles_ = model_animation_files;
        model_animation_files = [this](const std::string& name, std::vector<uint8_t>& out) {
            // Requests are counted before the lookup, so a name that is not in the map counts as a
            // read too. A missing name returns false and leaves the output vector as it was.
            ++reads[name];
            auto it = files.find(name);
            if (it == files.end()) return false;
            out = it->second;
            return true;
        };
        cacheBefore = mesh_cache_size();
    }
    void TearDown() override {
        model_animation_files = savedFiles_;
        // The test body's local models are already destroyed when TearDown runs, so a cache that
        // is still larger here means that some mesh was not released.
        EXPECT_EQ(mesh_cache_size(), cacheBefore);
        gfx = saved_;
    }
    // Adds to the map without emptying it, and files of the same name are replaced. A test that
    // calls this several times must clear the map itself if leftovers from an earlier set could be
    // found by the next load.
    void put(const animation_set_desc& set, const std::string& model) {
        auto out = animation_file_bytes(set, model);
        ASSERT_TRUE(out.has_value());
        files[out->listName] = std::vector<uint8_t>(out->list.begin(), out->list.end());
        for (auto& [name, bytes] : out->files) files[name] = bytes;
    }
    // The description goes through the file writer and is read back, so the mesh is built by the
    // real loading path. The file argument also decides which animation files are asked for:
    // "beacon.3D" leads to beacon.ini and beacon.3DM. If the writer refuses the description,
    // value() throws.
    std::unique_ptr<zrModel> load(const model_desc& d, const char* file) {
        auto m = std::make_unique<zrModel>();
        std::vector<uint8_t> bytes = model_file_bytes(d).value();
        byte_reader in(bytes);
        m->load(in, file, nullptr, false);
        return m;
    }

    GfxCon console;
    std::map<std::string, std::vector<uint8_t>> files;
    std::map<std::string, int> reads;
    size_t cacheBefore = 0;

private:
    Gfx* saved_ = nullptr;
    std::function<bool(const std::string&, std::vector<uint8_t>&)> savedFiles_;
};

// ---- the readers ----------------------------------------------------------------

// A short list asks for the most frames a mesh takes, and every node of the
// model is sized for them before a frame is read: 90 vertex-animated nodes
// would take gigabytes. What the animation file holds bounds the storage.
TEST_F(AnimationTest, AShortListOverManyNodesIsBoundedByTheAnimationFile) {
    model_desc d = single(box("Beacon", MESH_VERTEX_ANIMATED));
    for (int n = 0; n < 90; ++n) {
        model_node_desc lamp;
        lamp.mesh = box("Lamp" + std::to_string(n), MESH_VERTEX_ANIMATED);
        d.root.children.push_back(lamp);
    }
    files["lamps.ini"] = {'3', '2', '7', '6', '7', '\n', 'a', ' ', 'A', '\n'};
    // The first four bytes are the chunk size, low byte first: 12 bytes follow it. After the magic
    // comes the last frame number, 0x7FFE = 32766, which agrees with the 32767 frames the list
    // asks for. The chunk ends before any frame data, so the file can hold 0 frames and no storage
    // may be set aside.
    files["lamps.3DM"] = {12, 0, 0, 0, 'A', 'N', 'I', 'M', 0xFE, 0x7F, 0, 0, 1, 0, 0, 0};
    LogCapture log;
    auto m = load(d, "lamps.3D");
    EXPECT_EQ(m->frameTotal, 0);
    EXPECT_EQ(m->getMesh()->frameCapacity, 0);
    EXPECT_TRUE(m->getMesh()->morphFloats.empty());
    EXPECT_TRUE(log.contains("Animation list lamps.ini: 32767 frames of 1 animations asked for, its animation files "
                             "hold at most 0 frames"))
        << log.text();
}

TEST_F(AnimationTest, ThePersonLoadsItsNamesAndRangesAndASecondLoadOnlyRecounts) {
    animation_set_desc set;
    set.entries = {person_entry("walk", "Walk", 4), person_entry("run", "Run", 6), person_entry("die", "Death_1", 3)};
    animation_extension_desc ext;
    zrMatrix moved;
    moved.setTranslation({5, 0, 0});
    ext.boneMatrices = {moved, zrMatrix{}};
    ext.morphMin = {-2, -2, -2};
    ext.morphMax = {2, 2, 2};
    for (int i = 0; i < 8; ++i) {
        ext.positions.push_back({i & 1 ? 2.f : -2.f, 0, 0});
        ext.normals.push_back({0, 1, 0});
    }
    // Death_1 alone gets an extension, so the checks below can show that its matrices and
    // replacement positions land on animation 2 while animation 1 stays without them.
    set.entries[2].extension = ext;
    put(set, "person.3D");
    auto m = load(person(), "person.3D");
    zrMesh* mesh = m->getMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(m->frameTotal, 13);
    EXPECT_EQ(m->listEntries, 3);
    EXPECT_EQ(m->animationsRead, 3);
    ASSERT_EQ(mesh->animationCount, 3);
    // Entries take consecutive ranges of one frame numbering, and the end is exclusive. Lengths 4,
    // 6 and 3 give [0, 4), [4, 10) and [10, 13), 13 frames in total.
    const struct {
        const char* name;
        int first, end;
    } rows[] = {{"Walk", 0, 4}, {"Run", 4, 10}, {"Death_1", 10, 13}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(m->getAnimationName(i), rows[i].name);
        EXPECT_EQ(mesh->animations[i].firstFrame, rows[i].first);
        EXPECT_EQ(mesh->animations[i].endFrame, rows[i].end);
        EXPECT_EQ(m->getAnimationLength(i), rows[i].end - rows[i].first);
        EXPECT_EQ(mesh->animations[i].rate, 10);
        for (int f = rows[i].first; f < rows[i].end; ++f) EXPECT_EQ(mesh->boneFrames[f].animation, i);
    }
    EXPECT_EQ(m->getAnimationName(3), nullptr);
    EXPECT_EQ(m->getAnimationName(-1), nullptr);
    // The lookup ignores case and gives -1 for an unknown name. An index outside the table gives a
    // null name and a length of 0.
    EXPECT_EQ(m->findAnimation("rUN"), 1);
    EXPECT_EQ(m->findAnimation("Swim"), -1);
    EXPECT_EQ(m->getAnimationLength(3), 0);
    // A frame's translations are laid out as three floats per bone, so the y of bone 1 is at 1 * 3
    // + 1 = 4.
    EXPECT_EQ(mesh->boneFrames[5].translations[4], -2.f);  // Run's second frame: the leg at y = -2
    EXPECT_TRUE(mesh->animations[1].boneMatrices.empty());
    ASSERT_EQ(mesh->animations[2].boneMatrices.size(), 2u);
    EXPECT_EQ(mesh->animations[2].boneMatrices[0].m[12], 5.f);
    EXPECT_EQ(mesh->animations[2].replacementPositions.size(), 8u);
    // The box runs from -2 to 2, so its width of 4 is divided into 2047 steps along x but only
    // 1023 along z. One step is about 0.00195 in x and 0.0039 in z.
    EXPECT_NEAR(mesh->animations[2].morphScale[0], 4.f / 2047, 1e-7);
    EXPECT_NEAR(mesh->animations[2].morphScale[2], 4.f / 1023, 1e-7);

    // The counts are cleared so that they describe the second load alone. The first model is still
    // alive, and the second one gets the same mesh pointer: the list is read again for the model's
    // own totals, but the animation file is not asked for, and the mesh still has 3 animations,
    // not 6.
    reads.clear();
    auto second = load(person(), "person.3D");
    EXPECT_EQ(second->getMesh(), mesh);
    EXPECT_EQ(reads.count("person.3DM"), 0u);
    EXPECT_EQ(reads["person.ini"], 1);
    EXPECT_EQ(second->listEntries, 3);
    EXPECT_EQ(second->frameTotal, 13);
    EXPECT_EQ(second->animationsRead, 3);
    EXPECT_EQ(mesh->animationCount, 3);
    EXPECT_STREQ(second->getAnimationName(1), "Run");
}

TEST_F(AnimationTest, AChildNodeTakesItsFramesAndTheParentsRange) {
    model_desc d;
    d.root.mesh = box("Station");
    model_node_desc ring;
    ring.mesh = box("Ring");
    d.root.children.push_back(ring);
    animation_set_desc set;
    animation_entry_desc e;
    e.stem = "spin";
    e.name = "Spin";
    e.rate = 4;
    for (int node = 0; node < 2; ++node) {
        animation_node_frames n;
        for (int f = 0; f < 5; ++f) {
            animation_frame_desc fr;
            // The tens digit is the node and the units digit the frame, so a mix-up of nodes or
            // frames shows in the value: frame 3 must be 3 in the root and 13 in the child.
            // Element 9 of the file's transform becomes element 12 of the loaded matrix.
            fr.transform[9] = float(node * 10 + f);  // translation x
            n.frames.push_back(fr);
        }
        e.nodes.push_back(n);
    }
    set.entries = {e};
    put(set, "station.3D");
    auto m = load(d, "station.3D");
    zrModel* child = m->getChild(0);
    ASSERT_NE(child->getMesh(), nullptr);
    EXPECT_EQ(child->getMesh()->animationCount, 1);
    EXPECT_EQ(child->animationsRead, 1);
    EXPECT_EQ(child->getMesh()->animations[0].rate, 4);
    EXPECT_EQ(child->getMesh()->animations[0].endFrame, 5);
    EXPECT_EQ(m->getMesh()->frameTransforms[3].m[12], 3.f);
    EXPECT_EQ(child->getMesh()->frameTransforms[3].m[12], 13.f);
    // Both calls are made on the root alone. The child is checked afterwards, because it has to
    // follow the root's animation and clock.
    m->setAnimation(0, 1);
    EXPECT_EQ(child->currentAnimation, 0);
    m->updateTransforms(0.5f);  // 4 frames a second at 0.6: 1.2 frames
    EXPECT_EQ(child->frame, 1);
    EXPECT_NEAR(child->blend, 0.2f, 1e-5);
}

TEST_F(AnimationTest, ListFilesAndTheirFaults) {
    // A first line of 40 over a file that holds 3 frames: the storage is no
    // more than the file can hold (each frame takes 132 bytes or more of
    // it), and every frame it holds is read.
    {
        animation_set_desc set;
        set.frameTotal = 40;
        set.entries = {morph_entry("a", "A", 3)};
        put(set, "beacon.3D");
        LogCapture log;
        auto m = load(single(box("Beacon", MESH_VERTEX_ANIMATED)), "beacon.3D");
        const size_t held = files["beacon.3DM"].size();
        // The exact total is left open and only its limits are checked: at least the 3 real
        // frames, and no more than the file's size allows at 132 bytes a frame.
        EXPECT_GE(m->frameTotal, 3);
        EXPECT_LE(size_t(m->frameTotal) * 132, held);
        EXPECT_EQ(m->getMesh()->frameCapacity, m->frameTotal);
        EXPECT_EQ(m->getMesh()->animations[0].endFrame, 3);
        EXPECT_STREQ(m->getAnimationName(0), "A");
        EXPECT_TRUE(m->getMesh()->flags & MESH_VERTEX_ANIMATED);
        EXPECT_TRUE(log.contains("Animation list beacon.ini: 40 frames of 1 animations asked for")) << log.text();
    }
    // Without this the next case would still find beacon.ini. The braces matter as well: they
    // destroy the previous model before the same file name is loaded again, since a model that is
    // still alive would share its mesh with the new one.
    files.clear();
    // No list: the vertex-animation flag goes, with its line.
    {
        LogCapture log;
        auto m = load(single(box("Beacon", MESH_VERTEX_ANIMATED)), "beacon.3D");
        EXPECT_FALSE(m->getMesh()->flags & MESH_VERTEX_ANIMATED);
        EXPECT_TRUE(log.contains("Keyframe flag set and no corresponding .ini file found"));
    }
    // List mode: an entry without its own file is not counted, even with the combined file.
    {
        animation_set_desc set;
        set.listMode = true;
        set.entries = {morph_entry("a", "A", 3), morph_entry("b", "B", 2), morph_entry("c", "C", 4)};
        put(set, "beacon.3D");
        files.erase("b.3D");
        LogCapture log;
        auto m = load(single(box("Beacon", MESH_VERTEX_ANIMATED)), "beacon.3D");
        // Entries a and c remain, with 3 + 4 = 7 frames. The 2 frames of b are left out of the
        // total.
        EXPECT_EQ(m->listEntries, 2);
        EXPECT_EQ(m->frameTotal, 7);
        EXPECT_TRUE(log.contains("Animation file does not exist: b.3D"));
    }
    files.clear();
    // One file per entry, one missing and one with a wrong magic.
    {
        animation_set_desc set;
        set.combined = false;
        set.entries = {morph_entry("a", "A", 3), morph_entry("b", "B", 2), morph_entry("c", "C", 4)};
        set.entries[1].magic = "MINA";
        put(set, "beacon.3D");
        files.erase("c.3D");
        LogCapture log;
        auto m = load(single(box("Beacon", MESH_VERTEX_ANIMATED)), "beacon.3D");
        EXPECT_TRUE(log.contains("Animation file header mis-match: b"));
        EXPECT_TRUE(log.contains("Animation file does not exist: c.3D"));
        // Of the three entries only a is loaded: b fails on its magic and c has no file. The later
        // failures do not take away the entry that was already read.
        EXPECT_EQ(m->findAnimation("a"), 0);
        EXPECT_EQ(m->findAnimation("B"), -1);
        EXPECT_EQ(m->getMesh()->animationCount, 1);
    }
}

TEST_F(AnimationTest, DamagedFilesAreRefusedWithoutAWriteOutsideTheStorage) {
    // The damage function edits the files between put() and load(), starting from an intact set in
    // every row, and logged is a piece of text that the loader's log must then contain.
    struct Row {
        const char* what;
        std::function<void(std::map<std::string, std::vector<uint8_t>>&)> damage;
        const char* logged;
    };
    const Row rows[] = {
        {"frames beyond the list's total", [](auto& f) { f["beacon.ini"] = {'2', '\n', 'a', ' ', 'A', '\n'}; },
         "do not fit"},
        {"an absurd frame total", [](auto& f) { f["beacon.ini"] = {'9', '9', '9', '9', '9', '9', '9', '\n', 'a', ' ', 'A', '\n'}; },
         "9999999 frames of 1 animations asked for"},
        {"a chunk past the end", [](auto& f) { f["beacon.3DM"][0] = 0xFF; }, "runs past the end"},
        {"a chunk cut short", [](auto& f) { f["beacon.3DM"].resize(f["beacon.3DM"].size() - 9); f["beacon.3DM"][0] -= 9; },
         "cut short"},
        {"a line over 1,023 characters",
         [](auto& f) {
             // The overlong line has 2002 characters and stands between a valid frame total and a
             // valid entry.
             std::string list = "3\n" + std::string(2000, 'x') + " X\na A\n";
             f["beacon.ini"].assign(list.begin(), list.end());
         },
         "a line over 1023 characters"},
        {"a normal index outside the table",
         [](auto& f) {
             auto& b = f["beacon.3DM"];
             // chunk size, magic, last frame, rate, flags, then frame 0: transform, bounds, 8 packed positions
             const size_t at = 4 + 4 + 8 + 4 + 48 + 24 + 32;
             // The offset comes to 124, the first normal index of frame 0, and the two bytes make
             // the index 65535. It holds only for this entry's form, where 8 packed positions take
             // 4 bytes each; a different cube or an unpacked entry would move it.
             b[at] = 0xFF;
             b[at + 1] = 0xFF;
         },
         "outside the table"},
    };
    for (const Row& r : rows) {
        files.clear();
        animation_set_desc set;
        set.entries = {morph_entry("a", "A", 3, true, true)};
        put(set, "beacon.3D");
        r.damage(files);
        LogCapture log;
        auto m = load(single(box("Beacon", MESH_VERTEX_ANIMATED | MESH_PACKED | MESH_INDEXED_NORMALS)), "beacon.3D");
        zrMesh* mesh = m->getMesh();
        ASSERT_NE(mesh, nullptr) << r.what;
        EXPECT_TRUE(log.contains(r.logged)) << r.what << ": " << log.text();
        EXPECT_LE(mesh->framesRead, mesh->frameCapacity) << r.what;
        // Playing the model after the refusal is part of the test. The clock and setFrame run on
        // whatever was loaded, which may be no animation, and must stay inside the storage; the
        // resulting pose is not compared with anything.
        m->setAnimation(0, 1);
        for (int k = 0; k < 5; ++k) m->updateTransforms(0.3f);
        mesh->setFrame(m->frame, m->nextFrame, m->blend);
    }
}

// ---- vertex animation ---------------------------------------------------------------

TEST_F(AnimationTest, MorphFramesBlendUnderEveryPackingOfMeshAndFile) {
    // The mesh's flags and the file's form vary independently, so the rows cover matching forms as
    // well as conversions in both directions.
    struct Row {
        bool meshPacked, meshIndexed, filePacked, fileIndexed;
    };
    const auto& table = normal_table();
    for (const Row& r : {Row{false, false, false, false}, Row{true, true, true, true}, Row{true, true, false, false},
                         Row{false, false, true, true}, Row{true, false, false, true}, Row{false, true, true, false}}) {
        SCOPED_TRACE(::testing::Message() << r.meshPacked << r.meshIndexed << r.filePacked << r.fileIndexed);
        files.clear();
        animation_set_desc set;
        set.entries = {morph_entry("a", "A", 3, r.filePacked, r.fileIndexed)};
        put(set, "beacon.3D");
        const uint32_t flags = uint32_t(MESH_VERTEX_ANIMATED) | (r.meshPacked ? uint32_t(MESH_PACKED) : 0u) |
                               (r.meshIndexed ? uint32_t(MESH_INDEXED_NORMALS) : 0u);
        auto m = load(single(box("Beacon", flags)), "beacon.3D");
        zrMesh* mesh = m->getMesh();
        ASSERT_EQ(mesh->animationCount, 1);
        // Precision is lost as soon as either side is packed, and the same goes for normals stored
        // as table indices, so one lossy side is enough to loosen the expectation.
        const bool quantised = r.meshPacked || r.filePacked;
        const bool tableNormals = r.meshIndexed || r.fileIndexed;
        for (const auto& [a, b, t] : {std::tuple{0, 1, 0.f}, std::tuple{0, 1, 1.f}, std::tuple{0, 1, 0.5f},
                                      std::tuple{2, 2, 0.3f}, std::tuple{1, 2, 0.25f}}) {
            mesh->setFrame(a, b, t);
            const float sa = float(a + 1), sb = float(b + 1);
            // Frame a is a cube of half-width a + 1, and blending is linear. Frames 1 and 2 at
            // 0.25 give 2 + 0.25 * (3 - 2) = 2.25.
            const float s = sa + t * (sb - sa);
            for (size_t i = 0; i < mesh->vertices.size(); ++i) {
                const int p = mesh->vertexSource[i];
                const zrVertex& v = mesh->vertices[i];
                // The tolerance is one z step of the larger frame's box, whose width is 2 * sb.
                // For frames 1 and 2 that is 6 / 1023, about 0.006. The bounds further down keep
                // the tight tolerance under every packing.
                const float tol = quantised ? 2 * sb / 1023 : 1e-5f;
                EXPECT_NEAR(v.x, (p & 1 ? s : -s), tol);
                EXPECT_NEAR(v.z, (p & 4 ? s : -s), tol);
                // the corner's normal, turned on odd frames, blended without renormalising
                vec3f corner{(p & 1 ? 1.f : -1.f) / std::sqrt(3.f), (p & 2 ? 1.f : -1.f) / std::sqrt(3.f),
                             (p & 4 ? 1.f : -1.f) / std::sqrt(3.f)};
                // Gives the normal as it survives storage. With table normals on either side, the
                // expected value is the nearest table entry rather than the exact corner
                // direction.
                auto stored = [&](int f) {
                    const float sign = f % 2 ? -1.f : 1.f;
                    vec3f n{sign * corner.x, sign * corner.y, sign * corner.z};
                    return tableNormals ? table[nearest_normal(n)] : n;
                };
                const vec3f na = stored(a), nb = stored(b);
                EXPECT_NEAR(v.nx, na.x + t * (nb.x - na.x), 1e-5);
                EXPECT_NEAR(v.ny, na.y + t * (nb.y - na.y), 1e-5);
            }
            EXPECT_NEAR(mesh->boundsMax[0], s, 1e-5);
        }
        // The exact zero is asked for only with unrounded normals, where frames 0 and 1 hold exact
        // opposites. The table entries nearest to two opposite directions need not cancel out.
        if (!tableNormals) {
            mesh->setFrame(0, 1, 0.5f);  // opposite normals meet at zero
            EXPECT_EQ(mesh->vertices[0].nx, 0.f);
        }
    }
}

// ---- skeletons ------------------------------------------------------------------------

TEST_F(AnimationTest, BoneKeysBlendOnTheShortArcAndNearlyEqualKeysLinearly) {
    animation_set_desc set;
    animation_entry_desc e = person_entry("turn", "Turn", 4);
    const float s45 = std::sqrt(0.5f);
    // hips: a quarter turn about z, stored with the opposite sign in frame 1
    e.nodes[0].frames[0] = bone_frame({0, 0, 0, 1}, {0, 0, 0, 1});
    e.nodes[0].frames[1] = bone_frame({0, 0, -s45, -s45}, {0, 0, 0.001f, 0.9999995f}, {0, -3, 0});
    set.entries = {e, person_entry("walk", "Walk", 2)};
    animation_extension_desc ext;
    ext.boneMatrices = {zrMatrix{}, zrMatrix{}};
    ext.morphMin = {-4, -4, -4};
    ext.morphMax = {4, 4, 4};
    for (int i = 0; i < 8; ++i) {
        // The replacement cube reaches to 4 where the built one reaches to 1, so the skin vertices
        // show which of the two position sets is in use.
        ext.positions.push_back({i & 1 ? 4.f : -4.f, i & 2 ? 4.f : -4.f, i & 4 ? 4.f : -4.f});
        ext.normals.push_back({0, 0, 1});
    }
    set.entries[1].extension = ext;
    put(set, "person.3D");
    auto m = load(person(), "person.3D");
    zrMesh* mesh = m->getMesh();
    ASSERT_EQ(mesh->animationCount, 2);

    mesh->setFrame(0, 1, 0.5f);
    const zrBone& hips = mesh->bones[0];
    // Halfway through the quarter turn is 45 degrees, and a quaternion holds half of its angle:
    // sin(pi/8), about 0.383. The matrix check further down sees the full angle, hence sin(pi/4)
    // there.
    EXPECT_NEAR(hips.rotation[2], std::sin(float(M_PI) / 8), 1e-5);  // an eighth turn, not the long way round
    EXPECT_NEAR(hips.rotation[3], std::cos(float(M_PI) / 8), 1e-5);
    const zrBone& leg = mesh->bones[1];
    EXPECT_EQ(leg.rotation[2], 0.5f * 0 + 0.5f * 0.001f);  // linear: the keys are nearly equal
    EXPECT_EQ(leg.rotation[3], 0.5f * 1 + 0.5f * 0.9999995f);
    // Halfway between the leg's y of -1 in frame 0 and -3 in frame 1.
    EXPECT_FLOAT_EQ(leg.translation[1], -2.f);
    // skin = bind x pose; the bind of the leg holds its file translation
    EXPECT_NEAR(leg.skinMatrix.m[13], leg.bindMatrix.m[13] - 2.f, 1e-5);
    // the hips' skin turns x towards y by an eighth turn
    EXPECT_NEAR(hips.skinMatrix.m[1], std::sin(float(M_PI) / 4), 1e-5);

    // Blend 0 and 1 give the keys; equal frames give the frame.
    mesh->setFrame(0, 1, 1.f);
    // A quaternion and its negative are the same rotation, so only the size is compared; the sign
    // depends on which key was flipped.
    EXPECT_NEAR(std::fabs(hips.rotation[3]), s45, 1e-5);
    mesh->setFrame(1, 1, 0.7f);
    EXPECT_NEAR(std::fabs(hips.rotation[2]), s45, 1e-5);
    EXPECT_FLOAT_EQ(leg.translation[1], -3.f);

    // Skinned vertices are rewritten only when the frame's animation changes.
    mesh->skinVertices[0].x = 99;
    mesh->setFrame(2, 3, 0.5f);  // still animation 0
    EXPECT_EQ(mesh->skinVertices[0].x, 99.f);
    mesh->setFrame(4, 5, 0.5f);  // animation 1 carries replacement positions
    const int p0 = mesh->vertexSource[0];
    EXPECT_NEAR(mesh->skinVertices[0].x, p0 & 1 ? 4.f : -4.f, 8.f / 2047);
    EXPECT_EQ(mesh->skinVertices[0].nz, 1.f);
    mesh->skinVertices[0].x = 99;
    mesh->setFrame(5, 4, 0.5f);
    EXPECT_EQ(mesh->skinVertices[0].x, 99.f);
    mesh->setFrame(0, 1, 0.5f);  // back to animation 0: the built positions
    EXPECT_EQ(mesh->skinVertices[0].x, mesh->vertices[0].x);
}

// ---- the clock --------------------------------------------------------------------------

TEST_F(AnimationTest, TheClockStepsBlendsQueuesLoopsAndHolds) {
    animation_set_desc set;
    set.entries = {morph_entry("a", "A", 10), morph_entry("b", "B", 10)};
    put(set, "beacon.3D");
    auto m = load(single(box("Beacon", MESH_VERTEX_ANIMATED)), "beacon.3D");
    ASSERT_EQ(m->getMesh()->animationCount, 2);
    enum Call { SET, FRAME, TICK };
    // For SET, a is the animation and b tells whether it loops (1) or holds its last frame (0).
    // For FRAME, a counts from the start of the current animation, so 9 in B means frame 19. Only
    // TICK uses dt. The remaining fields are the state expected after the call.
    struct Row {
        Call call;
        int a, b;
        float dt;
        int frame, next;
        float blend;
        int current, queued;
        float speed;
    };
    // A tick moves dt * 10 * speed frames. Two ticks of 0.1 at speed 0.6 make 1.2, so frame 1 with
    // blend 0.2. B owns frames 10 to 19: from 19, a tick of 0.15 at speed 1 is 1.5 frames, which
    // wraps to 10 with blend 0.5 when looping and stays at 19 when holding.
    const Row rows[] = {
        {SET, 0, 1, 0, 0, 0, 0, 0, 0, 0.6f},          // first start: immediate, at the current frame
        {TICK, 0, 0, 0.1f, 0, 1, 0.6f, 0, 0, 0.6f},   // 10 frames a second at 0.6
        {TICK, 0, 0, 0.1f, 1, 2, 0.2f, 0, 0, 0.6f},
        {SET, 1, 1, 0, 1, 2, 0.2f, 0, 1, 0.6f},       // queued: the step finishes first
        {TICK, 0, 0, 0.1f, 1, 10, 0.8f, 0, 1, 0.6f},  // blending into B's first frame
        {TICK, 0, 0, 0.1f, 11, 12, 0.4f, 1, 1, 1.0f}, // the change completes at full speed
        {SET, 1, 1, 0, 11, 12, 0.4f, 1, 1, 1.0f},     // re-asking the current one changes nothing
        {FRAME, 9, 0, 0, 19, 10, 0, 1, 1, 1.0f},      // the last frame: next is the first
        {TICK, 0, 0, 0.15f, 10, 11, 0.5f, 1, 1, 1.0f},  // looping
        {SET, 1, 0, 0, 10, 11, 0.5f, 1, 1, 1.0f},
        {FRAME, 9, 0, 0, 19, 10, 0, 1, 1, 1.0f},
        {TICK, 0, 0, 0.15f, 19, 19, 1.0f, 1, 1, 1.0f},  // held at the end
        {FRAME, 10, 0, 0, 19, 19, 1.0f, 1, 1, 1.0f},    // at the length: nothing changes
        {FRAME, 3, 0, 0, 13, 14, 0, 1, 1, 1.0f},
        {SET, -1, 0, 0, 13, 14, 0, -1, -1, 0.6f},       // stopping is immediate
        {TICK, 0, 0, 0.1f, 0, 0, 0, -1, -1, 0.6f},      // and the next step resets the frames
        {SET, 5, 1, 0, 0, 0, 0, -1, -1, 0.6f},          // an index past the table is ignored
    };
    int n = 0;
    // The rows run in order on one model, and each starts from the state the previous one left, so
    // adding or moving a row changes what later rows must expect. The trace number is the row's
    // index from 0.
    for (const Row& r : rows) {
        SCOPED_TRACE(n++);
        if (r.call == SET) m->setAnimation(r.a, r.b);
        if (r.call == FRAME) m->setAnimationFrame(r.a);
        if (r.call == TICK) m->advanceAnimation(r.dt);
        EXPECT_EQ(m->frame, r.frame);
        EXPECT_EQ(m->nextFrame, r.next);
        EXPECT_NEAR(m->blend, r.blend, 1e-4);
        EXPECT_EQ(m->currentAnimation, r.current);
        EXPECT_EQ(m->queuedAnimation, r.queued);
        EXPECT_FLOAT_EQ(m->speed, r.speed);
    }
    // Queries of the running animation.
    m->setAnimation(1, 1);
    m->setAnimationFrame(4);
    EXPECT_EQ(m->getFrame(true), 4);
    EXPECT_EQ(m->getFrame(false), 14);
    EXPECT_NEAR(m->getAnimationPhase(), 5.f / 11, 1e-6);
    // A very long step wraps whole cycles at once.
    m->advanceAnimation(1e7f);
    EXPECT_GE(m->frame, 10);
    EXPECT_LT(m->frame, 20);
    // The node's bounds follow the frames of a vertex-animated mesh.
    m->setAnimationFrame(2);
    // Dividing by 0.6 cancels the speed: 0.05 / 0.6 * 10 * 0.6 is half a frame, which puts the
    // blend halfway between half-widths 3 and 4.
    m->advanceAnimation(0.05f / 0.6f);
    EXPECT_NEAR(m->boundsMax.x, 3.5f, 1e-3);  // frames 12 and 13 are B's cubes of 3 and 4
}

TEST_F(AnimationTest, TheWriterRefusesFramesOfUnequalCount) {
    animation_set_desc set;
    animation_entry_desc e = morph_entry("a", "A", 3);
    // The entry now has one node with 3 frames and another with 2. The writer answers with an
    // empty result instead of producing files.
    e.nodes.push_back(morph_entry("b", "B", 2).nodes[0]);
    set.entries = {e};
    EXPECT_FALSE(animation_file_bytes(set, "x.3D").has_value());
    // Starts again from a valid entry, so the second refusal has a single cause: frame 1 has 8
    // positions but 7 normals.
    set.entries = {morph_entry("a", "A", 3)};
    set.entries[0].nodes[0].frames[1].normals.pop_back();
    EXPECT_FALSE(animation_file_bytes(set, "x.3D").has_value());
}

}  // namespace
