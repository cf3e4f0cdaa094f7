// The sound library's voice queue as the tests read it: the names queued, in
// order, and emptying it.
#pragma once

#include <string>
#include <vector>

#include "core/core.h"

namespace qvtest {

inline std::vector<std::string> queued_voices() {
    std::vector<std::string> out;
    for (voice_entry* v = sound_voice_queue; v; v = v->next) out.push_back(v->text);
    return out;
}

inline void clear_voices() {
    while (voice_entry* v = sound_voice_queue) {
        sound_voice_queue = v->next;
        delete v;
    }
}

}  // namespace qvtest
