#pragma once
// The drone and the ground vehicle a player shuttle carries: setting them
// down on a planet surface and taking them aboard again. The command state
// keeps who is aboard (a shuttle's drone and vehicle bytes, 99 none; a
// drone's status 3 destroyed, 6 aboard, 9 offline, 10 deployed); the
// carrier's record lists the deployed drones' objects. The crew answers
// every request on the radio; a refused request changes nothing.
struct dynamic;

// The shuttle puts its ground vehicle down beside it.
void deploy_oc(dynamic& shuttle);
// A landed shuttle puts its drone down beside it.
void deploy_drone(dynamic& shuttle);
// Takes drone `drone` (0-15; -1 the first deployed in the shuttle's region)
// aboard.
void retrieve_drone(dynamic& shuttle, int drone);
// Takes ground vehicle `vehicle` (0-15; -1 the first out in the shuttle's
// region) aboard.
void retrieve_oc(dynamic& shuttle, int vehicle);

// The drone's model.
inline constexpr const char* drone_model_name = "MDRONE.3D";
