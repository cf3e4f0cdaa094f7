/*
 * The loader pointer starts non-null, so calls before any replacement yield an empty list.
 */
#include "render/model/instances.h"

namespace {

std::vector<model_instance> no_instances(const char*) { return {}; }

}  // namespace

std::vector<model_instance> (*model_load_instances)(const char* file) = no_instances;
