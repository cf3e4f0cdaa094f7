#pragma once
// The names screenshots are saved under, one helper for the 3D view and the
// ship computer: ".\SHOTS\PHOTOnnn.ext", numbered 000 to 998.
#include <string>

constexpr int photo_last_number = 998;

// Makes the SHOTS folder when it is missing, then moves `number` on to the
// first number from its value whose file does not exist and gives that
// game path; empty (number past 998) when every number is taken.
std::string photo_next_free_name(int& number, const char* extension);
