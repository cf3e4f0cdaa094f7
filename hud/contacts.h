#pragma once
// The contact list's positions and its place in the program: how a
// contact's position is taken, the per-frame refresh, and the hooks that
// let the lower floors mark the list stale and recolour a contact.
#include "core/core.h"

struct contact_entry;
struct object_core;

// The entry's position; a stale entry first takes the object's draw
// position for this frame (a person's raised by its eye height).
const vec3d& contact_cached_position(contact_entry& e);
// Every entry stale and its position taken again (each frame before the
// displays draw). The single-player program keeps the positions taken when
// the entries were listed.
void contacts_refresh_positions();
// The object's entry is taken again at its next use.
void contact_mark_stale(const object_core* object);

// Start-up: the contact block, and the world's and the object code's hooks
// (list stale, recolour a contact). Shutdown frees the block and clears
// the hooks.
void radar_install();
void radar_uninstall();

// Every radar contact's screen position to -1, so a contact not drawn
// this frame cannot be clicked (hud/radar.cpp).
void contacts_clear_screen_positions();
