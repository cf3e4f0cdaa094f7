#pragma once
// Stand-ins for the support-craft steps whose own code is still to come: a
// shuttle putting down or picking up its ground vehicle or drone, and
// unloading the carried drone's cargo. Each records its call
// (`standin_record` with its name and the craft) and changes nothing.
struct dynamic;

// The shuttle puts its carried ground vehicle down ("deploy_oc").
void deploy_oc(dynamic& shuttle);
// The shuttle picks up ground vehicle `vehicle` 0-15 ("retrieve_oc").
void retrieve_oc(dynamic& shuttle, int vehicle);
// The craft's shuttle puts its carried drone down ("deploy_drone").
void deploy_drone(dynamic& craft);
// The shuttle picks up drone `drone` 0-15 ("retrieve_drone").
void retrieve_drone(dynamic& shuttle, int drone);
// Whether the drone the shuttle carries holds any cargo (its record's counts).
bool support_craft_has_drone_cargo(dynamic& shuttle);
// The carried drone's cargo goes into the shuttle ("support_craft_load_drone_cargo").
void support_craft_load_drone_cargo(dynamic& shuttle);
