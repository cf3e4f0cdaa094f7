#pragma once
// A craft whose cloak tactics make it drop its cloak to fire (bit 0x04):
// the first disturbance of an engaging or engaged cloak marks a request (bit
// 0x02), the next one disengages it and holds the craft's thinking for
// 30,000 ms.
struct dynamic;

void decloak_to_fire(dynamic& object);
