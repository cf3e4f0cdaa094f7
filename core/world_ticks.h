#pragma once
// The count of world ticks: raised by one at every 100 ms world tick of the
// main loop and set to 0 by the world restart. The tag effects cycle the
// frames of their sprites with it.
extern int world_tick_count;
