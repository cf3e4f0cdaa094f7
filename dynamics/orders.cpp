// Target and leader links, default orders and the random cloak.
#include "dynamics/orders.h"

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/cloak.h"
#include "dynamics/handles.h"
#include "dynamics/object.h"
#include "gamedata/gamedata.h"

order_standin_calls order_calls;

void order_standin_record(dynamic& object, const std::string& what) {
    ++order_calls.calls;
    order_calls.last = what;
    order_calls.object = &object;
}

dynamic* set_target(dynamic& object, dynamic* other) {
    object.target = head_handle(other);
    return other;
}

void set_leader(dynamic& object, dynamic* leader) {
    object.leader = head_handle(leader);
    object.order = 3;
    object.state = 7;
}

bool assign_default_orders(dynamic& object) {
    switch (object.caste) {
    case 1:
        if (crt::rand() % 2 == 0) withdraw(object);
        else flee(object, 26);
        return true;
    case 2:
        withdraw(object);
        return true;
    case 3: case 9: case 12: case 17:
        return_to_base(object);
        return true;
    case 11:
        salvage_derelict(object);
        return true;
    case 13: case 15:
        order_sweep(object, nullptr, 4);
        return true;
    case 16: case 18:
        order_patrol(object, nullptr);
        return true;
    default:
        return false;
    }
}

void cloak_random(dynamic& object) {
    const objdef* def = object.definition();
    if (!def || (def->class_type != 23 && def->class_type != 24)) return;
    if (object.caste >= alliance_castes || caste_levels[object.caste] <= 3) return;
    const int odds = object.caste != 0 ? 3 : 5;
    if (crt::rand() % odds != 0) return;
    object.cloak_tactics = uint8_t(object.cloak_tactics | 0x02 | 0x04);
    cloak_now(object);
}

void return_to_base(dynamic& object) { order_standin_record(object, "return_to_base"); }
void order_sweep(dynamic& object, region*, int value) { order_standin_record(object, "sweep " + std::to_string(value)); }
void order_patrol(dynamic& object, region*) { order_standin_record(object, "patrol"); }
