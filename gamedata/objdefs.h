#pragma once
// The object definitions (objdefs.dat): one `objdef` record per object class
// and the parallel class list of model names. Read once at start-up, they live
// until shutdown and are read by nearly every game subsystem.
//
// objdefs.dat, little-endian: u16 N, u16 (unused), N records of 213 bytes,
// N class-list entries {string model name, string, int32}, u16 fallback class.
// A string is an int16 length L followed by L characters and a NUL.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gamedata/objdef.h"

struct object_class_entry {
    std::string name;    // the model file name, such as "SUPPLY_PLATFORM.3D"
    std::string second;  // stored, not read by the application core
    int32_t flags = 0;   // 0x400 ground, 0x800 air, 0x1000 space
};

extern std::vector<objdef> objdef_table;  // objdef_count records, in file order
extern int objdef_count;
extern std::vector<object_class_entry> object_class_list;  // parallel to objdef_table
extern int djp_class;              // index of "DJP.3D", -1 when absent
extern int supply_platform_class;  // index of "SUPPLY_PLATFORM.3D" or "MFB.3D" (the later one), -1 when absent
// The class that an active shot of a class without flag 0x800 becomes when
// its energy runs out.
extern int fallback_class;

// Reads the definitions from a file image; the file name is only for the
// messages. Returns an empty text on success, else the text that names the
// fault; on failure the tables are left as they were.
std::string objdefs_read(std::span<const uint8_t> image, const char* file_name);

// Reads `file_name` from resource set `set` (the data set at start-up):
// "Loading %s\n" to the program log first. A file the set lacks or a bad file
// ends the program (exit code 1) through the fatal path.
void objdefs_load(int set, const char* file_name);

// objdefs_read that ends the program (exit code 1) through the fatal path on
// a bad file.
void objdefs_load_buffer(std::span<const uint8_t> image, const char* file_name);

// Empties the tables (shutdown).
void objdefs_free();
