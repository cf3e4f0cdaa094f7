#pragma once
// The CONTENTS section of the save game: per region its hyperspace
// anomalies, its TI tags and every object of its object list ('D' for an
// ordinary object, 'C' with the raw image for a craft record), then '$'.
#include "world/save_codec.h"

struct region;

void save_write_contents(save_out& out, region& r);
// Reads one region's block into `r`; false with the fault in `in`.
bool save_read_contents(save_in& in, region& r);
// Marks every craft slot unread (before a whole file is read), so that a
// file naming one craft record twice is refused.
void save_contents_begin();
