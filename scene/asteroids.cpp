// Asteroid fields (see asteroids.h).
#include "scene/asteroids.h"

#include <cmath>
#include <strings.h>

#include <unordered_map>

#include "dynamics/dynamics.h"
#include "render/render.h"
#include "scene/projection.h"
#include "world/world.h"

int asteroid_clock = 0;
int asteroid_class_index = -1;
const int asteroid_offsets_kind10[10] = {4, 5, 10, 11, 14, 15, 16, 17, 22, 23};
const int asteroid_offsets_other[16] = {1, 2, 3, 6, 7, 8, 9, 12, 13, 14, 15, 18, 19, 20, 21, 24};

namespace {

object_core* asteroid_core(platform::handle32 h) { return static_cast<object_core*>(head_resolve(h)); }

// The cell lists by region; a region's list goes with its cells.
std::unordered_map<const region*, asteroid_cell*>& asteroid_lists() {
    static std::unordered_map<const region*, asteroid_cell*> lists;
    return lists;
}

const object_core* asteroid_field_object(const region_location& field) { return asteroid_core(field.static_object); }

// Frees a cell and ends those of its rocks whose tag is still marked unsaved; other rocks are left
// as they are. The cell must already be out of its region's list, because nothing is unlinked
// here.
void asteroid_cell_delete(asteroid_cell* cell) {
    region* r = cell->owner;
    for (int i = 0; i < cell->rock_count; ++i) {
        object_core* rock = asteroid_core(cell->rocks[size_t(i)]);
        cell->rocks[size_t(i)] = {};
        if (!rock) continue;
        ti_tag* tag = ti_tag_from_handle(rock->keyed_record);
        if (!tag || !(tag->flags & ti_tag_unsaved)) continue;
        // The rock record is only marked as ended, not deleted. Its tag handle is cleared before
        // the tag is freed, so it never names a dead tag.
        rock->life = life_vanished;
        rock->lifetime = -1;
        rock->keyed_record = {};
        if (r) r->remove_ti_tag(tag);  // frees it
        else delete tag;
    }
    delete cell;
}

}  // namespace

asteroid_cell* asteroid_cells_of(const region* r) {
    auto found = asteroid_lists().find(r);
    return found == asteroid_lists().end() ? nullptr : found->second;
}

// Undoes asteroid_cell_id, five bits to an axis. With radius 1600 a side is 100: id 16912 (16, 16,
// 16) gives the centre itself, and id 0 lies 1600 below it on each axis.
vec3d asteroid_cell_corner(int32_t id, const vec3d& centre, double radius) {
    const double s = radius / 16;
    const int x = id & 31, y = (id >> 5) & 31, z = (id >> 10) & 31;
    return vec3d(centre.x + (x - 16) * s, centre.y + (y - 16) * s, centre.z + (z - 16) * s);
}

void asteroid_clock_reset() { asteroid_clock = 0; }

// Looks at the 5 x 5 x 5 block of cells around the anchor. A visible cell that is already listed
// gets a new time stamp, which keeps asteroid_fields_age from freeing it; a missing one is made
// and put at the head of the list.
void asteroid_fields_update(region* r, const vec3d& anchor, const obj_transform& view) {
    if (!r) return;
    region_location* field = r->field_location_near(anchor);
    const object_core* centre_object = field ? asteroid_field_object(*field) : nullptr;
    if (!centre_object) return;
    const double radius = centre_object->radius;
    const vec3d centre = centre_object->position;
    const double s = radius / 16;
    // Written as a negated test so that a NaN radius is turned away too, before the divisions by
    // s.
    if (!(s > 0)) return;
    const float b = float(radius * 1.42 / 32);
    // The + 16 makes the field's centre the start of cell 16: with s = 100, an anchor 250 units
    // past it gives 18.5, so cell 18.
    const int ax = int((anchor.x - centre.x) / s + 16), ay = int((anchor.y - centre.y) / s + 16),
              az = int((anchor.z - centre.z) / s + 16);
    const vec3d c = view_from_world(view, centre);
    const zrMatrix identity;
    // Makes a null entry if the region has none yet. If no cell gets created, asteroid_fields_age
    // removes it again.
    asteroid_cell*& head = asteroid_lists()[r];
    for (int z = az - 2; z <= az + 2; ++z)
        for (int x = ax - 2; x <= ax + 2; ++x)
            for (int y = ay - 2; y <= ay + 2; ++y) {
                if (x < 0 || x > 31 || y < 0 || y > 31 || z < 0 || z > 31) continue;
                // The centre is already in view space, so each cell needs just a rotation of its
                // offset; x * s - radius equals the (x - 16) * s of asteroid_cell_corner. This is
                // also why the visibility test takes an identity matrix.
                const vec3d corner = vec3d_add(c, obj_transform_rotate(vec3d(x * s - radius, y * s - radius, z * s - radius), view));
                const zrVector point(float(corner.x), float(corner.y), float(corner.z));
                const int32_t id = asteroid_cell_id(x, y, z);
                // Cell 0 is passed over at no loss: its rocks would lie at least 14 sides from the
                // centre on each axis, about 24 in a straight line, while the field's radius is
                // 16.
                if (id == 0 || !gfx || !gfx->isSphereVisible(&identity, &point, b, 0)) continue;
                asteroid_cell* cell = head;
                while (cell && cell->id != id) cell = cell->next;
                if (cell) {
                    cell->last_use = asteroid_clock;
                    continue;
                }
                cell = asteroid_cell_create(r, field, id);
                cell->next = head;
                head = cell;
            }
}

asteroid_cell* asteroid_cell_create(region* r, region_location* field, int32_t id) {
    auto* cell = new asteroid_cell;
    cell->owner = r;
    cell->field = field;
    cell->id = id;
    cell->last_use = asteroid_clock;
    const object_core* centre_object = asteroid_field_object(*field);
    const vec3d centre = centre_object ? centre_object->position : vec3d(0, 0, 0);
    const double radius = centre_object ? centre_object->radius : 0;
    cell->corner = asteroid_cell_corner(id, centre, radius);
    // Seeding with the id makes the cell's draws repeatable. The value drawn here reseeds the
    // generator at the end, so the game's later draws don't follow from the cell number. Adding or
    // removing a draw in between changes the rocks of existing fields.
    const int r0 = crt::rand();
    crt::srand(uint32_t(id));
    cell->rock_count = std::max<int32_t>(0, field->field_value);
    cell->rocks.reset(new (std::nothrow) platform::handle32[size_t(std::max(1, cell->rock_count))]);
    if (!cell->rocks) memory_allocation_failed("Horizon", __LINE__);
    // A field narrower than 8 units has cells under half a unit: draw
    // offsets of at least one whole unit rather than divide by zero.
    const int span = std::max(1, int(2 * (radius / 16)));
    // The offsets are whole units over twice the cell's side: radius 1600 gives a span of 200, so
    // 0..199, and rocks can reach into neighbouring cells.
    for (int i = 0; i < cell->rock_count; ++i) {
        const int a = crt::rand() % span;
        const int b = crt::rand() % span;
        const int c = crt::rand() % span;
        const vec3d p = vec3d_add(cell->corner, vec3d(a, b, c));
        const double dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
        object_core* rock = nullptr;
        // A position outside the sphere leaves its slot null and still uses up index i, because
        // cell id and index together are the key of the rock's tag.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= radius) rock = asteroid_create(id, i, r, p, *field);
        cell->rocks[size_t(i)] = rock ? head_handle(rock) : platform::handle32{};
    }
    crt::srand(uint32_t(r0));
    return cell;
}

object_core* asteroid_create(int32_t cell_id, int index, region* r, const vec3d& position, const region_location& field) {
    if (asteroid_class_index == -1) {
        // The search result is kept for later calls; while the class is missing, each call
        // searches again and returns null.
        for (size_t i = 0; i < object_class_list.size(); ++i)
            if (strcasecmp(object_class_list[i].name.c_str(), "ASTEROID1.3D") == 0) {
                asteroid_class_index = int(i);
                break;
            }
        if (asteroid_class_index == -1) return nullptr;
    }
    // A tag with this key means the rock already exists. That includes one turned into a full
    // object by asteroid_clone, whose tag outlives the cell, so a cell made again doesn't bring a
    // second copy.
    if (!r || r->find_ti_tag(cell_id, index)) return nullptr;
    auto* rock = new (std::nothrow) object_core;
    if (!rock) memory_allocation_failed("Horizon", __LINE__);
    // Offset 1 would be ASTEROID1.3D itself and offset 4 the third class after it, so the rock
    // models must stay together and in order in the class list.
    const int offset = field.kind == 10 ? asteroid_offsets_kind10[crt::rand() % 10] : asteroid_offsets_other[crt::rand() % 16];
    rock->set_class(r, asteroid_class_index + offset - 1, nullptr);
    rock->speed = 0;
    rock->place_facing(position, vec3d_add(position, random_point_in_shell(2097151, 4194303, 256)));
    rock->tumble_rate = crt::rand() % 20000 + 10000;
    rock->tumble_axis = random_unit_vector();
    obj_transform_rotate_z(rock->transform, uint32_t(crt::rand()) << 16);
    obj_transform_rotate_y(rock->transform, uint32_t(crt::rand()) << 16);
    rock->flags |= 0x10;
    auto* tag = new (std::nothrow) ti_tag(cell_id, index, rock, 0xA0);
    if (!tag) memory_allocation_failed("Horizon", __LINE__);
    // Rock and tag name each other from here on; asteroid_cell_delete finds the tag through this
    // handle.
    rock->keyed_record = tag->handle;
    r->add_ti_tag(tag);
    r->add_shot(rock);
    return rock;
}

void asteroid_fields_age(int ms, bool all) {
    asteroid_clock += ms;
    // When the clock restarts at 0, the stamps of existing cells would lie far ahead of it, so all
    // cells are freed.
    if (asteroid_clock < 0) {
        asteroid_clock = 0;
        all = true;
    }
    // At 20 ms a frame a cell lasts 5000 ms unseen; at 200 ms the quotient of 500 is raised to the
    // 1000 minimum.
    const int limit = std::max(1000, frame_ms > 0 ? 100000 / frame_ms : 1000);
    for (auto& [owner, head] : asteroid_lists()) {
        (void)owner;
        // link points at the pointer that leads to the cell, so the head and inner cells are
        // unlinked alike. After a removal it stays put, as it already leads to the next cell.
        for (asteroid_cell** link = &head; asteroid_cell* cell = *link;) {
            if (all || cell->last_use + limit < asteroid_clock) {
                *link = cell->next;
                asteroid_cell_delete(cell);
            } else {
                link = &cell->next;
            }
        }
    }
    // Done after the loop, since erasing an entry inside it would invalidate the iterator in use.
    std::erase_if(asteroid_lists(), [](const auto& entry) { return entry.second == nullptr; });
}

void asteroid_field_forget(object_core* object) {
    if (!object) return;
    const platform::handle32 h = head_handle(object);
    const region* r = region_from_handle(object->region);
    for (asteroid_cell* cell = asteroid_cells_of(r); cell; cell = cell->next)
        for (int i = 0; i < cell->rock_count; ++i)
            if (cell->rocks[size_t(i)] == h) cell->rocks[size_t(i)] = {};
}

// Replaces a rock by a full object of the same class, place, attitude and tumble. The rock is
// marked as ended, not deleted, so the caller's pointer is not freed here.
dynamic* asteroid_clone(object_core* rock) {
    if (!rock) return nullptr;
    region* r = region_from_handle(rock->region);
    auto* d = new (std::nothrow) dynamic;
    if (!d) memory_allocation_failed("Horizon", __LINE__);
    d->init(r, rock->class_index, nullptr, false, true);
    d->speed = 0;
    order_stop(*d);
    d->tumble_axis = rock->tumble_axis;
    d->tumble_rate = rock->tumble_rate;
    d->position = d->collision_start = d->tick_start = rock->position;
    d->transform = rock->transform;
    // The tag moves to the new object and loses its unsaved mark, and the rock drops its handle,
    // so freeing the cell later can't remove the tag.
    if (ti_tag* tag = ti_tag_from_handle(rock->keyed_record)) {
        tag->object = head_handle(d);
        tag->flags = (tag->flags | 0x08) & ~ti_tag_unsaved;
        d->keyed_record = tag->handle;
        rock->keyed_record = {};
    }
    asteroid_field_forget(rock);
    rock->lifetime = -1;
    if (program_log)
        if (dynamic* player = dynamics_player_craft())
            if (craft_record* c = craft_record_of(player)) c->craft_target = head_handle(d);
    if (r) r->add_dynamic(d, nullptr);
    return d;
}
