#pragma once
// The crew menus of a shuttle or a ground vehicle (its Crew Control button,
// or its slot lamp): the crew of the shuttle and of the vehicle it carries,
// the away team (the craft's passengers), moving marked persons between
// them, putting the away team down as a team, and the orders of the teams
// already down. Each is a handler of the menu protocol (menu_protocol.h).
// The craft acted on is shuttle `menu_craft_slot`, or ground vehicle
// `menu_craft_slot` after the vehicle's own crew menu opened the chain.
#include <array>
#include <cstdint>

struct popup_menu;

// One mark per personnel slot in the crew lists, per list position in the
// deployed-teams list.
inline constexpr int menu_person_mark_count = 237;
extern std::array<uint8_t, menu_person_mark_count> menu_person_marks;
void menu_person_marks_clear();
// The places a transfer may go to: 1 the shuttle, 2 its ground vehicle, 4
// the away team.
extern int menu_crew_sections;
// The away team and transfer menus act on the ground vehicle: set by
// `menu_vehicle_crew`, cleared by `menu_shuttle_crew` (the cockpit kind
// cannot tell: the dispatcher sets it anew each frame from the player's craft).
extern uint8_t menu_crew_vehicle;

// "SC-1 Team" .. "OC-4 Team", "Transporter Team" for '1'..'9'; "No Team".
const char* team_label(int code);

// Shuttle, ATV, Away Team and Deployed Teams, as the shuttle has them.
popup_menu* menu_shuttle_crew(popup_menu* menu, int row);
// ATV, Away Team and Deployed Teams of the ground vehicle.
popup_menu* menu_vehicle_crew(popup_menu* menu, int row);
// The crew aboard the shuttle, and aboard its ground vehicle, who are not
// passengers. Where transfers are possible (not from the carrier nor on the
// tactical map) rows tick persons and Transfer To moves them.
popup_menu* menu_sc_crew(popup_menu* menu, int row);
popup_menu* menu_oc_crew(popup_menu* menu, int row);
// The passengers: Deploy, Transfer To, and a ticking row each.
popup_menu* menu_away_team(popup_menu* menu, int row);
// The destinations of `menu_crew_sections`: the marked persons go there.
popup_menu* menu_transfer_to(popup_menu* menu, int row);
// The team code the away team goes down as.
popup_menu* menu_deploy_team(popup_menu* menu, int row);
// The crew down in the craft's region: tick them, then Orders.
popup_menu* menu_deployed_teams(popup_menu* menu, int row);
// The orders of the persons of `menu_order_craft` (one, or a group).
popup_menu* menu_team_orders(popup_menu* menu, int row);
