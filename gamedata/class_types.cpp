// Class-type groups of the object definition: which explosion an object
// plays, how it shows hits, which subsystems it has, where it seeks a home.
// Each is a table over the class type; none has side effects.
#include <initializer_list>

#include "gamedata/objdef.h"

namespace {

// weapon_kind is read in these functions only after this bit of class_flags has been found set, so
// for other objects its value has no effect here.
constexpr uint32_t weapon_flag = 0x4000;

// Scans the set in order; an empty set gives false. The sets below are plain class type or weapon
// kind numbers, so a new type belongs to a group only once it is added to that list.
bool one_of(int value, std::initializer_list<int> set) {
    for (int v : set)
        if (v == value) return true;
    return false;
}

}  // namespace

bool is_grenade_type(int class_type) { return one_of(class_type, {29, 30, 38, 39, 40}); }

bool objdef::is_person() const { return one_of(class_type, {5, 7, 8, 9, 34, 35, 36, 37}); }

// Returns a string literal that the caller must not free, or null when no explosion is named.
// Class type 0 is decided by weapon_kind, and only when the weapon bit is set: kind 4 gives
// random.xpl, kind 5 gives missile.xpl, and without the bit the result is null.
const char* objdef::explosion_file() const {
    switch (class_type) {
        case 0:
            if (!(class_flags & weapon_flag)) return nullptr;
            return weapon_kind == 4 || weapon_kind == 10 ? "random.xpl" : "missile.xpl";
        case 2: return "civil.xpl";
        case 3: case 13: return "milit.xpl";
        case 4: return "cargo.xpl";
        case 6: return "asteroid.xpl";
        case 10: return "mine.xpl";
        case 11: case 28: return "ground.xpl3";
        case 12: return "probe.xpl";
        case 14: return "ground.xpl2";
        case 15: return "ods.xpl";
        case 17: case 32: return "naval.xpl1";
        case 18: return "ground.xpl1";
        case 19: return "closeair.xpl";
        case 20: return "shuttle.xpl";
        case 21: return "transport.xpl";
        case 22: return "fighter.xpl";
        case 23: return "cruiser.xpl";
        case 24: return "carrier.xpl";
        case 25: return "milit.xpl1";
        case 26: return "station.xpl1";
        case 27: return "ground.xpl4";
        case 30: case 39: case 40: return "grenade_frag.xpl";
        case 33: return "naval.xpl2";
        case 38: return "grenade_prox.xpl";
        default: return nullptr;
    }
}

// The three groups share no class type, so the order of the tests does not change the result. A
// type in none of them, such as 0 or 28, gives 0.
int objdef::hit_effect_kind() const {
    if (is_person()) return 1;
    if (one_of(class_type, {2, 3, 4, 10, 11, 12, 13, 14, 18, 19, 20, 22, 27})) return 2;
    if (one_of(class_type, {6, 15, 17, 21, 23, 24, 25, 26})) return 3;
    return 0;
}

bool objdef::shows_shield_effect() const {
    return one_of(class_type, {3, 13, 15, 19, 20, 21, 22, 23, 24, 25, 26, 28});
}

bool objdef::is_heavy_warhead() const { return (class_flags & weapon_flag) && weapon_kind == 11; }

bool objdef::weapon_trail_flag() const {
    // Kinds 5, 8, 10 and 11 are the exceptions; another kind, 4 for example, gives true as long as
    // the weapon bit is set.
    return (class_flags & weapon_flag) && !one_of(weapon_kind, {5, 8, 10, 11});
}

bool objdef::is_mine() const { return class_type == 10; }

bool objdef::leaves_ship_wreck() const { return wreck_minutes != 0 && one_of(class_type, {2, 3, 25}); }

// The results are sums of the bits 1, 2, 4, 8 and 16. Type 20 gives 13 = 8 + 4 + 1, type 11 gives
// 15 with the four low bits, and 16 appears only alone, for types 2 and 3.
int objdef::subsystem_mask() const {
    switch (class_type) {
        case 1: return 2;
        case 2: case 3: return 16;
        case 10: return 10;
        case 11: case 17: case 21: case 24: case 25: case 26: return 15;
        case 12: return 12;
        case 13: return 8;
        case 14: case 15: case 18: case 19: case 22: case 23: case 27: case 28: case 32: case 33: return 14;
        case 20: return 13;
        default: return 0;
    }
}

// There is no "none" result: every type without a case of its own, 0 included, gives 43.
int objdef::home_type() const {
    switch (class_type) {
        case 5: return 25;
        case 12: return 26;
        case 19: return 11;
        default: return 43;
    }
}

bool objdef::has_launch_bays() const { return one_of(class_type, {20, 21, 23, 24}); }

int objdef::fragment_count() const {
    switch (class_type) {
        case 39: return 0;
        case 4: case 6: case 12: return 1;
        case 2: case 3: case 11: case 17: case 18: case 25: case 32: return 2;
        case 15: case 19: case 20: case 22: case 38: return 3;
        case 10: case 21: case 23: case 24: return 4;
        case 26: case 30: case 40: return 5;
        // Reached by every type not listed above, not only by type 0, so the weapon bit decides. A
        // weapon of kind 5 gives 2, one of kind 4 or 10 gives 0, and so does an object without the
        // bit.
        default:
            return (class_flags & weapon_flag) && weapon_kind != 4 && weapon_kind != 10 ? 2 : 0;
    }
}

bool objdef::is_fighter_cruiser_carrier() const { return one_of(class_type, {22, 23, 24}); }
