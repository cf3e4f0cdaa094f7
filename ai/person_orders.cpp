// Stand-ins of the AI orders and the on-foot set-up (see person_orders.h).
#include "ai/person_orders.h"

#include <string>

#include "dynamics/dynamics.h"

void withdraw(dynamic& object) { order_standin_record(object, "withdraw"); }
void flee(dynamic& object, int order) { order_standin_record(object, "flee " + std::to_string(order)); }
void salvage_derelict(dynamic& object) { order_standin_record(object, "salvage"); }
void fp_init_inventory(dynamic&, int, int, int) {}
void fp_select_best_weapon(dynamic&, int) {}
