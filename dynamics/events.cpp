// The timed event queues: posting, firing, forgetting and the save record.
#include "dynamics/events.h"

#include <cstdio>
#include <new>
#include <string>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/names.h"
#include "dynamics/object.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

event* minute_event_queue = nullptr;
event* timed_event_queue = nullptr;
region* event_ag_region = nullptr;
region* (*event_ag_region_source)() = nullptr;
int (*event_sound_play)(const char* name, int volume) = [](const char* name, int volume) {
    return sound_play(name, nullptr, nullptr, 0.0f, float(volume), 0);
};

namespace {

constexpr const char* events_module_stem = "Event";

event* event_new(int line) {
    event* e = new (std::nothrow) event;
    if (!e) memory_allocation_failed(events_module_stem, line);
    return e;
}

void event_delete(event* e) { delete e; }

// The log line of a fired event: on a multiplayer client, or in the
// single-player program, whenever the debug log is open (AG only above
// level 3).
void log_firing(const event& e) {
    if (!program_log) return;
    if (multiplayer_program && !network_client) return;
    if (e.type == event_ag && log_level <= 3) return;
    log_printf("Firing %s event at %s\n", event_type_name(e.type), format_game_date(game_clock_minutes()));
}

// A period that is not positive would make the event due again at once, and
// it would fire without end within one pass: such an event fires once.
bool repeats(int32_t period) { return period > 0; }

}  // namespace

const char* event_type_name(int32_t type) {
    static const char* const names[] = {"Region Update", "Reach", "AG", "one-off",
                                        "Resupply", "Cyclic", "RST detect", "Set Sound"};
    return type >= 0 && type < 8 ? names[type] : "Unknown";
}

void event::insert(event*& queue) {
    event** link = &queue;
    while (*link && (*link)->time < time) link = &(*link)->next;
    next = *link;
    *link = this;
}

void event::fire() {
    log_firing(*this);
    switch (type) {
    case event_ag:
        if (wing_entry* entry = region_wing(wing_region, wing_index)) wing_generate(entry, event_ag_region);
        break;
    case event_one_off:
        script_user_event(id);
        break;
    case event_resupply:
        if (dynamic* craft = dynamic_resolve(object)) {
            if (param & resupply_missiles) rearm_missiles(*craft);
            if (param & resupply_bays) reset_bays(*craft);
            if (param & resupply_repair) repair(*craft);
            log_printf("resupply of %s complete\n", full_name(craft));
        }
        break;
    case event_cyclic:
        script_user_event(id);
        // Re-posted at the game clock in minutes (a dedicated server has no
        // gamer whose clock could be read).
        if (repeats(param)) event_post(event_cyclic, nullptr, game_clock_minutes() + param, minute_event_queue, param, id, 0);
        break;
    case event_rst_detect:
        if (dynamic* d = dynamic_resolve(object)) script_rearm_detection(d, param);
        break;
    case event_set_sound:
        if (repeat < 0) break;
        if (event_sound_play) event_sound_play(sound_name.c_str(), id);
        if (repeat > 0 && --repeat == 0) break;
        // Re-posted as a new event: keyed by its volume it would take over
        // another looping sound of the same volume and silence this one.
        if (repeats(param))
            event_post_sound(sound_name.c_str(), dynamics_world_clock() + param, timed_event_queue, repeat, param, id, 0);
        break;
    default:
        break;
    }
}

event* event_post(int32_t type, dynamic* object, int32_t time, event*& queue, int32_t param, int16_t id,
                  int32_t flags) {
    if (program_log) {
        const std::string when = format_game_date(time);
        const std::string now = format_game_date(game_clock_minutes());
        log_printf("Adding %s event for %s at %s,(%s)\n", event_type_name(type), when.c_str(), now.c_str(),
                   object ? full_name(object) : "");
    }
    event* e = event_new(190);
    e->type = type;
    e->time = time;
    e->param = type == event_resupply ? flags : param;
    e->id = id;
    e->object = head_handle(object);
    e->insert(queue);
    return e;
}

event* event_post_ag(const wing_entry* entry, int32_t time, event*& queue) {
    event* e = event_new(116);
    e->type = event_ag;
    e->time = time;
    if (entry && entry->region >= 0 && entry->region < region_count && regions) {
        const wing_entry* table = region_wings(regions[entry->region]);
        if (table && entry >= table && entry < table + regions[entry->region].wing_count) {
            e->wing_region = entry->region;
            e->wing_index = int32_t(entry - table);
        }
    }
    e->insert(queue);
    return e;
}

event* event_post_sound(const char* name, int32_t time, event*& queue, int16_t repeat, int32_t period,
                        int16_t volume, int16_t key) {
    if (key != 0) {
        for (event* e = queue; e; e = e->next) {
            if (e->type != event_set_sound || e->id != key) continue;
            e->sound_name = name ? name : "";
            e->param = period;
            e->repeat = repeat;
            e->id = volume;
            return e;
        }
    }
    event* e = event_new(149);
    e->type = event_set_sound;
    e->time = time;
    e->param = period;
    e->id = volume;
    e->repeat = repeat;
    e->sound_name = name ? name : "";
    e->insert(queue);
    return e;
}

int events_fire_due(event*& queue, int32_t now) {
    if (event_ag_region_source) event_ag_region = event_ag_region_source();
    else event_ag_region = nullptr;
    // The due events are taken off the queue before any fires: an event that
    // firing posts (a Cyclic or Set Sound re-post behind a lagging clock)
    // waits for the next pass instead of firing without end in this one.
    // Due is compared signed like the insertion: compared unsigned, a
    // negative fire time would never be due and would block the queue.
    event* due = nullptr;
    event** tail = &due;
    while (queue && now >= queue->time) {
        *tail = queue;
        tail = &queue->next;
        queue = queue->next;
    }
    *tail = nullptr;
    int fired = 0;
    while (due) {
        event* e = due;
        due = e->next;
        e->next = nullptr;
        e->fire();
        ++fired;
        event_delete(e);
    }
    if (fired > 0 && program_log) log_printf("Events fired this frame %d\n", fired);
    return fired;
}

void events_free_all(event*& queue) {
    while (queue) {
        event* e = queue;
        queue = e->next;
        event_delete(e);
    }
}

bool event_id_pending(const event* queue, int16_t key) {
    for (; queue; queue = queue->next)
        if (queue->id == key) return true;
    return false;
}

void events_forget_pointer(event*& queue, const object_core* object) {
    if (!object) return;
    const platform::handle32 h = head_handle(object);
    event** link = &queue;
    while (*link) {
        event* e = *link;
        if (e->object && e->object == h) {
            *link = e->next;
            event_delete(e);
        } else {
            link = &e->next;
        }
    }
}

void events_mute_sounds(event* queue) {
    for (; queue; queue = queue->next)
        if (queue->type == event_set_sound) queue->repeat = -1;
}

namespace {

bool saved(const event& e) { return !(e.type == event_rst_detect && !dynamic_resolve(e.object)); }

int16_t object_region_index(const dynamic* d) {
    const region* r = d ? region_from_handle(d->region) : nullptr;
    return r ? r->index : -1;
}

}  // namespace

void events_save(std::vector<uint8_t>& out, const event* queue, bool timed) {
    byte_writer w;
    int32_t count = 0;
    for (const event* e = queue; e; e = e->next) count += saved(*e) ? 1 : 0;
    w.i32(count);
    for (const event* e = queue; e; e = e->next) {
        if (!saved(*e)) continue;
        w.i32(e->type);
        w.i32(timed ? e->time - dynamics_world_clock() : e->time);
        switch (e->type) {
        case event_ag:
            w.i16(e->wing_region);
            w.i32(e->wing_index);
            break;
        case event_one_off:
            w.i16(e->id);
            break;
        case event_resupply:
        case event_rst_detect: {
            const dynamic* d = dynamic_resolve(e->object);
            w.i16(object_region_index(d));
            w.i16(d ? d->script_id() : 0);
            w.i32(e->param);
            break;
        }
        case event_cyclic:
            w.i32(e->param);
            w.i16(e->id);
            break;
        case event_set_sound:
            w.i32(int32_t(e->sound_name.size() + 1));
            w.bytes(e->sound_name.c_str(), e->sound_name.size() + 1);
            w.i32(e->param);
            w.i16(e->id);
            break;
        default:
            break;
        }
    }
    const auto& bytes = w.data();
    out.insert(out.end(), bytes.begin(), bytes.end());
}

namespace {

// The first object of the region's list with that script key, or null.
dynamic* object_by_script_id(int16_t region_index, int16_t key) {
    if (region_index < 0 || region_index >= region_count || !regions) return nullptr;
    for (dynamic* d = dynamic_resolve(regions[region_index].objects); d; d = dynamic_resolve(d->next))
        if (d->script_id() == key) return d;
    return nullptr;
}

// The smallest record of each type, so a count is checked against the bytes
// left before anything is allocated for it.
constexpr size_t min_event_bytes = 8;

}  // namespace

size_t events_read(std::span<const uint8_t> image, event*& queue, std::string& fault) {
    queue = nullptr;
    byte_reader in(image);
    const int32_t count = in.i32();
    if (!in.ok() || count < 0 || size_t(count) > in.remaining() / min_event_bytes) {
        fault = "Event count out of range";
        return 0;
    }
    event* head = nullptr;
    event** tail = &head;
    char text[160];
    for (int32_t i = 0; i < count && fault.empty(); ++i) {
        event* e = event_new(329);
        *tail = e;
        tail = &e->next;
        e->type = in.i32();
        e->time = in.i32();
        switch (e->type) {
        case event_ag: {
            const int16_t r = in.i16();
            const int32_t index = in.i32();
            if (!in.ok()) break;
            if (r < 0 || r >= region_count || !regions) {
                std::snprintf(text, sizeof text, "Loading out of bounds region (%d of %d)", r, region_count);
                fault = text;
                break;
            }
            const region& reg = regions[r];
            if (index < 0 || index >= reg.wing_count || !region_wings(reg)) {
                std::snprintf(text, sizeof text, "Loading out of bounds index (%d,%s,%d)", index, reg.name(),
                              reg.wing_count);
                fault = text;
                break;
            }
            e->wing_region = r;
            e->wing_index = index;
            if (log_level > 2) log_printf("Event %d in %s\n", index, reg.name());
            break;
        }
        case event_resupply:
        case event_rst_detect: {
            const int16_t r = in.i16();
            const int16_t key = in.i16();
            e->param = in.i32();
            if (in.ok()) e->object = head_handle(object_by_script_id(r, key));
            break;
        }
        case event_one_off:
            e->id = in.i16();
            break;
        case event_cyclic:
            e->param = in.i32();
            e->id = in.i16();
            break;
        case event_set_sound: {
            const int32_t n = in.i32();
            if (!in.ok() || n < 1 || size_t(n) > in.remaining()) {
                fault = "Event sound name out of range";
                break;
            }
            auto name = in.take(size_t(n));
            // The text up to its terminating zero (a damaged record may lack it).
            size_t length = 0;
            while (length < name.size() && name[length] != 0) ++length;
            e->sound_name.assign(reinterpret_cast<const char*>(name.data()), length);
            e->param = in.i32();
            e->id = in.i16();
            // The play count is not saved: a loaded sound plays once more
            // rather than for ever.
            e->repeat = 1;
            break;
        }
        default:
            break;
        }
        if (fault.empty() && !in.ok()) fault = "Event record past the end of the save";
    }
    if (!fault.empty()) {
        events_free_all(head);
        return 0;
    }
    queue = head;
    return in.offset();
}

size_t events_load(std::span<const uint8_t> image, event*& queue) {
    std::string fault;
    const size_t read = events_read(image, queue, fault);
    // A damaged save ends the program as a failure (exit code 1).
    if (!fault.empty()) fatal_exit(fault, 1);
    return read;
}
