// The transporter, team deployment, shuttle loading and ejection (see
// transporter.h).
#include "world/transporter.h"

#include <algorithm>
#include <cstdio>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/connect.h"
#include "world/craft_records.h"
#include "world/imports.h"
#include "world/region.h"
#include "world/player_exit.h"
#include "world/transit_standins.h"
#include "world/waypoints.h"
#include "world/world_services.h"

transporter_imports transporter_import;

namespace {

constexpr int pad_location = 5;
constexpr int pad_capacity = 10;
constexpr int planet_place = 107;
constexpr int no_person = 255;

void transporter_radio(const char* text) {
    if (text && world_import.radio_message_post) world_import.radio_message_post(0, text, nullptr, nullptr, 1000, 15, 0);
}

bool transporter_on_surface(const region* r) { return r && r->surface_kind != 0; }

// A person object stands at entry `n` of the grid: on a structure found
// there, else on the ground, afloat on the sea. In space it keeps the
// grid's plane.
void transporter_place(dynamic& person, region* r, double x0, double y0, double z0, double spacing, int n) {
    vec3d at = transporter_grid_point(x0, y0, spacing, n);
    if (!transporter_on_surface(r)) {
        at.z = z0;
        person.place_facing(at, vec3d{at.x + 1000, at.y, at.z});
        return;
    }
    object_core* found =
        world_import.planet_object_at ? world_import.planet_object_at(r, at.x, at.y, 1.0, &person) : nullptr;
    dynamic* structure = found ? found->as_dynamic() : nullptr;
    // The probe starts two object radii up where something was found, else at 1, and reaches 10000
    // down from there. The model's bottom offset is then added, so that the person's underside and
    // not his origin meets the surface.
    const double probe = found ? 2.0 * found->radius : 1.0;
    double h = crash_surface_probe(r, vec3d{at.x, at.y, probe}, vec3d{at.x, at.y, probe - 10000.0}, found) +
               person.model_bottom_offset();
    // Only where no object was found does a height below 0 mean water: the person is put at sea
    // level 0 and not marked landed, which later keeps `transit_deploy_teams` from choosing a
    // weapon for him.
    const bool floats = !found && h < 0;
    if (floats) {
        h = 0;
        person.maneuver = 8;
    }
    at.z = h;
    person.place_facing(at, vec3d{at.x + 1000, at.y, at.z});
    person.ground_bits |= 1u;
    person.landed = floats ? 0 : 1;
    if (structure) land_on(person, structure, false);
}

// A person object as it leaves a craft or the pad (stopped already): at
// rest, with its crew icon and its bottom measured anew.
void transporter_settle(dynamic& person, int id) {
    person.velocity = {};
    person.speed = 0;
    person.script_id_alt = int16_t(person_icon_code(id));
    // The definition is shared by the objects of a class, so this resets the distance for all of
    // them. The index is checked first because a negative one, or one past the end, has no entry.
    if (person.class_index >= 0 && size_t(person.class_index) < objdef_table.size())
        objdef_table[size_t(person.class_index)].bottom_distance = 0.0f;
}

region* transporter_region_of(const dynamic& d) { return region_from_handle(d.region); }

}  // namespace

vec3d transporter_grid_point(double x0, double y0, double spacing, int n) {
    // Three to a row: with spacing 4, entry 0 is the origin, entry 2 lies 8 along x and entry 4
    // lies at (4, 4).
    return vec3d{x0 + (n % 3) * spacing, y0 + (n / 3) * spacing, 0};
}

// Notes who waits on the pad and what the transporter holds, lets `transport_out` do the
// bookkeeping, and then builds objects in `r` to match the outcome. The notes have to come first,
// because both the stores and the duties are compared with what the call leaves.
void transit_beam_down(region* r, const vec3d& point) {
    craft_record* carrier = craft_record_at(0);
    if (!gamer || !r || !carrier) return;
    // 1. Who waits on the pad.
    int pad[pad_capacity];
    int waiting = 0;
    std::fill(std::begin(pad), std::end(pad), no_person);
    // Slots are taken in order and the list stops at ten; a further person on the pad gets no
    // object here.
    for (int slot = 0; slot < personnel_slot_count && waiting < pad_capacity; ++slot) {
        const PERSON_CLASS* p = gamer->person(slot);
        if (p && p->location_id == pad_location && p->duty == duty_code::transporter) pad[waiting++] = slot;
    }
    // 2.
    int16_t before[cargo_item_types];
    for (int i = 0; i < cargo_item_types; ++i) before[i] = gamer->get_transporter_count(i);
    transporter_radio(gamer->transport_out(region_planet_location_id(r)));
    // 3. The stores that went down arrive in one pod.
    bool moved = false;
    for (int i = 0; i < cargo_item_types; ++i) moved = moved || gamer->get_transporter_count(i) != before[i];
    if (moved) {
        object_core* made = launch_object(r, launch_beside_right, 0, nullptr, carrier, 0, "CARGO2.3D", 1.0f, -1);
        if (dynamic* pod = made ? made->as_dynamic() : nullptr) {
            pod->set_position(point);
            place_on_ground(*pod, point.x, point.y);
            // The loop below writes nothing for items 445 to 461, so without this they would keep
            // what an earlier use left in the scratch.
            cargo_scratch_clear();
            for (int i = 0; i < cargo_item_types; ++i)
                if (i < 445 || i > 461) cargo_scratch[i] = int16_t(before[i] - gamer->get_transporter_count(i));
            cargo_from_scratch(*pod);
            pod->bump_contents_revision();
            order_stop(*pod);
            set_beam_down_effect(*pod);
        }
    }
    // 4.-5.
    const bool surface = transporter_on_surface(r);
    dynamic* player_body = nullptr;
    for (int i = 0; i < waiting; ++i) {
        const int id = pad[i];
        PERSON_CLASS* p = gamer->person(id);
        if (!p) continue;
        const bool sforce = is_sforce_marine_id(id);
        // In space only ids that `is_sforce_marine_id` accepts go out; on a surface those same ids
        // are killed and get no object.
        if (!surface && !sforce) continue;
        if (surface && sforce) {
            p->kill();
            continue;
        }
        // The duty is read again after `transport_out`: someone listed earlier who is not away at
        // a site now gets no object.
        if (p->duty != duty_code::away_at_site) continue;
        dynamic* person = nullptr;
        if (id == 0) {
            player_exit_craft(r->index, 1);
            dynamic* body = dynamics_player_craft();
            // The player's body comes from `player_exit_craft` and not from `launch_object`. It
            // counts only if the player's craft is now the commander's body; otherwise nobody is
            // placed for this entry.
            person = body && body->is_commander_body() ? body : nullptr;
            player_body = person;
        } else {
            object_core* made =
                launch_object(r, launch_beside_right, 0, nullptr, carrier, 0, person_model_name(id), 1.0f, int16_t(id));
            person = made ? made->as_dynamic() : nullptr;
            if (person) {
                person->owner_slot = -1;
                if (id >= 157 && id <= 236) {
                    person->race = carrier->race;
                    person->caste = 0;
                }
            }
        }
        if (!person) continue;
        order_stop(*person);
        set_beam_down_effect(*person);
        transporter_settle(*person, id);
        // Entry `i + 1` leaves the target point itself to the pod, and a skipped person leaves a
        // gap. The spacing is cut to a whole number: radius 1.5 gives 4. Settling comes before
        // placing, as the height depends on the model's bottom.
        transporter_place(*person, r, point.x, point.y, point.z, double(int(3.0f * person->radius)), i + 1);
    }
    // 6.
    if (player_body && transporter_import.tacops_track_body)
        transporter_import.tacops_track_body(player_body, 0xE4000000u, 0xC0000000u, 4.0f * player_body->radius);
}

void transit_beam_up(region* r) {
    if (!gamer || !r) return;
    // `next` is read after the visit, so a visitor must leave the object alive and in its list.
    auto each_person = [r](auto visit) {
        for (dynamic* o = dynamic_resolve(r->objects); o; o = dynamic_resolve(o->next))
            if (o->person_id >= 0) visit(*o);
    };
    // 1.
    each_person([](dynamic& o) {
        // This duty is the request to `transport_back`; whoever still has it in the last pass was
        // left behind.
        if (!(o.flags & object_evacuate)) return;
        if (PERSON_CLASS* p = gamer->person(o.person_id)) p->set_duty(duty_code::awaiting_extraction);
    });
    // 2.
    transporter_radio(gamer->transport_back(region_planet_location_id(r)));
    // 3.
    each_person([](dynamic& o) {
        PERSON_CLASS* p = gamer->person(o.person_id);
        if (!p) return;
        if (p->health == 0) {
            set_beam_up_effect(o);
        } else if (p->duty == duty_code::awaiting_extraction) {
            // The transporter left him behind: he waits on the ground.
            o.state = 14;
            p->set_duty(duty_code::away_at_site);
        } else if (p->duty != duty_code::away_at_site) {
            // Two separate draws, one in 20 for flag 256 and one in 10 for flag 128, so a person
            // can get both.
            if (crt::rand() % 20 == 0) p->add_flags(256);
            if (crt::rand() % 10 == 0) p->add_flags(128);
            set_beam_up_effect(o);
        }
    });
}

void transit_deploy_teams(int set, dynamic& craft) {
    region* r = transporter_region_of(craft);
    craft_record* record = craft_record_of(&craft);
    if (!gamer || !record || !transporter_on_surface(r)) return;
    const vec3d a = craft.transform.axis(0);
    const double reach = 2.0 * craft.radius;
    const double x0 = craft.position.x - a.x * reach, y0 = craft.position.y + a.y * reach;
    dynamic* first = nullptr;
    int set_down = 0;
    for (uint8_t& passenger : record->passengers) {
        const int id = passenger;
        // Id 0 is the player, who leaves through `player_exit_craft` and not with a team.
        if (id == 0 || id == no_person || is_sforce_marine_id(id)) continue;
        PERSON_CLASS* p = gamer->person(id);
        if (!p) continue;
        // The object first: a person whose object cannot be made stays aboard.
        object_core* made =
            launch_object(r, launch_beside_right, 0, nullptr, &craft, 0, person_model_name(id), 1.0f, int16_t(id));
        dynamic* person = made ? made->as_dynamic() : nullptr;
        if (!person) continue;
        // If the move is refused the new object is taken away again and the seat stays filled, so
        // the person is neither doubled nor lost.
        if (!gamer->move_person(p, planet_place)) {
            person->vanish();
            continue;
        }
        team_waypoint_map[size_t(id)] = uint8_t(set);
        passenger = no_person;
        p->site = int16_t(region_planet_location_id(r));
        p->set_duty(duty_code::away_at_site);
        person->owner_slot = -1;
        order_stop(*person);
        transporter_settle(*person, id);
        // `set_down` counts only those who got out, so the grid has no gaps; the first of them
        // leads the rest.
        transporter_place(*person, r, x0, y0, craft.position.z, double(int(3.0f * person->radius)), set_down++);
        if (!first) first = person;
        else set_leader(*person, first);
        if (person->landed) fp_select_best_weapon(*person, 0);
    }
}

// Shuttle slots begin at 17, so slot 17 is index 0 of `sc`. Any other craft, or no game, gives 0.
int support_craft_board_oc(dynamic& shuttle, int slot) {
    return gamer && shuttle.is_player_shuttle() ? gamer->board_oc(slot, shuttle.owner_slot - 17) : 0;
}

int support_craft_board_sc(dynamic& shuttle, int slot) {
    return gamer && shuttle.is_player_shuttle() ? gamer->board_sc(slot, shuttle.owner_slot - 17) : 0;
}

bool support_craft_has_drone_cargo(dynamic& shuttle) {
    if (!gamer || !shuttle.is_player_shuttle()) return false;
    const int d = gamer->sc[shuttle.owner_slot - 17].drone;
    if (d < 0 || d >= 16) return false;
    for (int k = 0; k < 10; ++k)
        if (gamer->drones[d].counts[k] != 0) return true;
    return false;
}

void support_craft_load_drone_cargo(dynamic& shuttle) {
    if (!gamer || !shuttle.is_player_shuttle()) return;
    const int sc = shuttle.owner_slot - 17;
    const int d = gamer->sc[sc].drone;
    if (d < 0 || d >= 16) return;
    drone_record& drone = gamer->drones[d];
    int free_space = gamer->sc_free_space(sc);
    char text[200];
    for (int k = 0; k < 10; ++k) {
        const int item = drone.items[k];
        // An entry that names no item of the table holds nothing to load.
        if (item < 0 || item >= cargo_item_types) continue;
        const item_entry* row = item_row(item);
        const int unit = row ? row->unit_size() : 0;
        while (drone.counts[k] > 0) {
            // Loading stops at the first unit that does not fit, even if a later item is smaller.
            // With 5 free and three units of 2, two go over, 1 stays free, and the third unit
            // remains in the drone.
            if (free_space - unit < 0) {
                std::snprintf(text, sizeof text, "SC-%d: %s", sc + 1, msgtree_lookup("DYN_AI_FULL"));
                transporter_radio(text);
                return;
            }
            --drone.counts[k];
            free_space -= unit;
            ++gamer->sc[sc].cargo[item];
        }
    }
    std::snprintf(text, sizeof text, "SC-%d: %s", sc + 1, msgtree_lookup("TRANSIT_DRONE_CARGO_LOADED"));
    transporter_radio(text);
}

// With `do_it` false this only answers whether ejecting is possible and changes nothing.
bool transit_player_eject(bool do_it) {
    dynamic* craft = dynamics_player_craft();
    if (!craft || craft->transit || transit_mode != 0) return false;
    region* r = transporter_region_of(*craft);
    const int slot = craft->owner_slot;
    const bool fighter = craft->is_player_fighter(), shuttle = craft->is_player_shuttle();
    const bool vehicle = slot >= 33 && slot <= 48, body = craft->is_commander_body(), carrier = slot == 0;
    // In space nobody is set down: a fighter is just destroyed, while losing the body, a shuttle
    // or the carrier also sets `status` to 4. Other craft, such as vehicles, cannot eject there.
    if (!transporter_on_surface(r)) {
        if (fighter) {
            if (do_it) craft->destroy(nullptr, false, "Player Eject");
            return true;
        }
        if (body || shuttle || carrier) {
            if (do_it) {
                craft->destroy(nullptr, false, "Self Destruct");
                if (gamer) gamer->status = 4;
            }
            return true;
        }
        return false;
    }
    if (!do_it) return true;
    // True for a shuttle afloat and for a landed shuttle or vehicle. For a shuttle still in the
    // air it is false, and the craft is destroyed without setting anyone down.
    const bool evacuate = (shuttle && craft->is_afloat()) || !(body || fighter || carrier || !craft->landed);
    craft_record* record = craft_record_of(craft);
    if (evacuate && record && gamer) {
        // The seats are emptied and filled again from the crew lists, so only persons whose
        // location is this craft, or the `oc` a shuttle carries, are set down.
        std::fill(std::begin(record->passengers), std::end(record->passengers), uint8_t(no_person));
        player_exit_craft(r->index, 0);
        auto take_crew = [&](int place, int count, auto find) {
            for (int n = 0; n < count; ++n) {
                const int id = find(n);
                const PERSON_CLASS* p = id == no_person ? nullptr : gamer->person(id);
                if (p && p->location_id == place) record->add_passenger(id);
            }
        };
        if (shuttle) {
            const int sc = slot - 17;
            take_crew(75 + sc, 20, [&](int n) { return gamer->find_sc_crew(sc, n); });
            const int oc = gamer->sc[sc].oc;
            if (oc >= 0 && oc < 16) take_crew(91 + oc, 4, [&](int n) { return gamer->find_oc_crew(oc, n); });
        } else if (vehicle) {
            const int oc = slot - 33;
            take_crew(91 + oc, 4, [&](int n) { return gamer->find_oc_crew(oc, n); });
        }
        // Comes before `destroy`, because the teams are placed from the craft's region, position
        // and radius.
        transit_deploy_teams(1, *craft);
    }
    craft->destroy(nullptr, false, "Self Destruct");
    return true;
}
