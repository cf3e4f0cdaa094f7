#include "command/cockpit_standins.h"

#include <cstdio>
#include <string>
#include <utility>

#include "dynamics/dynamics.h"

bool cockpit_call_recording = false;
std::vector<std::string> cockpit_calls;

void cockpit_call_record(std::string what) {
    if (cockpit_call_recording) cockpit_calls.push_back(std::move(what));
}

void cockpit_calls_reset() {
    cockpit_call_recording = false;
    cockpit_calls.clear();
}

void crew_portrait_draw(int person, int, int, int x, int y, int, int, int, int) {
    char text[64];
    std::snprintf(text, sizeof text, "crew_portrait_draw %d,%d,%d", person, x, y);
    cockpit_call_record(text);
}

void perscan_draw() { cockpit_call_record("perscan_draw"); }

void perscan_open() { standin_record("perscan_open", nullptr); }
bool perscan_active() { return false; }
void menu_open_portal_destination() { standin_record("menu_open_portal_destination", nullptr); }
