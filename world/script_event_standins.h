#pragma once
// The script events the object update raises and the navigation-list step:
// each call is recorded for the update's tests (dynamics/update_standins.h),
// then goes to the script events (world/script_events.h). The capture report
// is still a stand-in: no capture is reported.
struct dynamic;

// True when the script reports a capture of the object (its events then do
// not run).
bool script_raise_if_captured(dynamic& object);
void script_on_start(dynamic& object);
void script_on_seen(dynamic& object);
// The object's navigation list step; nothing without a current record.
void run_nav_order(dynamic& object);
