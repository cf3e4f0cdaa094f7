#pragma once
// Stand-ins for the effects services that start-up and the world tick call,
// until the effects manager and the fast particles land (they replace these
// here).

// Adds the placeholder effect to the global effects manager and removes it
// again, which registers the manager.
void sfx_manager_register();
bool sfx_manager_registered();
// Reads "qvsfx.ini" of the working folder into the effect tunables
// (effects/sfx_tree.h); a missing file leaves the tree empty.
void qvsfx_read(const char* file_name);
// The fast-particle manager's hyperspace switch and focus.
void fast_particles_set_hyperspace_fx(bool on);
void fast_particles_clear_focus();
// Each frame after the scene: the effect managers' update, queue and render
// passes and the fast particles (stand-in: nothing is drawn).
void effect_managers_render();
