// Standing on structures (see standing.h).
#include "dynamics/standing.h"

#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/crash.h"
#include "dynamics/handles.h"
#include "dynamics/object.h"
#include "dynamics/update_standins.h"
#include "gamedata/gamedata.h"
#include "world/world.h"
#include "dynamics/lists_epoch.h"

namespace {

using platform::handle32;

// Fills a copy, so a change has to go back through write_node. False means the handle names no
// block large enough for a node, which is also how the walks over an attachment chain end.
bool read_node(handle32 h, attachment_node& node) {
    std::span<uint8_t> bytes = block_bytes(h);
    if (bytes.size() < sizeof node) return false;
    std::memcpy(&node, bytes.data(), sizeof node);
    return true;
}
// Writes nothing when the block is too small for a node.
void write_node(handle32 h, const attachment_node& node) {
    std::span<uint8_t> bytes = block_bytes(h);
    if (bytes.size() >= sizeof node) std::memcpy(bytes.data(), &node, sizeof node);
}

// The child's position in the carrier's own axes. With an unrotated carrier at (100, 50, 10), a
// child at (103, 50, 12) gets the offset (3, 0, 2).
vec3d local_position(const dynamic& carrier, const dynamic& child) {
    return obj_transform_unrotate(vec3d_sub(child.position, carrier.position), carrier.transform);
}

// Unlinks a listed dynamic from its region's list without forgetting it.
bool unlink_quietly(region& r, dynamic& object) {
    // The list is singly linked, so the walk looks for the object's predecessor. On success
    // object.next is cleared, and the caller must link the object in again; false means it was not
    // in this region's list.
    const handle32 h = head_handle(&object);
    ++object_lists_epoch;
    if (r.objects == h) {
        r.objects = object.next;
        object.next = {};
        return true;
    }
    for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next)) {
        if (d->next == h) {
            d->next = object.next;
            object.next = {};
            return true;
        }
    }
    return false;
}

}  // namespace

// Keeps one node per child. A child already listed has its offset refreshed, else the first node
// with a null object is reused, else a new node goes to the front. Returns the node's handle, or
// null when no block could be had. It does not set child.standing_on; land_on does that.
handle32 attach(dynamic& carrier, const dynamic& child) {
    const handle32 me = head_handle(&child);
    const vec3d local = local_position(carrier, child);
    attachment_node node;
    handle32 free_node;
    for (handle32 h = carrier.attached; read_node(h, node); h = node.next) {
        if (node.object == me) {
            node.offset = local;
            write_node(h, node);
            return h;
        }
        // Only remembered, not taken at once: the child's own node may still come later in the
        // chain, and using this one early would list the child twice.
        if (!node.object && !free_node) free_node = h;
    }
    // Read again because `node` holds whatever the walk read last, and the reused node must keep
    // its own `next`.
    if (free_node && read_node(free_node, node)) {
        node.object = me;
        node.offset = local;
        write_node(free_node, node);
        return free_node;
    }
    handle32 fresh = block_alloc(sizeof(attachment_node), "standing", __LINE__);
    if (!fresh) {
        memory_allocation_failed("standing", __LINE__);
        return {};
    }
    node = attachment_node{carrier.attached, me, local};
    // The node is filled, with the old head as its next, before the carrier points at it. On a
    // failed allocation the chain is left unchanged.
    write_node(fresh, node);
    carrier.attached = fresh;
    return fresh;
}

// Takes the child's node out of the carrier's chain and frees it. The child's standing_on is left
// to the caller, as detach and land_on show.
void remove_attached(dynamic& carrier, const dynamic& child) {
    const handle32 me = head_handle(&child);
    attachment_node node, before_node;
    handle32 before;
    for (handle32 h = carrier.attached; read_node(h, node); h = node.next) {
        if (node.object == me) {
            // With a predecessor, that node is linked past this one; without, this was the first
            // node and the carrier's head moves on. Both happen before the block is freed.
            if (before && read_node(before, before_node)) {
                before_node.next = node.next;
                write_node(before, before_node);
            } else {
                carrier.attached = node.next;
            }
            block_free(h);
            return;
        }
        before = h;
    }
}

// The riders are told before the chain goes, because its nodes are the way to find them. A node
// whose object no longer resolves is passed over.
void release_attached(dynamic& carrier) {
    attachment_node node;
    for (handle32 h = carrier.attached; read_node(h, node); h = node.next) {
        if (dynamic* rider = dynamic_resolve(node.object)) rider->standing_on = {};
    }
    block_free_chain(carrier.attached);
}

// standing_on is cleared even if the carrier no longer resolves, so no stale handle stays behind.
void detach(dynamic& object) {
    if (dynamic* carrier = dynamic_resolve(object.standing_on)) remove_attached(*carrier, object);
    object.standing_on = {};
}

// Keeps a rider behind its carrier in the region's object list. If the carrier comes later, the
// rider is moved to just after it: A, rider, B, carrier, C becomes A, B, carrier, rider, C. A
// rider already behind its carrier is not moved.
void follow_carrier_order(dynamic& object) {
    dynamic* carrier = dynamic_resolve(object.standing_on);
    region* r = region_from_handle(object.region);
    // Both must be in one region, because the rider is spliced in after the carrier and would
    // otherwise end up in another region's list.
    if (!carrier || !r || carrier->region != object.region) return;
    bool carrier_after = false;
    for (dynamic* d = dynamic_resolve(object.next); d; d = dynamic_resolve(d->next)) {
        if (d == carrier) {
            carrier_after = true;
            break;
        }
    }
    if (!carrier_after || !unlink_quietly(*r, object)) return;
    // Set after the unlink, which clears object.next, and before carrier->next is overwritten, or
    // the rest of the list would be lost.
    object.next = carrier->next;
    carrier->next = head_handle(&object);
    // Its place in the list moved: searches break ties by it.
    region_index_unlinked(*r, object);
    region_index_linked(*r, object, carrier);
}

// Puts `object` in the place of `old` on the carrier. The node is renamed in place, so its offset
// and its position in the chain stay as they were.
void take_over_attachment(dynamic& object, dynamic& old) {
    dynamic* carrier = dynamic_resolve(old.standing_on);
    if (!carrier) return;
    const handle32 old_handle = head_handle(&old);
    attachment_node node;
    for (handle32 h = carrier->attached; read_node(h, node); h = node.next) {
        if (node.object == old_handle) {
            node.object = head_handle(&object);
            write_node(h, node);
            break;
        }
    }
    object.standing_on = old.standing_on;
    old.standing_on = {};
    follow_carrier_order(object);
}

// Hands the riders of `old` to `object` by moving the whole chain, without allocating. If `old`
// has A, B and `object` has C, `object` ends with A, B, C.
void take_over_attached(dynamic& object, dynamic& old) {
    if (!old.attached) return;
    attachment_node node;
    handle32 last;
    std::vector<dynamic*> moved;
    for (handle32 h = old.attached; read_node(h, node); h = node.next) {
        if (dynamic* rider = dynamic_resolve(node.object)) {
            // Each rider must name its new carrier before the last loop, since
            // follow_carrier_order finds the carrier through standing_on.
            rider->standing_on = head_handle(&object);
            moved.push_back(rider);
        }
        last = h;
    }
    if (last && read_node(last, node)) {
        node.next = object.attached;
        write_node(last, node);
        object.attached = old.attached;
    }
    // The nodes now belong to `object`. Left set, this head would let dynamic::release of `old`
    // free them as well.
    old.attached = {};
    // The new carrier may stand later in the region's list than the old one did, so each rider's
    // place is checked again.
    for (dynamic* rider : moved) follow_carrier_order(*rider);
}

// Tries to settle x on `other`. False means there is no object or the contact is too steep. True
// also covers a probe that hits nothing, in which case x is not attached.
bool land_on(dynamic& x, dynamic* other, bool check_slope) {
    if (!other) return false;
    const objdef* def = x.definition();
    if (def && def->class_type == 40) check_slope = false;
    // The distance between tick_start and collision_start plus the radius, so a faster object
    // probes further. A distance of 3 and a radius of 2 give a reach of 5, probed to both sides of
    // the position along axis 2.
    const float reach = vec3d_length(vec3d_sub(x.tick_start, x.collision_start)) + x.radius;
    const vec3d v = vec3d_scale(x.transform.axis(2), reach);
    const region* r = region_from_handle(other->region);
    if (check_slope && region_is_surface(r) && !other->is_supply_platform() && !other->is_djp_class()) {
        const bool person = def && def->is_person();
        const int posture = person ? fp_posture(x) : -1;
        // In these postures a person is not held to the slope limit.
        const bool lying = posture == 2 || posture == 3 || posture == 7 || posture == 8;
        if (!lying) {
            const vec3d normal = crash_contact_world_normal(*other);
            // For a unit normal, 0.9 allows a tilt of about 26 degrees and a person's 0.81 about
            // 36. The absolute value makes a normal pointing down count like one pointing up.
            const float threshold = person ? 0.81f : 0.9f;
            if (normal.z != 0 && std::fabs(normal.z) < threshold) return false;
        }
    }
    crash_surface_probe(r, vec3d_sub(x.position, v), vec3d_add(x.position, v), other);
    if (!crash_contact.probe_hit) return true;  // nothing below: settled as it is
    dynamic* old = dynamic_resolve(x.standing_on);
    if (old && old != other) {
        // x leaves its former carrier's chain before it joins another, so it is not listed as a
        // rider of both.
        remove_attached(*old, x);
        x.standing_on = {};
    }
    // Skipped when x already stands on `other`: its velocity and stored offset then stay as they
    // are, and only the list order below is checked.
    if (!x.standing_on) {
        if (x.owner_slot >= 0) {
            if (craft_record* record = craft_record_at(x.owner_slot)) record->liftoff_ms = 0;
        }
        x.standing_on = x.standing_on_2 = head_handle(other);
        attach(*other, x);
        x.velocity = vec3d();
        x.landed = 1;
        // A person's posture is its item manager's (the record's byte only
        // without one): flying onto a deck, it stands.
        if (x.is_person() && fp_posture(x) == 7) fp_set_posture(x, 0);
    }
    follow_carrier_order(x);
    return true;
}
