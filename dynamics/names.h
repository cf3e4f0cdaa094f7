#pragma once
// Stand-ins for the object names and the game clock in minutes, until the
// names issue builds them here: the full name is the class's name ("" when
// the class does not resolve); the clock is the world clock's whole minutes.
#include <cstdint>

struct dynamic;

const char* full_name(const dynamic* object);
int32_t game_clock_minutes();
