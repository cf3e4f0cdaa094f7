#pragma once
// The explosion-definition file ("qvxpl.ini"): sections of sprite lines that
// `zrModel::applyExplosionDefinition` turns into timed tags on the matching
// nodes of a model. The reader is bounded by the text it is given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A line keeps at most this many characters; the rest of a longer line is
// dropped.
inline constexpr size_t explosion_def_line_max = 255;
// The model and mod names of an effect count up to this many characters.
inline constexpr size_t explosion_def_name_max = 31;

// The file's lines, split at line feeds (a carriage return before the feed
// goes with it), each cut to `explosion_def_line_max`.
struct explosion_def_file {
    std::vector<std::string> lines;
    static explosion_def_file from_text(const char* data, size_t size);
    // The first line after the header of the section `name` (without case),
    // or -1 when no section has that name.
    int find_section(const char* name) const;
};

// One sprite line of a definition, as read.
struct explosion_def_line {
    std::string node;      // the mesh name; empty: the root only
    std::string size;      // empty: the node's mean extent
    int32_t effect_kind = 0;  // 0 none, 2 shockwave, 3 3D shockwave, 4 smoke, 5 sparks
    std::string effect_model, effect_mod;
    bool centre_flag = false;
    std::string tag_text;
};
// Reads a sprite line; false for a line with fewer than four commas.
bool explosion_def_parse_line(const std::string& line, explosion_def_line& out);
// True when `line` ends a definition: empty, or beginning with "[", a blank or
// a carriage return.
bool explosion_def_ends_section(const std::string& line);
