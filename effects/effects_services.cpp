/*
 * Passes start-up and frame calls on to the effect managers, drawing the classic effects before
 * the fast particles.
 */
#include "effects/effects_services.h"

#include "effects/fast_particles.h"
#include "effects/particles.h"

namespace {
bool registered = false;
}

void sfx_manager_register() {
    sfx_manager_start();
    registered = true;
}
bool sfx_manager_registered() { return registered; }

void effect_managers_render() {
    sfx_manager_frame();
    zrFastParticleManager::instance()->render();
}
