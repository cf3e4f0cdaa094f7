#pragma once
// The instance list of a model file: the sub-objects a scene model places,
// each by the name of its model and its placement. Stand-in until the model
// files' instance lists are read: the source finds none. Tests replace it.
#include <string>
#include <vector>

#include "core/core.h"

struct model_instance {
    std::string model_name;
    zrMatrix placement;  // rows 0-2 the axes, row 3 the position
};

extern std::vector<model_instance> (*model_load_instances)(const char* file);
