// The player leaves the craft on foot (see player_exit.h).
#include "world/player_exit.h"

#include "ai/ai.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/craft_docking.h"
#include "world/craft_records.h"
#include "world/imports.h"
#include "world/person_standins.h"
#include "world/region.h"

int player_hover_mode = 0;

namespace {

constexpr int career_commander = 0;
constexpr int career_space_marine = 9;
constexpr int order_hold = 12;
}  // namespace

// Runs in three stages: checks and outfit, launch of the body, then hand-over of target, weapon
// and followers. Each refusal is a silent return, apart from the one that posts a message.
void player_exit_craft(int region_index, int force) {
    dynamic* current = dynamics_player_craft();
    if (!current || current->is_commander_body()) return;
    if (region_index < 0 || region_index >= region_count || !regions) return;
    region* destination = &regions[region_index];
    const bool surface = destination->surface_kind != 0;
    const int career = gamer ? gamer->career : career_commander;

    if (zrItemMgr* m = item_manager_of(*current)) {
        if (surface && m->is_kind2() && career == career_space_marine) {
            if (world_import.radio_message_post)
                world_import.radio_message_post(0, msgtree_lookup("SYS_CANNOT_EXIT_CRAFT"), "BEEP01.WAV", nullptr,
                                                1000, 15, 4);
            return;
        }
        // The outfit does not suit the destination: a new one is made there.
        if (m->is_kind2() == surface) item_manager_release(*current);
    }

    if (surface) {
        // Comes after the release above, so a commander whose outfit was just given up gets a new
        // one here.
        if (career == career_commander && !item_manager_of(*current)) roster_equip_career_gear(0, 0);
        // Unless forced, nobody steps out of a mission craft in flight. Being naval, landed,
        // afloat, derelict or in hover mode 1 lifts the rule.
        if (!force && !is_naval(*current) && !current->landed &&
            (current->class_flags() & class_flies_missions) && !current->is_afloat() && !current->derelict &&
            player_hover_mode != 1)
            return;
    } else {
        // In space a commander wears the gear of career 9.
        if (career == career_commander) roster_equip_career_gear(career_space_marine, 0);
        if (career != career_commander && career != career_space_marine) return;
        const bool carrier_or_shuttle = current->owner_slot == 0 || current->is_player_shuttle();
        // Both careers may leave slot 0 or a shuttle, but only career 9 may leave a fighter.
        if (!carrier_or_shuttle && !(current->is_player_fighter() && career == career_space_marine)) return;
    }

    // All that follows needs the launched body, so a failed launch ends here.
    craft_record* body = craft_record_at(66);
    if (!body || !transit_launch_craft(*body, *current, destination)) return;

    if (dynamic* home = dynamic_resolve(body->home)) {
        body->craft_target = body->home;
        // The craft left behind is told to stop, except for slot 0.
        if (home->owner_slot != 0) order_stop(*home);
    }
    body->grace_object = {};  // collides with the craft it left from now on
    if (const PERSON_CLASS* self = person_by_id(0)) person_state(*body).fatigue_floor = uint8_t(self->fatigue);
    // -1 means no item in hand, so a weapon is chosen; otherwise the present one is attached.
    if (fp_current_item(*body) == -1) fp_select_best_weapon(*body, -1);
    else fp_attach_weapon(*body);

    region* r = region_from_handle(body->region);
    if (!r) return;
    // `leader_person` holds the person's id plus one: a body with id 0 matches 1. Only followers
    // on hold are taken over.
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next))
        if (d != body && d->leader_person == body->person_id + 1 && d->order == order_hold) set_leader(*d, body);
}
