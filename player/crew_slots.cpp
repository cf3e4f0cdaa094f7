/*
 * Fills personnel slots with arriving visitors and answers questions about whoever holds a slot:
 * duty, whereabouts, craft, name and status line. The slot ranges are fixed in the code: 0 the
 * player, 1 to 8 officers, 9 to 16 pilots, 17 to 116 engineers, medics and marines, 117 to 236
 * visitors. An arrival goes from free_slot through the person's own set-up to place_arrival, which
 * can still refuse it. Shuttle, vehicle and transporter crews are found through find_crew, which
 * counts earlier duties as well as the current one. assign_search_teams runs last in this chain,
 * sizing the marine search by the escapees and intruders counted here.
 */
#include <cstdio>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/crew_classes.h"
#include "player/gamer.h"
#include "player/hostiles.h"
#include "player/rota.h"
#include "player/officer_slots.h"

namespace {

using officer_slots::no_slot;

// The first slot of first..first+39 whose person is vacant, else the first dead one.
int free_slot(const GAMER_CLASS& g, int first) {
    // The outer pass makes a vacancy anywhere in the range win before a dead person is replaced.
    // With slot 117 dead and slot 140 vacant, 140 is returned.
    for (int bit : {int{person_vacant}, int{person_dead}}) {
        for (int slot = first; slot < first + 40; ++slot) {
            const PERSON_CLASS* p = g.person(slot);
            if (p && (p->flags() & bit)) return slot;
        }
    }
    return no_slot;
}

// Places an arrival that was just set up in `slot`: aboard, or at a site
// off the ship. An empty placeholder comes back dead from its set-up: the
// kind has no more room, nobody arrives and the result is 255.
int place_arrival(GAMER_CLASS& g, int slot, int location_id, int duty_aboard) {
    PERSON_CLASS* p = g.person(slot);
    if (!p->is_alive()) return no_slot;
    object_list<LOCATION>* list = g.location_list();
    // Ids below 1001 index the location list. Ids from 1001 on are sites: the person then stands
    // in list entry 107, the site number is kept in the person, and the duty asked for aboard is
    // not used.
    if (location_id < 1001) {
        if (LOCATION* where = list ? list->item_at(location_id) : nullptr) p->enter_location(where);
        p->set_duty(duty_aboard);
        return slot;
    }
    if (LOCATION* planet = list ? list->item_at(107) : nullptr) p->enter_location(planet);
    p->set_duty(duty_code::away_at_site);
    p->site = static_cast<int16_t>(location_id);
    return slot;
}

}  // namespace

int GAMER_CLASS::find_free_guest_slot(const char* guest_name, int location_id) {
    const int slot = free_slot(*this, 117);
    if (slot == no_slot) return slot;
    // The slot must hold a guest object, because only that class has admit with a name. Another
    // class in the slot counts as no room.
    auto* guest = dynamic_cast<GUEST_CLASS*>(person(slot));
    if (!guest) return no_slot;
    guest->admit(slot, guest_name);
    return place_arrival(*this, slot, location_id, duty_code::none);
}

int GAMER_CLASS::find_free_prisoner_slot(int location_id) {
    const int slot = free_slot(*this, 157);
    if (slot == no_slot) return slot;
    // The slot number is handed on as the person type. is_aboard relies on the two being equal
    // when it looks a person up by type.
    person(slot)->init(slot, false);
    return place_arrival(*this, slot, location_id, duty_code::none);
}

int GAMER_CLASS::find_free_intruder_slot(int location_id) {
    const int slot = free_slot(*this, 197);
    if (slot == no_slot) return slot;
    person(slot)->init(slot, false);
    // An intruder aboard starts with the escaped duty, where a prisoner starts with none, so
    // escapees_step lets him move and steal craft from the start.
    return place_arrival(*this, slot, location_id, duty_code::escaped);
}

// --- slot operations (255 means no slot)

int GAMER_CLASS::person_flags(int slot) const { return slot == no_slot ? person_vacant : person(slot)->flags(); }

int GAMER_CLASS::person_duty(int slot) const { return slot == no_slot ? duty_code::none : person(slot)->duty; }

void GAMER_CLASS::set_person_duty(int slot, int duty) {
    if (slot != no_slot) person(slot)->set_duty(duty);
}

void GAMER_CLASS::clear_person_duty(int slot) { set_person_duty(slot, duty_code::none); }

// Death of the player has to pass through here, since killing the person object directly leaves
// the game status unchanged.
void GAMER_CLASS::kill_person(int slot) {
    if (slot == no_slot) return;
    person(slot)->kill();
    if (slot == 0) status = 2;  // killed in action
}

void GAMER_CLASS::start_healing(int slot) {
    // An empty placeholder overrides set_healing to do nothing, so a slot without a crew member is
    // unaffected.
    if (slot != no_slot) person(slot)->set_healing(25);
}

void GAMER_CLASS::cure_person(int slot) {
    if (slot != no_slot) person(slot)->cure_infection();
}

uint32_t GAMER_CLASS::person_colour(int slot) const { return person(slot)->colour(); }

void GAMER_CLASS::place_person(int slot, int location_id) {
    object_list<LOCATION>* list = location_list();
    LOCATION* where = list ? list->item_at(location_id) : nullptr;
    // An unknown location returns before the person is taken out of the old one, so a failed move
    // leaves him where he was.
    if (!where) return;
    // A person stands in one location at a time.
    PERSON_CLASS* p = person(slot);
    if (LOCATION* from = p->get_location()) from->remove_person(p);
    where->add_person(p);
}

void GAMER_CLASS::dismiss_visitor(int slot) {
    // Guests have a dismissal of their own; a prisoner or intruder simply has the slot vacated.
    if (auto* guest = dynamic_cast<GUEST_CLASS*>(person(slot))) guest->dismiss();
    else person(slot)->vacate();
}

void GAMER_CLASS::vacate_slot(int slot) { person(slot)->vacate(); }

// --- counts

int GAMER_CLASS::count_alive(int first, int count) const {
    // Each slot in the range must hold a person object; placeholders are fine because they are
    // dead and add nothing.
    int n = 0;
    for (int slot = first; slot < first + count; ++slot) n += person(slot)->is_alive() ? 1 : 0;
    return n;
}

// The nine slots are the player in slot 0 and the eight officers after him.
int GAMER_CLASS::count_officers() const { return count_alive(0, 9); }
int GAMER_CLASS::count_pilots() const { return count_alive(9, 8); }
int GAMER_CLASS::count_system_engineers() const { return count_alive(17, 20); }
int GAMER_CLASS::count_flight_engineers() const { return count_alive(37, 20); }
int GAMER_CLASS::count_medics() const { return count_alive(57, 20); }
int GAMER_CLASS::count_marines() const { return count_alive(77, 40); }
int GAMER_CLASS::count_guests() const { return count_alive(117, 40); }
int GAMER_CLASS::count_prisoners() const { return count_alive(157, 40); }

// Presence is decided by searching from location 3 for the person type, which is the slot number,
// and not by the person's own location_id. The vacant and the dead are ruled out first.
bool GAMER_CLASS::is_aboard(int slot) const {
    const PERSON_CLASS* p = person(slot);
    if (!p || (p->flags() & (person_vacant | person_dead))) return false;
    object_list<LOCATION>* list = location_list();
    LOCATION* ship = list ? list->item_at(3) : nullptr;
    return ship && ship->find_holding_person_type(slot) != nullptr;
}

// Covers guests and prisoners, slots 117 to 196. Intruders also carry the escaped duty but are
// counted separately, so that nobody is counted twice.
int GAMER_CLASS::count_escapees() const {
    int n = 0;
    for (int slot = 117; slot < 197; ++slot)
        if (person(slot)->duty == duty_code::escaped && is_aboard(slot)) ++n;
    return n;
}

int GAMER_CLASS::count_intruders() const {
    int n = 0;
    // Presence alone makes an intruder count; his duty is not looked at.
    for (int slot = 197; slot < 237; ++slot) n += is_aboard(slot) ? 1 : 0;
    return n;
}

// --- crew searches

namespace {

// A person sent to other work or off duty keeps a claim on his craft as long as its duty is among
// the two remembered ones.
bool holds_duty(const PERSON_CLASS& p, int duty) {
    return p.duty == duty || p.previous_duty == duty || p.earlier_duty == duty;
}

bool hostile_in(const PERSON_CLASS& p, int location_id) {
    return (p.flags() & person_hostile) && p.location_id == location_id;
}

}  // namespace

// n picks the n-th match from 0 and falls only on a match, because the tests before it stop the
// expression early. With matches in slots 12, 80 and 91 and n = 1, slot 12 lowers n to 0 and slot
// 80 is returned.
int GAMER_CLASS::find_crew(int n, bool (*matches)(const PERSON_CLASS&, int), int key) const {
    // An empty slot (a state without its crew) matches nothing.
    for (int slot = 0; slot < personnel_slot_count; ++slot)
        if (const PERSON_CLASS* p = person(slot); p && matches(*p, key) && n-- == 0) return slot;
    return no_slot;
}

int GAMER_CLASS::find_sc_crew(int s, int n) const {
    // The lambdas capture nothing so that they convert to a plain function pointer; the craft
    // number reaches them through key. Shuttle s has its cabin at location 75 + s, and a hostile
    // standing there counts as crew.
    return find_crew(
        n,
        [](const PERSON_CLASS& p, int sc) {
            return holds_duty(p, duty_code::shuttle_crew_first + sc) ||
                   holds_duty(p, duty_code::hijacked_shuttle_first + sc) || hostile_in(p, 75 + sc);
        },
        s);
}

int GAMER_CLASS::find_oc_crew(int o, int n) const {
    return find_crew(
        n,
        [](const PERSON_CLASS& p, int oc) {
            return holds_duty(p, duty_code::vehicle_crew_first + oc) || hostile_in(p, 91 + oc);
        },
        o);
}

int GAMER_CLASS::find_transporter_crew(int n) const {
    return find_crew(
        n, [](const PERSON_CLASS& p, int) { return holds_duty(p, duty_code::transporter); }, 0);
}

// The result is a pilot number and not a slot: the person in slot 12 gives 3. Pilots are asked
// before the player, who is reported as 253.
int GAMER_CLASS::find_fc_pilot(int f) const {
    // An empty slot (a state without its crew) holds no duty.
    for (int i = 0; i < 8; ++i)
        if (const PERSON_CLASS* p = person(9 + i); p && holds_duty(*p, duty_code::pilot_first + f)) return i;
    const PERSON_CLASS* self = person(0);
    return self && holds_duty(*self, duty_code::pilot_first + f) ? 253 : no_slot;
}

int GAMER_CLASS::fc_pilot_slot(int f) const { return find_fc_pilot(f); }

// The player is not searched here, so 253 cannot come back as it can for the pilot.
int GAMER_CLASS::find_fc_copilot(int f) const {
    for (int i = 0; i < 8; ++i)
        if (const PERSON_CLASS* p = person(9 + i); p && holds_duty(*p, duty_code::copilot_first + f)) return i;
    return no_slot;
}

int GAMER_CLASS::fc_copilot_slot(int f) const { return find_fc_copilot(f); }

// Tests only the one person find_fc_pilot names. Holding the duty is not enough: he must stand in
// the cabin, location 59 + f.
int GAMER_CLASS::fc_pilot_aboard(int f) const {
    const int found = find_fc_pilot(f);
    const PERSON_CLASS* p = found == no_slot ? nullptr : pilot(found);
    return p && p->location_id == 59 + f ? found : no_slot;
}

int GAMER_CLASS::fc_copilot_aboard(int f) const {
    const int found = find_fc_copilot(f);
    const PERSON_CLASS* p = found == no_slot ? nullptr : pilot(found);
    return p && p->location_id == 59 + f ? found : no_slot;
}

bool GAMER_CLASS::fc_has_hostile(int f) const { return find_crew(0, hostile_in, 59 + f) != no_slot; }

// Only the current duty counts, unlike for pilots, so an engineer sent elsewhere stops counting at
// once. The result is 0 to 19; add 37 for the slot.
int GAMER_CLASS::find_fc_engineer(int f, int n) const {
    for (int i = 0; i < 20; ++i)
        if (const PERSON_CLASS* p = person(37 + i); p && p->duty == duty_code::readying_first + f && n-- == 0) return i;
    return no_slot;
}

// --- texts

const char* GAMER_CLASS::person_status_text(int slot) const {
    // One buffer serves all calls, so a formatted text lasts only until the next call.
    static char text[96];
    const PERSON_CLASS* p = person(slot);
    const int state = p->flags();
    const int d = p->duty;
    auto word = [](const char* key) { return msgtree_lookup(key); };
    auto put = [&](const char* format, auto... values) {
        std::snprintf(text, sizeof text, format, values...);
        return text;
    };
    // A dead person whose cloning runs or is suspended gets past this test, so that the medibay
    // case below can show his progress from his health.
    if ((state & person_vacant) || ((state & person_dead) && !(state & (person_cloning | person_cloning_suspended))))
        return "- - - - -";
    if (d == duty_code::on_station) return word("PAPI_ONSTATION");
    // Craft duties come in runs of sixteen and are shown from 1: duty 745 gives FC1 and 760 gives
    // FC16.
    if (d >= 745 && d <= 760) return put("FC%d %s", d - 744, word("PAPI_PILOT"));
    if (d >= 761 && d <= 776) return put("FC%d %s", d - 760, word("PAPI_COPILOT"));
    if (d >= 777 && d <= 792) return put("FC%d %s", d - 776, word("PAPI_EVACPOD"));
    if (d >= 793 && d <= 808) return put("%s FC%d", word("PAPI_READYING"), d - 792);
    if (d == duty_code::transporter) return word("PAPI_TRANSPORTER");
    if (d >= 842 && d <= 857) return put("SC %d", d - 841);
    if (d == duty_code::searching) return word("PAPI_SEARCHING");
    if (d == duty_code::away_at_site) return put("%s", place_name(p->site));
    if (d == duty_code::medibay) {
        if (state & person_cloning) return put("%d%% %s", int{p->health}, word("PAPI_COMPLETE"));
        return word(state & person_cloning_suspended ? "PAPI_SUSPENDED" : "PAPI_MEDIBAY");
    }
    if (d == duty_code::detention) return word("PAPI_DETENTION");
    if (d == duty_code::escaped) return word("PAPI_ESCAPED");
    if (d >= 863 && d <= 878) return put("%s SC%d", word("PAPI_HIJACKED"), d - 862);
    if (d == duty_code::preparing_for_combat) {
        // on_event is not const, hence the cast; event 1 asks a marine for the preparation minutes
        // left.
        int m = const_cast<PERSON_CLASS*>(p)->on_event(1);
        if (m < 1) return word("PAPI_PREPFORCOMBAT");
        // With officer slot 5 on station the minutes are divided by five and rounded up: 12 gives
        // (12 + 4) / 5 = 3.
        if (officer_skill_on_station(5) >= 0) m = (m + 4) / 5;
        return put("%s %d MIN%s", word("PAPI_READYIN"), m, m >= 2 ? "S" : "");
    }
    if (d == duty_code::ready_to_deploy) return word("PAPI_READYTODEPLOY");
    if (d == duty_code::awaiting_extraction) return word("PAPI_EXTRACT");
    if (d >= 883 && d <= 898) return put("OC %d", d - 882);
    if (d == duty_code::none) return put("%s", p->get_location() ? p->get_location()->name() : "");
    // A repair duty is the number of the component worked on, so ranges of components name the
    // deck. The tests depend on their order: each range begins where the one before ended, and
    // duty none must already be dealt with.
    if (d < 12 || d == 738) return word("PAPI_REPAIRSDECK1");
    if (d < 24 || d == 739) return word("PAPI_REPAIRSDECK2");
    if (d < 56 || d == 740) return word("PAPI_REPAIRSDECK3");
    if (d < 65 || d == 741) return word("PAPI_REPAIRSDECK4");
    // Each FC owns 16 component numbers from 65, each SC 12 from 321 and each OC 14 from 513. Duty
    // 81 gives (81 - 65) / 16 + 1 = FC2, and duty 333 gives SC2.
    if (d <= 320) return put("%s FC%d", word("PAPI_REPAIRSON"), (d - 65) / 16 + 1);
    if (d <= 512) return put("%s SC%d", word("PAPI_REPAIRSON"), (d - 321) / 12 + 1);
    if (d <= 736) return put("%s OC%d", word("PAPI_REPAIRSON"), (d - 513) / 14 + 1);
    return word("PAPI_STATUSUKNOWN");
}

const char* GAMER_CLASS::person_name(int slot) const {
    static char text[64];
    if (slot == 0) {
        // The precision limits the read to the array, so a name that fills it without an end mark
        // is still printed correctly.
        std::snprintf(text, sizeof text, "%.*s", static_cast<int>(sizeof name), name);
        return text;
    }
    if (slot >= 1 && slot <= 16) {
        const auto* officer = dynamic_cast<const OFFICER_CLASS*>(person(slot));
        return officer ? officer->name() : "";
    }
    if (slot >= 117 && slot <= 156) {
        const auto* guest = dynamic_cast<const GUEST_CLASS*>(person(slot));
        return guest ? guest->name : "";
    }
    struct kind {
        int first;
        const char* key;
    };
    static constexpr kind kinds[] = {{17, "PAPI_SE"},     {37, "PAPI_FE"},       {57, "PAPI_MEDIC"},
                                     {77, "PAPI_MARINE"}, {157, "PAPI_PRISONER"}, {197, "PAPI_INTRUDER"}};
    // The highest start not above the slot wins: slot 80 passes 197 and 157, stops at 77 and
    // becomes marine #4. Guests are handled earlier because they would otherwise be numbered on as
    // marines.
    for (int i = 5; i >= 0; --i) {
        if (slot >= kinds[i].first) {
            std::snprintf(text, sizeof text, "%.40s #%d", msgtree_lookup(kinds[i].key), slot - kinds[i].first + 1);
            return text;
        }
    }
    return "";
}

// --- the combat officer's search teams

void GAMER_CLASS::assign_search_teams() {
    // The rota sorts the forty marines into classes: 1 and 2 search, 3 and 4 are on station, 5 and
    // 6 are off duty, with the odd number of each pair for the tired. assign gives the duty and
    // moves the marine to the class named last, which is what lets the loops below end.
    crew_rota rota(
        *this, 77, 40, [](int d) { return d == duty_code::searching; },
        [](int d) {
            return d == duty_code::on_station || d == duty_code::preparing_for_combat || d == duty_code::ready_to_deploy;
        });
    auto in_class = [&](int c) { return rota.in_class(c); };
    auto drawn = [&](int c) { return rota.drawn(c); };
    auto assign = [&](int k, int duty, int c) { rota.assign(k, duty, c); };
    // Taken before any change and with the tired included, so a mere change of shift is not
    // reported as a new search.
    const int searchers_before = in_class(1) + in_class(2);
    // Tired searchers are relieved by fit marines on station, then off duty.
    for (int relief : {4, 6}) {
        while (in_class(1) > 0 && in_class(relief) > 0) {
            const int tired = drawn(1);
            assign(drawn(relief), duty_code::searching, 2);
            assign(tired, duty_code::none, 5);
        }
    }
    // Tired searchers without relief are sent off as well; the team may shrink to nothing here
    // before it is filled up again.
    for (int k = 0; k < 40; ++k)
        if (rota.class_of(k) == 1) assign(k, duty_code::none, 5);
    const int escapees = count_escapees(), intruders = count_intruders();
    // One escapee or intruder is enough to call for five searchers. With none, fit marines already
    // searching are not recalled here.
    const int needed = escapees + intruders >= 1 ? 5 : 0;
    // Marines on station are used before those off duty, and the break ends the loop when no fit
    // marine is left to reach five.
    while (in_class(2) < needed) {
        if (in_class(4) > 0) assign(drawn(4), duty_code::searching, 2);
        else if (in_class(6) > 0) assign(drawn(6), duty_code::searching, 2);
        else break;
    }
    for (int k = 0; k < 40; ++k)
        if (rota.class_of(k) == 3) assign(k, duty_code::none, 5);
    while (in_class(4) < 10 && in_class(6) > 0) assign(drawn(6), duty_code::on_station, 4);

    // The combat officer's reports, each once until its cause is gone.
    auto report = [&](int id, bool now, bool gone) {
        // When neither condition holds, nothing is sent and the report is not rearmed.
        if (now) advise(id, 5);
        else if (gone) rearm(id);
    };
    // Counted after the reassignment, so reports 301 and 302 describe the team as it now stands.
    const int fit = in_class(2);
    report(299, escapees >= 1, escapees == 0);
    report(300, intruders >= 1, intruders == 0);
    report(301, searchers_before == 0 && fit > 0, fit == 0);
    report(302, needed > 0 && fit == 0, fit > 0);
}
