#pragma once
// Keys held for `key_down` through the input layer's scripted source, for
// tests of code that reads held keys each frame. No window is needed.
#include <set>

#include "platform/platform.h"

namespace qvtest {

inline std::set<int>& held_key_set() {
    static std::set<int> keys;
    return keys;
}

// Presses or releases the key with that DirectInput scan code.
inline void hold_key(int dik, bool down) {
    platform::input_script_enable(true);
    platform::input_script_key(dik, down);
    if (down) held_key_set().insert(dik);
    else held_key_set().erase(dik);
}

// Releases every key `hold_key` pressed and turns the scripted source off.
inline void release_held_keys() {
    if (held_key_set().empty()) return;
    for (int dik : held_key_set()) platform::input_script_key(dik, false);
    held_key_set().clear();
    platform::input_script_enable(false);
}

}  // namespace qvtest
