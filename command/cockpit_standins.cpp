/*
 * Collects descriptions of cockpit calls in order while recording is on; calls made while it is
 * off are dropped.
 */
#include "command/cockpit_standins.h"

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

