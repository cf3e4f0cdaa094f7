#pragma once
// A count that moves on whenever a region's object list, the chain of
// loaded regions or an object's script (or where its handlers start)
// changes: what is built from a walk of the lists checks it to know it
// still holds.
#include <cstdint>

inline uint32_t object_lists_epoch = 0;
