// Multiplayer ids of networked objects (see object_ids.h).
#include "multiplayer/object_ids.h"

#include <cstdio>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "multiplayer/clients.h"
#include "multiplayer/messages.h"
#include "multiplayer/network.h"

platform::handle32 mp_objects[mp_id_count];
int32_t mp_id_stamp[mp_id_count];
int32_t mp_last_id = 0;

namespace {

// The record whose range this process gives ids from.
const mp_client& ids_local_record() {
    // The server, and a client whose own record is not there, fall back to record 0.
    const mp_client* own = network_client ? mp_client_at(mp_own_slot) : nullptr;
    return own ? *own : mp_clients[0];
}

// A handle whose object is gone no longer resolves, so its id is free again without being cleared.
// The index is not checked here; the caller keeps it inside the table.
bool ids_free(int id) { return !dynamic_resolve(mp_objects[id]); }

}  // namespace

dynamic* mp_object(int id) { return mp_id_valid(id) ? dynamic_resolve(mp_objects[id]) : nullptr; }

// Enters the object in the table but does not write its mp_id; the caller must store the result.
// With a range of 8192 to 8447 and 8300 given last, the search runs from 8301 to 8447 and then
// again from 8192.
uint16_t mp_assign_id(dynamic* object) {
    const mp_client& local = ids_local_record();
    const int end = local.id_end < mp_id_count ? local.id_end : mp_id_count;
    // Id 0 means "none" and is never given out.
    const int first = local.id_first > 1 ? local.id_first : 1;
    int found = 0;
    for (int id = (mp_last_id + 1 > first ? mp_last_id + 1 : first); id < end && !found; ++id)
        if (ids_free(id)) found = id;
    for (int id = first; id < end && !found; ++id)
        if (ids_free(id)) found = id;
    if (!found) return 0;
    mp_last_id = found;
    mp_objects[found] = head_handle(object);
    mp_id_stamp[found] = 0;
    if (log_level > 1) log_printf("mp_id %d assigned to %s\n", found, object ? full_name(object) : "");
    return uint16_t(found);
}

void mp_clear_id(dynamic* object) {
    if (!object) return;
    const int former = object->mp_id;
    if (former != 0) {
        if (log_level > 1) log_printf("mp_id %d (%s) cleared in MIC\n", former, full_name(object));
        if (mp_id_valid(former)) {
            mp_objects[former] = {};
            mp_id_stamp[former] = 0;
        }
        object->mp_id = 0;
    }
    // The object's regular entry is already empty by now, so whatever the scan below still finds
    // under this handle is a stray entry.
    const platform::handle32 h = head_handle(object);
    for (mp_client& c : mp_clients) {
        if (c.body == h) c.body = {};
        if (c.craft == h) c.craft = {};
    }
    for (int id = 0; id < mp_id_count; ++id) {
        if (!(mp_objects[id] == h)) continue;
        log_printf("%s: inconsistent mp_id %d:%d \n", full_name(object), former, id);
        mp_objects[id] = {};
        mp_id_stamp[id] = 0;
    }
}

dynamic* mp_lookup_object(mp_client* from, int id) {
    if (!mp_id_valid(id)) return nullptr;
    if (dynamic* object = mp_object(id)) return object;
    // At clock 50000 a request stamped 42000 is 8000 ms old and is not repeated; one stamped 38000
    // is 12000 ms old and goes out again.
    const int32_t since = clock_after(tick_clock_ms, mp_id_stamp[id]);
    if (since > mp_lookup_repeat_ms) {
        mp_id_stamp[id] = tick_clock_ms;
        // A client ignores `from` and asks the server. On the server a null `from` sends nothing,
        // although the stamp has been renewed.
        mp_client* owner = network_client ? &mp_clients[0] : from;
        if (owner) mp_send_create_request(*owner, id);
    } else if (console_mode && program_log) {
        char line[64];
        std::snprintf(line, sizeof line, "UNKNOWN MPID %d,%d", id, since);
        console_print(line);
    }
    return nullptr;
}

void mp_send_create_request(mp_client& to, int id) {
    mpm_send_create request;
    request.mp_id = id;
    transmit(to, request, true);
}

void mp_ids_reset() {
    for (platform::handle32& h : mp_objects) h = {};
    for (int32_t& stamp : mp_id_stamp) stamp = 0;
    mp_last_id = 0;
}
