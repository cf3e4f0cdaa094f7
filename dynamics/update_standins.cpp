// Stand-ins of the steps the object update calls (see update_standins.h).
#include "dynamics/update_standins.h"

#include <cstring>

#include "core/core.h"
#include "dynamics/navigation.h"
#include "dynamics/object.h"
#include "dynamics/steering.h"
#include "gamedata/gamedata.h"

// Keeps an in-memory log of which step was called for which object, so that calls can be counted
// afterwards; entries are appended only while recording is on, and a reset both empties the log
// and switches recording off.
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

