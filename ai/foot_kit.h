#pragma once
// A person on foot's kit, posture and walking: the item manager and the kit
// it starts with, posture changes and jumps, the eye height, the AI walking
// step with its gaits, standing still, turning to the aim point and the
// weapon model put back in the hand.
//
// The values of an AI person's walking that the object record has no field
// for (the gait's speed, the gait hold, the designation lock) live in one
// side table here (`foot_fields`), keyed by the person's handle.
#include <cstdint>

#include "core/core.h"
#include "platform/platform.h"

struct dynamic;
struct object_core;

struct foot_ai_fields {
    float move_speed = 0;  // speed of the current gait
    int32_t gait_hold = 0;  // ms before an AI person may change its gait again
    platform::handle32 designated;  // object under the aim of a designator
    int32_t designation_lock = 0;  // ms until `designated` is locked; 0 locked
    uint8_t item_ready_flag = 0;
    bool firing = false;  // launched a shot in its last fire step
    // How far the held weapon is pitched up on its bone towards the aim
    // point, in degrees, -1 to 2 (the turn step moves it).
    float weapon_pitch = 0;
};
foot_ai_fields& foot_fields(const dynamic& person);
// Forget every person's fields (tests and the world restart).
void foot_fields_reset();

// Item ids of the on-foot gear (rows of the item table).
namespace foot_items {
enum : int {
    armor_kev = 290, ammo_first = 302, ammo_t1clip = 309, ammo_t2clip = 310, ammo_t3clip = 311, ammo_last = 315,
    scat1_pistol = 317, scat2_pistol = 318, m310_pistol = 319, sp911_pistol = 320,
    grenades_first = 335, grenades_last = 339, gear_last = 344,
};
}

// Makes (or refreshes) the person's item manager. With `kit` set the two
// masks give the items (ids 290-321: bit id - 290 of `mask_low`; 322-344:
// bit id - 322 of `mask_high`); otherwise a crew member uses its crew
// record's counts and an AI person gets the kit of its class.
void fp_init_inventory(dynamic& person, bool kit, uint32_t mask_low, uint32_t mask_high);
// The gear a copy of a person is told its master carries (the two masks as
// above): a person without an item manager gets one with that kit; one
// with a manager gains the items it lacks (gear only grows on a copy).
void fp_init_inventory_kit(dynamic& person, uint32_t mask_low, uint32_t mask_high);
// The two gear masks of what the person's item manager counts (a count not
// 0); both 0 without a manager.
void fp_gear_masks(const dynamic& person, uint32_t& mask_low, uint32_t& mask_high);
// The AI kit of a class: the lists 25 (one of each item) and 28, 27, 26
// ({item, count} pairs) of the class, then one weapon kit kept when the
// person holds several. `counts` are 462 item counts.
void fp_build_npc_kit(const dynamic& person, int16_t* counts);
// Keeps one of the 18 weapon kits when `counts` holds the first item of any:
// the others' items go unless they belong to the chosen kit, are a held side
// arm's magazine or a grenade. Returns the kit kept, -1 none.
int fp_keep_one_kit(int16_t* counts);

// The posture (0 stand, 1 crouch, 2 prone, 3 jump, 4 wade, 5 swim, 6 dead,
// 7 fly, 8 prone dive); the animation index chosen (-1 none).
int fp_set_posture(dynamic& person, int posture);
// Metres above the feet.
float fp_eye_height(const dynamic& person);
// The AI walking step towards the navigation goal (`followed` the object
// followed, null: the leader).
void fp_move(dynamic& person, int ms, object_core* followed = nullptr);
void fp_stop(dynamic& person);
void fp_turn_to_aim(dynamic& person, float seconds);
void fp_attach_weapon(dynamic& person);
// The item in hand is not one of rows 18-22.
bool fp_holds_weapon(const dynamic& person);
