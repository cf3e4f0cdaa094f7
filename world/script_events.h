#pragma once
// Which handlers of which object scripts run when something happens in the
// world, and with which object as self; the set-up of a mission object when
// its region loads (activation delay and placement); its navigation list.
//
// Handlers are found by offsets into the owner's script. The walk enters an
// objective block whose key is 0 or the current objective's, skips any
// other, and ends at the end record, at a separator not followed by a block
// and at any record that is no handler header; it never leaves the script.
#include <cstddef>
#include <cstdint>
#include <span>

struct dynamic;
struct region;

// The first handler of the object's handler list, or -1.
long script_first_handler(const dynamic* object);
// The handler after the one at `at` of the object's script, or -1.
long script_next_handler(const dynamic* object, size_t at);

// Runs the handler at `header` of `owner`'s script with `self` as self (the
// seen event runs another object's handlers for the seen object).
void script_run_for(dynamic* self, const dynamic* owner, size_t header);

// While a scope is open, the events that ask every scripted object (user
// events, attacked, damage bands, destroyed, destroyed by, crippled, picked
// up, seen, region clear) find the objects that can hold a handler of their
// code from an index instead of walking every loaded region, so a burst of
// events (the restart's start events, one per object) costs the handlers
// that listen, not the whole world each. The index is built on the first
// event and again after any object list, the loaded regions or a script
// changed (`object_lists_epoch`); same handlers, same order as the walk.
class script_listener_scope {
public:
    script_listener_scope();
    ~script_listener_scope();
    script_listener_scope(const script_listener_scope&) = delete;
    script_listener_scope& operator=(const script_listener_scope&) = delete;
};
// Whether scopes use the index at all (tests and benchmarks compare with
// the plain walk); on by default.
extern bool script_listener_index_enabled;

// The event entry points.
void script_on_start(dynamic* object);
void script_user_event(int key);
void script_on_attacked(dynamic* victim, dynamic* attacker);
void script_on_damage_band(dynamic* victim, int before, int after);
void script_signal_reach(dynamic* object, int id, int kind);
void script_on_enter_region(dynamic* object, int region_index);
void script_on_destroyed_by(dynamic* victim, dynamic* killer);
void script_on_picked_up(dynamic* object, dynamic* picker);
void script_on_crippled(dynamic* object);
void script_on_detection(dynamic* object);
void script_on_seen(dynamic* object);
void script_on_destroyed(dynamic* object);
void script_on_region_clear();
void script_on_scenario_start(dynamic* object);
void script_on_docked(dynamic* object, int station_id);
void script_on_landed(dynamic* object, int pad_id);

// No object of the region is hostile to `object`, nor it to one (objects
// whose class has flag 0x4000 do not count, mines do).
bool region_is_clear_for(const region* r, const dynamic* object);
// The detect handler at `offset` of the object's script armed again (32 to
// 31, 30 to 29; other codes stay).
void script_rearm_detection(dynamic* object, int offset);
// Sets a mission object up when its region loads: region, handler list,
// the start record's activation delay and placement.
void script_init_object(region* r, dynamic* object);

// The next record of the object's navigation list (it stands for the
// object record's run_nav_order): one record per call; a list without its
// end record runs on into the records after it.
void script_run_nav_order(dynamic& object);

// `event_bits` of a scripted object.
inline constexpr uint8_t script_run_nav_after_placement = 0x01, script_started = 0x04;
// `flags`: the object is active from the start.
inline constexpr uint32_t object_active_from_start = 0x1000000u;
