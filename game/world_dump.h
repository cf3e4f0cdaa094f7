#pragma once
// The running world as text: the clocks, every region with its loaded state
// and objects (their fields, and their references named by region and walk
// order) and the shots in flight (counted by class), the event queues and
// the objectives. The same world gives the same
// text: no addresses, handles or wall-clock times are written.
#include <string>

std::string world_dump_text();
