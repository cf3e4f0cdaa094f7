#pragma once
// Stand-ins for the steps the object update calls whose own code is still to
// come here. Each records its call (when recording is on) and does the least
// that keeps the world consistent. The issue named beside each group
// replaces it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/patrol.h"

struct dynamic;
struct object_core;
struct region;

// The call record of the stand-ins (tests switch it on; off, nothing is
// kept, so a long run or a benchmark grows nothing).
struct standin_call {
    std::string what;
    const void* object = nullptr;
};
extern bool standin_recording;
extern std::vector<standin_call> standin_calls;
void standin_record(const char* what, const void* object);
// How many recorded calls named `what` (for `object`, or any object when null).
int standin_count(const char* what, const void* object = nullptr);
void standin_reset();

// Gas (the environment issue).
void gas_damage(dynamic& object);
// The on-foot item manager's steps (ai/item_manager_body.cpp): the body
// animation and the items advance to `clock_ms` in steps of at most 50 ms;
// the death animation for the person's posture.
void animate_to(dynamic& object, int32_t clock_ms);
void start_death_animation(dynamic& person);
