// Health, treatment and stations of people on foot (see foot_health.h).
#include "ai/foot_health.h"

#include <algorithm>
#include <cmath>

#include "ai/item_manager.h"
#include "ai/person_orders.h"
#include "ai/station_notice.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

// Decides whether a person on foot needs care and applies it from carried kits, a supply platform
// or a timed station visit. The treatment keys choose a patient, the test functions say whether
// care is due, and the consumable functions change the patient while charging the user. A visit is
// begun by fp_station_refill and then advanced by repeated calls to fp_use_station, with
// station_use serving as both running flag and millisecond clock. Crew members are treated through
// their crew record, others through the health byte of the body.
void (*foot_health_sound_hook)(const char* name, dynamic* person) = nullptr;

namespace {

// Five minutes in milliseconds; fp_use_station loads it into station_service_ms.
constexpr int cooldown_ms = 300000;

bool fh_is_crew(const dynamic& d) { return d.person_id >= 0; }
// Null has two meanings: a person who is not crew, or a crew id with no record. Callers that must
// tell them apart also test fh_is_crew.
PERSON_CLASS* fh_crew_record(const dynamic& d) { return fh_is_crew(d) ? person_by_id(d.person_id) : nullptr; }
bool fh_is_player_body(const dynamic& d) { return &d == dynamics_player_craft(); }
bool fh_infected(const PERSON_CLASS& p) { return (p.state & person_infected) != 0; }
bool fh_radiated(const PERSON_CLASS& p) { return (p.state & person_radiated) != 0; }
bool fh_carries(dynamic& d, int item) { return d.item_count(item) > 0; }

// The body's craft record byte that blanks the player's view: while it is
// set, the scene clears the frame to the screen-flash colour after drawing
// the world, so only the cockpit layer (the treatment's text) shows.
void fh_blank_view(dynamic& body, bool blank) {
    if (craft_record* c = craft_record_of(&body)) c->station_state = blank ? 1 : 0;
}

void fh_play(const char* name, dynamic& person) {
    if (!name || !name[0]) return;
    if (foot_health_sound_hook) foot_health_sound_hook(name, &person);
    else sound_play(name, nullptr, &person, 0.0f, 1.0f, 0);
}

void fh_station_radio(const char* key) {
    if (world_import.radio_message_post)
        world_import.radio_message_post(0, msgtree_lookup(key), "BEEP01.WAV", nullptr, 500, 15, 4);
}

// Both condition values back to full: 100, or for a player-owned object the
// condition its craft record gives; the object is no longer derelict.
void fh_restore_object(dynamic& d) {
    int16_t value = 100;
    // The slot is checked against both ends before the lookup, so an object without an owner keeps
    // the plain 100.
    if (d.owner_slot >= 0 && d.owner_slot < craft_record_count)
        if (craft_record* c = craft_record_at(d.owner_slot)) value = int16_t(c->component_condition());
    d.condition = d.systems_condition = value;
    // Reviving restores a craft's systems; a person's health byte is its
    // health, which the treatment has just set and which must stay.
    const uint8_t health = d.health_structure;
    d.clear_derelict();
    if (d.is_person()) {
        d.health_structure = health;
        // Recomputed only once the health byte is back in place. The result is then copied, so
        // both condition values of a person end equal and replace the value set above.
        d.update_condition();
        d.systems_condition = d.condition;
    }
}

// The rows 0..last a refill walks: loose rows (above 23) always, weapon rows
// only when carried; every mode in use except mode 1 of row 1. `visit` gets
// (row, mode, total, maximum) for each and stops the walk by returning true.
template <typename F>
bool fh_walk_ammunition(zrItemMgr& m, int first, int last, F visit) {
    for (int row = first; row <= last && row < zrItemMgr::rows; ++row) {
        if (row <= 23 && !m.has_item(row)) continue;
        const weapon_entry& w = item_table_row(row);
        // The clamp keeps the mode index inside the fixed array of modes, whatever count the table
        // row holds.
        const int count = std::clamp(w.mode_count, 0, weapon_mode_slots);
        for (int mode = 0; mode < count; ++mode) {
            if (row == 1 && mode == 1) continue;
            const int left = m.magazines_left(row, mode);
            const int loaded = m.item_count(row, mode);
            // A negative magazine count or an infinite load leaves nothing to count, so such a
            // mode is neither reported as short nor topped up.
            if (left < 0 || loaded == zrItemMgr::infinite) continue;
            // Loose and packed rounds are added up: 12 loaded and 2 magazines of 30 give 72.
            const int total = loaded + left * w.modes[mode].rounds_per_item;
            if (visit(row, mode, total, w.modes[mode].max_rounds)) return true;
        }
    }
    return false;
}

bool fh_ammunition_wanted(zrItemMgr& m) {
    // The visitor changes nothing and stops the walk at the first mode below its maximum, so the
    // walk's own result is the answer.
    return fh_walk_ammunition(m, 0, 28, [](int, int, int total, int most) { return total < most; });
}

}  // namespace

// ---- the tests ----

int fp_armor_ceiling(dynamic& person) {
    // The items are tried from the highest share down, so a person carrying several gets the best
    // one and the shares do not add up. With armour_max 200, medium armour gives 150; with no
    // armour item the ceiling is 0.
    int percent = 0;
    if (person.item_count(item_armor_hvy) > 0) percent = 100;
    else if (person.item_count(item_armor_med) > 0) percent = 75;
    else if (person.item_count(item_armor_lgt) > 0) percent = 50;
    else if (person.item_count(item_armor_kev) > 0) percent = 25;
    return muldiv_sat(percent, person.armour_max, 100);
}

bool fp_health_low(dynamic& person, bool medikit_only, int health_below, int ff_above) {
    // A use count of 1 means a medikit has been begun and still holds one treatment.
    const bool has_medikit = person.medkit_uses == 1 || fh_carries(person, item_medikit);
    if (!fh_is_crew(person)) return person.health_structure < health_below && (!medikit_only || has_medikit);
    const PERSON_CLASS* p = fh_crew_record(person);
    if (!p) return false;
    // A crew member in perfect condition is turned away first, so the thresholds passed by the
    // caller cannot make treatment due.
    if (!fh_infected(*p) && !fh_radiated(*p) && p->health == 100 && p->fatigue == 0) return false;
    // The player is answered before the medikit flag and the thresholds are looked at. Whether a
    // medikit is there to use is then settled by fp_use_medikit.
    if (person.person_id == 0) return true;
    if (medikit_only && !has_medikit) return false;
    return p->health < health_below || p->fatigue > ff_above || fh_infected(*p) || fh_radiated(*p);
}

bool fp_is_exhausted(dynamic& person) {
    // Only the player's body can pass, so fp_treat gives a booster to nobody else.
    if (!fh_is_player_body(person)) return false;
    const PERSON_CLASS* p = fh_crew_record(person);
    return p && uint16_t(p->fatigue_percent()) >= 100;
}

bool fp_armor_low(dynamic& person, bool kit_only) {
    const int ceiling = fp_armor_ceiling(person);
    // The player is measured against the full ceiling and the kit flag is not consulted;
    // fp_use_armor_kit does its own check for a kit.
    if (fh_is_player_body(person)) return person.armour < ceiling;
    // Integer division rounds the half down: with a ceiling of 75 the limit is 37, so armour 36
    // counts as low and 37 does not.
    if (person.armour >= ceiling * 50 / 100) return false;
    return !kit_only || person.armour_kit_uses != 0 || fh_carries(person, item_armor_kit);
}

// ---- the consumables ----

bool fp_use_medikit(dynamic& patient, dynamic& user) {
    PERSON_CLASS* p = fh_crew_record(patient);
    // Leaves before anything is used up, so a crew member without a record costs the user no
    // treatment.
    if (fh_is_crew(patient) && !p) return false;
    if (user.medkit_uses == 0 && !fh_carries(user, item_medikit)) return false;
    // The old count is compared: the first treatment moves it from 0 to 1 and leaves the medikit
    // in the inventory, the second finds 1, resets the count and removes the item.
    if (user.medkit_uses++ == 1) {  // two treatments per medikit
        user.medkit_uses = 0;
        user.use_items(item_medikit, -1);
    }
    const int gain = fh_is_player_body(patient) ? 10 : 34;
    if (p) {
        p->clear_flags(person_infected | person_radiated);
        // Health is capped at 100: a crew member other than the player at 80 gains 34 and ends at
        // 100, while the player at 80 ends at 90.
        p->set_health(std::min(p->health + gain, 100));
        // Takes 15 off the gauge without going below zero: 40 becomes 25, and 14 or less becomes
        // 0.
        p->set_injury(p->fatigue <= 14 ? 0 : p->fatigue - 15);
    } else {
        patient.health_structure = uint8_t(std::min(patient.health_structure + gain, 100));
    }
    person_state(patient).fatigue_accumulator = 0;
    patient.choke_ms = 0;
    fh_restore_object(patient);
    return true;
}

bool fp_use_booster(dynamic& patient, dynamic& user) {
    if (!fh_carries(user, item_booster)) return false;
    // Takes off 480 minutes, eight hours, and stops at zero: 600 becomes 120 and 300 becomes 0.
    // The subtraction is done in int, so the floor is applied before narrowing to the unsigned
    // field.
    if (PERSON_CLASS* p = fh_crew_record(patient)) p->hunger_minutes = uint16_t(std::max(0, p->hunger_minutes - 480));
    user.use_items(item_booster, -1);
    return true;
}

bool fp_use_armor_kit(dynamic& patient, dynamic& user) {
    if (!fh_carries(user, item_armor_kit)) return false;
    // The count is raised before the test, so three uses leave the kit carried and the fourth
    // removes it and starts again from 0.
    if (++user.armour_kit_uses >= 4) {  // four uses per kit
        user.armour_kit_uses = 0;
        user.use_items(item_armor_kit, -1);
    }
    const int gain = fh_is_player_body(patient) ? 10 : 34;
    // Capped at the ceiling; armour already above it is not taken away.
    const int armour = patient.armour;
    // With a gain of 10 and a ceiling of 50, armour 45 rises to 50, while armour 60 stays at 60.
    patient.armour = std::min(armour + gain, std::max(armour, fp_armor_ceiling(patient)));
    return true;
}

bool fp_treat(dynamic& patient, dynamic& user, bool medikit_only) {
    bool done = false;
    if (fp_health_low(patient, medikit_only, 60, 80)) done = fp_use_medikit(patient, user);
    // The booster call stands to the left of the "or" so that it still runs when a medikit has
    // already been applied. Swapping the operands would skip it.
    if (fp_is_exhausted(patient)) done = fp_use_booster(patient, user) || done;
    return done;
}

// ---- the player's keys ----

namespace {

// The person in the player's line of fire closer than 5.0, or null.
dynamic* fh_person_in_reach(dynamic& body) {
    object_core* o = fp_weapon_muzzle(body);
    dynamic* d = o ? o->as_dynamic() : nullptr;
    // Whatever the line of fire meets must be a person other than the player; a wall, a craft or
    // the body itself gives no patient.
    if (!d || d == &body || !d->is_person()) return nullptr;
    const double dx = d->position.x - body.position.x, dy = d->position.y - body.position.y,
                 dz = d->position.z - body.position.z;
    // The comparison is strict, so a person at exactly 5.0 is out of reach.
    return std::sqrt(dx * dx + dy * dy + dz * dz) < 5.0 ? d : nullptr;
}

dynamic* fh_player_person() {
    dynamic* body = dynamics_player_craft();
    // Null when the player's craft is not a person, which makes both treatment keys do nothing.
    return body && body->is_person() ? body : nullptr;
}

}  // namespace

void player_fp_medikit() {
    dynamic* body = fh_player_person();
    if (!body) return;
    bool treated = false;
    if (fp_current_item(*body) == -1) {
        // On himself the patient is also the user, so the medikit condition may be part of the
        // health test.
        treated = fp_treat(*body, *body, true);
    } else if (body->medkit_uses == 1 || fh_carries(*body, item_medikit)) {
        // The medikit spent here is the player's, already checked above, so the patient is tested
        // without having to carry one.
        if (dynamic* patient = fh_person_in_reach(*body)) treated = fp_treat(*patient, *body, false);
    }
    // Both sounds are kept for a treatment that was really applied.
    if (!treated) return;
    if (foot_health_sound_hook) {
        foot_health_sound_hook("MEDIKIT_START.WAV", body);
        foot_health_sound_hook("MEDIKIT_MID.WAV", body);
    } else {
        sound_play("MEDIKIT_START.WAV", "MEDIKIT_MID.WAV", body, 0.0f, 1.0f, 0);
    }
}

void player_fp_recharge_armor() {
    dynamic* body = fh_player_person();
    if (!body) return;
    bool used = false;
    if (fp_current_item(*body) == -1) {
        if (fp_armor_low(*body, true)) used = fp_use_armor_kit(*body, *body);
    } else if (body->armour_kit_uses != 0 || fh_carries(*body, item_armor_kit)) {
        dynamic* patient = fh_person_in_reach(*body);
        if (patient && fp_armor_low(*patient, true)) used = fp_use_armor_kit(*patient, *body);
    }
    if (used) fh_play("WCHARGE_MID.WAV", *body);
}

// ---- supply platform and stations ----

void fp_restore_full(dynamic& person) {
    person.armour = fp_armor_ceiling(person);
    if (person.person_id > 0) {
        if (PERSON_CLASS* p = fh_crew_record(person)) {
            p->clear_flags(person_infected | person_radiated);
            p->set_health(100);
            p->set_injury(0);
        }
    }
    person.condition = person.systems_condition = 100;
    person.health_structure = 100;
    person_state(person).fatigue_accumulator = 0;
    person.choke_ms = 0;
    person.clear_derelict();
    if (zrItemMgr* m = item_manager_of(person)) {
        // Here the visitor returns false each time, so the walk does not stop early and goes
        // through all carried rows from 1 to 23.
        fh_walk_ammunition(*m, 1, 23, [m](int row, int mode, int total, int most) {
            if (total < most) m->add_rounds(row, mode, most - total);
            return false;
        });
    }
    person.medkit_uses = 0;
    // The signed difference brings the stock to exactly two: a person with none gains 2, one with
    // three loses 1. The use count is cleared first, so no medikit counts as begun.
    person.use_items(item_medikit, 2 - person.item_count(item_medikit));
    person.armour_kit_uses = 0;
    person.use_items(item_armor_kit, 1 - person.item_count(item_armor_kit));
}

void fp_station_refill(dynamic& person, int kind) {
    // A non-zero clock means a visit is running; its kind and progress must not be overwritten.
    if (person.station_use != 0) return;
    person.station_refill = kind;
    // Starts at 1 rather than 0 because 0 means no visit. A refusal below sets it back to 0.
    person.station_use = 1;
    const char* refusal = nullptr;
    if (kind == station_medical) {
        const PERSON_CLASS* p = fh_crew_record(person);
        // A person without a crew record is not refused here and goes through the timed visit.
        if (p && !fh_infected(*p) && !fh_radiated(*p) && p->health == 100 && p->fatigue == 0) refusal = "SYS_HAVE_MAX_HEALTH";
    } else if (kind == station_ammunition) {
        zrItemMgr* m = item_manager_of(person);
        // Without an item manager there is nothing to fill, so that case is refused like full
        // ammunition.
        if (!m || !fh_ammunition_wanted(*m)) refusal = "SYS_HAVE_MAX_AMMO";
    } else if (kind == station_armour) {
        if (person.armour == fp_armor_ceiling(person)) refusal = "SYS_HAVE_MAX_ARMOR";
    } else {
        refusal = "";  // no such station: nothing to do
    }
    if (!refusal) return;
    if (refusal[0]) fh_station_radio(refusal);
    person.station_use = 0;
}

namespace {

// The rows last 32.4 seconds together. The treatment values climb or fall from row to row, so a
// patient is affected only from the row that passes his own state: health 42 is untouched by the
// rows up to 40 and raised by the one for 45, and fatigue 75 is first lowered by the row for 70.
// The row with duration 0 must stay last, since it ends the walk.
constexpr station_step medical_steps[] = {
    {500, nullptr, " CHECKING RADIATION ", 0, 0, 100},
    {1000, "WEAPON_ZOOM_IN.WAV", " CHECKING RADIATION ", 0, 0, 100},
    {500, nullptr, " DERADIATING ", 2, 0, 100},
    {500, "BEEP03.WAV", nullptr, 2, 0, 100},
    {500, "GRENADE_PIN.WAV", nullptr, 2, 0, 100},
    {500, "BEEP02.WAV", nullptr, 2, 0, 100},
    {500, nullptr, " CHECKING INFECTION ", 0, 0, 100},
    {1500, "WEAPON_ZOOM_OUT.WAV", nullptr, 0, 0, 100},
    {600, nullptr, " INNOCULATING ", 4, 0, 100},
    {1000, "MEDIKIT_MID.WAV", nullptr, 4, 0, 100},
    {500, nullptr, " ANALYZING INJURIES ", 0, 0, 100},
    {2500, "COMPUTER1.WAV", nullptr, 0, 0, 100},
    {500, nullptr, " PERFORMING SURGERY ", 1, 0, 100},
    {100, "KNIFEMISS.WAV", nullptr, 1, 10, 100},
    {200, "KNIFEMISS.WAV", nullptr, 1, 20, 100},
    {200, "KNIFEMISS.WAV", nullptr, 1, 30, 100},
    {500, "KNIFEHITBODY.WAV", nullptr, 1, 35, 100},
    {1000, "PLAYER_PAIN2.WAV", nullptr, 1, 40, 100},
    {1000, "PLAYER_TIRED.WAV", nullptr, 1, 45, 100},
    {500, "KNIFEHITBODY.WAV", nullptr, 1, 50, 100},
    {500, "PLAYER_PAIN3.WAV", nullptr, 1, 55, 100},
    {1000, "PLAYER_TIRED.WAV", nullptr, 1, 60, 100},
    {500, "KNIFEHITBODY.WAV", nullptr, 1, 65, 100},
    {500, "PLAYER_DEATH2.WAV", nullptr, 1, 70, 100},
    {1000, "PLAYER_TIRED.WAV", nullptr, 1, 75, 100},
    {500, "KNIFEHITWALL.WAV", nullptr, 1, 80, 100},
    {1000, "PLAYER_PAIN3.WAV", nullptr, 1, 85, 100},
    {500, "PLAYER_TIRED.WAV", " ANALYZING INJURIES ", 1, 85, 100},
    {500, "COMPUTER1.WAV", nullptr, 1, 85, 100},
    {1000, "PLAYER_TIRED.WAV", nullptr, 1, 85, 100},
    {1000, "PLAYER_TIRED.WAV", nullptr, 1, 85, 100},
    {1000, "PLAYER_TIRED.WAV", " PERFORMING FURTHER SURGICAL PROCEDURES ", 1, 85, 100},
    {500, "KNIFEHITBODY.WAV", nullptr, 1, 95, 100},
    {1000, "PLAYER_DEATH3.WAV", nullptr, 1, 99, 100},
    {500, nullptr, " CHECKING FATIGUE ", 1, 100, 100},
    {2500, "COMPUTER1.WAV", nullptr, 0, 0, 100},
    {500, nullptr, " ADMINISTERING FF BOOSTERS ", 8, 0, 100},
    {500, "WCHARGE_START.WAV", nullptr, 8, 0, 90},
    {100, "WCHARGE_MID.WAV", nullptr, 8, 0, 80},
    {100, "WCHARGE_MID.WAV", nullptr, 8, 0, 70},
    {100, "WCHARGE_MID.WAV", nullptr, 8, 0, 60},
    {100, "WCHARGE_MID.WAV", nullptr, 8, 0, 50},
    {100, "WCHARGE_MID.WAV", nullptr, 8, 0, 40},
    {100, "WCHARGE_MID.WAV", nullptr, 8, 0, 30},
    {100, "WCHARGE_MID.WAV", nullptr, 8, 0, 20},
    {100, "WCHARGE_MID.WAV", nullptr, 8, 0, 10},
    {1000, "WCHARGE_END.WAV", nullptr, 8, 0, 0},
    {1000, "BEEP01.WAV", " TREATMENT COMPLETED ", 0, 0, 0},
    {1000, nullptr, "", 0, 0, 0},
    {0, nullptr, nullptr, 0, 0, 0},
};

// The rows last 10.6 seconds together and carry no flags: they supply only sound and text, and the
// armour itself is handled by fp_use_station and fh_walk_table.
constexpr station_step armour_steps[] = {
    {500, nullptr, " REMOVING ARMOR ", 0, 0, 0},
    {500, nullptr, " REMOVING ARMOR ", 0, 0, 0},
    {1000, "ITEM_THROW.WAV", nullptr, 0, 0, 0},
    {500, nullptr, " PERFORMING REPAIRS ", 0, 0, 0},
    {200, "SHOT_HITWALL01.WAV", nullptr, 0, 0, 0},
    {300, "SHOT_HITWALL10.WAV", nullptr, 0, 0, 0},
    {300, "SHOT_HITWALL04.WAV", nullptr, 0, 0, 0},
    {200, "SHOT_HITWALL02.WAV", nullptr, 0, 0, 0},
    {200, "SHOT_HITWALL13.WAV", nullptr, 0, 0, 0},
    {200, "HIT_NO_SHIELD2.WAV", nullptr, 0, 0, 0},
    {300, "SHOT_HITWALL09.WAV", nullptr, 0, 0, 0},
    {300, "SHOT_HITWALL11.WAV", nullptr, 0, 0, 0},
    {300, "USE_STATION.WAV", nullptr, 0, 0, 0},
    {200, "SHOT_HITWALL12.WAV", nullptr, 0, 0, 0},
    {300, "SHOT_HITWALL11.WAV", nullptr, 0, 0, 0},
    {400, "SHOT_HITWALL10.WAV", nullptr, 0, 0, 0},
    {300, "SHIELD_ON.WAV", nullptr, 0, 0, 0},
    {300, "SHOT_HITWALL13.WAV", nullptr, 0, 0, 0},
    {200, "GRENADE_PIN.WAV", nullptr, 0, 0, 0},
    {200, "SHOT_HITWALL01.WAV", nullptr, 0, 0, 0},
    {300, "SHOT_HITWALL12.WAV", nullptr, 0, 0, 0},
    {300, "GRENADE_PIN.WAV", nullptr, 0, 0, 0},
    {300, "SHOT_HITWALL04.WAV", nullptr, 0, 0, 0},
    {300, "SHOT_HITWALL01.WAV", nullptr, 0, 0, 0},
    {200, nullptr, " REPLACING ARMOR ", 0, 0, 0},
    {500, "WCHARGE_END.WAV", nullptr, 0, 0, 0},
    {1000, "BEEP01.WAV", " ARMOR MAINTENANCE COMPLETED ", 0, 0, 0},
    {1000, nullptr, "", 0, 0, 0},
    {0, nullptr, nullptr, 0, 0, 0},
};

void fh_fire_step(dynamic& person, const station_step& step) {
    // The cures apply to anyone with a crew record; the text, sound and view further down are for
    // the player alone.
    if (PERSON_CLASS* p = fh_crew_record(person)) {
        if ((step.flags & 2) && fh_radiated(*p)) p->clear_flags(person_radiated);
        if ((step.flags & 4) && fh_infected(*p)) p->clear_flags(person_infected);
        // Only ever raises health, so a patient already above this row's value loses nothing.
        if ((step.flags & 1) && p->health != 100 && p->health < step.a) {
            p->set_health(step.a);
            fh_restore_object(person);
        }
        // Only ever lowers the gauge; a value at or below the row's is kept.
        if ((step.flags & 8) && step.b < p->fatigue) p->set_injury(step.b);
    }
    if (!fh_is_player_body(person)) return;
    // The view is uncovered first and blanked again at the end for a surgery row, so the first row
    // without that flag brings the world back.
    fh_blank_view(person, false);
    // A row without text leaves the previous line on show, which lets one heading span several
    // sounds.
    if (step.text) station_notice_text = step.text;
    fh_play(step.sound, person);
    if (step.flags & 1) fh_blank_view(person, true);
}

void fh_end_visit(dynamic& person, const char* message) {
    fh_station_radio(message);
    person.station_use = 0;
    if (fh_is_player_body(person)) {
        station_notice_text = nullptr;
        // Uncovered here as well, so a visit cannot end with the view still blank, whichever row
        // fired last.
        fh_blank_view(person, false);
    }
}

// Kinds 0 and 2: the first step whose start the clock passed fires; the end
// of the table, reached with nothing firing, ends the visit.
void fh_walk_table(dynamic& person, const station_step* table, int prev) {
    const int clock = person.station_use;
    int start = 0;
    bool fired = false;
    for (const station_step* step = table; step->ms != 0; ++step) {
        // The window includes its lower end and excludes its upper one, so successive calls cannot
        // fire a row twice. A row starting at 1500 fires when the clock goes from 1490 to 1510;
        // the next call begins at 1510 and passes it by.
        if (!fired && prev <= start && start < clock) {
            fh_fire_step(person, *step);
            fired = true;
        }
        // The clock is still inside this row, so later rows have not begun and the visit goes on.
        if (start + step->ms > clock) return;
        start += step->ms;
    }
    if (fired) return;
    // Armour is given back only here, because fp_use_station holds it at zero for as long as the
    // visit runs.
    if (person.station_refill == station_armour) person.armour = fp_armor_ceiling(person);
    fh_end_visit(person, person.station_refill == station_armour ? "SYS_MAX_ARMOR_GIVEN" : "SYS_MAX_HEALTH_GIVEN");
}

void fh_refill_ammunition(dynamic& person) {
    // Nothing is handed out until the clock reaches one second.
    if (person.station_use < 1000) return;
    zrItemMgr* m = item_manager_of(person);
    const bool player = fh_is_player_body(person);
    const bool busy = m && fh_walk_ammunition(*m, 0, 29, [&](int row, int mode, int total, int most) {
        if (total >= most) return false;
        if (player) m->play_sound(row, 1);
        // Adds just the missing part: a mode holding 72 of 100 rounds is given 28.
        m->add_rounds(row, mode, most - total);
        const weapon_entry& w = item_table_row(row);
        const int left = m->magazines_left(row, mode);
        // Counts again after adding. A mode that did not reach its exact maximum does not hold the
        // visit; the walk moves on, so a mode that cannot be filled does not keep the visit
        // running.
        if (left < 0 || m->item_count(row, mode) + left * w.modes[mode].rounds_per_item != most) return false;
        person.station_use = 1;  // the next mode waits another second
        return true;
    });
    // Reached when no mode was completed in this pass, or when there is no item manager.
    if (!busy) fh_end_visit(person, "SYS_MAX_AMMO_GIVEN");
}

}  // namespace

const station_step* station_table(int kind) {
    return kind == station_medical ? medical_steps : kind == station_armour ? armour_steps : nullptr;
}

void fp_use_station(dynamic& person, int ms) {
    if (person.station_use == 0) return;
    const int prev = person.station_use;
    // A negative frame time is taken as zero, so the clock cannot run backwards.
    person.station_use += std::max(ms, 0);
    switch (person.station_refill) {
        case station_medical:
            fh_walk_table(person, medical_steps, prev);
            break;
        case station_armour:
            // Must come before the table walk: the call that ends the visit sets the armour to its
            // ceiling, and clearing it afterwards would undo that.
            person.armour = 0;
            fh_walk_table(person, armour_steps, prev);
            break;
        case station_ammunition:
            fh_refill_ammunition(person);
            break;
        default:
            person.station_use = 0;  // a kind no station has ends at once
            break;
    }
    // Set from the first advance of a visit, not at its end, and only when the value is zero, so a
    // countdown already under way is not restarted. With a program log present it is not set.
    if (!program_log && person.station_service_ms == 0) person.station_service_ms = cooldown_ms;
}
