#pragma once
// Builds connect.dat from in-memory region descriptions: the exact bytes that
// connect_read takes. Used by the tests and the demo data builder.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct connect_location_desc {
    int16_t id = 0;  // location base + its place in the region's array
    int16_t kind = 0;
    int16_t value = 0;
    std::array<uint8_t, 24> position{};
    std::vector<int16_t> links = {};  // region indexes; a planetary body's surface region first
    std::string name = {};
    std::string second_name = {};
    float body_radius = 0;      // kinds 1-3, 10, 12
    int32_t planet_value = 0;   // kinds 1-3
    uint8_t planet_byte = 0;    // kinds 1-3
    int16_t field_inner = 0;    // kinds 1-3, 10, 12
    int16_t field_outer = 0;
    int16_t field_value = 0;
    std::string planet_string = {};  // kinds 1-3
};

struct connect_region_desc {
    std::array<std::string, 5> names;  // the region's name first
    uint8_t surface_kind = 0;          // not 0: a planet surface
    uint8_t surface_flag = 0;
    int16_t parent = 0;                           // planet surfaces only
    std::array<std::string, 3> surface_strings;  // planet surfaces only
    int16_t location_base = 0;
    std::vector<connect_location_desc> locations;  // written in this order
};

// Nothing when the description does not fit the format (more than 32,767
// regions, locations or links, a text of more than 32,767 characters).
std::optional<std::vector<uint8_t>> connect_file_bytes(std::span<const connect_region_desc> regions);
