#pragma once
// What the shader manager, the mesh drawing and the model drawing call in
// the special effects: the fast-particle manager's programs, device objects,
// beams, mesh overlay and cloak and jump set-ups, the transporter, and the
// sky box's cube texture that switches the glow on.

// Fills those entries of the renderer's table (start-up does this once).
void shader_fx_register();
