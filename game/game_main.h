#pragma once
// Stand-in for the game until start-up and shutdown land (they replace it).
void game_main();
