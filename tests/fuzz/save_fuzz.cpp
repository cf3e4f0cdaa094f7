// Any bytes as a save game over a small world: reading ends with the world
// or a fault, never reads past the image, never frees a craft record or
// keeps a heap object as one, and a world that was read saves again to a
// file that reads. With QV_SAVE_SEEDS set to a folder, the harness first
// writes the saves of its sample worlds there (the seed corpus).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

namespace {

enum : int { sol, vega, surface, nulspace, region_total };
enum : int16_t { plain_class, person_class, class_total };

void load_region(region* r) {
    object_group* g = group_create(std::string(r->name()) + ".3DC");
    group_link(g);
    r->group = g->handle;
    r->loaded = 1;
    loaded_regions_append(r);
    for (region_location& location : region_locations(*r)) {
        auto* member = new object_core;
        member->life = life_active;
        member->hit_points = 0xFF;
        group_add_static(*g, member);
        location.static_object = head_handle(member);
    }
}

void flush() {
    region_unload_all();
    while (group_flush_one()) {
    }
    events_free_all(minute_event_queue);
    events_free_all(timed_event_queue);
    visitors_free_all();
    route_cache_free();
    waypoints_reset_all();
    for (int i = 0; i < craft_record_count; ++i) {
        craft_record* c = craft_record_at(i);
        c->release(false);
        c->next = {};
    }
    save_globals = {};
}

dynamic* add(int where, int16_t class_index) {
    auto* d = new dynamic;
    d->init(&regions[where], class_index, nullptr, false, false);
    d->flags |= object_placed | object_is_dynamic;
    regions[where].add_dynamic(d, nullptr);
    return d;
}

using platform::handle32;

void write_seed(const char* folder, const char* name) {
    const std::vector<uint8_t> image = save_image();
    std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
}

// The sample worlds: nothing loaded; two regions with objects that name
// each other, a craft record, a person, an anomaly, a TI tag, craters, a
// route, events, waypoints and globals.
using platform::handle32;

void write_seeds(const char* folder) {
    write_seed(folder, "empty_world.sav");
    load_region(&regions[sol]);
    load_region(&regions[vega]);
    dynamic* a = add(sol, plain_class);
    dynamic* b = add(vega, plain_class);
    dynamic* p = add(sol, person_class);
    a->target = head_handle(b);
    b->leader = head_handle(a);
    p->goal = head_handle(a);
    a->add_relation(b, true);
    a->custom_name = block_alloc(6, "seed", 0);
    std::memcpy(block_bytes(a->custom_name).data(), "Vesta", 5);
    craft_record* c = craft_record_at(0);
    c->init(&regions[sol], plain_class, nullptr, true, false);
    c->flags |= object_placed | object_is_dynamic;
    c->craft_target = head_handle(b);
    c->planet_location = location_handle(regions[sol], 1);
    regions[sol].add_dynamic(c, nullptr);
    handle32 anomaly = block_alloc(sizeof(hyperspace_anomaly), "seed", 0);
    regions[sol].anomalies = anomaly;
    a->transit = anomaly;
    regions[vega].add_ti_tag(new ti_tag(1, 2, b, 0));
    regions[sol].craters = block_alloc(sizeof(surface_crater), "seed", 0);
    route_cache = new region_route;
    event_post(event_one_off, nullptr, 10, minute_event_queue, 0, 4, 0);
    waypoint_set_table[0].kinds[0] = waypoint_object;
    waypoint_set_table[0].objects[0] = head_handle(b);
    save_globals.portraits[0] = "CAPTAIN";
    save_globals.view_target = head_handle(p);
    write_seed(folder, "two_regions.sav");
    flush();
    // Each seed reads back.
    for (const char* name : {"empty_world.sav", "two_regions.sav"}) {
        std::ifstream in(std::string(folder) + "/" + name, std::ios::binary);
        const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!save_read(image).empty()) std::abort();
        flush();
    }
}

void world_once() {
    static bool made = false;
    if (made) return;
    made = true;
    std::vector<connect_region_desc> list(region_total);
    list[sol].names = {"Sol", "", "", "", ""};
    list[sol].locations.resize(2);
    for (int16_t i = 0; i < 2; ++i) {
        list[sol].locations[size_t(i)].id = i;
        list[sol].locations[size_t(i)].kind = 5;
    }
    list[vega].names = {"Vega", "", "", "", ""};
    list[surface].names = {"Sol surface", "", "", "", ""};
    list[surface].surface_kind = 3;
    list[nulspace].names = {"NulSpace", "", "", "", ""};
    auto bytes = connect_file_bytes(list);
    if (!bytes || !connect_read(*bytes, "connect.dat").empty()) std::abort();
    objdef_table.assign(class_total, objdef{});
    objdef_table[person_class].class_type = 5;
    for (objdef& d : objdef_table) {
        d.bottom_distance = -1;
        d.turret_count = d.mount_count = d.tube_count = d.bay_count = d.pod_count = -1;
    }
    objdef_count = class_total;
    object_class_list.assign(class_total, {"NONE.3D", "", 0});
    const std::vector<class_desc> classes = {{"PLAIN", 500, plain_class}, {"PERSON", 501, person_class}};
    if (!class_read(*class_file_bytes(classes), "objclass.dat").empty()) std::abort();
    if (craft_records_static_build() != 0 || waypoints_static_build() != 0) std::abort();
    for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
    save_game_import.load_region = load_region;
    if (const char* folder = std::getenv("QV_SAVE_SEEDS")) write_seeds(folder);
}

// Every region's object list holds heap objects and craft records that are
// what their owner slots say.
void check_lists() {
    for (int i = 0; i < region_count; ++i)
        for (dynamic* d = dynamic_resolve(regions[i].objects); d; d = dynamic_resolve(d->next)) {
            const bool slot = d->owner_slot >= 0 && d->owner_slot < craft_record_count;
            if (slot != (craft_record_of(d) != nullptr)) std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    world_once();
    flush();
    const std::string fault = save_read(std::span<const uint8_t>(data, size));
    check_lists();
    if (fault.empty()) {
        const std::vector<uint8_t> again = save_image();
        flush();
        if (!save_read(again).empty()) std::abort();
        check_lists();
    }
    flush();
    return 0;
}
