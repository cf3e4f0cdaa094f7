#pragma once
// Which regions the drawn frames aged. `region::age_objects` is the frame's
// call (the scene and the tactical map, once a drawn frame); the world tick's
// own ageing in a process with `dedicated_server` set (a server, and the
// single-player program, which keeps it set and draws) leaves out every
// region a frame aged since the tick before, so a dying craft's break-up
// steps once a frame however frames and ticks fall, and the regions nobody
// draws still age by the tick (world/region_update.cpp).

// Forgets which regions the frames aged: a new region list starts with none.
void region_ageing_reset();
