#pragma once
// Asteroid fields: a field is a location of a space region (its static
// object gives centre and radius R); its rocks exist only in the cells of a
// 32 x 32 x 32 grid (side R / 16) near the viewer. A cell made again holds
// the same rocks: its draws come from the game's generator seeded with the
// cell's number. A rock is a light shot record until something hits it;
// the collision pass then makes a full object of it (`asteroid_clone`).
#include <cstdint>
#include <memory>

#include "core/core.h"
#include "platform/platform.h"

struct region;
struct region_location;
struct object_core;
struct dynamic;

struct asteroid_cell {
    asteroid_cell* next = nullptr;
    region* owner = nullptr;
    region_location* field = nullptr;
    vec3d corner;  // the cell's low corner
    int32_t id = 0;
    int32_t rock_count = 0;
    std::unique_ptr<platform::handle32[]> rocks;  // null where no rock was made or one has gone
    int32_t last_use = 0;  // `asteroid_clock` when last seen
    uint8_t freed = 0;
};

extern int asteroid_clock;          // milliseconds of game frames
extern int asteroid_class_index;    // "ASTEROID1.3D" in the class list, -1 until found
// The rock model offsets (class = asteroid_class_index + offset - 1) of a
// kind-10 field and of any other.
extern const int asteroid_offsets_kind10[10];
extern const int asteroid_offsets_other[16];

// The cells of a region, newest first (null: none).
asteroid_cell* asteroid_cells_of(const region* r);
// A cell's number from its grid place (each 0..31), and back to its low
// corner in a field of centre `centre` and radius `radius`.
inline int32_t asteroid_cell_id(int x, int y, int z) { return x + 32 * y + 1024 * z; }
vec3d asteroid_cell_corner(int32_t id, const vec3d& centre, double radius);

void asteroid_clock_reset();
// Makes sure the visible cells around `anchor` exist and are marked seen.
void asteroid_fields_update(region* r, const vec3d& anchor, const obj_transform& view);
// Creates a cell of `field` in `r` (not yet listed).
asteroid_cell* asteroid_cell_create(region* r, region_location* field, int32_t id);
// One rock of a cell at `position`, or null (no rock class, or the rock exists).
object_core* asteroid_create(int32_t cell_id, int index, region* r, const vec3d& position, const region_location& field);
// Advances the clock by `ms` and frees the cells not seen for a while;
// `all` frees every cell.
void asteroid_fields_age(int ms, bool all);
// Clears every rock slot of the object's region's cells that names it.
void asteroid_field_forget(object_core* object);
// A full object made of a rock, listed in the rock's region.
dynamic* asteroid_clone(object_core* rock);
