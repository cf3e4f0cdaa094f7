// Stand-ins of the steps the object update calls (see update_standins.h).
#include "dynamics/update_standins.h"

#include <cstring>

#include "core/core.h"
#include "dynamics/navigation.h"
#include "dynamics/object.h"
#include "dynamics/steering.h"
#include "gamedata/gamedata.h"

bool standin_recording = false;
std::vector<standin_call> standin_calls;

void standin_record(const char* what, const void* object) {
    if (standin_recording) standin_calls.push_back({what, object});
}

int standin_count(const char* what, const void* object) {
    int n = 0;
    for (const standin_call& c : standin_calls)
        if (c.what == what && (!object || c.object == object)) ++n;
    return n;
}

void standin_reset() {
    standin_calls.clear();
    standin_recording = false;
}

void gas_damage(dynamic& object) { standin_record("gas_damage", &object); }
void fp_use_station(dynamic& object) { standin_record("fp_use_station", &object); }
void fp_gesture(dynamic& object, int) { standin_record("fp_gesture", &object); }
fp_condition_answers fp_condition_standin;
bool fp_health_low(dynamic& object, int, int, int) {
    standin_record("fp_health_low", &object);
    return fp_condition_standin.health_low;
}
bool fp_armor_low(dynamic& object, int) {
    standin_record("fp_armor_low", &object);
    return fp_condition_standin.armor_low;
}
bool fp_exhausted(dynamic& object) {
    standin_record("fp_exhausted", &object);
    return fp_condition_standin.exhausted;
}

