/*
 * Turns the running game into one byte image, stores it in the player's save file, and rebuilds
 * the game from such a file. The image is a fixed sequence without offsets or sizes to skip by, so
 * every writer here has a reader that must take the same fields in the same order. Writing starts
 * by numbering the objects, since later sections name them by number. Reading builds regions and
 * their contents first, then waypoints and globals, and only then resolves the object references
 * gathered on the way. A fault stops the reading with the state partly replaced, so load_game ends
 * the program instead of playing on.
 */
#include "world/save_game.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/connect.h"
#include "world/craft_records.h"
#include "world/group.h"
#include "world/losses.h"
#include "world/mission_objectives.h"
#include "world/objects.h"
#include "world/region.h"
#include "world/region_load.h"
#include "world/region_records.h"
#include "world/routes.h"
#include "world/save_codec.h"
#include "world/save_objects.h"
#include "world/script_targets.h"
#include "world/visitors.h"
#include "world/waypoints.h"
#include "world/wings.h"

using platform::handle32;

namespace {

constexpr char save_game_stem[] = "Loadsave";
const char header_text[] = "QV Save Game, Saved using 1.00.05 \n\x1A";

// --- regions -----------------------------------------------------------------------------

void write_region(save_out& out, region& r) {
    object_group* g = group_from_handle(r.group);
    out.u8(g ? 1 : 0);
    if (g) {
        for (object_core* s = static_cast<object_core*>(head_resolve(g->statics)); s;
             s = static_cast<object_core*>(head_resolve(s->next))) {
            // A static that is still active with hit_points at 0xFF is left out, so a region where
            // nothing was hit costs only the closing 0. The numbers come from number_objects,
            // which must have run before.
            if (!(s->flags & object_placed) || (s->life == life_active && s->hit_points == 0xFF)) continue;
            out.i16(int16_t(s->save_number));
            out.u8(s->life);
            out.u8(s->hit_points);
        }
        out.i16(0);
    }
    out.i16(r.flags);
    out.i32(r.region_value);
    // The reader needs the count before the records, so the chain is walked twice. Both walks must
    // stop on the same test, a block too small for a crater, or the count would not match what
    // follows.
    int32_t n = 0;
    for (handle32 h = r.craters; block_bytes(h).size() >= sizeof(surface_crater);
         h = reinterpret_cast<surface_crater*>(block_bytes(h).data())->next)
        ++n;
    out.i32(n);
    for (handle32 h = r.craters; block_bytes(h).size() >= sizeof(surface_crater);) {
        const auto* c = reinterpret_cast<const surface_crater*>(block_bytes(h).data());
        out.f64(c->x);
        out.f64(c->z);
        out.f32(c->radius);
        h = c->next;
    }
    n = 0;
    for (handle32 h = r.marks; block_bytes(h).size() >= sizeof(surface_mark);
         h = reinterpret_cast<surface_mark*>(block_bytes(h).data())->next)
        ++n;
    out.i32(n);
    for (handle32 h = r.marks; block_bytes(h).size() >= sizeof(surface_mark);) {
        const auto* m = reinterpret_cast<const surface_mark*>(block_bytes(h).data());
        out.f64(m->x);
        out.f64(m->z);
        // The fields do not go out in the order their names suggest; read_region takes them in
        // exactly this mixed order, and a change here has to be made there too.
        out.f32(m->value_a);
        out.u8(m->byte_b);
        out.f32(m->value_b);
        out.u8(m->byte_a);
        out.i32(m->value_i);
        h = m->next;
    }
}

void load_region_group(region& r) {
    if (save_game_import.load_region) save_game_import.load_region(&r);
    else region_load(&r, false, false);
}

bool read_region(save_in& in, region& r) {
    ++object_lists_epoch;
    // The heads are cleared before the group is loaded, so a region whose record has no group ends
    // with a null group and no objects from the game that ran before.
    r.next_loaded = {};
    r.objects = {};
    r.shots = {};
    r.group = {};
    r.anomalies = {};
    r.dynamic_count = 0;
    r.probe_coverage = 0;
    r.ti_tags = {};
    const uint8_t has_group = in.u8();
    if (!in.ok()) return false;
    if (has_group > 1) return in.fail("Save file Corrupt, invalid region record");
    if (has_group) {
        load_region_group(r);
        r.link_location_statics();
        object_group* g = group_from_handle(r.group);
        // The statics in list order carry the numbers of the writer's walk.
        object_core* s = g ? static_cast<object_core*>(head_resolve(g->statics)) : nullptr;
        int32_t at = 0;
        while (in.ok()) {
            // Number 0 closes the list, which works as an end mark because the numbering starts at
            // 1.
            const int16_t number = in.i16();
            if (number == 0 || !in.ok()) break;
            const uint8_t life = in.u8();
            const uint8_t state = in.u8();
            while (s && at < number) {
                if (s->flags & object_placed) ++at;
                if (at == number) break;
                s = static_cast<object_core*>(head_resolve(s->next));
            }
            if (s && at == number && in.ok()) {
                s->life = life;
                s->hit_points = state;
            }
        }
        r.loaded = 1;
    }
    r.flags = in.i16();
    r.region_value = in.i32();
    const int32_t craters = in.i32();
    if (!in.ok()) return false;
    // A crater takes 20 bytes (two doubles and a float), so 100 bytes left allow at most 5. The
    // check comes before the loop, so a damaged count cannot cause a flood of allocations.
    if (craters < 0 || uint64_t(craters) > in.r.remaining() / 20) return in.fail("Save file Corrupt, invalid crater count");
    for (int32_t i = 0; i < craters; ++i) {
        handle32 h = block_alloc(sizeof(surface_crater), save_game_stem, __LINE__);
        auto* c = reinterpret_cast<surface_crater*>(block_bytes(h).data());
        c->x = in.f64();
        c->z = in.f64();
        c->radius = in.f32();
        // Each crater goes to the head of the chain, so the chain comes out in the reverse of the
        // file's order. The marks below are linked the same way.
        c->next = r.craters;
        r.craters = h;
    }
    const int32_t marks = in.i32();
    if (!in.ok()) return false;
    // A mark takes 30 bytes: two doubles, two floats, two single bytes and an int32. A new field
    // in the record changes this divisor as well.
    if (marks < 0 || uint64_t(marks) > in.r.remaining() / 30) return in.fail("Save file Corrupt, invalid mark count");
    for (int32_t i = 0; i < marks; ++i) {
        handle32 h = block_alloc(sizeof(surface_mark), save_game_stem, __LINE__);
        auto* m = reinterpret_cast<surface_mark*>(block_bytes(h).data());
        m->x = in.f64();
        m->z = in.f64();
        m->value_a = in.f32();
        m->byte_b = in.u8();
        m->value_b = in.f32();
        m->byte_a = in.u8();
        m->value_i = in.i32();
        m->next = r.marks;
        r.marks = h;
    }
    // The region record carries neither trails nor asteroid cells, so what the region held of them
    // before the load is dropped here.
    r.clear_trails();
    block_free_chain(r.asteroid_cells);
    return in.ok();
}

// --- routes, events, waypoints -------------------------------------------------------

// A route's record in the file: references, from, to, reserved, then the
// 32 hops of three values (200 bytes).
constexpr size_t route_record_bytes = 8 + sizeof(region_route::hops);

void write_routes(save_out& out) {
    int count = 0;
    // The count stops at 0x7fff, the largest value its int16 can hold; routes beyond that, the
    // oldest in the cache, are not written.
    for (const region_route* r = route_cache; r && count < 0x7fff; r = r->next) ++count;
    out.i16(int16_t(count));
    const region_route* route = route_cache;
    for (int n = 0; n < count; ++n, route = route->next) {
        out.i16(route->references);
        out.i16(route->from);
        out.i16(route->to);
        out.i16(route->reserved);
        for (const auto& hop : route->hops)
            for (int16_t v : hop) out.i16(v);
    }
}

bool read_routes(save_in& in) {
    // The old cache has to go first, because the loop below starts by overwriting the head
    // pointer. The count is then held against the bytes left: with 399 remaining, one route of 200
    // bytes is accepted and two are refused.
    route_cache_free();
    const int16_t count = in.i16();
    if (!in.ok()) return false;
    if (count < 0 || size_t(count) > in.r.remaining() / route_record_bytes)
        return in.fail("Save file Corrupt, invalid route count");
    // Appended in the file's order, so the cache keeps its order.
    region_route** tail = &route_cache;
    for (int n = 0; n < count; ++n) {
        auto* route = new region_route;
        route->references = in.i16();
        route->from = in.i16();
        route->to = in.i16();
        route->reserved = in.i16();
        for (auto& hop : route->hops)
            for (int16_t& v : hop) v = in.i16();
        *tail = route;
        // The tail now points at the new route's own link, so the next route is hung behind it;
        // that link is null until then, which keeps the cache properly ended at each step.
        tail = &route->next;
    }
    return in.ok();
}

bool read_events(save_in& in, event*& queue) {
    events_free_all(queue);
    std::string fault;
    // The event reader wants a plain span and reports how much it used, so it is given everything
    // left through a copy of the reader. The real reader stays where it was until the events prove
    // good.
    byte_reader rest = in.r;
    const size_t used = events_read(rest.take(rest.remaining()), queue, fault);
    if (!fault.empty()) return in.fail("Save file Corrupt, " + fault);
    // Moves the real reader past the events just read; without this the next section would be read
    // from the start of the events again.
    in.r.take(used);
    return in.ok();
}

void write_waypoints(save_out& out) {
    for (const waypoint_set& set : waypoint_set_table) {
        for (int i = 0; i < waypoints_per_set; ++i) {
            out.u8(set.kinds[i]);
            // What follows the kind byte depends on it: a point brings 24 bytes of position and a
            // region ref, an object brings an object ref, and other kinds bring nothing. The
            // lifted and order bytes come in every case.
            if (set.kinds[i] == waypoint_point) {
                out.vec(set.points[i]);
                out.region_ref(set.regions[i]);
            } else if (set.kinds[i] == waypoint_object) {
                out.object_ref(set.objects[i]);
            }
            out.u8(set.lifted[i]);
            out.u8(set.orders[i]);
        }
        out.u8(uint8_t(set.current));
        out.u8(uint8_t(set.last_reached));
        out.i32(set.wait_stamp);
        // The map is written after each set, not once at the end. The reader takes it just as
        // often and keeps the last copy, so moving this line changes the file's layout.
        out.bytes(team_waypoint_map.data(), team_waypoint_map.size());
    }
}

bool read_waypoints(save_in& in) {
    for (waypoint_set& set : waypoint_set_table) {
        for (int i = 0; i < waypoints_per_set; ++i) {
            set.points[i] = {};
            set.objects[i] = {};
            set.regions[i] = {};
            const uint8_t kind = in.u8();
            set.kinds[i] = kind;
            if (kind == waypoint_point) {
                set.points[i] = in.vec();
                in.region_ref(set.regions[i]);
            } else if (kind == waypoint_object) {
                in.object_ref(set.objects[i]);
            } else if (kind != waypoint_none) {
                // The size of an unknown kind's data cannot be known, so nothing after it could be
                // read in step; the load has to stop here.
                return in.fail("Save file Corrupt, invalid waypoint kind");
            }
            set.lifted[i] = in.u8();
            set.orders[i] = in.u8();
        }
        // The cast to int8_t brings back the sign lost in the byte: -1 is written as 0xFF and
        // would otherwise read as 255 and fail the range check below.
        set.current = int8_t(in.u8());
        set.last_reached = int8_t(in.u8());
        set.wait_stamp = in.i32();
        in.bytes(team_waypoint_map.data(), team_waypoint_map.size());
        if (!in.ok()) return false;
        if (set.current < -1 || set.current >= waypoints_per_set || set.last_reached < -1 ||
            set.last_reached >= waypoints_per_set)
            return in.fail("Save file Corrupt, invalid waypoint index");
    }
    return true;
}

// --- globals ------------------------------------------------------------------------------

void write_globals(save_out& out) {
    game_save_globals& g = save_globals;
    out.u8(gamer ? uint8_t(gamer->race) : 0);
    out.u8(gamer ? uint8_t(gamer->caste) : 0);
    const craft_record* player = craft_record_of(dynamics_player_craft());
    // The player's craft is stored as its index in craft_records, with -1 for none, since a
    // pointer would mean nothing in a later run.
    out.i16(player ? int16_t(player - craft_records) : int16_t(-1));
    out.i16(int16_t(ag_enabled));
    out.i16(g.view_mode);
    out.i16(g.hud_display_flag ? 1 : 0);
    out.i16(int16_t(g.external_follow));
    out.i32(g.orbit_angle[0]);
    out.i32(g.orbit_angle[1]);
    out.f32(g.distance_factor);
    out.object_ref(g.view_target);
    out.object_ref(g.hotspot_launched);
    uint8_t flags = 0;
    // Flag i goes to bit i, so flags 0 and 3 alone give 0x09; read_globals_head shifts them out
    // again in the same order.
    for (int i = 0; i < 5; ++i) flags = uint8_t(flags | ((g.game_flags[i] ? 1 : 0) << i));
    out.u8(flags);
    // The count saturates in its byte instead of wrapping to a small number.
    out.u8(uint8_t(std::clamp<int32_t>(station_capture_count, 0, 255)));
    // Two bytes that hold nothing; the reader skips them, so they have to stay for the fields
    // behind them to line up.
    out.u8(0);
    out.u8(0);
    out.i32(mission_objectives.next_time);
    out.i32(mission_objectives.phase);
    out.i32(mission_objectives.current);
    out.i32(g.minute_offset);
    for (handle32 h : g.recently_ordered) out.object_ref(h);
    for (handle32 h : g.recently_observed) out.object_ref(h);
    for (handle32 h : g.priority_targets) out.object_ref(h);
    out.bytes(race_relations, sizeof race_relations);
    visitors_save(out.w);
    for (uint32_t f : script_flags) out.i32(int32_t(f));
    out.i32(g.com_delay);
    out.i32(g.com_icons);
    out.i32(g.com_lines);
    // Empty portraits are neither counted nor written, so the gaps close on loading: names in
    // slots 0 and 2 come back in slots 0 and 1.
    int32_t n = 0;
    for (const std::string& p : g.portraits) n += p.empty() ? 0 : 1;
    out.i32(n);
    for (const std::string& p : g.portraits)
        if (!p.empty()) out.string(p.c_str());
    out.i32(g.tacops_display_flags);
    out.i32(g.tacops_filter);
}

// Items 1 to 23: before the links are resolved.
bool read_globals_head(save_in& in) {
    game_save_globals& g = save_globals;
    const uint8_t race = in.u8();
    const uint8_t caste = in.u8();
    // Both bytes are consumed even when there is no gamer to receive them, which keeps the reader
    // in step.
    if (gamer && in.ok()) {
        gamer->race = race;
        gamer->caste = caste;
    }
    const int16_t slot = in.i16();
    // The slot is checked before it is used as an index; -1 is valid and passes a null craft to
    // the hook below.
    if (in.ok() && (slot < -1 || slot >= craft_record_count)) return in.fail("Save file Corrupt, invalid player craft");
    if (in.ok() && save_game_import.set_player_craft)
        save_game_import.set_player_craft(slot >= 0 ? craft_record_at(slot) : nullptr);
    ag_enabled = in.i16();
    g.view_mode = in.i16();
    g.hud_display_flag = in.i16() != 0 ? 1 : 0;
    g.external_follow = in.i16();
    g.orbit_angle[0] = in.i32();
    g.orbit_angle[1] = in.i32();
    // The file holds only two of the three angles, so the third is reset instead of keeping its
    // value from the previous game.
    g.orbit_angle[2] = 0;
    g.distance_factor = in.f32();
    in.object_ref(g.view_target);
    in.object_ref(g.hotspot_launched);
    const uint8_t flags = in.u8();
    for (int i = 0; i < 5; ++i) g.game_flags[i] = (flags >> i) & 1;
    station_capture_count = in.u8();
    in.u8();
    in.u8();
    mission_objectives.next_time = in.i32();
    mission_objectives.phase = in.i32();
    // The index is held in a local until it has passed the checks, so mission_objectives.current
    // does not take a bad value. With 6 objectives, -1 to 5 pass.
    const int32_t current = in.i32();
    if (!in.ok()) return false;
    // The objectives come with the scenario: an index is checked against a
    // table that is there.
    if (current < -1 || (!mission_objectives.objectives.empty() &&
                         current >= int32_t(mission_objectives.objectives.size())))
        return in.fail("Save file Corrupt, invalid objective");
    mission_objectives.current = current;
    g.minute_offset = in.i32();
    for (handle32& h : g.recently_ordered) in.object_ref(h);
    for (handle32& h : g.recently_observed) in.object_ref(h);
    for (handle32& h : g.priority_targets) in.object_ref(h);
    return in.ok();
}

// This part is read after resolve_links has emptied its queue. An object ref added here would stay
// null, so such a field belongs in read_globals_head, with its counterpart moved in write_globals.
bool read_globals_tail(save_in& in) {
    game_save_globals& g = save_globals;
    in.bytes(race_relations, sizeof race_relations);
    if (!in.ok()) return false;
    if (std::string fault = visitors_load(in.r); !fault.empty()) return in.fail("Save file Corrupt, " + fault);
    for (uint32_t& f : script_flags) f = uint32_t(in.i32());
    const int32_t delay = in.i32();
    const int32_t icons = in.i32();
    const int32_t lines = in.i32();
    // An odd display setting is not worth refusing a whole save, so a value out of range falls
    // back to a default: a delay of 12 becomes 2, while 9 is kept.
    g.com_delay = delay >= 0 && delay <= 9 ? delay : 2;
    g.com_icons = icons >= 1 && icons <= 8 ? icons : 8;
    g.com_lines = lines >= 2 && lines <= 8 ? lines : 8;
    const int32_t n = in.i32();
    if (!in.ok()) return false;
    // The count is limited to the slots of the array, because the loop below indexes with it.
    if (n < 0 || n > int32_t(g.portraits.size())) return in.fail("Save file Corrupt, invalid portrait count");
    for (std::string& p : g.portraits) p.clear();
    for (int32_t i = 0; i < n; ++i) g.portraits[size_t(i)] = in.string();
    if (!in.ok()) return false;
    // The last two are read only when the file holds them.
    if (in.r.remaining() >= 8) {
        g.tacops_display_flags = in.i32();
        g.tacops_filter = in.i32();
    }
    return in.ok();
}

// Step 10: each TI tag's object learns its tag.
void link_ti_tags() {
    for (int16_t i = 0; i < region_count; ++i)
        for (ti_tag* t = ti_tag_from_handle(regions[i].ti_tags); t; t = ti_tag_from_handle(t->next)) {
            // The tag's object handle has to be resolved by now, so save_read calls this after
            // resolve_links. A reference that matched no object is null here and only gets a log
            // line.
            if (auto* o = static_cast<object_core*>(head_resolve(t->object))) {
                o->keyed_record = t->handle;
                if (program_log)
                    log_printf("TI TAG %d,%d,%02X linked to %s\n", t->key_1, t->key_2, t->flags, full_name(o));
            } else if (program_log) {
                log_printf("TI TAG NULL object reference %d,%d,%02X\n", t->key_1, t->key_2, t->flags);
            }
        }
}

}  // namespace

void show_restore_progress(const char* text) {
    if (save_game_import.show_restore_progress) save_game_import.show_restore_progress(text);
}

std::vector<uint8_t> save_image() {
    save_out out;
    // The literal's closing zero is left out, so the header ends with the 0x1A that save_read
    // looks for and the format number follows directly.
    out.bytes(header_text, sizeof header_text - 1);
    out.i32(save_format_number);
    // This must come before any section: write_region writes the numbers stored in the objects,
    // and object_ref finds them in the table filled here.
    out.number_objects();
    // The section labels are ordinary strings that make the file readable in a dump. The reader
    // consumes them without comparing the text, so they do not detect a stream that is out of
    // step.
    out.label("\n==== REGIONS ====");
    for (int16_t i = 0; i < region_count; ++i) write_region(out, regions[i]);
    out.label("\n==== ROUTES ====");
    write_routes(out);
    out.label("\n==== CONTENTS ====");
    for (int16_t i = 0; i < region_count; ++i) save_write_contents(out, regions[i]);
    out.label("\n==== EVENTS ====");
    std::vector<uint8_t> events;
    // Both queues go into one buffer back to back, and save_read takes them in this order, minute
    // events first.
    events_save(events, minute_event_queue, false);
    events_save(events, timed_event_queue, true);
    out.bytes(events.data(), events.size());
    out.label("\n== WAYPOINTS ====");
    write_waypoints(out);
    write_globals(out);
    return out.w.take();
}

std::string save_read(std::span<const uint8_t> image) {
    script_flags.fill(0);
    save_in in(image);
    // The header line ends at the first 0x1A.
    for (;;) {
        const uint8_t c = in.u8();
        // Running out of bytes before a 0x1A is reported as a missing header, not with the general
        // message about an early end.
        if (!in.ok()) return "Save file Corrupt, no header";
        if (c == 0x1A) break;
    }
    in.i32();  // the format number, not tested
    if (log_level > 1) log_printf("Regions\n");
    in.label();
    // The list is rebuilt from nothing as the regions are read, in table order and with only those
    // marked loaded.
    loaded_regions = {};
    ++object_lists_epoch;
    for (int16_t i = 0; i < region_count && in.ok(); ++i) {
        char text[300];
        std::snprintf(text, sizeof text, "CREATING: %s", regions[i].name());
        show_restore_progress(text);
        // The result is not looked at here, because a fault also stays in the reader: the loop
        // condition sees it and the later steps are skipped.
        read_region(in, regions[i]);
        if (in.ok() && regions[i].loaded) loaded_regions_append(&regions[i]);
    }
    in.label();
    if (in.ok()) read_routes(in);
    in.label();
    save_contents_begin();
    for (int16_t i = 0; i < region_count && in.ok(); ++i) {
        char text[300];
        std::snprintf(text, sizeof text, "LOCATION: %s", regions[i].name());
        show_restore_progress(text);
        if (log_level > 2) log_printf("%d:%s\n", i, regions[i].name());
        save_read_contents(in, regions[i]);
    }
    // An early exit at this point leaves regions already replaced while events, waypoints and
    // globals are still those from before the load.
    if (!in.ok()) return in.fault();
    show_restore_progress(nullptr);
    in.label();
    // The timed events start where the minute events end, so they are read only when the first
    // queue came through whole.
    if (read_events(in, minute_event_queue)) read_events(in, timed_event_queue);
    in.label();
    if (log_level > 1) log_printf("Load Waypoints\n");
    if (in.ok()) read_waypoints(in);
    if (in.ok()) read_globals_head(in);
    if (!in.ok()) return in.fault();
    if (log_level > 1) log_printf("Re-link instances\n");
    show_restore_progress(msgtree_lookup("LINKING_OBJECTS"));
    // All objects must exist before this call, and everything that queued a reference must still
    // be in place, as the fields are written through stored addresses.
    in.resolve_links();
    show_restore_progress(msgtree_lookup("LINKING_SURFACE_STRUCTURES"));
    link_ti_tags();
    read_globals_tail(in);
    return in.fault();
}

std::string save_move_aside(const std::string& path) {
    // The names tried are the path with .bad, then .bad2, .bad3 and so on up to .bad999; the first
    // free one is used and earlier kept files stay untouched. An empty result means that nothing
    // was moved.
    for (int n = 1; n < 1000; ++n) {
        const std::string to = path + ".bad" + (n == 1 ? std::string() : std::to_string(n));
        if (platform::file_exists(to)) continue;
        // The move itself also refuses to replace a file, so one that appears after the test above
        // is not overwritten; a failed move goes on to the next number.
        if (platform::move_file_no_replace(path, to)) return to;
    }
    return {};
}

// The two halves can also be called apart: the first needs the live game, the second only the
// finished bytes. Nothing is written when the first one refuses.
bool save_game() {
    std::string bytes;
    return save_game_bytes(bytes) && save_game_store(bytes);
}

bool save_game_bytes(std::string& bytes) {
    if (!gamer || gamer->instant_action) return false;
    const int profile = config.playerProfile();
    if (profile < 0 || profile > 9) {
        // The original also dropped the player's craft here, which lost it
        // for nothing: the craft stays and only the save is refused.
        log_printf("Save game refused: profile %d is outside 0..9\n", profile);
        return false;
    }
    // The hook runs before the image is built, so whatever it changes in the game state is part of
    // the save.
    if (save_game_import.before_save) save_game_import.before_save();
    if (program_log) log_printf("saving %s\n", player_save_game_path().c_str());
    const std::vector<uint8_t> image = save_image();
    // The size is passed along because the image contains zero bytes, at which a plain C string
    // would end.
    bytes.assign(reinterpret_cast<const char*>(image.data()), image.size());
    return true;
}

bool save_game_store(std::string_view bytes) {
    const std::string path = player_save_game_path();
    // The folder is made from the part before the last backslash. Its result is not tested; if the
    // folder is still not there, the write below fails and is reported.
    const size_t cut = path.find_last_of('\\');
    if (cut != std::string::npos) platform::make_folder(path.substr(0, cut));
    // The atomic write puts the new file in place as a whole or not at all, so a failure leaves
    // the previous save readable.
    if (!platform::write_file_atomic(path, bytes)) {
        log_printf("Could not write %s\n", path.c_str());
        return false;
    }
    return true;
}

int load_game() {
    if (network_client || !gamer) return 0;
    const std::string path = player_save_game_path();
    std::optional<std::string> file = platform::read_whole_file(path, player_state_file_cap);
    // A missing or empty file is not a fault: the caller gets 0, and nothing of the game has been
    // touched yet.
    if (!file || file->empty()) return 0;
    const std::string fault =
        save_read(std::span(reinterpret_cast<const uint8_t*>(file->data()), file->size()));
    if (!fault.empty()) {
        // The damaged file is moved away before the program ends, so when the move succeeds the
        // next start finds no save at this path instead of failing on the same one again.
        const std::string kept = save_move_aside(path);
        log_printf("%s (%s kept as %s)\n", fault.c_str(), path.c_str(), kept.empty() ? "not" : kept.c_str());
        fatal_exit(fault, 1);
    }
    // The hook runs only after a load without faults, when links and globals are already set.
    if (save_game_import.after_load) save_game_import.after_load();
    if (program_log) log_printf("Loaded %s\n", path.c_str());
    show_restore_progress(msgtree_lookup("GAME_LOADED_OK"));
    return 1;
}
