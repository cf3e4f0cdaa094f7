#pragma once
// A hardpoint list entry of a fixture class: count, then the class referred to.
#include "gamedata/gamedata.h"

inline class_var_desc hardpoint_desc(int16_t count, uint16_t cls) {
    return class_var_desc::structure({class_var_desc::number(count), class_var_desc::class_ref(cls)});
}
