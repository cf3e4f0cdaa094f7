#pragma once
// Writes whole .3D model files from a description: the demo-data builder,
// tests and fuzz seeds make their models with it. The bytes are exactly what
// the model loader reads (render/model/model.h); positions and tag points are
// given in metres and packed or scaled here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/mesh/mesh.h"

constexpr uint32_t MODEL_MAGIC = 0x0B6AD3D6;
constexpr uint32_t MODEL_MAGIC_SKINNED = 0x6B1E94D2;
constexpr uint32_t MODEL_TAG_MAGIC = 0x0023441E;

struct model_material_desc {
    zrMaterial record{};                  // words 0-5 are written as given and replaced on load
    std::array<std::string, 6> textures;  // file names of slots 0-5; "NULLSTRING" for none
};

struct model_bone_desc {
    std::string name;
    int32_t parent = -1;
    std::vector<std::string> extras;  // each written with an identity matrix; the reader skips them
    vec3f translation{0, 0, 0};
    zrMatrix bind;
};

struct model_tag_desc {
    std::string text;
    int32_t word = 0;              // the tag's colour word
    std::vector<vec3f> points;     // node space, metres; stored in millimetres
};

struct model_mesh_desc {
    std::string name;
    uint32_t flags = 0;
    int32_t headerValue = 0;
    vec3f boundsMin{0, 0, 0};
    vec3f boundsMax{0, 0, 0};
    std::vector<model_material_desc> materials;  // written unless flags has 0x8 or 0x10
    std::vector<vec3f> positions;                // packed against the bounds when flags has 0x1
    std::vector<std::array<float, 2>> uvs;
    std::vector<uint16_t> normalIndices;         // flag 0x2
    std::vector<vec3f> normals;                  // one per position, or three per face with 0x100
    std::vector<zrBoneWeight> boneWeights;       // four per position, skinned root only
    std::vector<zrFace> faces;
    std::vector<std::array<uint8_t, 12>> auxRecords;
    std::vector<model_bone_desc> bones;          // skinned root only
};

struct model_node_desc {
    std::array<float, 12> pivot{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};  // x, y, z axes, translation
    model_mesh_desc mesh;
    std::vector<model_tag_desc> tags;
    bool tagBlock = true;      // false leaves the block out (the reader then stops there)
    std::string tagNodeName;   // the block's node name; empty: the mesh name
    std::vector<model_node_desc> children;
};

struct model_desc {
    bool skinned = false;
    int16_t version = 11;
    model_node_desc root;
};

// The file's bytes; nothing when the description does not fit the format
// (more than 100 children, a name over 259 characters, counts that disagree:
// normals, weights or bones of the wrong number, face indices outside their
// tables).
std::optional<std::vector<uint8_t>> model_file_bytes(const model_desc& model);
