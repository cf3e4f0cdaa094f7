// Tow checks of the object update step (see tow_checks.h).
#include "dynamics/tow_checks.h"

#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/object.h"
#include "world/world.h"

namespace {
// More links than this never end: objects that tow each other in a circle
// that the first object is not part of.
constexpr int longest_chain = 4096;
}  // namespace

bool crew_is_suicidal(const dynamic& object) {
    if (program_log && log_level >= 2) return false;
    if (object.owner_slot < 1 || object.derelict) return false;
    const craft_record* record = craft_record_of(&object);
    if (!record || record->slot_state != slot_stolen_away) return false;
    const int c = object.condition;
    if (c < 25) return false;
    if (c >= 75) return true;
    return crt::rand() % 50 < c - 25;
}

bool tow_chain_loops(const dynamic& object) {
    const dynamic* x = &object;
    for (int step = 0; step < longest_chain; ++step) {
        const dynamic* next = dynamic_resolve(x->tow_target);
        if (!next) return false;
        if (next == &object) return true;
        x = next;
        const dynamic* towed = dynamic_resolve(x->tow_target);
        if (towed && dynamic_resolve(towed->towed_by) != x) return false;
    }
    return true;
}
