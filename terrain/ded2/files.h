#pragma once
// How the terrain engine fetches its files from a resource set and ends
// the program when a file it cannot do without is missing.
#include <string>

// The whole of file `name` of resource set `set` (copied: the sets' read
// buffer lasts only until the next read); false when the set lacks it.
bool ded2FetchFile(int set, const char* name, std::string& out);
// "Cannot find file NAME", the text of the box a missing file shows.
std::string ded2MissingFileText(const char* name);
// Shows `text` in the box titled "DED2 Error", then runs the orderly
// shutdown and ends the program with exit code 1 (a missing file is a
// failure, never reported as success).
[[noreturn]] void ded2EndForMissingFile(const std::string& text);
