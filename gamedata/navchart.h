#pragma once
// The navigation chart (NAVCHART.INI): star systems, the regions of each
// system and the places of each region, in file order.
//
// The body's lines begin with ':' (a system), '.' (a region of the last
// system), ',' (a place of the last region) or '$' (the end); other lines are
// ignored. Place i, base i of LBASES.INI and market i belong together.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#pragma pack(push, 1)
struct nav_system {
    char name[20];
    char species[12];
    char alliance[10];
    char location[15];
    uint8_t planets;
    uint8_t starstations;
    uint8_t starbases;
    char image_filename[9];
    int16_t x_coordinate;
    int16_t y_coordinate;
};
#pragma pack(pop)
static_assert(sizeof(nav_system) == 73, "chart systems are packed");

struct nav_region {
    char name[10];
    char system[32];    // the name of the system above it
    char planet_type;   // 'B' biological, 'G' gas, 'M' mineral, 'W' water
    uint8_t value_a, value_b, value_c, value_d;
    int16_t tenths_value;  // d.d in columns 26-28, kept in tenths
    char weather;       // 'C' calm, 'M' moderate, 'V' violent
    char temperature;   // 'C' cold, 'H' hot, 'T' temperate
    uint8_t moons;
    uint8_t lifeforms;  // per cent
    uint8_t minerals;   // per cent
    std::vector<int> marked_points;  // place numbers of the marked places
    std::vector<int> other_points;   // the region's other places
    char file_stem[9];  // the region's name in the world is built from it
    int16_t map_x, map_y;

    // Entry i of the marked places, or null past the list.
    const struct nav_point* point(int i) const;
    int point_count() const { return static_cast<int>(marked_points.size()); }
    const struct nav_point* base_point(int i) const;
    int base_point_count() const { return static_cast<int>(other_points.size()); }
};

struct nav_point {
    uint8_t market_size_;    // scale of the stock of the place's market
    char origin_code_[3];    // compared with an item's type by the market
    uint8_t market_level;    // the price level starts at 100 + 10 x this
    uint8_t allows_special_goods_;  // 0: none of items 416 to 434
    bool marked;             // 's' or 'S' in column 16
    std::string name;        // matched against the player's location

    uint8_t market_size() const { return market_size_; }
    const char* origin_code() const { return origin_code_; }
    uint8_t allows_special_goods() const { return allows_special_goods_; }
};

extern std::vector<nav_system> nav_systems;
extern std::vector<nav_region> nav_regions;
extern std::vector<nav_point> nav_points;

// Reads a chart body into the three arrays; "" or the fault naming the file
// and line (the arrays are left as they were on a fault).
std::string navchart_parse(std::string_view body, int first_line = 2);

// 0 when the chart is already loaded (systems and regions both present) or
// was read, 1 after a fault has gone to FatalError.log.
int16_t navchart_load(int set);
void navchart_free();
