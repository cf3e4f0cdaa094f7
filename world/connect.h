#pragma once
// The region list (connect.dat): every region of space or planet surface with
// its names, its static locations and the links between them. Read once at
// start-up into `regions`; the tables live until shutdown.
//
// The region records keep 4-byte handles; the functions below resolve them.
// All strings of the list are interned: equal texts (compared with case) share
// one copy, and so one handle.
#include <cstdint>
#include <span>
#include <string>

#include "platform/platform.h"
#include "world/region.h"

// The most asteroids a cell of a field holds (a location's `field_value`):
// a cell is made for each of the 125 around the viewer, so a larger count
// read from the file is cut to this, with a line in the program log.
inline constexpr int16_t max_rocks_per_cell = 100;

extern region* regions;  // region_count records in index order, null when none
extern int16_t region_count;
extern int16_t nulspace_region_index;  // the region named "nulspace" (any case), -1 until found

// Reads the region list from a file image; the file name is only for the
// messages. Returns an empty text on success, else the text that names the
// fault (a list without a "nulspace" region gives "NULLSPACE region not
// found"); on failure the tables are left as they were.
std::string connect_read(std::span<const uint8_t> image, const char* file_name);

// Reads `file_name` from resource set `set` (the data set at start-up):
// "Loading %s\n" to the program log first. A file the set lacks ("Error
// Loading %s"), a bad file or a list without nulspace ends the program (exit
// code 1) through the fatal path.
void connect_load(int set, const char* file_name);

// connect_read that reports a failure to the program log and ends the program
// (exit code 1) through the fatal path.
void connect_load_buffer(std::span<const uint8_t> image, const char* file_name);

// Frees the region table, the locations and the string pool (shutdown).
void connect_free();

// Handles of the region list; each resolves to null when it is null or was
// not given out by the list loaded now.
platform::handle32 region_handle(int index);  // null outside 0..region_count-1
region* region_from_handle(platform::handle32 h);
region_location* location_from_handle(platform::handle32 h);
// The handle of location i of a region (null outside its locations).
platform::handle32 location_handle(const region& r, int i);
const char* connect_string(platform::handle32 h);

// The locations of a region and the regions a location leads to.
std::span<region_location> region_locations(const region& r);
std::span<const platform::handle32> location_links(const region_location& location);
