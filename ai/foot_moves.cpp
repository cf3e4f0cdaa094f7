// The gait actions and the fatigue of a person on foot (see foot_control.h).
#include <string>

#include "ai/foot_control.h"
#include "ai/item_manager.h"
#include "ai/person_orders.h"
#include "dynamics/dynamics.h"
#include "player/player.h"
#include "world/world.h"

namespace foot_moves_detail {

using namespace foot_posture;
// Movements of the item manager.
enum : int { idle, walk, walk_left, walk_right, walk_back, run, run_back };

// The table is indexed by posture number, so its order must follow the posture values. The dead
// posture (6) has an empty word, and a number outside 0 to 8 also gives an empty string instead of
// reading past the table.
const char* posture_word(int posture) {
    static const char* const words[] = {"STAND", "CROUCH", "PRONE", "JUMP", "WADE", "SWIM", "", "FLY", "PRONEDIVE"};
    return posture >= 0 && posture <= prone_dive ? words[posture] : "";
}

// Callers that don't want the word pass null, as fp_select_item does.
void say(std::string* status, const char* word) {
    if (status) *status = word;
}

bool off_ground_in_space(const dynamic& d) { return !d.landed && d.in_space(); }

// Sets the movement; the animation it chose.
int move(dynamic& person, int movement) {
    zrItemMgr* m = item_manager_of(person);
    return m ? m->set_movement(movement) : -1;
}

// The animation the manager shows now (the actions that change nothing).
int unchanged(const dynamic& person) {
    const zrItemMgr* m = item_manager_of(person);
    return m ? m->animation : -1;
}

}  // namespace foot_moves_detail

// Direction 255 marks the person as stopped: fp_walk then refuses to start a standing walk, and
// direction_load counts it as rest. The returned animation is the one chosen by the idle movement,
// even when the posture changes to fly afterwards.
int fp_stand(dynamic& person, std::string* status) {
    using namespace foot_moves_detail;
    person_state(person).walk_direction = 255;
    say(status, "");
    const int a = move(person, idle);
    if (off_ground_in_space(person)) {
        fp_set_posture(person, fly);
        say(status, "FLY");
        return a;
    }
    say(status, posture_word(fp_posture(person)));
    return a;
}

int fp_walk(dynamic& person, std::string* status) {
    using namespace foot_moves_detail;
    if (off_ground_in_space(person)) return fp_stand(person, status);
    const int direction = person_state(person).walk_direction;
    switch (fp_posture(person)) {
        case stand:
            // Only 0 to 3 are walking directions here. The stopped value 255 leaves the current
            // animation running.
            if (direction < 0 || direction > 3) {
                say(status, "STAND ");
                return unchanged(person);
            }
            say(status, "WALK");
            return move(person, direction == 0 ? walk : direction == 1 ? walk_left : direction == 2 ? walk_back : walk_right);
        case crouch:
            say(status, "CROUCH");
            // Unlike the standing case, any direction other than 1, 2 or 3 plays the forward walk,
            // 255 included.
            return move(person, direction == 1 ? walk_left : direction == 2 ? walk_back : direction == 3 ? walk_right : walk);
        case prone:
            // Crawling left plays the crawl backwards.
            say(status, "CRAWL");
            return move(person, direction == 1 ? walk_back : walk);
        case jump: say(status, "JUMP"); break;
        case wade: say(status, "WADE"); break;
        case swim: say(status, "SWIM"); break;
        case fly: say(status, "FLY"); break;
        case prone_dive: say(status, "PRONEDIVE"); break;
        default: break;
    }
    return unchanged(person);
}

int fp_run(dynamic& person, std::string* status) {
    using namespace foot_moves_detail;
    const int posture = fp_posture(person);
    // The first half is the opposite of off_ground_in_space. A person who fails the test goes
    // through fp_stand, which also resets the walk direction to 255.
    if ((person.landed || !person.in_space()) && posture != swim && posture != wade) {
        const int direction = person_state(person).walk_direction;
        say(status, "RUN ");
        return move(person, direction == 2 || direction == 6 ? run_back : run);
    }
    return fp_stand(person, status);
}

namespace foot_moves_detail {

PERSON_CLASS* crew_record(const dynamic& person) {
    return person.person_id >= 0 ? person_by_id(person.person_id) : nullptr;
}

int posture_load(const dynamic& person) {
    // Tested before the posture, so the loads below count only for a landed person.
    if (!person.landed) return 35;
    switch (fp_posture(person)) {
        case stand: return 10;
        case crouch: return 20;
        case prone: return -10;
        case jump: case prone_dive: return 60;
        case wade: return 15;
        case swim: return 70;
        case fly: return 40;
        default: return 0;
    }
}

int direction_load(int direction) {
    switch (direction) {
        case 0: return 1;
        case 1: case 3: return 5;
        case 2: return 7;
        case 4: return 50;
        case 5: return 65;
        default: return -15;  // 6 and above, stopped included
    }
}

int item_load(int item) {
    switch (item) {
        case 0: return 1;
        case 1: case 2: case 3: case 4: return 2;
        case 5: case 6: case 7: case 8: case 9: case 12: case 13: case 14: case 23: return 3;
        case 15: case 16: case 17: return 4;
        case 10: case 11: return 5;
        case 18: case 19: return 6;
        case 21: return 7;
        case 20: case 22: return 8;
        default: return 0;
    }
}

int role_strength(const PERSON_CLASS& p) {
    // The first matching class decides, and any other crew member gets 50. Multiplied by health,
    // this divides exertion and multiplies rest in fp_fatigue_step.
    if (dynamic_cast<const MARINE_CLASS*>(&p)) return 100;
    if (dynamic_cast<const PILOT_CLASS*>(&p)) return 80;
    if (dynamic_cast<const OFFICER_CLASS*>(&p)) return 70;
    if (dynamic_cast<const SYSTEM_ENGINEER_CLASS*>(&p) || dynamic_cast<const FLIGHT_ENGINEER_CLASS*>(&p)) return 75;
    if (dynamic_cast<const MEDIC_CLASS*>(&p)) return 60;
    return 50;
}

constexpr int fatigue_point = 1058823;   // exertion for one point of fatigue
constexpr int recovery_point = 2117646;  // rest for one point back

}  // namespace foot_moves_detail

void fp_fatigue_step(dynamic& person, int ms) {
    using namespace foot_moves_detail;
    PERSON_CLASS* p = crew_record(person);
    if (!p) return;
    person_foot_state& s = person_state(person);
    // The product is a divisor below, so a person with zero health must leave here.
    const int g = role_strength(*p) * p->health;
    if (g <= 0) return;
    const int h = posture_load(person) + item_load(fp_current_item(person)) + direction_load(s.walk_direction);
    // A positive load tires a weak person faster, and a negative one rests a strong person faster.
    // With strength 100 and health 100, g is 10000: standing, walking direction 0 with item 5
    // gives 10 + 3 + 1 = 14 per ms, one point in about 76 s. Lying prone and stopped with item -1
    // gives -25 per ms, one point back in about 85 s. At half that g the rates become 28 and
    // -12.5.
    const int increment = h >= 1 ? muldiv_sat(ms, h * 10000, g) : muldiv_sat(ms * h, g, 10000);
    s.fatigue_accumulator += increment;
    if (s.fatigue_accumulator > fatigue_point) {
        // Subtracting the threshold instead of clearing keeps the remainder for the next step. A
        // call moves fatigue by one point at most, however long ms is.
        s.fatigue_accumulator -= fatigue_point;
        if (p->fatigue < 100) ++p->fatigue;
    } else if (s.fatigue_accumulator < -recovery_point) {
        s.fatigue_accumulator += recovery_point;
        // Recovery goes on only while the result stays above the floor: with a floor of 10,
        // fatigue drops from 12 to 11 and stays there.
        if (p->fatigue - 1 > s.fatigue_floor) --p->fatigue;
    }
}

bool fp_is_tired(const dynamic& person) {
    using namespace foot_moves_detail;
    const PERSON_CLASS* p = crew_record(person);
    // Tiredness starts at 86. A person without a crew record is never tired.
    return p && p->is_real() && p->fatigue > 85;
}
