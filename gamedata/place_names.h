#pragma once
// The place-name tree: location ids of places in space (planets and sites,
// read from NAVDATA.INI) to their names for status texts. Built by the
// navigation-data reader and freed with the data tables.
#include <cstdint>
#include <string>

// Adds a name under a key; a key may be given more than once (the first name
// given stays the one found).
void place_names_insert(const std::string& name, int16_t key);
// The name of the first place inserted with that key, or "SPACE" when none.
const char* place_name(int16_t key);
// The number of names held.
size_t place_names_count();
void place_names_free();
