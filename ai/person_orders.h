#pragma once
// Orders and on-foot set-up of the AI and people on foot that new objects
// receive. Stand-ins until the AI orders and the on-foot code land: the
// orders record the call through `order_standin_record` (dynamics/orders.h),
// the on-foot set-up does nothing.
struct dynamic;

void withdraw(dynamic& object);
void flee(dynamic& object, int order);
void salvage_derelict(dynamic& object);
void fp_init_inventory(dynamic& object, int a, int b, int c);
void fp_select_best_weapon(dynamic& object, int slot);
