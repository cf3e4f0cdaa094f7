#pragma once
// The renderer start-up creates, and the shell's view of it. Not part of the
// folder's contract.
#include "render/render.h"

// The Direct3D renderer of a game window.
Gfx* create_direct3d_renderer();
// A shell_renderer that forwards the shell's calls to `device` (not owned).
class shell_renderer;
shell_renderer* make_shell_renderer(Gfx* device, bool is_console);
