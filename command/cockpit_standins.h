#pragma once
// Stand-ins for the parts of the command interface the cockpit calls each
// frame, until they land here: the personnel scanner (the scanner issue).
// Each records its call in `cockpit_calls` while `cockpit_call_recording` is
// on; the HUD's own stand-ins and the radio and crew panel draws record
// there too, so a test sees one frame's order.
#include <string>
#include <vector>

extern bool cockpit_call_recording;
extern std::vector<std::string> cockpit_calls;
void cockpit_call_record(std::string what);
// Recording off and the log empty.
void cockpit_calls_reset();

// The personnel scanner screen in place of the carrier's cockpit (records "perscan_draw").
void perscan_draw();

// Stand-ins the craft keys call until the personnel scanner lands; each
// records through `standin_record` ("perscan_open"). The hotspot dispatcher
// records "hotspot_frame" here too, so a test sees one frame's order.
void perscan_open();
// The personnel scanner is active (the stand-in's never is).
bool perscan_active();
// The jump-portal destination menu (records "menu_open_portal_destination").
void menu_open_portal_destination();
