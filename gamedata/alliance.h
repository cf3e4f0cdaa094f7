#pragma once
// Race and caste relations: whether one side (race, caste) treats another as
// an enemy or a friend by the three tables built at start-up, and the random
// choice of races and castes by kind for new objects.
//
// Races are 0-14 (1 the Terran race, the player's own by default), castes
// 0-19. Race kinds: 0 and 18 any race 1-12, 15 allied with race 1, 16 neutral
// toward race 1 both ways, 17 hostile to race 1 either way, any other value
// that race. Caste kinds: 20 harmless, 21 aggressive, 22 any caste, any other
// value that caste.
#include <cstdint>

constexpr int alliance_races = 15;
constexpr int alliance_castes = 20;
constexpr int alliance_class_types = 43;

// Attitude of race r toward race s: below 66 hostile, 66-165 neutral, 166 and
// above allied; 200 toward itself. Saved with a game as 225 bytes.
extern uint8_t race_relations[alliance_races][alliance_races];
// Code of caste c toward caste b: 0 none, 1 decided by the races, 2-4
// friendly, 5-10 hostile.
extern uint8_t caste_relations[alliance_castes][alliance_castes];
extern uint8_t caste_levels[alliance_castes];
// 1 when objects of class type a may engage objects of class type b.
extern uint8_t class_relations[alliance_class_types][alliance_class_types];

extern const uint8_t harmless_castes[11];
extern const uint8_t aggressive_castes[8];

// Fills the race, caste and officer name tables, then the caste levels, the
// race table (each entry among races 1-12 jittered by up to 24 from the one
// random generator, and written to qv_alliance.log while the program log is
// open), the caste table and the class table. Start-up and every restart.
void alliance_init();
void alliance_race_init();
void alliance_caste_init();
void alliance_class_init();
void alliance_caste_levels_init();
// Writes qv_alliance.log from the race table (skipped when the program log is
// closed or the file cannot be created).
void alliance_write_log();

// class_relations[a][b], 0 outside the table.
int alliance_class_relation(int a, int b);

int alliance_random_race(int16_t race_kind);
int alliance_random_caste(int caste_kind);
// Draws a caste and a race for the kinds, again until the caste is not 4 or
// the race is 1 (caste 4 is only ever given to race 1); returns the caste.
int alliance_random_identity(uint8_t& race, uint8_t& caste, int race_kind, int caste_kind);

bool alliance_race_matches(int race, int race_kind);
bool alliance_caste_matches(int caste, int caste_kind);

// Hostility of side (a, b) toward side (c, d) by the tables alone.
bool alliance_hostile_by_table(int a, int b, int c, int d);
// The table tests of a side (race, caste) toward another side: hostility and
// friendship. A race or caste outside the tables is neither.
bool alliance_is_hostile_to(int race, int caste, int other_race, int other_caste);
bool alliance_is_friendly_to(int race, int caste, int other_race, int other_caste);
