// The officers' department checks: each officer at his post reports coming
// on and going off station once, and keeps his department: the comms
// officer the craft communications, the tactical officer the intruder power
// cut, the combat officer troop supplies and marine drills, the medical
// officer supplies, life support, contamination, his medics' rota and the
// crew's fatigue, the chief engineer fuel, his engineers' rota and the next
// repair, the research engineer the special devices.
#include <algorithm>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/crew_classes.h"
#include "player/gamer.h"
#include "player/rota.h"
#include "player/officer_slots.h"

// The clock minute the current half hour of the fatigue survey counts from; negative until the
// first survey call sets it.
int32_t fatigue_survey_mark = -1;

namespace {

using namespace officer_slots;

// A supply ladder: `empty` at 0, `low` up to `low_limit`, `short_of` up to
// `short_limit`; each rung re-arms the ones below it.
void ladder(GAMER_CLASS& g, int count, int empty, int low, int short_of, int low_limit, int short_limit, int category) {
    // With limits 24 and 49, a count of 0 advises `empty`, 1 to 24 `low`, 25 to 49 `short_of`, and
    // 50 or more re-arms all three. A fall from 30 to 10 re-arms only `empty`; `short_of` waits
    // until the count is above its limit.
    if (count <= 0) {
        g.advise(empty, category);
        return;
    }
    g.rearm(empty);
    if (count <= low_limit) {
        g.advise(low, category);
        return;
    }
    g.rearm(low);
    if (count <= short_limit) {
        g.advise(short_of, category);
        return;
    }
    g.rearm(short_of);
}

// Whether the advisory was queued by this call.
bool advise_now(GAMER_CLASS& g, int id, int category) {
    if (g.check_exists(id, 0, 0)) return false;
    g.advise(id, category);
    return true;
}

// The same border as component_record::update_state, where 90 and up is operational. A destroyed
// component counts as damaged too, so callers that tell the two apart test is_destroyed first.
bool damaged(const component_record& c) { return c.condition < 90; }

}  // namespace

// --- the officers

namespace {

enum class watch { none, on_duty, off_duty };

// One officer's station: the location he must stand in, and the advisory ids for coming on and
// going off. `slot` is also the category his reports are filed under.
struct post {
    int slot, location, on, off;
};

// The officer's watch: nothing while he is dead or on another duty.
watch watch_of(const PERSON_CLASS* p) {
    if (!p || !p->is_alive()) return watch::none;
    if (p->duty == duty_code::on_station) return watch::on_duty;
    if (p->duty == duty_code::none) return watch::off_duty;
    return watch::none;
}

// Reports coming on station at the post, or going off, once each way.
void post_pair(GAMER_CLASS& g, const post& at, watch w, bool at_post) {
    // The two ids re-arm each other: once the coming-on report exists, a later pass on duty
    // re-arms the going-off one, and the other way round. An officer on duty but not yet at his
    // post matches neither branch, so nothing is reported until he arrives.
    if (w == watch::on_duty && at_post) {
        if (g.check_exists(at.on, 0, 0)) g.rearm(at.off);
        else g.advise(at.on, at.slot);
    } else if (w == watch::off_duty) {
        if (g.check_exists(at.off, 0, 0)) g.rearm(at.on);
        else g.advise(at.off, at.slot);
    }
}

}  // namespace

void GAMER_CLASS::department_checks() {
    // Indexed by officer slot, so the row order must follow the slot numbers; row 0 is a filler
    // that `order` must not reach.
    static constexpr post posts[9] = {{0, 0, 0, 0},        {1, 30, 444, 443}, {2, 3, 164, 163},
                                      {3, 3, 200, 199},    {4, 3, 183, 182},  {5, 6, 310, 309},
                                      {6, 17, 355, 354},   {7, 18, 482, 481}, {8, 3, 273, 272}};
    static constexpr int order[8] = {flight_officer, navigations_officer, comms_officer, tactical_officer,
                                     combat_officer, medical_officer,    chief_engineer, research_engineer};
    const AssetClass* a = asset_class();
    for (int slot : order) {
        PERSON_CLASS* officer = person(slot);
        const watch w = watch_of(officer);
        if (!officer || !officer->is_alive()) continue;
        const post& at = posts[slot];
        const bool at_post = officer->location_id == at.location;
        // Most department work needs both the duty and the right location; the cases that use `w`
        // alone go on wherever the officer stands.
        const bool working = w == watch::on_duty && at_post;
        switch (slot) {
        case comms_officer:
            post_pair(*this, at, w, at_post);
            if (working) {
                // Without an asset there are no craft and the loops below do nothing. The cap of
                // 16 keeps the index within the craft arrays, which next_repair_target walks to
                // the same bound.
                const int fcs = a ? std::min(a->fc_count(), 16) : 0;
                const int scs = a ? std::min(a->sc_count(), 16) : 0;
                const int ocs = a ? std::min(a->oc_count(), 16) : 0;
                for (int f = 0; f < fcs; ++f) {
                    if (fc[f].status == craft_deployed && fc[f].components[4].is_destroyed()) advise(196, 3);
                    else rearm(196);
                }
                for (int s = 0; s < scs; ++s) {
                    if (sc[s].status == craft_deployed && sc[s].components[2].is_destroyed()) advise(197, 3);
                    else rearm(197);
                }
                for (int o = 0; o < ocs; ++o) {
                    if (oc[o].status == craft_deployed && oc[o].components[3].is_destroyed()) advise(198, 3);
                    else rearm(198);
                }
            }
            break;
        case tactical_officer:
            post_pair(*this, at, w, at_post);
            if (w == watch::on_duty && officer->skill >= 45) {
                if (count_intruders() > 0) {
                    // The cut happens once per incursion. The flag drops on the first pass with
                    // intruders and rises only when none are left, so power turned back on while
                    // they are still aboard is not cut again.
                    if (intruder_shutdown_armed) {
                        intruder_shutdown_armed = 0;
                        // The index is checked against 19 before it is used on `power`.
                        if (a && a->power_index(14) < 19) power[a->power_index(14)] = 0;
                    }
                } else {
                    intruder_shutdown_armed = 1;
                }
            }
            break;
        case combat_officer:
            // Needs only a living combat officer, on duty or not.
            if (count_intruders() == 0)
                for (uint8_t& alert : hostile_alerts) alert = 0;
            if (working) {
                // None left advises 298, 1 to 9 advises 297, and 10 or more re-arms both. At 0 the
                // lower warning is left as it was.
                if (items[6] == 0) {
                    advise(298, 5);
                } else {
                    rearm(298);
                    if (items[6] < 10) advise(297, 5);
                    else rearm(297);
                }
            }
            post_pair(*this, at, w, at_post);
            if (working) {
                // Slots 77 to 116. The cast passes over an empty slot or a person of another
                // class.
                for (int m = 77; m < 117; ++m)
                    if (auto* marine = dynamic_cast<MARINE_CLASS*>(person(m)); marine && marine->is_preparing())
                        marine->on_event(7);
                assign_search_teams();
            }
            break;
        case medical_officer:
            if (working) medical_checks(officer->skill);
            post_pair(*this, at, w, at_post);
            if (working && officer->skill > 15) medic_rota();
            // Runs wherever he stands and at any skill, unlike the rota above.
            if (w == watch::on_duty) fatigue_survey();
            break;
        case chief_engineer:
            if (working) {
                ladder(*this, items[71], 432, 429, 426, 24, 49, 1);
                ladder(*this, items[67], 433, 430, 427, 24, 49, 1);
                if (a && a->has_system(20)) ladder(*this, items[58], 434, 431, 428, 24, 49, 1);
            }
            post_pair(*this, at, w, at_post);
            if (working) engineer_rota();
            break;
        case research_engineer:
            post_pair(*this, at, w, at_post);
            if (working) special_device_checks(officer->skill);
            break;
        default:
            post_pair(*this, at, w, at_post);
            break;
        }
    }
}

void GAMER_CLASS::medical_checks(int skill) {
    // What he notices grows with skill: supplies from 25, deck contamination from 65, the
    // component checks at any level.
    if (skill > 24) {
        ladder(*this, items[26], 324, 323, 322, 24, 99, 6);
        ladder(*this, items[25], 327, 326, 325, 2, 5, 6);
        ladder(*this, items[38], 330, 329, 328, 2, 5, 6);
    }
    if (components[23].is_destroyed()) {
        advise(331, 6);
    } else if (check_exists(331, 0, 0)) {
        // Removing the check is what makes the recovery message a single one: on the next pass 331
        // no longer exists and the branch is skipped.
        remove_check(331, 0, 0);
        queue_message(6, 332);
    }
    bool life_support = false;
    // advise_now stands left of the || so that it runs even when the flag is already true;
    // swapped, the second system's advisory would be skipped. 340 follows only on a pass that
    // queued a new one.
    if (components[14].is_destroyed()) life_support = advise_now(*this, 337, 6) || life_support;
    else if (damaged(components[14])) life_support = advise_now(*this, 336, 6) || life_support;
    if (components[5].is_destroyed()) life_support = advise_now(*this, 339, 6) || life_support;
    else if (damaged(components[5])) life_support = advise_now(*this, 338, 6) || life_support;
    if (life_support) advise(340, 6);
    if (damaged(components[17])) advise(341, 6);
    if (skill > 64) {
        for (int deck = 0; deck < 4; ++deck) {
            if (deck_contaminated(deck)) advise(312 + deck, 6);
            else rearm(312 + deck);
        }
    }
}

// The first call only sets the mark, so the earliest survey comes 30 clock minutes later.
void GAMER_CLASS::fatigue_survey() {
    if (fatigue_survey_mark < 0) fatigue_survey_mark = clock_minutes;
    // The mark moves on in whole steps of 30, not to the present minute, which keeps the surveys
    // on a fixed grid. With the mark at 100 and the clock at 175 one survey runs and the mark
    // becomes 160.
    if (clock_minutes - fatigue_survey_mark <= 29) return;
    for (int slot = 0; slot < 197; ++slot) {
        const PERSON_CLASS* p = person(slot);
        if (p && p->is_real() && p->fatigue > 15) {
            advise(353, 6);
            // One tired person is enough for the advisory.
            break;
        }
    }
    while (fatigue_survey_mark + 30 <= clock_minutes) fatigue_survey_mark += 30;
}

void GAMER_CLASS::special_device_checks(int skill) {
    // The skill needed for each item. The 0 belongs to 439, which the loop skips; it holds the
    // place so that `item - 435` stays a valid index.
    static constexpr int figures[9] = {75, 65, 75, 100, 0, 65, 50, 50, 85};  // items 435..443
    for (int item = 435; item <= 443; ++item) {
        if (item == 439) continue;
        // Closes the gap left by 439: items 435 to 438 give ids 462 to 465, and 440 to 443 give
        // 466 to 469.
        const int id = item <= 438 ? item + 27 : item + 26;
        const int state = special_item_state(item);
        if (check_exists(id, 0, 0) || state != 0 || items[item] == 0) {
            // A device in state 1 has a one in five chance on each pass to reach state 2, which is
            // reported under its id plus 10.
            if (state == 1 && crt::rand() % 5 == 0) {
                set_special_state(item, 2);
                advise(id + 10, 7);
            }
            continue;
        }
        // Item 438 also needs 439 in stock.
        if (item == 438 && items[439] <= 0) continue;
        // The state stays 0 here, so the device is tried again on later passes and goes ahead once
        // the officer's skill suffices.
        if (skill < figures[item - 435]) {
            advise(471, 7);
        } else {
            set_special_state(item, 1);
            advise(id, 7);
        }
    }
}

// --- the rotas

void GAMER_CLASS::medic_rota() {
    // The two predicates tell the rota which duty is the work and which is standing by. The last
    // argument of each assign below is the class the member moves to, and the loops end because
    // those moves change the in_class counts.
    crew_rota rota(
        *this, 57, 20, [](int d) { return d == duty_code::searching; },
        [](int d) { return d == duty_code::on_station; });
    // Class 4, those standing by, relieves first; class 6 is drawn on only when it runs out.
    for (int relief : {4, 6}) {
        while (rota.in_class(1) > 0 && rota.in_class(relief) > 0) {
            const int tired = rota.drawn(1);
            rota.assign(rota.drawn(relief), duty_code::searching, 2);
            rota.assign(tired, duty_code::none, 5);
        }
    }
    // Tired medics without relief are stood down all the same, where engineer_rota lets them work
    // on.
    for (int k = 0; k < 20; ++k)
        if (rota.class_of(k) == 1) rota.assign(k, duty_code::none, 5);
    // Keeps up to five medics searching, from class 4 first, then class 6.
    while (rota.in_class(1) + rota.in_class(2) < 5) {
        if (rota.in_class(4) > 0) rota.assign(rota.drawn(4), duty_code::searching, 2);
        else if (rota.in_class(6) > 0) rota.assign(rota.drawn(6), duty_code::searching, 2);
        else break;
    }
    for (int k = 0; k < 20; ++k)
        if (rota.class_of(k) == 3) rota.assign(k, duty_code::none, 5);
    // Fills the standby so that it and the working medics come to ten, as far as class 6 reaches.
    while (rota.in_class(4) + rota.in_class(2) < 10 && rota.in_class(6) > 0)
        rota.assign(rota.drawn(6), duty_code::on_station, 4);
    if (rota.in_class(1) + rota.in_class(2) == 0) {
        const PERSON_CLASS* officer = person(medical_officer);
        if (officer && officer->duty == duty_code::on_station) advise(343, 6);
    }
}

namespace {

// Duties 0 to 64 share the range of the component numbers that next_repair_target hands out for
// the ship itself; the second range is deck repair.
bool repair_duty(int d) {
    return (d >= 0 && d < 65) || (d >= duty_code::repair_deck_first && d <= duty_code::repair_deck_last);
}

}  // namespace

// Picks by fixed priority: a few vital components, the rest of the ship, craft being readied, and
// upgrades only when no damage was found. Returns -1 when there is nothing to do; `upgrade` is
// true only with an upgrade target.
int GAMER_CLASS::next_repair_target(bool& upgrade) {
    upgrade = false;
    const AssetClass* a = asset_class();
    auto hurt = [&](int c) { return damaged(components[c]); };
    auto list_entry = [&](int k) { return a ? a->upgrade(k, upgrade_levels[k]) : 0; };
    if (hurt(54)) return 54;
    // When list 0 stands at item 440, component 51 loses its priority but is still found by the
    // sweep over 0 to 63 below.
    if (hurt(51) && list_entry(0) != 440) return 51;
    for (int c : {14, 5, 52})
        if (hurt(c)) return c;
    if (hurt(64) && list_entry(3) != 436) return 64;
    for (int c = 0; c < 64; ++c)
        if (hurt(c)) return c;
    for (int s = 0; s < 16; ++s) {
        if (sc[s].status != craft_readying) continue;
        for (const component_record& part : sc[s].components)
            if (damaged(part)) return part.index;
        // A readied sc also brings in the oc it names, unless that one is out. The bound keeps a
        // number past the array from being used as an index.
        const int o = sc[s].oc;
        if (o < 16 && oc[o].status != craft_deployed)
            for (const component_record& part : oc[o].components)
                if (damaged(part)) return part.index;
    }
    for (int f = 0; f < 16; ++f) {
        if (fc[f].status != craft_readying) continue;
        for (const component_record& part : fc[f].components)
            if (damaged(part)) return part.index;
    }
    static constexpr int upgraded[4] = {51, 52, 63, 64};
    for (int k = 0; a && k < 4; ++k) {
        // Only a component whose main part stands for the list takes its
        // upgrade: any other would be halved for work that installs nothing.
        const system_entry* row = system_row(components[upgraded[k]].type);
        if (!row || row->part_count < 1 || row->parts[0] != 990 + k) continue;
        // Looks from the level above the present one upwards and stops at the first item in stock,
        // so a level whose item is absent is passed over.
        for (int j = upgrade_levels[k] + 1; j < a->upgrade_count(k); ++j) {
            const int item = a->upgrade(k, j);
            if (item >= 0 && item < item_row_count && items[item] > 0) {
                upgrade = true;
                return upgraded[k];
            }
        }
    }
    return -1;
}

void GAMER_CLASS::engineer_rota() {
    crew_rota rota(*this, 17, 20, repair_duty, [](int d) { return d == duty_code::on_station; });
    // A tired engineer hands his own repair over; without relief he works on.
    for (int relief : {4, 6}) {
        while (rota.in_class(1) > 0 && rota.in_class(relief) > 0) {
            const int tired = rota.drawn(1);
            // Read before the assign below puts the tired man on no duty, since the relief must
            // take over this very repair.
            const int duty = rota.member(tired)->duty;
            rota.assign(rota.drawn(relief), duty, 2);
            rota.assign(tired, duty_code::none, 5);
        }
    }
    for (int k = 0; k < 20; ++k)
        if (rota.class_of(k) == 3) rota.assign(k, duty_code::none, 5);
    // Tired men still at work here mean that classes 4 and 6 have both run out, so nobody can be
    // called in then. Otherwise the standby is filled until it and the workers make ten.
    if (rota.in_class(1) + rota.in_class(2) + rota.in_class(4) < 10)
        while (rota.in_class(4) + rota.in_class(2) < 10 && rota.in_class(6) > 0)
            rota.assign(rota.drawn(6), duty_code::on_station, 4);

    const PERSON_CLASS* chief = person(chief_engineer);
    // Only a chief with skill above 34, and at least one engineer standing by, starts work
    // unasked.
    if (!chief || chief->skill <= 34 || rota.in_class(4) < 1) return;
    bool upgrade = false;
    const int target = next_repair_target(upgrade);
    if (target < 0) return;
    component_record* c = component(target);
    const bool docked = dock_location[0] != 0;
    // A repair already running or suspended is not ordered again; it only gets more hands. The
    // kind is set before the order because start_repair halves the work of kinds other than 1.
    if (c->state != component_under_repair && c->state != component_suspended) {
        c->set_repair_kind(upgrade ? 3 : 1);
        repair_component(target, docked ? 1 : 0);
    }
    if (docked) assign_spare_engineers(target, rota.in_class(4));
    else assign_engineers(target, rota.in_class(4));
    if (rota.in_class(1) + rota.in_class(2) + rota.in_class(4) < 10 && chief->duty == duty_code::on_station)
        advise(438, 1);
}
