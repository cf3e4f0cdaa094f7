// The cargo-pod diagnostic commands (see cargo_debug.h).
#include "world/cargo_debug.h"

#include <vector>

#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "world/connect.h"
#include "world/region.h"

namespace {

// The first class whose model is "CARGO1.3D" (any case), -1 when none.
int cargo_debug_first_class() {
    for (size_t i = 0; i < object_class_list.size(); ++i)
        if (platform::equal_nocase(object_class_list[i].name, "CARGO1.3D")) return int(i);
    return -1;
}

}  // namespace

void debug_spawn_cargo_field(dynamic& player) {
    region* r = region_from_handle(player.region);
    const int cls = cargo_debug_first_class();
    if (!r || cls < 0) return;
    for (int i = 0; i < 14; ++i) {
        // Position and facing come from two separate draws, both offset from the player. The
        // position shell is 16 times wider, so the facing point lies near the player while the pod
        // appears far out.
        const vec3d at = vec3d_add(player.position, random_point_in_shell(2097151, 4194303, 256));
        const vec3d facing = vec3d_add(player.position, random_point_in_shell(131071, 262143, 256));
        dynamic* pod = r->spawn_dynamic(cls, at, facing);
        // A spawn that fails costs only its own pod; the loop goes on, so fewer than 14 may
        // appear.
        if (!pod) continue;
        pod->identification = 0x7fffffff;
        pod->race = 1;
    }
}

void debug_clear_cargo_pods(dynamic& player) {
    region* r = region_from_handle(player.region);
    const int first = cargo_debug_first_class();
    if (!r || first < 0) return;
    // The pods are gathered before the first one vanishes, because the walk reads each object's
    // next handle and must not step on from a removed object.
    std::vector<dynamic*> pods;
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next))
        if (d->class_index >= first && d->class_index < first + 13) pods.push_back(d);
    for (dynamic* d : pods) d->vanish();
}
