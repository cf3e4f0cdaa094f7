#include "effects/effects_services.h"

#include "effects/particles.h"

namespace {
bool registered = false;
bool hyperspace_fx = false;
}

void sfx_manager_register() {
    sfx_manager_start();
    registered = true;
}
bool sfx_manager_registered() { return registered; }
void fast_particles_set_hyperspace_fx(bool on) { hyperspace_fx = on; }
void fast_particles_clear_focus() {}

void effect_managers_render() { sfx_manager_frame(); }
