#pragma once
// Model group files (".3dg"): several .3D models with their placements, so a
// composite object (a base, a surface site, a group of buildings) is built
// from separate models. The text is a count, then that many entries
//   { file[:tag] rx ry rz x y z }
// with the turn in degrees about x, y and z and the position.
#include <string>
#include <string_view>
#include <vector>

#include "core/core.h"

class zrModel;

struct model_group_entry {
    std::string file;
    std::string tag;  // read, not used
    zrVector rotation;
    zrVector position;
};

// The longest file word an entry may hold; a longer one ends the reading.
constexpr size_t model_group_word_max = 259;

// The entries of a group file's text. The count decides how many are read,
// whatever follows; the reading never passes the text: a file that ends
// inside its counted entries gives the complete ones (and says so in the
// program log), a negative count none.
std::vector<model_group_entry> model_group_parse(std::string_view text, const char* file = "");

// Each entry's model, loaded from the renderer's primary resource set (no
// replacement texture, not optimised) and placed; a model file that is not
// there gives a null entry and "Can't load instance" and its name in the
// graphics log (and the program log). *count is the number of entries; a group file that is not
// there gives none and 0. The caller owns the models. With `names`, the
// entries' file names in the same order (one reading of the file for both).
std::vector<zrModel*> model_load_instances(const char* file, int* count, std::vector<std::string>* names = nullptr);
// The entries' file names, in order, without loading anything.
std::vector<std::string> model_load_instance_names(const char* file, int* count);
