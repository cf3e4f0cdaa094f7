// Gestures of a person on foot (see gestures.h).
#include "ai/gestures.h"

#include "ai/foot_health.h"
#include "ai/item_manager.h"
#include "ai/person_orders.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "render/render.h"
#include "world/world.h"

namespace {

int gs_movement_of(const dynamic& person) {
    const zrItemMgr* m = item_manager_of(person);
    return m ? m->getMotion() : 0;
}

void gs_set_movement(dynamic& person, int movement) {
    if (zrItemMgr* m = item_manager_of(person)) m->set_movement(movement);
}

// The item manager's body model comes first. The person's own model handle serves when there is no
// manager or the manager has no body.
zrModel* gs_body_of(const dynamic& person) {
    if (const zrItemMgr* m = item_manager_of(person))
        if (zrModel* body = m->body_model()) return body;
    return model_handles().resolve(person.model);
}

// The person the player's craft targets, when it is a person.
dynamic* gs_player_target_person() {
    dynamic* player = dynamics_player_craft();
    if (!player || player->owner_slot < 0 || player->owner_slot >= craft_record_count) return nullptr;
    craft_record* c = craft_record_at(player->owner_slot);
    // The slot must still hold the player itself. Otherwise the record belongs to some other
    // object, and its target must not be used.
    if (c != player) return nullptr;
    dynamic* t = dynamic_resolve(c->craft_target);
    return t && t->is_person() ? t : nullptr;
}

bool gs_in_water(const dynamic& person) {
    return person.is_afloat() || person.is_under_water() || person.is_on_seabed();
}

bool gs_needs_care(dynamic& person) {
    return fp_health_low(person, true, 60, 80) || fp_is_exhausted(person) || fp_armor_low(person, true);
}

// Back to the posture, movement and item the gesture began with.
void gs_restore(dynamic& person) {
    // Runs after the pause or animation, from the fields that the put-away and take-position steps
    // saved. An item of -1 means the hand was empty, so nothing is drawn. A saved item comes back
    // in fire mode 0.
    fp_set_posture(person, person.gesture_posture);
    gs_set_movement(person, person.gesture_movement);
    if (person.gesture_item != -1) fp_select_item(person, person.gesture_item, 0);
}

void gs_finish(dynamic& person) {
    person.gesture_step = 0;
    // Goes straight back to step 15 without repeating 13 and 14, so the saved item and posture
    // survive until the last round. In water the step is refused and the person is restored at
    // once.
    if (gs_needs_care(person) && fp_gesture(person, 15)) return;  // another 10 s, then treat again
    gs_restore(person);
}

void gs_self_care(dynamic& person) {
    // One treatment per call, armour before health before exhaustion. A person short of several
    // things gets the next one after another wait, through gs_finish.
    if (fp_armor_low(person, true)) fp_use_armor_kit(person, person);
    else if (fp_health_low(person, true, 60, 80)) fp_use_medikit(person, person);
    else if (fp_is_exhausted(person)) fp_use_booster(person, person);
}

// Followers answer a salute or a wave with their own.
void gs_answer(dynamic& person, int first_step) {
    region* r = region_from_handle(person.region);
    if (!r) return;
    const dynamic* player = dynamics_player_craft();
    const platform::handle32 me = head_handle(&person);
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) {
        if (d == player || d == &person || d->life != life_active || d->derelict || d->leader != me) continue;
        // Started without `start`, so a follower with a weapon in hand first puts it away. Its own
        // step 3 or 6 then calls gs_answer for the followers it leads.
        fp_gesture(*d, first_step);
    }
}

}  // namespace

const char* gesture_animation(int step) {
    switch (step) {
        case 3: return "SaluteAT";
        case 6: return "WaveAT";
        case 9: return "StayThere";
        case 12: return "FollowMe";
        default: return nullptr;
    }
}

bool fp_gesture(dynamic& person, int step, bool start) {
    if (gs_in_water(person)) return false;
    dynamic* addressed = nullptr;
    if (start) {
        // Anything in the hand refuses, also a weapon still being drawn or
        // reloaded, which the manager's current item reads as none.
        const zrItemMgr* m = item_manager_of(person);
        const int hand = m ? m->held_item() : fp_current_item(person);
        // Refusal changes no field, so a gesture already running goes on undisturbed.
        if (hand != -1 || fp_posture(person) != 0 || gs_movement_of(person) > 0) return false;
        addressed = gs_player_target_person();
        // A start at step 3, 6, 9 or 12 skips the two steps that normally save these fields, so
        // they are saved here for gs_restore.
        person.gesture_posture = fp_posture(person);
        person.gesture_movement = gs_movement_of(person);
        person.gesture_item = -1;
    }
    if (step < 1 || step > 18) return false;
    // The remainder gives the phase: 7 % 3 = 1 puts away, 8 % 3 = 2 takes position, 9 % 3 = 0
    // plays the animation.
    switch (step % 3) {
        case 1: {  // put away
            const int item = fp_current_item(person);
            person.gesture_item = item;
            if (item == -1) {
                // Gives 750 to 1249 ms, so empty-handed followers who answer together do not all
                // move at the same moment.
                person.gesture_timer = 750 + crt::rand() % 500;
            } else {
                fp_select_item(person, -1, 0);
                person.gesture_timer = 1000;
            }
            break;
        }
        case 2: {  // take position
            // Step 14, the self-care one, is the only one that kneels; 2, 5, 8, 11 and 17 stand.
            const int wanted = step == 14 ? 1 : 0;
            // Saved before the change below, since gs_restore returns to these values.
            person.gesture_posture = fp_posture(person);
            person.gesture_movement = gs_movement_of(person);
            if (person.gesture_posture != wanted || person.gesture_movement != 0) {
                gs_set_movement(person, 0);
                fp_set_posture(person, wanted);
                person.gesture_timer = 1000;
            } else {
                person.gesture_timer = 100;
            }
            break;
        }
        default: {
            if (step == 15 || step == 18) {  // wait
                person.gesture_timer = 10000;
                break;
            }
            zrModel* body = gs_body_of(person);
            // Without a body or the named animation the step is refused and gesture_step keeps its
            // old value.
            const int index = body ? body->findAnimation(gesture_animation(step)) : -1;
            if (index < 0) return false;
            body->setAnimation(index, 0);
            body->setAnimationFrame(0);
            // The manager's update reads the animation's length by this index, so it must match
            // what the body plays.
            if (zrItemMgr* m = item_manager_of(person)) m->animation = index;
            person.gesture_timer = 1200;
            break;
        }
    }
    // Set only once the step is taken. A refused step leaves the previous one in place for
    // fp_gesture_update to repeat.
    person.gesture_step = step;
    if (step == 3 || step == 6) {
        // Passes the first step of the same gesture: 1 for a salute, 4 for a wave.
        gs_answer(person, step == 3 ? 1 : 4);
    } else if ((step == 9 || step == 12) && addressed) {
        // `addressed` is set only with `start`, so a step 9 or 12 reached through the timer gives
        // no order. The addressed person answers with a salute.
        fp_gesture(*addressed, 1);
        if (step == 9) order_stop(*addressed);
        else set_leader(*addressed, &person);
    }
    return true;
}

void fp_gesture_update(dynamic& person, int32_t dt) {
    // Both must be zero to be idle. A refused step leaves the timer at 0 with the step set, and
    // must get through here to be retried.
    if (person.gesture_timer == 0 && person.gesture_step == 0) return;
    person.gesture_timer -= dt;
    if (person.gesture_timer >= 1) return;
    person.gesture_timer = 0;
    const int step = person.gesture_step;
    switch (step) {
        case 1: case 2: case 4: case 5: case 7: case 8:
        case 10: case 11: case 13: case 14: case 16: case 17:
            fp_gesture(person, step + 1);  // stays at this step and tries again next frame when refused
            return;
        case 15:
            // Treatment comes first because gs_finish checks the person's condition again to
            // decide on another wait.
            gs_self_care(person);
            gs_finish(person);
            return;
        case 18:
            fp_restore_full(person);
            // Ends without gs_finish, so no self-care round can follow the resupply.
            person.gesture_step = 0;
            gs_restore(person);
            return;
        default:
            gs_finish(person);
            return;
    }
}

void fp_self_care_check(dynamic& person) {
    if (&person == dynamics_player_craft() || person.gesture_step != 0 || !person.is_person()) return;
    // Called without `start`, so an armed, moving or crouching person may begin too; steps 13 and
    // 14 save that state and change it.
    if (gs_needs_care(person)) fp_gesture(person, gesture_self_care);
}
