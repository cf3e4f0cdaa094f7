#pragma once
// The record of what the cockpit draws each frame: the HUD's own stand-ins,
// the radio and crew panel draws, the personnel scanner and the hotspot
// dispatcher record their calls in `cockpit_calls` while
// `cockpit_call_recording` is on, so a test sees one frame's order.
#include <string>
#include <vector>

// The personnel scanner's entries the cockpit calls (perscan_draw,
// perscan_open, perscan_active, perscan_shown).
#include "command/perscan.h"

extern bool cockpit_call_recording;
extern std::vector<std::string> cockpit_calls;
void cockpit_call_record(std::string what);
// Recording off and the log empty.
void cockpit_calls_reset();
