#pragma once
// Orders of new objects: the AI target and leader links, the default order
// of a new formation's craft by caste, and the random cloak of cloaking
// warships (dynamics/cloak.h). The orders themselves (return to base, sweep,
// patrol) are stand-ins here until the order code lands: they record the
// call (`order_calls`).
#include <string>

struct dynamic;
struct region;

// Stores `other` as the object's AI target (null clears it); returns it.
dynamic* set_target(dynamic& object, dynamic* other);
// The object follows the leader (order 3, state 7).
void set_leader(dynamic& object, dynamic* leader);
// The default order of a new craft without a leader, by its caste; false
// when its caste has none.
bool assign_default_orders(dynamic& object);
// A warship or carrier (class types 23, 24) of a caste above technology
// level 3 cloaks at once with a chance of 1/3 (1/5 for caste 0).
void cloak_random(dynamic& object);

// Stand-ins.
void return_to_base(dynamic& object);
void order_sweep(dynamic& object, region* r, int value);
void order_patrol(dynamic& object, region* r);
struct order_standin_calls {
    int calls = 0;
    std::string last;  // "return_to_base", "sweep 4", "patrol", "withdraw", "flee 26", "salvage"
    dynamic* object = nullptr;
};
extern order_standin_calls order_calls;
void order_standin_record(dynamic& object, const std::string& what);
