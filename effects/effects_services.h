#pragma once
// The effects services that start-up and the frame call.

// Adds the placeholder effect to the global effects manager and removes it
// again, which registers the manager.
void sfx_manager_register();
bool sfx_manager_registered();
// Reads "qvsfx.ini" of the working folder into the effect tunables
// (effects/sfx_tree.h); a missing file leaves the tree empty.
void qvsfx_read(const char* file_name);
// Each frame after the scene: the classic effects' five passes, then the
// fast-particle manager's render pass (tunnel, fade, systems, beams,
// flashes).
void effect_managers_render();
