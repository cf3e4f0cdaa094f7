#pragma once
// Health, treatment and stations of people on foot: whether a person needs
// care, the three consumables (medikit, booster, armour kit) used on oneself
// or on another, the player's two treatment keys, the full restore at a
// supply platform and the timed visits of the medical, ammunition and armour
// stations.
//
// A crew member (`person_id` 0 or more; 0 is the player) keeps health, the FF
// gauge, minutes on duty and the infected/radiated bits in its crew record;
// an AI person (`person_id` -1) has only its health byte `health_structure`.
#include <cstdint>

struct dynamic;

// Item ids of the consumables and the carried armour.
inline constexpr int item_medikit = 25;
inline constexpr int item_booster = 26;
inline constexpr int item_armor_kit = 96;
inline constexpr int item_armor_kev = 290;
inline constexpr int item_armor_hvy = 291;
inline constexpr int item_armor_med = 292;
inline constexpr int item_armor_lgt = 293;

// The station kinds of `dynamic::station_refill` (the visit's kind).
enum station_kind : int { station_medical = 0, station_ammunition = 1, station_armour = 2 };

// The highest armour the person may have: a share of `armour_max` by the best
// armour item carried (heavy 100 %, medium 75 %, light 50 %, kevlar 25 %).
int fp_armor_ceiling(dynamic& person);
// Whether the person needs treatment: an AI person below `health_below`; a
// crew member below it, with the FF gauge above `ff_above`, infected or
// radiated (the player whenever not fully well). With `medikit_only` the
// person must also have a medikit (or one begun).
bool fp_health_low(dynamic& person, bool medikit_only, int health_below, int ff_above);
// The player's body with a crew record at 100 % or more of a shift.
bool fp_is_exhausted(dynamic& person);
// The player: armour below the ceiling; others: below half of it (with
// `kit_only`, also carrying an armour kit or one begun).
bool fp_armor_low(dynamic& person, bool kit_only);

// The consumables, used by `user` on `patient`; true when applied.
bool fp_use_medikit(dynamic& patient, dynamic& user);
bool fp_use_booster(dynamic& patient, dynamic& user);
bool fp_use_armor_kit(dynamic& patient, dynamic& user);
// The treatment a person gives: a medikit when `fp_health_low` (flag, 60,
// 80) holds, then a booster when exhausted; true when either was applied.
bool fp_treat(dynamic& patient, dynamic& user, bool medikit_only);

// The player's two treatment keys on the body: with nothing in hand on
// himself, else on the person in the line of fire closer than 5.0.
void player_fp_medikit();
void player_fp_recharge_armor();

// Everything restored at a supply platform: armour, health, conditions,
// ammunition up to each mode's reserve, two medikits and one armour kit.
void fp_restore_full(dynamic& person);
// Starts a station visit of `kind` (nothing while one runs); a visit with
// nothing to do is refused on the radio and ends at once.
void fp_station_refill(dynamic& person, int kind);
// Advances the running visit by `ms` (the player's body only).
void fp_use_station(dynamic& person, int ms);

// One step of a station visit's table. A duration of 0 ends the table.
struct station_step {
    int32_t ms;
    const char* sound;  // null: none
    const char* text;   // null: none
    int32_t flags;      // 1 raise health to `a`, 2 cure radiation, 4 cure infection, 8 FF gauge down to `b`
    int32_t a, b;
};
// The medical (kind 0) and armour (kind 2) tables; null for kind 1.
const station_step* station_table(int kind);

// Where the treatment sounds go (tests set a recorder; null: `sound_play`
// at the person).
extern void (*foot_health_sound_hook)(const char* name, dynamic* person);
