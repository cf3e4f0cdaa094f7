#pragma once
// Model trees built in code for the tag tests: a tag of a kind with its two
// points, added to a node.
#include "render/render.h"

inline void add_tag(zrModel& node, int kind, zrVector a, zrVector b = {0, 0, 0}) {
    zrTag t;
    t.kind = kind;
    t.pointCount = 2;
    t.points[0] = a;
    t.points[1] = b;
    node.addTag(&t);
}
