#pragma once
// Names and info texts: what an object, a crew member, a probe, a store item
// or the game clock is called on screen, in the log and on the radio. Texts
// the player reads come from the text table (msgtree_lookup); file names and
// short codes are fixed. An object's name is `object_core::display_name`.
#include <cstddef>
#include <cstdint>

struct dynamic;
struct object_core;
struct region;
class PERSON_CLASS;

constexpr size_t display_name_size = 80;

// The display name with the race/caste prefix, and without; "" for null.
const char* full_name(const object_core* object);
const char* short_name(const object_core* object);

// How far the object is identified, 0-100 (0 for null, 100 for what is not
// a full object); a class with flag 0x200 or an identification above
// 0x7ffffe counts as whole and is marked so.
int identified_percent(object_core* object);

bool is_planetary_kind(int kind);  // kinds 1-3
// A planet surface's location id (index plus location base) of the first
// location, among the loaded regions, that leads down to it; 0 otherwise.
int region_planet_location_id(const region* r);

// --- ranks and careers
const char* career_code(int career);          // "" outside 0-9
const char* rank_title(int career, int rank);  // "" outside the tables
const char* player_rank_title();

// --- crew texts by personnel id (0 the player, 1-8 officers, 9-16 pilots,
// 17-236 the crew kinds, -1..-33 the built-in roster)
constexpr int roster_size = 33;
// Written into `buffer` for the numbered kinds; "" for other ids.
const char* person_name(char* buffer, size_t size, int id);
const char* person_call_sign(int id);
// Set by the subsystem that places calls from outside the ship; null gives
// the text of "INFO_EXTERNAL".
extern const char* external_caller_text;
const char* pilot_voice_code(int pilot);  // pilot 0-7; "" outside
// The portrait file, or null (no graphics, or outside the roster).
const char* person_portrait(int id);
int portrait_index(const char* file_name);
const char* person_model_name(int id);
uint16_t person_icon_code(int id);
PERSON_CLASS* person_by_id(int id);
// The pilot id of the co-pilot aboard the fighter the player flies; 0 in the
// carrier or without one.
int player_copilot_id();
// A marine id (77-116) whose marine belongs to the SFORCE corps (code 3).
bool is_sforce_marine_id(int id);

// --- other texts
// State text of the carrier's probe slot 0-9.
const char* probe_state_text(int slot);
const char* probe_slot_text(char* buffer, size_t size, int slot);
const char* store_item_text(int item);
const char* time_compression_text();

// The campaign clock in minutes (the player's when the game has graphics,
// else the world's minute counter).
int32_t game_clock_minutes();
// "MM/DD/YYYY hh:mm:ss" of the running game second, dated from the year
// 3000; the clock's blink switch blanks the first two colons.
const char* game_time_text(char* buffer, size_t size);
