/*
 * Gives each crew class its own duties, starting kit, home locations and update, and its own part
 * of the saved record where it has one. set_duty turns a duty code into a place to go; codes that
 * a class does not handle pass down to its base class and end in PERSON_CLASS. update then does
 * the class's work, often only once the person has reached the target, and leaves the rest to
 * PERSON_CLASS::update. Save and load put a class's own bytes before those of its base.
 * reset_person picks the right reset from the object's real class.
 */
#include "player/crew_classes.h"

#include <cstring>

#include "player/gamer.h"
#include "player/hostiles.h"
#include "player/location.h"
#include "player/person_rules.h"

using namespace crew_rules;

namespace {

// --- the starting kits

constexpr kit_item officer_kit[] = {{25, 2},  {26, 2},  {96, 2},  {290, 1}, {295, 1}, {300, 1},
                                    {301, 1}, {303, 4}, {311, 4}, {316, 1}, {319, 1}, {344, 1}};
// Each pair is an item number and a count, so {310, 4} means four of item 310.
constexpr kit_item pilot_kit[] = {{25, 2}, {26, 2}, {295, 1}, {300, 1}, {310, 4}, {318, 1}};
constexpr kit_item alter_ego_kit[] = {{25, 2},  {26, 2},  {96, 2},  {290, 1}, {295, 1}, {296, 1}, {300, 1},
                                      {301, 1}, {302, 4}, {303, 4}, {311, 4}, {313, 4}, {316, 1}, {319, 1},
                                      {328, 1}, {335, 2}, {336, 2}, {337, 2}, {338, 2}, {339, 2}, {344, 1}};
constexpr kit_item system_engineer_kit[] = {{26, 2}, {96, 1}, {116, 1}, {128, 1}, {236, 1}};
constexpr kit_item flight_engineer_kit[] = {{26, 2}, {128, 1}, {236, 1}};
constexpr kit_item medic_kit[] = {{25, 10}, {26, 10}, {38, 10}};
constexpr kit_item marine1_kit[] = {{25, 2},  {26, 2},  {96, 2},  {293, 1}, {295, 1}, {296, 1}, {300, 1},
                                    {301, 1}, {305, 5}, {309, 5}, {317, 1}, {335, 6}, {341, 1}};
constexpr kit_item marine2_kit[] = {{25, 2},  {26, 2},  {96, 2},  {292, 1}, {295, 1}, {300, 1}, {301, 1},
                                    {302, 8}, {303, 8}, {311, 8}, {320, 1}, {337, 2}, {338, 2}, {344, 1}};
constexpr kit_item marine3_kit[] = {{25, 2},  {26, 2},  {96, 2},  {293, 1}, {295, 1},
                                    {296, 1}, {300, 1}, {310, 8}, {314, 8}, {334, 1}};
constexpr kit_item marine4_kit[] = {{25, 2},  {26, 2},  {96, 2},  {291, 1}, {295, 1}, {300, 1}, {301, 1},
                                    {310, 4}, {312, 8}, {315, 8}, {318, 1}, {327, 1}, {331, 1}, {335, 4}};
constexpr kit_item marine5_kit[] = {{25, 2},  {26, 2},  {96, 2},  {292, 1}, {295, 1}, {300, 1}, {301, 1},
                                    {307, 8}, {311, 4}, {319, 1}, {325, 1}, {336, 2}, {337, 2}, {339, 4}};
constexpr kit_item marine6_kit[] = {{25, 4},  {26, 4},  {96, 16}, {292, 1}, {294, 1}, {295, 1},
                                    {300, 1}, {301, 1}, {302, 8}, {311, 8}, {313, 8}, {320, 1},
                                    {322, 1}, {328, 1}, {335, 4}, {336, 4}, {339, 8}};
constexpr kit_item marine7_kit[] = {{25, 16}, {26, 16}, {96, 4},  {292, 1}, {294, 1}, {295, 1},
                                    {300, 1}, {301, 1}, {302, 8}, {311, 8}, {313, 8}, {319, 1},
                                    {323, 1}, {328, 1}, {335, 4}, {337, 4}, {339, 8}};

// Counts are assigned, not added: an item in the kit loses its former count, and an item outside
// it keeps its own.
void give_kit(PERSON_CLASS& p, std::span<const kit_item> kit) {
    for (const kit_item& k : kit) p.items[k.item] = k.count;
}

// The home lists of the classes.
constexpr int officer_homes[] = {15, 57, 58, -1};
constexpr int pilot_homes[] = {9, 57, 58, -1};
constexpr int engineer_homes[] = {11, 57, 58, -1};
constexpr int marine_homes[] = {10, 57, 58, -1};

template <size_t N>
int home_in(const int (&list)[N], int i) {
    // Past the end gives the same -1 that closes each list, so a caller can count i up from 0
    // until -1 comes back. For pilots, i = 0 gives 9, while 3 and 7 both give -1.
    return i >= 0 && static_cast<size_t>(i) < N ? list[i] : -1;
}

// A dead person is still updated while a cloning is under way or suspended; a vacant slot is
// skipped whatever its other flags.
bool ignores_update(int state) {
    return (state & person_vacant) ||
           ((state & person_dead) && !(state & (person_cloning | person_cloning_suspended)));
}

bool arrived(const PERSON_CLASS& p) { return p.location_id == p.target_id; }

// The searchers' next place: the nearest place with `bits`, else a random
// neighbour, when the person may enter it.
void search_onward(PERSON_CLASS& p, int bits) {
    // The handle may resolve to null, and then there is nowhere to search from. When the chosen
    // place may not be entered, the target stays as it was, so the person still counts as arrived
    // and tries again on the next update.
    LOCATION* here = p.get_location();
    if (!here) return;
    LOCATION* q = here->find_by_flags(bits);
    if (!q) q = here->random_neighbour();
    if (q && p.can_enter(q)) p.set_target(q->get_id());
}

// Medics do not treat and marines do not fight at these two locations.
bool off_ship(int location_id) { return location_id == 107 || location_id == 108; }

}  // namespace

// --- officers

void OFFICER_CLASS::set_duty(int code) {
    // Location 15 is also the first entry of officer_homes, so an officer going off duty heads for
    // the first home.
    if (code == duty_code::none) start_duty(*this, code, 15);
    else PERSON_CLASS::set_duty(code);
}

// role must be 0..7, because it indexes stations directly; role 5, for example, reports to
// location 17. The two advisories are raised before the duty changes, while the old one still
// stands.
void OFFICER_CLASS::role_set_duty(int code, int role) {
    static constexpr int stations[8] = {30, 3, 3, 3, 6, 17, 18, 3};
    if (code == duty_code::on_station) {
        start_duty(*this, code, stations[role]);
        return;
    }
    // The comms (2) and navigations (3) officers report leaving their station.
    if (code == duty_code::none && role == 2 && officer_on_station(3)) raise_advisory(199, 3);
    if (code == duty_code::none && role == 3 && officer_on_station(4)) raise_advisory(182, 4);
    // The qualified call goes straight to the officer version, so an override of set_duty that
    // calls this method is not entered again.
    OFFICER_CLASS::set_duty(code);
}

int OFFICER_CLASS::home_location(int i) const { return home_in(officer_homes, i); }

std::span<const kit_item> OFFICER_CLASS::kit() const { return officer_kit; }

void OFFICER_CLASS::reset(int person_type) {
    init(person_type, false);
    officer_reserved = 0;
    // Both fields take the same draw. skill may change later, while base_skill keeps the starting
    // value that revive goes back to.
    skill = base_skill = static_cast<uint8_t>(draw(11, 15));
    give_kit(*this, kit());
}

void OFFICER_CLASS::officer_update() {
    // Stricter than ignores_update: a dead officer is skipped here even during cloning, which
    // advances through on_event instead.
    if (state & (person_vacant | person_dead)) return;
    // An idle officer returns to station unasked, but only when fully healthy, fully rested and
    // not under an order.
    if (duty == duty_code::none && health == 100 && fatigue == 0 && !(state & person_ordered))
        set_duty(duty_code::on_station);
    PERSON_CLASS::update();
}

void OFFICER_CLASS::update() { officer_update(); }

int OFFICER_CLASS::on_event(int event) {
    switch (event) {
    case 2:
        // Assigned rather than added, so every other flag the officer had is dropped at death.
        state = person_dead | person_cloning;
        heal_points = 0;
        duty = duty_code::medibay;
        advise_if_on_station(6, 333, 6);
        return 0;
    case 3:
        // Only one of the two cloning flags is set at a time. With person_cloning cleared, event 5
        // does nothing until event 4 sets it again, and health and heal_points are kept meanwhile.
        clear_flags(person_cloning);
        add_flags(person_cloning_suspended);
        return 0;
    case 4:
        clear_flags(person_cloning_suspended);
        add_flags(person_cloning);
        advise_if_on_station(6, 333, 6);
        return 0;
    case 5:
        if (!(state & person_cloning)) return 0;
        heal_points = static_cast<uint8_t>(heal_points + 1);
        // Two steps make 15 points of health. From 0, twelve steps give 90 and the fourteenth
        // gives 105, which revives the officer and returns 1.
        if (heal_points >= 2) {
            health = static_cast<int8_t>(health + 15);
            heal_points = static_cast<uint8_t>(heal_points - 2);
        }
        if (health >= 100) {
            revive();
            return 1;
        }
        return 0;
    default:
        return PERSON_CLASS::on_event(event);
    }
}

void OFFICER_CLASS::revive() {
    init(type, true);
    skill = base_skill;
    duty = duty_code::medibay;
    // Clears the remembered duties, so the revived officer cannot fall back into one held before
    // death.
    previous_duty = earlier_duty = -1;
}

void OFFICER_CLASS::save_officer_part(byte_writer& out) const {
    out.u8(base_skill);
    out.u8(officer_reserved);
}

void OFFICER_CLASS::load_officer_part(byte_reader& in) {
    base_skill = in.u8();
    officer_reserved = in.u8();
}

void OFFICER_CLASS::save(byte_writer& out) const {
    save_officer_part(out);
    PERSON_CLASS::save(out);
}

std::string OFFICER_CLASS::load(byte_reader& in) {
    // The length is tested before the first read, so a record that is too short leaves the officer
    // unchanged.
    if (in.remaining() < officer_record_bytes) return "officer record: cut short";
    load_officer_part(in);
    return PERSON_CLASS::load(in);
}

const char* officer_full_name(int role) {
    // Our own officers.
    static const char* const names[8] = {"Tobias Wrennick", "Ilsa Marchetti",  "Devran Okafor",   "Mireille Castaing",
                                         "Garrick Stroud",  "Anya Lindqvist",  "Pell Harrowgate", "Soren Vasquez"};
    // A role outside 0..7 gives null, which the caller must expect.
    return role >= 0 && role < 8 ? names[role] : nullptr;
}

const char* pilot_name(int number) {
    static const char* const names[8] = {"SCORPION", "NIGHTWING", "HELLRAISER", "ROAMER",
                                         "LACE",     "ROGUE",     "SHADOW",     "STARFIRE"};
    return number >= 0 && number < 8 ? names[number] : nullptr;
}

// --- pilots

void PILOT_CLASS::set_duty(int code) {
    // The pilot and copilot codes are two blocks of 16, one code for each fighter, and both lead
    // to the same 16 locations from 59 on. pilot_first + 4 and copilot_first + 4 both go to 63.
    if (code == duty_code::on_station) {
        start_duty(*this, code, 32);
    } else if (code == duty_code::none) {
        start_duty(*this, code, 9);
    } else if (code >= duty_code::pilot_first && code < duty_code::pilot_first + 16) {
        start_duty(*this, code, 59 + code - duty_code::pilot_first);
    } else if (code >= duty_code::copilot_first && code < duty_code::copilot_first + 16) {
        start_duty(*this, code, 59 + code - duty_code::copilot_first);
        // Both limits must be passed: a tired but healthy copilot, or a hurt but rested one,
        // raises no advisory.
        if (fatigue > 25 && health < 75 && officer_on_station(6)) raise_advisory(type + 335, 6);
    } else {
        OFFICER_CLASS::set_duty(code);
    }
}

int PILOT_CLASS::home_location(int i) const { return home_in(pilot_homes, i); }

std::span<const kit_item> PILOT_CLASS::kit() const { return pilot_kit; }

void PILOT_CLASS::reset(int person_type) {
    dogfighting = base_dogfighting = static_cast<uint8_t>(draw(11, 5));
    bombing_accuracy = base_bombing_accuracy = static_cast<uint8_t>(draw(11, 5));
    init(person_type, false);
    combat_missions = combat_kills = 0;
    officer_reserved = 0;
    skill = base_skill = static_cast<uint8_t>(draw(11, 15));
    give_kit(*this, kit());
}

void PILOT_CLASS::restore() {
    // Only the working values rise to 100. The base values stay, so a later revive brings the
    // pilot back to the starting draw.
    dogfighting = bombing_accuracy = 100;
    PERSON_CLASS::restore();
}

void PILOT_CLASS::revive() {
    dogfighting = base_dogfighting;
    bombing_accuracy = base_bombing_accuracy;
    OFFICER_CLASS::revive();
}

void PILOT_CLASS::save(byte_writer& out) const {
    // Nine pilot bytes come first, then the two officer bytes, then the person. load reads in
    // exactly this order, so a change here needs the same change there and in pilot_record_bytes.
    out.u8(dogfighting);
    out.u8(bombing_accuracy);
    out.i16(combat_missions);
    out.i16(combat_kills);
    out.u8(base_dogfighting);
    out.u8(base_bombing_accuracy);
    out.u8(pilot_reserved);
    OFFICER_CLASS::save(out);
}

std::string PILOT_CLASS::load(byte_reader& in) {
    if (in.remaining() < pilot_record_bytes) return "pilot record: cut short";
    dogfighting = in.u8();
    bombing_accuracy = in.u8();
    combat_missions = in.i16();
    combat_kills = in.i16();
    base_dogfighting = in.u8();
    base_bombing_accuracy = in.u8();
    pilot_reserved = in.u8();
    return OFFICER_CLASS::load(in);
}

void ALTER_EGO_CLASS::set_duty(int code) {
    // The station is location 3 whatever the role; an alter ego going off duty still follows the
    // officer rule to location 15.
    if (code == duty_code::on_station) start_duty(*this, code, 3);
    else OFFICER_CLASS::set_duty(code);
}

void ALTER_EGO_CLASS::update() {
    if (ignores_update(state)) return;
    officer_update();
    // Cleared after officer_update, so whatever that call adds is gone before the next one. This
    // also keeps the fatigue test for returning to station fulfilled, leaving health and orders to
    // decide.
    fatigue = 0;
    hunger_minutes = 0;
}

const char* ALTER_EGO_CLASS::name() const {
    if (!gamer) return nullptr;
    // One byte longer than the stored name, which may fill its field with no terminator. The
    // buffer is shared, so the text lasts only until the next call.
    static char text[sizeof gamer->name + 1];
    std::memcpy(text, gamer->name, sizeof gamer->name);
    text[sizeof gamer->name] = '\0';
    return text;
}

std::span<const kit_item> ALTER_EGO_CLASS::kit() const { return alter_ego_kit; }

// --- system engineers

void SYSTEM_ENGINEER_CLASS::set_duty(int code) {
    // The dead take no duty, so this has to come before any change of duty or target.
    if (flags() & person_dead) return;
    static constexpr int decks[4] = {1, 16, 31, 52};
    if (code == duty_code::on_station) {
        start_duty(*this, code, 30);
    } else if (code == duty_code::none) {
        start_duty(*this, code, 11);
    } else if (code < duty_code::repair_deck_first) {
        // For these codes the duty is itself the component index. The place to go depends on where
        // that component is, so the target is looked up rather than given to start_duty, and the
        // remembered duties are cleared here by hand.
        duty = static_cast<int16_t>(code);
        previous_duty = earlier_duty = -1;
        set_target_to_component(code);
    } else if (code <= duty_code::repair_deck_last) {
        start_duty(*this, code, decks[code - duty_code::repair_deck_first]);
    } else {
        PERSON_CLASS::set_duty(code);
    }
}

void SYSTEM_ENGINEER_CLASS::update() {
    if (ignores_update(state)) return;
    if (duty < 743 && location && arrived(*this)) {
        if (duty >= 0 && duty < duty_code::repair_deck_first) {
            // A true result ends the duty and sends the engineer back to station; until then the
            // same component is worked on at each update.
            if (location->repair_component(duty)) set_duty(duty_code::on_station);
        } else if (duty >= duty_code::repair_deck_first && duty <= duty_code::repair_deck_last) {
            location->decontaminate(location_contaminated);
            // The duty code stays while the target moves on, so the engineer goes from one
            // contaminated place to the next until none is found.
            if (LOCATION* next = location->find_by_flags(location_contaminated)) set_target(next->get_id());
        }
    }
    PERSON_CLASS::update();
}

int SYSTEM_ENGINEER_CLASS::home_location(int i) const { return home_in(engineer_homes, i); }

bool SYSTEM_ENGINEER_CLASS::can_enter(const LOCATION* where) const {
    // On a repair duty the target itself is open to the engineer even if the general rules would
    // refuse it. Any other place, including those on the way, is still judged by PERSON_CLASS.
    if (where && duty < 743 && where->get_id() == target_id) return true;
    return PERSON_CLASS::can_enter(where);
}

void SYSTEM_ENGINEER_CLASS::add_flags(int bits) {
    // Holds only when radiation is the sole flag passed; combined with another bit, the whole set
    // goes through.
    if (duty < 743 && bits == person_radiated) return;
    PERSON_CLASS::add_flags(bits);
}

// Each spare adds one to a count, so the same kind can come up more than once. A random value at
// half of rand_max gives 83 + 5 = 88.
void SYSTEM_ENGINEER_CLASS::reset(int person_type) {
    init(person_type, false);
    give_kit(*this, system_engineer_kit);
    // Five spare parts of the ore and raw kinds, 83..93 (94 only on the
    // generator's maximum).
    for (int i = 0; i < 5; ++i) ++items[83 + 11 * crt::rand() / crt::rand_max];
}

// --- flight engineers

void FLIGHT_ENGINEER_CLASS::set_duty(int code) {
    // The sixteen readying codes lead to sixteen consecutive locations, each the code less 734, so
    // that constant must change together with readying_first.
    if (code == duty_code::on_station) start_duty(*this, code, 32);
    else if (code == duty_code::none) start_duty(*this, code, 11);
    else if (code >= duty_code::readying_first && code < duty_code::readying_first + 16)
        start_duty(*this, code, code - 734);
    else PERSON_CLASS::set_duty(code);
}

void FLIGHT_ENGINEER_CLASS::update() {
    if (ignores_update(state)) return;
    PERSON_CLASS::update();
}

int FLIGHT_ENGINEER_CLASS::home_location(int i) const { return home_in(engineer_homes, i); }

void FLIGHT_ENGINEER_CLASS::reset(int person_type) {
    init(person_type, false);
    give_kit(*this, flight_engineer_kit);
}

// --- medics

void MEDIC_CLASS::set_duty(int code) {
    if (code == duty_code::on_station) start_duty(*this, code, 17);
    else if (code == duty_code::none) start_duty(*this, code, 9);
    else PERSON_CLASS::set_duty(code);
}

void MEDIC_CLASS::update() {
    if (ignores_update(state)) return;
    if (location) {
        // Treating depends on the place and not on the duty, and it comes before searching: a
        // searching medic moves on only when nobody here needs help or the place is off limits for
        // treatment.
        if ((location->flags() & location_wounded) && !off_ship(location_id)) treat();
        else if (duty == duty_code::searching && arrived(*this)) search_onward(*this, location_wounded);
    }
    PERSON_CLASS::update();
}

// Medics share the pilots' list, whose first entry, 9, is also where they go off duty.
int MEDIC_CLASS::home_location(int i) const { return home_in(pilot_homes, i); }

void MEDIC_CLASS::treat() {
    advise_if_on_station(6, 342, 6);
    if (!location) return;
    int n = 0;
    location->persons().for_each([&](const PERSON_CLASS* p) { n += p->health < 100 ? 1 : 0; });
    if (n == 0) return;
    // k is how many of the wounded are passed over. With four wounded and k = 1, the first in the
    // list is skipped and the other three each get their own healing draw; k = 0 treats them all.
    const int k = draw(static_cast<float>(n));
    int i = 0;
    location->persons().for_each([&](PERSON_CLASS* p) {
        if (p->health >= 100) return;
        if (i++ >= k) p->set_healing(draw(10, 5));
    });
}

void MEDIC_CLASS::reset(int person_type) {
    init(person_type, false);
    give_kit(*this, medic_kit);
}

// --- marines

void MARINE_CLASS::set_duty(int code) {
    if (code == duty_code::on_station || code == duty_code::ready_to_deploy) {
        start_duty(*this, code, 6);
    } else if (code == duty_code::searching) {
        duty = static_cast<int16_t>(code);
        previous_duty = earlier_duty = -1;
        // A marine still on the way keeps the present target and starts searching from there; one
        // who has arrived moves on at once.
        if (arrived(*this)) search_onward(*this, location_hostiles);
    } else if (code == duty_code::preparing_for_combat) {
        start_duty(*this, code, 54);
        // -1 means the preparation is ordered but not begun. A count already running is kept, so
        // repeating the order does not start it over.
        if (prep_minutes == 0) prep_minutes = -1;
    } else {
        PERSON_CLASS::set_duty(code);
    }
}

// Going off duty sets the target to location 10 directly and leaves the remembered duties alone;
// all other codes take the general marine path.
void MARINE_CLASS::kind_set_duty(int code) {
    if (code == duty_code::none) {
        duty = static_cast<int16_t>(code);
        set_target(10);
    } else {
        MARINE_CLASS::set_duty(code);
    }
}

int MARINE_CLASS::home_location(int i) const { return home_in(marine_homes, i); }

void MARINE_CLASS::reset(int person_type) {
    init(person_type, false);
    prep_minutes = 0;
    give_kit(*this, kit());
}

void MARINE_CLASS::make_ready() {
    add_flags(person_ready);
    field_ration = 1;
}

bool MARINE_CLASS::stand_down() {
    clear_flags(person_ready);
    // Read before it is cleared, so the caller learns whether the ration was still unused.
    const bool had = field_ration != 0;
    field_ration = 0;
    return had;
}

void MARINE_CLASS::update() {
    if (!location) {
        PERSON_CLASS::update();
        return;
    }
    const int L = location->flags();
    // Hostiles take precedence over any duty. During a fight the switch below is not reached, so a
    // preparation count stands still.
    if ((L & location_hostiles) && !off_ship(location_id)) {
        fight();
        PERSON_CLASS::update();
        return;
    }
    switch (duty) {
    case duty_code::searching:
        if (arrived(*this)) search_onward(*this, location_hostiles);
        break;
    case duty_code::away_at_site:
        // One ration takes off 480 minutes of hunger: 500 becomes 20 and the ration is used up.
        if (hunger_minutes >= 480 && field_ration > 0) {
            hunger_minutes = static_cast<uint16_t>(hunger_minutes - 480);
            --field_ration;
        }
        break;
    case duty_code::medibay:
    case duty_code::detention:
    case duty_code::none:
        prep_minutes = 0;
        // A marine still marked ready goes to location 54 first and stands down there. The detour
        // replaced the target, so set_duty is then called with the unchanged duty to choose its
        // place again.
        if (state & person_ready) {
            if (location_id == 54) {
                location->action(2);
                stand_down();
                set_duty(duty);
            } else if (target_id != 54) {
                set_target(54);
            }
        }
        break;
    case duty_code::preparing_for_combat:
        if (L & location_combat_kits) {
            // The first update turns -1 into 15 and at once into 14, so the fifteenth reaches 0
            // and makes the marine ready.
            if (prep_minutes == -1) prep_minutes = 15;
            if (prep_minutes > 0) --prep_minutes;
            if (prep_minutes == 0 && (location->flags() & location_combat_kits)) {
                location->action(1);
                make_ready();
                // A remembered duty means that the preparation interrupted something, which is now
                // resumed; otherwise the marine waits ready to deploy.
                if (previous_duty != -1) pop_duty();
                else set_duty(duty_code::ready_to_deploy);
            }
        }
        break;
    default:
        // On the remaining duties marines prepare unasked, provided a combat officer with skill 35
        // or more is on station. The duty is pushed, not set, so that the present one can be
        // resumed afterwards.
        if (!(state & (person_ordered | person_ready))) {
            const PERSON_CLASS* combat_officer = gamer ? gamer->person(5) : nullptr;
            if (combat_officer && combat_officer->duty == duty_code::on_station && combat_officer->skill >= 35) {
                if (LOCATION* bay = location->find_by_flags(location_combat_kits))
                    push_duty(duty_code::preparing_for_combat, bay->get_id());
            }
        }
        break;
    }
    PERSON_CLASS::update();
}

int MARINE_CLASS::fight() {
    if (!location) return 0;
    int n = 0;
    location->persons().for_each([&](const PERSON_CLASS* p) { n += (p->flags() & person_hostile) ? 1 : 0; });
    if (n == 0) return 0;
    // Splits the locations into four sections with limits 12, 24 and 56. Location 30 falls in
    // section 2 and raises advisory 305.
    const int section = location_id < 12 ? 0 : location_id < 24 ? 1 : location_id < 56 ? 2 : 3;
    // The mark is set with the first alert, so further fights in that section stay quiet until it
    // is cleared elsewhere.
    if (gamer && gamer->hostile_alerts[section] == 0) {
        gamer->hostile_alerts[section] = 1;
        advise_if_on_station(5, 303 + section, 5);
    }
    const int k = draw(static_cast<float>(n));
    PERSON_CLASS* hostile = nullptr;
    int i = 0;
    location->persons().for_each([&](PERSON_CLASS* p) {
        if (!(p->flags() & person_hostile)) return;
        // Counts only the hostiles, so exactly the one numbered k is struck; the others in the
        // room are left alone.
        if (i++ == k) hostile = p;
    });
    if (!hostile) return 0;
    hostile->take_damage(draw(25, 5));
    // A kill has one chance in five of also yielding a prisoner. That is a separate person in a
    // free prisoner slot, hurt by a draw of its own and put in detention; 255 means no slot is
    // free.
    if ((hostile->flags() & person_dead) && crt::rand() % 5 == 0 && gamer) {
        const int p = gamer->find_free_prisoner_slot(location_id);
        if (p != 255) {
            PERSON_CLASS* prisoner = gamer->person(p);
            prisoner->take_damage(draw(30, 30));
            prisoner->set_duty(duty_code::detention);
        }
    }
    return 1;
}

void MARINE_CLASS::take_damage(int amount) {
    // About one hit in 25 destroys the ration, and stand_down then returns false.
    if (one_in(25)) field_ration = 0;
    PERSON_CLASS::take_damage(amount);
}

int MARINE_CLASS::on_event(int event) {
    // Event 1 only asks for the count, and the answer may be -1 for a preparation not yet begun.
    if (event == 1) return prep_minutes;
    if (event == 7) {
        if (location && (location->flags() & location_combat_kits)) {
            // Takes four minutes off but stops at 0: 10 becomes 6 and 3 becomes 0. Neither 0 nor
            // -1 is touched, so a preparation not yet begun still gets its full 15.
            if (prep_minutes > 3) prep_minutes = static_cast<int8_t>(prep_minutes - 4);
            else if (prep_minutes > 0) prep_minutes = 0;
        }
        return 0;
    }
    return PERSON_CLASS::on_event(event);
}

void MARINE_CLASS::save(byte_writer& out) const {
    // Stored as an unsigned byte, so -1 is written as 255; the cast in load turns it back.
    out.u8(static_cast<uint8_t>(prep_minutes));
    out.u8(field_ration);
    PERSON_CLASS::save(out);
}

std::string MARINE_CLASS::load(byte_reader& in) {
    if (in.remaining() < marine_record_bytes) return "marine record: cut short";
    prep_minutes = static_cast<int8_t>(in.u8());
    field_ration = in.u8();
    return PERSON_CLASS::load(in);
}

std::span<const kit_item> marine_kit(int type) {
    // The number in a kit's name is not always the type: type 1 gets marine2_kit and type 2
    // marine1_kit, while 3 to 7 match. Other types get an empty kit, for which give_kit does
    // nothing.
    static const std::span<const kit_item> kits[8] = {{},          marine2_kit, marine1_kit, marine3_kit,
                                                      marine4_kit, marine5_kit, marine6_kit, marine7_kit};
    return type >= 1 && type <= 7 ? kits[type] : std::span<const kit_item>{};
}

// --- reset by class

void reset_person(PERSON_CLASS* p, int person_type) {
    if (!p) return;
    // Pilots and the alter ego are officers too, so they match this first test. The object's class
    // decides the branch, and person_type is only passed on.
    if (auto* o = dynamic_cast<OFFICER_CLASS*>(p)) o->reset(person_type);
    else if (auto* s = dynamic_cast<SYSTEM_ENGINEER_CLASS*>(p)) s->reset(person_type);
    else if (auto* f = dynamic_cast<FLIGHT_ENGINEER_CLASS*>(p)) f->reset(person_type);
    else if (auto* m = dynamic_cast<MEDIC_CLASS*>(p)) m->reset(person_type);
    else if (auto* r = dynamic_cast<MARINE_CLASS*>(p)) r->reset(person_type);
    else if (auto* g = dynamic_cast<GUEST_CLASS*>(p)) g->admit(person_type, "");
    else if (auto* e = dynamic_cast<EMPTY_PRISONER_CLASS*>(p)) e->reset_empty(person_type);
    else p->init(person_type, false);
}
