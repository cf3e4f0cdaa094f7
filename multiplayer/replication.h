#pragma once
// Networked objects on every machine: each is simulated by its master and
// copied elsewhere. The master sends its objects' creation (on request) and
// motion; the server passes a client's objects on to the clients that watch
// their region and keeps those regions simulated. The copies are made,
// named, upgraded and moved by the actions here.
//
// A client may state facts only about the ids of its own range: the server
// refuses (and counts in `mp_range_refusals`) anything else before an
// action runs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/core.h"
#include "multiplayer/clients.h"
#include "multiplayer/messages.h"
#include "multiplayer/network.h"

struct dynamic;
struct region;

// The region of a received id; null for -1 and for any id the loaded
// region list does not hold.
region* mp_region_at(int id);

// ---- building the messages of an object ----

// An axis component on the wire: times 127, truncated toward zero.
int8_t mp_axis_encode(float component);
// A received axis: each component over 127, then normalised; false (and the
// axis untouched) for a zero axis.
bool mp_axis_decode(const int8_t (&wire)[3], vec3d& axis);

// Where an object is and what it is, as a creation and a delegation request
// both carry it.
struct mp_placement {
    int16_t region = -1;
    int16_t class_index = 0;  // the index `dynamic::init` takes
    uint8_t race = 0, caste = 0;
    double position[3] = {};
    double orientation[6] = {};  // first and second axis
    float ground_height = 0;
};
mp_placement mp_placement_of(const dynamic& object);
template <typename Message>
void mp_put_placement(Message& m, const mp_placement& p) {
    m.region = p.region;
    m.class_index = p.class_index;
    m.race = p.race;
    m.caste = p.caste;
    std::memcpy(m.position, p.position, sizeof m.position);
    std::memcpy(m.orientation, p.orientation, sizeof m.orientation);
    m.ground_height = p.ground_height;
}

mpm_create_object mp_create_message(const dynamic& object);
mpm_name_object mp_name_message(const dynamic& object);
// Also records the two maxima as the last ones sent.
mpm_send_upgrades mp_upgrades_message(dynamic& object);
mpm_req_upgrades mp_req_upgrades_message(const dynamic& object);
mpm_pos_update mp_pos_message(const dynamic& object);
mpm_reposition_hyperspace mp_hyperspace_message(const dynamic& object);
mpm_reposition_orbit mp_orbit_message(const dynamic& object);
mpm_delegate_request mp_delegate_message(const dynamic& object);

// The values of a packed message field, copied out (the field may lie at
// any address; never bind a reference to it).
template <size_t N>
std::array<double, N> mp_doubles(const void* field) {
    std::array<double, N> out;
    std::memcpy(out.data(), field, sizeof out);
    return out;
}
// The object's first and second axis, as the creation messages carry them.
std::array<double, 6> mp_get_axes(const dynamic& object);
// Sets the first and second axis and their cross product as the third.
void mp_set_pose(dynamic& object, const std::array<double, 6>& orientation);
// A copy of an object mastered elsewhere, made for `class_index` in `where`
// at the received pose (its height lowered by the ground height when asked),
// network-mastered, not yet listed in the region.
dynamic* mp_make_copy(region* where, int class_index, uint8_t race, uint8_t caste, const std::array<double, 3>& position,
                      const std::array<double, 6>& orientation, float ground_height, bool lower_by_ground);

// ---- replication ----

// Sends one state message of the object to its audience: a client's own
// objects go to the server; the server's go to every connected client that
// does not own the object and watches its region (or to all of them, forced,
// while `mp_send_all` is set, which a position update clears).
void mp_distribute(dynamic* object, const mp_message& message);
// Applies a received state flags word to a copy (nothing for a null record
// or an object this machine masters).
void mp_apply_state_flags(uint16_t flags, dynamic* object, mp_client* record);
// The regions and populated regions of the connected records get the update
// mark, so the world tick simulates them.
void mp_mark_client_regions();
// The region a client's tactical map shows, for its observe messages (the
// game fills it; null: the controlled object's region).
extern int (*mp_tacops_region)();
// Boarders of an attack wing in `r`: the server sends them to a random
// client craft there that can be boarded; false when none.
bool mp_send_boarders(region* r, int race, int count);

// ---- the actions ----
void mpm_create_object_action(const mp_decoded& message, mp_client& from);
void mpm_send_create_action(const mp_decoded& message, mp_client& from);
void mpm_name_object_action(const mp_decoded& message, mp_client& from);
void mpm_req_upgrades_action(const mp_decoded& message, mp_client& from);
void mpm_send_upgrades_action(const mp_decoded& message, mp_client& from);
void mpm_pos_update_action(const mp_decoded& message, mp_client& from);
void mpm_reposition_hyperspace_action(const mp_decoded& message, mp_client& from);
void mpm_reposition_orbit_action(const mp_decoded& message, mp_client& from);
void mpm_observe_region_action(const mp_decoded& message, mp_client& from);
void mpm_delegate_request_action(const mp_decoded& message, mp_client& from);
void mpm_delegate_acknowledge_action(const mp_decoded& message, mp_client& from);
void mpm_init_environment_action(const mp_decoded& message, mp_client& from);
void mpm_send_intruders_action(const mp_decoded& message, mp_client& from);

// The flag word's bit of an object its region generated that no server has
// given an id yet.
inline constexpr uint32_t mp_object_awaiting_id = 0x4000u;

// Objects one client may have the server make for it by delegation, per
// connection.
inline constexpr int mp_delegation_cap = 512;
// Delegated objects alive on the server at once, whoever asked for them: a
// client that reconnects for a new allowance cannot use up the server's ids
// (a quarter of its range).
inline constexpr int mp_delegation_live_cap = 2048;
// The delegated objects alive now (forgets the ones that are gone).
int mp_delegated_live();
// Forgets every delegated object (a new run).
void mp_delegated_forget();
// Delegated objects the server made per client slot.
extern int32_t mp_delegated[mp_client_slots + 1];
// Messages the server refused because a client stated another range's ids.
extern int32_t mp_range_refusals;

// Puts the replication's globals back (tests, a new run).
void mp_replication_reset();
