#pragma once
// zrMesh: the drawable geometry of one model node. Meshes are read from .3D
// model files (render/mesh/mesh_reader.cpp), shared between nodes through
// the mesh cache and counted by `refCount`, and turned into device geometry
// once (render/mesh/mesh_build.cpp).
//
// Geometry is built in two halves so that a server without a display still
// has it: `buildGeometry` makes the vertices, indices, sections and bone
// influences on the CPU (collisions read them), `uploadBuffers` hands them to
// the renderer. `buildStrips` runs both.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/core.h"

// Mesh flags.
enum : uint32_t {
    MESH_PACKED = 0x1,            // one uint32 per position
    MESH_INDEXED_NORMALS = 0x2,   // uint16 indices into the normal table
    MESH_VERTEX_ANIMATED = 0x4,   // morph frames
    MESH_NO_MATERIALS = 0x8,      // never drawn
    MESH_NO_MATERIALS_2 = 0x10,   // drawing does nothing
    MESH_NO_POSITIONS = 0x80,     // set by the reader when vertexCount is 0
    MESH_CORNER_NORMALS = 0x100,  // three normals per face; colours as stored
};

// Material flags (word 13).
enum : uint32_t {
    MATERIAL_TWO_SIDED = 0x1,
    MATERIAL_SPECULAR_MAP = 0x2,
    MATERIAL_GLOW_MAP = 0x4,
};

#pragma pack(push, 1)
// 14 int32 words, compared and copied as raw bytes.
struct zrMaterial {
    int32_t textures[6];  // handles of the six slots, -1 none: 0 base, 2 specular, 4 glow
    int32_t word6;
    int32_t word7;
    uint32_t colours[3];  // 0xAARRGGBB once read (the file stores 0x00BBGGRR)
    float opacity;        // replaced by the node's opacity while drawn
    int32_t word12;
    uint32_t flags;
};
static_assert(sizeof(zrMaterial) == 56);
static_assert(offsetof(zrMaterial, colours) == 32);
static_assert(offsetof(zrMaterial, opacity) == 44);
static_assert(offsetof(zrMaterial, flags) == 52);

struct zrFace {
    uint16_t position[3];
    uint16_t uv[3];
    uint16_t material;
};
static_assert(sizeof(zrFace) == 14);
static_assert(offsetof(zrFace, uv) == 6);
static_assert(offsetof(zrFace, material) == 12);

// Vertex format 4 (GFX_VERTEX_NORMAL_TEX2).
struct zrVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;    // v = 1 - v of the file
    float su, sv;  // u, v times the texture-coordinate scale
};
static_assert(sizeof(zrVertex) == 40);
static_assert(offsetof(zrVertex, u) == 24);
static_assert(offsetof(zrVertex, su) == 32);

// Vertex format 8 (GFX_VERTEX_NORMAL_TEX3).
struct zrSkinVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float bones[4];    // bone indices as floats
    float weights[4];
};
static_assert(sizeof(zrSkinVertex) == 64);
static_assert(offsetof(zrSkinVertex, bones) == 32);
static_assert(offsetof(zrSkinVertex, weights) == 48);

struct zrBoneWeight {
    int32_t bone;  // a stored -1 is read as 0
    float weight;
};
static_assert(sizeof(zrBoneWeight) == 8);
#pragma pack(pop)

// One per material, made by mergeMaterials and completed by buildGeometry.
struct zrSection {
    int32_t firstIndex = 0;
    int32_t primitiveCount = 0;  // faces of a list, or triangles of the strip
    int32_t minVertex = 0;
    int32_t vertexRange = 0;
    int32_t material = 0;        // set only when strips are made
    bool isStrip = false;
};

struct zrBone {
    int32_t parent = -1;
    int32_t childCount = 0;
    uint32_t influenceCount = 0;
    std::vector<int32_t> influencedPositions;
    std::vector<float> influenceWeights;
    float translation[3] = {};
    std::string name;
    float rotation[4] = {0, 0, 0, 1};
    zrBone* parentBone = nullptr;
    zrMatrix bindMatrix;
    zrMatrix skinMatrix;
    zrMatrix poseMatrix;
    std::vector<zrBone*> children;
};

// One animation of a mesh: its range of the mesh's frame sequence, and what
// the model's animation reader fills (name, rate, loop, the extension's
// replacement positions and normals and per-bone matrices of skinned meshes).
struct zrAnimation {
    int16_t firstFrame = 0;
    int16_t endFrame = 0;  // one past the last frame
    std::vector<uint32_t> replacementPositions;  // packed, one per position
    float morphMin[3] = {};
    float morphMax[3] = {};
    float morphScale[3] = {};
    std::vector<float> replacementNormals;  // three per position
    std::vector<zrMatrix> boneMatrices;     // one per bone, handed to every frame
    std::string animName;
    int32_t rate = 0;
    int32_t loop = 0;
};

// The keys of one frame of a skinned mesh.
struct zrBoneFrame {
    std::vector<float> translations;  // three per bone
    std::vector<float> rotations;     // quaternion x, y, z, w per bone
    int32_t animation = -1;           // its boneMatrices are the animation's, if any
};

// What the body reader needs of the load in progress.
struct zrMeshReadOptions {
    const char* textureOverride = nullptr;  // loaded in place of every texture name
};

class zrMesh {
public:
    zrMesh();
    zrMesh(const zrMesh&) = delete;
    zrMesh& operator=(const zrMesh&) = delete;
    virtual ~zrMesh();

    // Drops one reference; at 0 the cache entry goes and the mesh is deleted.
    // Returns the count left.
    int release();

    // The mesh header; `withBoneCount` only for the root of a skinned file.
    // Returns the fault, empty when the header is sound.
    std::string readHeader(byte_reader& in, bool withBoneCount);
    // The mesh body, then mergeMaterials. Every count and index is checked
    // against the remaining bytes and its table; the fault is returned and the
    // mesh is then unusable (the caller deletes it).
    std::string readBody(byte_reader& in, const zrMeshReadOptions& options);

    void mergeMaterials();

    // The CPU half of building: vertices, indices, sections, strips, texture
    // coordinate scale, skinned vertices and bone influences. False when the
    // welded vertices are more than 16-bit indices can name (nothing built).
    bool buildGeometry();
    // The device half: buffers made and filled through `gfx`. Nothing without
    // a renderer; a lock that answers null (the console device) skips the copy.
    void uploadBuffers();
    // Both halves.
    void buildStrips();
    void uploadVertices();

    // ---- animation (render/mesh/mesh_animation.cpp) ----
    // Storage for `animationSlots` animations of `frames` frames in all;
    // nothing unless both are above 0. False (nothing made) when the frames
    // pass maxFrames or the morph storage would pass maxMorphEntries.
    bool allocateAnimations(int animationSlots, int frames);
    // Reads n frames at the running frame total into the next animation
    // record. Returns the new animationCount, or -1 when the frames do not fit
    // the storage or the stream is cut short (the fault goes to the program
    // log; nothing is written past the storage).
    int readFrames(byte_reader& in, int n);
    int readSkinnedFrames(byte_reader& in, int n);
    // The fewest bytes one frame of this mesh takes in an animation file, so
    // that the storage is sized by what a file can really hold.
    size_t frameFileBytes() const;
    // The pose between two frames (blend 0: frameA, 1: frameB).
    void setFrame(int frameA, int frameB, float blend);
    void setSkeletonFrame(int frameA, int frameB, float blend, bool force);
    // The most frames and the most frame-position entries (frames x
    // positions) the storage is made for: frames are numbered in 16 bits, and
    // a list file asking for more is refused rather than trusted.
    static constexpr int maxFrames = 32767;
    static constexpr int64_t maxMorphEntries = int64_t(1) << 24;

    // ---- drawing (render/mesh/mesh_draw.cpp) ----
    // Section by section, one per material, with the model-world and
    // world-view tops the caller set; a technique of the shader manager per
    // material. `opaquePass` false draws the blended pass.
    void draw(bool opaquePass);
    void drawSkinned(bool opaquePass);
    void drawFixedFunction();
    // The whole mesh in one go without states (effect modes without a
    // program, the glow's occluders); strips go section by section.
    void drawPlain();
    void drawOccluder();
    void drawOccluderAnimated(int frameA, int frameB, float blend);
    void drawGlowSection(int section);
    void drawGlowSectionFixed(int section);
    void drawSkinnedAlphaFade(float factor);
    void drawSkinnedAlphaDissolve(float factor);
    void drawCloaked(float factor);
    void drawHyperjump(float factor);
    // Off while the HUD draws a craft picture: every material then uses the
    // default technique and nothing is queued for the glow.
    static inline bool detailedLighting = true;

    // Position i as floats (unpacked with packScale when flag 0x1).
    zrVector position(int i) const;

    // The process-wide size of the model being prepared, read by the
    // texture-coordinate scale.
    static float preparedModelSize;
    // The texture-coordinate scale for a model size.
    static int uvScale(float size);

    int32_t refCount = 0;
    bool skinned = false;
    std::string name;
    uint32_t flags = 0;
    int32_t vertexCount = 0;
    int32_t uvCount = 0;
    bool isTree = false;
    bool isNaval = false;
    int32_t faceCount = 0;
    int32_t auxRecordCount = 0;
    int32_t animationCount = 0;
    int32_t headerValue = 0;
    int32_t boneCount = 0;
    int32_t materialCount = 0;
    int32_t morphFrame = 0;
    int32_t frameA = 0;
    int32_t frameB = 0;
    float blend = 0;
    float boundsMin[3] = {};
    float boundsMax[3] = {};
    std::vector<float> uvs;             // (u, v) pairs
    std::vector<uint32_t> positions;    // one packed word, or three float words, per position
    float packScale[3] = {};
    zrMatrix transform;
    std::vector<uint16_t> normalIndices;  // flag 0x2
    std::vector<float> normals;           // three per position, or per face corner (0x100)
    std::vector<zrFace> faces;
    std::vector<uint8_t> auxRecords;      // 12 bytes each, as read
    std::vector<zrMaterial> materials;
    std::vector<std::array<std::string, 6>> textureNames;  // file order
    std::vector<zrBoneWeight> boneWeights;  // four per position
    std::vector<zrBone> bones;
    std::vector<zrVertex> vertices;
    std::vector<zrSkinVertex> skinVertices;
    std::vector<uint16_t> indices;      // what is drawn: lists, or strips
    std::vector<uint16_t> listIndices;  // the triangle lists, kept for collisions
    int32_t vertexBuffer = -1;
    int32_t indexBuffer = -1;
    std::vector<uint16_t> vertexSource;
    std::vector<zrSection> sections;
    int32_t uniqueVertexCount = 0;
    int32_t indexCount = 0;
    int32_t bodySize = 0;
    int32_t lastMorphFrame = -1;

    // Animation storage (allocateAnimations).
    int32_t animationSlots = 0;
    int32_t frameCapacity = 0;
    int32_t framesRead = 0;  // the running frame total of the reader
    std::vector<zrAnimation> animations;
    std::vector<zrMatrix> frameTransforms;
    std::vector<zrBoneFrame> boneFrames;       // skinned
    std::vector<float> frameBoundsMin;         // three per frame
    std::vector<float> frameBoundsMax;
    std::vector<float> framePackScale;         // three per frame, vertex-animated
    std::vector<uint32_t> morphPacked;         // F x V, packed meshes
    std::vector<float> morphFloats;            // F x V x 3, other meshes
    std::vector<uint16_t> morphNormalIndices;  // F x V, indexed normals
    std::vector<float> morphNormals;           // F x V x 3, other meshes
    std::vector<float> skinScratch;            // four per position
    bool skeletonPosed = false;                // setSkeletonFrame has run once
    bool geometryBuilt = false;  // two nodes of one file may share a mesh: it is built once

private:
    std::string readMaterials(byte_reader& in, const zrMeshReadOptions& options);
    std::string readBones(byte_reader& in);
    std::string linkBones();
};

// The renderer's model-world top times its world-view top, model-world
// applied first: a mesh's model-to-view transform (the glow queues keep it).
zrMatrix gfx_model_view();

// --- the mesh cache ----------------------------------------------------------
// Process-wide, unguarded (one thread). New entries go to the front.
zrMesh* mesh_cache_find(const std::string& key);
void mesh_cache_insert(const std::string& key, zrMesh* mesh);
// Erases the entry of `mesh`; false when it has none.
bool mesh_cache_erase(const zrMesh* mesh);
size_t mesh_cache_size();

// --- options ------------------------------------------------------------------
// The configuration's boolean options the reader asks ("SpecularMaps",
// "GlowMaps"). Until the configuration manager fills this hook, every option
// reads as its table default, true.
extern bool (*mesh_config_bool)(const char* key);

// --- untextured materials ------------------------------------------------------
// A material that names no base texture shows its colour: on a drawing
// device its base slot holds a one-texel texture of the colour (word 8),
// shared by name between the materials of one colour and reference-counted
// like a loaded texture. -1 on a device that draws nothing.
int material_colour_texture(uint32_t colour);
// True for a texture made by material_colour_texture.
bool is_material_colour_texture(int handle);

// --- packing and the normal table ---------------------------------------------
constexpr int NORMAL_TABLE_SIZE = 812;
// The 812 unit vectors of the geodesic sphere of frequency 9.
const std::array<vec3f, NORMAL_TABLE_SIZE>& normal_table();
// The entry nearest to `n` (smallest squared distance, first on ties).
int nearest_normal(const vec3f& n);

uint32_t packPosition(float x, float y, float z, const float min[3], const float max[3]);
void computePackScale(float scale[3], const float max[3], const float min[3]);

// Mesh-name strings: an int32 length L, then L bytes with the terminating
// zero; a length outside 1..260 stands for "NULLSTRING" and has no bytes.
bool read_mesh_name(byte_reader& in, std::string& out);
void write_mesh_name(byte_writer& out, const std::string& name);
