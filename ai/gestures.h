#pragma once
// Gestures of a person on foot: short scripted sequences of steps 1-18 —
// salute (1-3), wave (4-6), stay there (7-9), follow me (10-12), the
// self-care pause in which a person kneels and treats itself (13-15) and the
// resupply pause at a supply platform (16-18). Each runs put away, take
// position, then an animation or a wait; the per-object update steps them on
// with `fp_gesture_update`.
#include <cstdint>

struct dynamic;

// Gesture steps the keys and the object code start.
enum gesture_code : int {
    gesture_salute = 3,
    gesture_wave = 6,
    gesture_stay_there = 9,
    gesture_follow_me = 12,
    gesture_self_care = 13,
    gesture_resupply = 16,
};

// Takes step `step` (1-18) of a gesture; true when taken. With `start` the
// person must have nothing in hand, stand and not move; the player's target,
// when a person, is the one a stay-there or follow-me addresses.
bool fp_gesture(dynamic& person, int step, bool start = false);
// Runs the gesture timer down by `dt` ms and, when it ends, takes the next
// step, treats the person (step 15), restores it at a supply platform (step
// 18) or finishes the gesture.
void fp_gesture_update(dynamic& person, int32_t dt);
// A hurt person's reaction: an AI person that is hurt, exhausted or short of
// armour and can treat itself starts the self-care pause.
void fp_self_care_check(dynamic& person);

// The animation names of steps 3, 6, 9 and 12 (null for other steps).
const char* gesture_animation(int step);
