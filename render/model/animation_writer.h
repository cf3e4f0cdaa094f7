#pragma once
// Writes a model's animation files from a description: the list file, and
// either one combined ".3DM" file of chunks or one ".3D" file per animation.
// The demo-data builder, tests and fuzz seeds make their animations with it;
// the bytes are what the model's animation reader reads
// (render/model/model_animation.cpp).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/core.h"

// How a node's mesh takes its frames.
enum class animation_node_kind {
    transforms,  // a mesh that is not vertex-animated (or a "~" mesh): flags word and frame transforms
    morph,       // a vertex-animated mesh: bounds, positions, normals per frame
    skinned,     // the root of a skinned model: bounds and bone keys per frame
    skinned_bare // a skinned root named "~...": bone keys only
};

struct animation_frame_desc {
    std::array<float, 12> transform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};  // x, y, z rows, translation
    vec3f boundsMin{0, 0, 0};
    vec3f boundsMax{0, 0, 0};
    std::vector<vec3f> positions;               // morph: one per position
    std::vector<vec3f> normals;                 // morph, float normals
    std::vector<uint16_t> normalIndices;        // morph, indexed normals
    std::vector<std::array<float, 4>> rotations;  // skinned: x, y, z, w per bone
    std::vector<vec3f> translations;            // skinned: per bone
};

struct animation_node_frames {
    animation_node_kind kind = animation_node_kind::transforms;
    bool packed = false;   // positions stored packed against each frame's bounds
    bool indexed = false;  // normals stored as normal-table indices
    std::vector<animation_frame_desc> frames;  // as many as the animation's frames
};

struct animation_extension_desc {
    std::vector<zrMatrix> boneMatrices;  // one per bone of the root mesh
    vec3f morphMin{0, 0, 0};
    vec3f morphMax{0, 0, 0};
    std::vector<vec3f> positions;  // packed against morphMin/morphMax
    std::vector<vec3f> normals;
};

struct animation_entry_desc {
    std::string stem;  // its own file is stem + ".3D"
    std::string name;
    int32_t rate = 10;
    std::string magic = "ANIM";
    std::vector<animation_node_frames> nodes;  // every node of the model in pre-order
    std::string extTag = "NONE";
    std::optional<animation_extension_desc> extension;  // written after "EXT1"
};

struct animation_set_desc {
    bool listMode = false;    // the list begins with "[" and each entry's file gives its frames
    int32_t frameTotal = -1;  // written as the first line when not in list mode; -1: the sum of the entries
    bool combined = true;     // one ".3DM" file of chunks, else one file per entry
    std::string combinedStem; // a "[stem]" line naming the combined file; empty: the model's name
    std::vector<std::string> comments;  // ";" lines written at the top
    std::vector<animation_entry_desc> entries;
};

struct animation_files {
    std::string listName;
    std::string list;
    // The combined file, or each entry's own file (also written in list mode,
    // whose first pass reads the frame counts from them).
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
};

// The files for the model file `modelFile` (e.g. "person.3D"); nothing when
// the description does not fit: nodes whose frame counts differ, or a morph
// frame without positions and normals for each other's count.
std::optional<animation_files> animation_file_bytes(const animation_set_desc& set, const std::string& modelFile);

// The file name with the text after its last "." replaced by `extension` (the
// list and combined files are named after the model file).
std::string with_extension(const std::string& file, const char* extension);
