#pragma once
// NAVITRON, the navigation computer (screen id 8): a scrollable map of the
// star systems' regions on which the player picks the carrier's next
// destination. The screen runs a set-up step (the single-player program's
// own, installed through `navitron_setup_hook`; the multiplayer program's
// draws nothing), a polling step repeated while it answers 2, and a closing
// step.
#include <cstdint>
#include <string>

#include "frontend/kit.h"

struct nav_region;
struct nav_system;

// ---- state ----

constexpr int navitron_view_x = 20, navitron_view_y = 60;
constexpr int navitron_view_w = 590, navitron_view_h = 350;

extern float navitron_scroll_x, navitron_scroll_y;
extern fe_bitmap navitron_map;
extern int16_t navitron_state;  // 1 working, 2 damaged, 3 destroyed
extern int16_t navitron_info_drawn;
extern std::string navitron_prev_destination;
extern int32_t navitron_next_screen;

// Step 1 of the screen: the single-player program installs its set-up here
// at start-up; the default answers 4 and draws nothing.
extern int (*navitron_setup_hook)();
int navitron_setup_none();

// ---- the screen ----

int navitron_screen();
// 1 set-up, 2 poll, 3 close; another step answers 4.
int navitron_step(int step);
// 2 go on, -1 a screen id was chosen (`navitron_next_screen`), 4 closed.
int navitron_poll();
int navitron_close();
void navitron_draw_map();
// Keeps the view within the map (a map narrower than the view pins it to
// the map's width minus the view's).
void navitron_clamp_scroll();
void navitron_arrow_keys();
// How far a held arrow key moves the view in one poll.
float navitron_arrow_step(uint32_t held_ms);
int navitron_pick_destination();
// The region picked by the last click (`fe_click_x`, `fe_click_y`); empty none.
std::string navitron_region_at_click();
// The first region whose map position lies strictly within 10 pixels of the
// map point on both axes; empty none.
std::string navitron_region_near(int map_x, int map_y);
void navitron_draw_destinations();

// ---- the chart ----

const nav_region* navitron_region_by_name(const char* name);
const nav_system* navitron_system_of(const char* name);
// Upper-cases `text` in place and answers "region/system" for the region of
// that name; the last label made when nothing matches.
const std::string& navitron_region_label(char* text);
int navitron_region_x(const nav_region& region);
int navitron_region_y(const nav_region& region);

// The screen's state back to its start, its map and font released (tests).
void navitron_reset();
