#pragma once
// The pictures the crew screens share: the crew-group tab bitmaps with the
// drop-down strip that switches between them, and the portraits of the
// officers and pilots (the player's own by his portrait setting, or the
// commander picture of his race and sex).
#include <string>

#include "frontend/kit.h"

// "ros<i><j>.bmp": tab i 0..8 (statistics, then the eight crew groups),
// j 0 plain, 1 active.
constexpr int roster_tab_count = 9;
extern fe_bitmap roster_tab_images[roster_tab_count][2];
extern fe_bitmap officer_portraits[9];
extern fe_bitmap pilot_portraits[8];

// Loads or releases the eighteen tab bitmaps.
void roster_tab_bitmaps(bool load);
// The tab strip under the tab button (hover callback): the chosen tab is
// shown by the screen that is open. On TACTICAL the strip leaves out the
// statistics tab. Always 0.
int roster_tab_menu(fe_hotspot* spot);
// The roster's own way to show a chosen tab (null until the roster screen
// installs it).
extern void (*roster_show_tab_hook)(int tab);

// The portrait file of officer 0..8 and of pilot 0..7 (empty outside).
std::string officer_portrait_file(int officer);
std::string pilot_portrait_file(int pilot);
// Loads (1) or releases (any other value) the nine officer and eight pilot portraits.
void tactical_portraits(int load);
