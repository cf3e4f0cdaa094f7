/*
 * Builds the navigation chart from its text body. navchart_parse goes through the lines once and
 * uses the first character to pick a parser; each region takes the name of the last system read,
 * and each place is entered in the last region read, so the order of the lines carries the
 * hierarchy. Everything is collected in a local chart and moved into the three global arrays only
 * after the last line has passed. Regions refer to places by their index in nav_points, so regions
 * and places from different parses must not be mixed.
 */
#include "gamedata/navchart.h"

#include <cstring>

#include "gamedata/table_lines.h"

std::vector<nav_system> nav_systems;
std::vector<nav_region> nav_regions;
std::vector<nav_point> nav_points;

using namespace table_text;

namespace {

constexpr char file_name[] = "NAVCHART.INI";
constexpr size_t line_limit = 254;

// Holds the result while parsing, so that an early return on a fault drops it and leaves the
// global arrays untouched.
struct chart {
    std::vector<nav_system> systems;
    std::vector<nav_region> regions;
    std::vector<nav_point> points;
};

// Splits the line after its ':' into exactly ten comma-separated pieces. The five texts come from
// pieces 0 to 3 and 7, the numbers from the rest. Returns "" or the fault; on a fault s may be
// partly filled.
std::string parse_system(std::string_view line, nav_system& s) {
    std::vector<std::string_view> p = pieces_of(line.substr(1), ',');
    if (p.size() != 10) return "a system line holds " + std::to_string(p.size()) + " pieces, not 10";
    std::memset(&s, 0, sizeof s);
    struct text_piece {
        char* field;
        size_t size;
        int piece;
        const char* what;
    };
    // The sizes come from the fields themselves, and one byte of each is kept for the terminator:
    // the 20-byte name takes at most 19 characters.
    const text_piece texts[] = {{s.name, sizeof s.name, 0, "name"},
                                {s.species, sizeof s.species, 1, "species"},
                                {s.alliance, sizeof s.alliance, 2, "alliance"},
                                {s.location, sizeof s.location, 3, "location"},
                                {s.image_filename, sizeof s.image_filename, 7, "image file name"}};
    for (const text_piece& t : texts)
        if (!copy_field(t.field, t.size, p[t.piece]))
            return std::string("the system's ") + t.what + " is longer than " + std::to_string(t.size - 1) +
                   " characters";
    int64_t v[5];
    const int number_pieces[] = {4, 5, 6, 8, 9};
    for (int i = 0; i < 5; ++i) {
        // The first three numbers go into uint8_t fields and the last two into int16_t fields, so
        // the limits here keep the casts below from cutting a value. The fault counts pieces from
        // one: index 8 is reported as piece 9.
        bool small = i < 3;
        if (!piece_number(p[number_pieces[i]], small ? 0 : INT16_MIN, small ? UINT8_MAX : INT16_MAX, v[i]))
            return "piece " + std::to_string(number_pieces[i] + 1) + " is not a number in range";
    }
    s.planets = static_cast<uint8_t>(v[0]);
    s.starstations = static_cast<uint8_t>(v[1]);
    s.starbases = static_cast<uint8_t>(v[2]);
    s.x_coordinate = static_cast<int16_t>(v[3]);
    s.y_coordinate = static_cast<int16_t>(v[4]);
    return "";
}

// One number to read: its column, the limits that it must keep to, and the value that read_columns
// fills in.
struct column_value {
    size_t column;
    int64_t lo, hi;
    int64_t value = 0;
};

// Reads each value; "" or what is wrong.
std::string read_columns(std::string_view line, column_value* values, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!column_number(line, values[i].column, values[i].lo, values[i].hi, values[i].value))
            return "no number in range at column " + std::to_string(values[i].column);
    return "";
}

// Fields are found by fixed column, not by separators. The system must already be parsed, since
// its name is copied into the region.
std::string parse_region(std::string_view line, const nav_system& system, nav_region& r) {
    r = nav_region{};
    std::string_view name = column_word(line, 1);
    if (name.empty() || !copy_field(r.name, name)) return "the region's name is empty or longer than 9 characters";
    std::string_view stem = column_word(line, 45);
    if (!copy_field(r.file_stem, stem)) return "the region's file stem is longer than 8 characters";
    std::strcpy(r.system, system.name);  // a system name holds at most 19 characters
    r.planet_type = column_char(line, 12);
    r.weather = column_char(line, 31);
    r.temperature = column_char(line, 34);

    // The order matters: the assignments below pick the values by their index in this list.
    column_value v[] = {{14, 0, 255},  {17, 0, 255}, {20, 0, 255}, {23, 0, 255}, {26, 0, 3000}, {28, 0, 9},
                        {36, 0, 255},  {39, 0, 100}, {42, 0, 100}, {55, INT16_MIN, INT16_MAX},
                        {60, INT16_MIN, INT16_MAX}};
    std::string fault = read_columns(line, v, std::size(v));
    if (!fault.empty()) return fault;
    r.value_a = static_cast<uint8_t>(v[0].value);
    r.value_b = static_cast<uint8_t>(v[1].value);
    r.value_c = static_cast<uint8_t>(v[2].value);
    r.value_d = static_cast<uint8_t>(v[3].value);
    // The whole part and the digit after the point are read separately and joined as tenths: 2 and
    // 5 give 25. The largest result, 3000 * 10 + 9 = 30009, still fits in an int16_t.
    r.tenths_value = static_cast<int16_t>(v[4].value * 10 + v[5].value);
    r.moons = static_cast<uint8_t>(v[6].value);
    r.lifeforms = static_cast<uint8_t>(v[7].value);
    r.minerals = static_cast<uint8_t>(v[8].value);
    r.map_x = static_cast<int16_t>(v[9].value);
    r.map_y = static_cast<int16_t>(v[10].value);
    return "";
}

std::string parse_point(std::string_view line, nav_point& p) {
    p = nav_point{};
    std::string_view code = column_word(line, 21);
    if (!copy_field(p.origin_code_, code)) return "the place's origin code is longer than 2 characters";
    column_value v[] = {{19, 0, 255}, {25, 0, 255}, {28, 0, 255}};
    std::string fault = read_columns(line, v, std::size(v));
    if (!fault.empty()) return fault;
    p.market_size_ = static_cast<uint8_t>(v[0].value);
    p.market_level = static_cast<uint8_t>(v[1].value);
    p.allows_special_goods_ = static_cast<uint8_t>(v[2].value);
    char mark = column_char(line, 16);
    p.marked = mark == 's' || mark == 'S';
    // The caller passes only lines that begin with ',', so position 1 is at most the line's length
    // and substr cannot throw; a short line just gives a shorter name.
    p.name = std::string(line.substr(1, 14));
    // Cuts the padding. For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps
    // to 0, which empties the string.
    p.name.erase(p.name.find_last_not_of(' ') + 1);
    return "";
}

}  // namespace

// Goes through the region's index list into the global array, so the pointer is good only until
// the chart is replaced or freed.
const nav_point* nav_region::point(int i) const {
    return i >= 0 && i < point_count() ? &nav_points[static_cast<size_t>(marked_points[static_cast<size_t>(i)])]
                                       : nullptr;
}

const nav_point* nav_region::base_point(int i) const {
    return i >= 0 && i < base_point_count()
               ? &nav_points[static_cast<size_t>(other_points[static_cast<size_t>(i)])]
               : nullptr;
}

std::string navchart_parse(std::string_view body, int first_line) {
    chart c;
    lines in(body, first_line, file_name, line_limit);
    std::string_view line;
    while (in.next(line)) {
        if (line.empty()) continue;
        std::string fault;
        switch (line[0]) {
            case '$':
                // The end mark skips all later lines, which are therefore not checked. A body
                // without it is accepted too, once the reader reports no fault.
                goto done;
            case ':':
                fault = parse_system(line, c.systems.emplace_back());
                break;
            case '.':
                if (c.systems.empty()) return in.at("a region line before any system line");
                fault = parse_region(line, c.systems.back(), c.regions.emplace_back());
                break;
            case ',': {
                if (c.regions.empty()) return in.at("a place line before any region line");
                fault = parse_point(line, c.points.emplace_back());
                // The index in c.points stays valid after the move into nav_points, whereas a
                // pointer would break whenever the vector grew.
                int number = static_cast<int>(c.points.size()) - 1;
                nav_region& region = c.regions.back();
                (c.points.back().marked ? region.marked_points : region.other_points).push_back(number);
                break;
            }
            default:
                break;
        }
        if (!fault.empty()) return in.at(fault);
    }
    if (!in.fault().empty()) return in.fault();
done:
    nav_systems = std::move(c.systems);
    nav_regions = std::move(c.regions);
    nav_points = std::move(c.points);
    return "";
}

// Clears all three together, because a region left behind would hold indices into an empty
// nav_points.
void navchart_free() {
    nav_systems.clear();
    nav_regions.clear();
    nav_points.clear();
}
