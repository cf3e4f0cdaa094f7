#pragma once
// Builds objdefs.dat from in-memory definitions: the exact bytes that
// objdefs_read takes. Used by the tests and the demo data builder.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gamedata/objdef.h"

struct objdefs_file_entry {
    objdef record;       // written as it stands, run-time fields included
    std::string name;    // model file name, such as "FIGHTER.3D"
    std::string second;
    int32_t flags = 0;
};

// Nothing when the description does not fit the format (more than 65,535
// definitions, a string longer than 32,767 characters).
std::optional<std::vector<uint8_t>> objdefs_file_bytes(std::span<const objdefs_file_entry> entries,
                                                       uint16_t fallback_class);
