// The script events of the object update (see script_event_standins.h).
#include "world/script_event_standins.h"

#include "dynamics/dynamics.h"
#include "world/script_events.h"

bool script_raise_if_captured(dynamic& object) {
    standin_record("script_raise_if_captured", &object);
    return false;
}
void script_on_start(dynamic& object) {
    standin_record("script_on_start", &object);
    // Passing the address picks the overload that takes a pointer and runs the handlers; passing
    // the reference would call this function again without end.
    script_on_start(&object);
}
void script_on_seen(dynamic& object) {
    standin_record("script_on_seen", &object);
    script_on_seen(&object);
}
void run_nav_order(dynamic& object) {
    standin_record("run_nav_order", &object);
    script_run_nav_order(object);
}
