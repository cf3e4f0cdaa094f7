#include "gamedata/place_names.h"

#include <map>

namespace {

// Equal keys keep their insertion order, so the first name given is found
// first, as in a search tree that sends equal keys to the higher side.
std::multimap<int16_t, std::string> place_names;

}  // namespace

void place_names_insert(const std::string& name, int16_t key) { place_names.emplace(key, name); }

const char* place_name(int16_t key) {
    auto it = place_names.lower_bound(key);
    return it == place_names.end() || it->first != key ? "SPACE" : it->second.c_str();
}

size_t place_names_count() { return place_names.size(); }

void place_names_free() { place_names.clear(); }
