#include "game/world_dump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

namespace {

std::string format(const char* pattern, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Every object of every region by head handle: "REGION#n" with its walk
// order, and the static object of a location as "REGION@LOCATION".
std::map<uint32_t, std::string> object_names() {
    std::map<uint32_t, std::string> names;
    for (int i = 0; i < region_count; ++i) {
        int n = 0;
        for (dynamic* d = dynamic_resolve(regions[i].objects); d; d = dynamic_resolve(d->next))
            names[head_handle(d).raw] = format("%s#%d", regions[i].name(), n++);
        // A location's static object by the location's name.
        for (const region_location& l : region_locations(regions[i]))
            if (l.static_object) names[uint32_t{l.static_object.raw}] = format("%s@%s", regions[i].name(), connect_string(l.name));
    }
    return names;
}

std::string reference(const std::map<uint32_t, std::string>& names, platform::handle32 h) {
    if (!h) return "-";
    auto it = names.find(h.raw);
    return it != names.end() ? it->second : "(outside the regions)";
}

std::string vec(const vec3d& v) { return format("(%.1f, %.1f, %.1f)", v.x, v.y, v.z); }

// The bay slots (state:craft) and the cargo pairs (itemxcount) of an object
// that has them, a line each.
std::string bays_and_cargo(const std::map<uint32_t, std::string>& names, dynamic& d) {
    std::string out;
    const std::span<uint8_t> bays = block_bytes(d.bay_craft);
    if (d.bay_capacity > 0 && !bays.empty()) {
        out += "     bays";
        for (size_t i = 0; i < size_t(d.bay_capacity) && (i + 1) * sizeof(bay_entry) <= bays.size(); ++i) {
            bay_entry b;
            std::memcpy(&b, bays.data() + i * sizeof b, sizeof b);
            // A bay in service (3) or lost (4) shows the minute it is ready again.
            if (b.state == 3 || b.state == 4)
                out += format(" %d@%d:%s", int(b.state), int(b.ready_time), reference(names, b.craft).c_str());
            else
                out += format(" %d:%s", int(b.state), reference(names, b.craft).c_str());
        }
        out += "\n";
    }
    const std::span<uint8_t> cargo = block_bytes(d.cargo);
    if (d.cargo_kinds > 0 && !cargo.empty()) {
        out += "     cargo";
        for (size_t i = 0; i < d.cargo_kinds && 4 * i + 4 <= cargo.size(); ++i) {
            int16_t pair[2];
            std::memcpy(pair, cargo.data() + 4 * i, 4);
            out += format(" %dx%d", int(pair[0]), int(pair[1]));
        }
        out += "\n";
    }
    return out;
}

}  // namespace

std::string world_dump_text() {
    std::string out;
    out += format("clock: minute %d countdown %d game_ms %d\n", minute_counter, minute_countdown, game_clock_ms);
    const std::map<uint32_t, std::string> names = object_names();
    const craft_record* pc = craft_record_of(player_craft);
    out += format("player craft: %s (record %d)\n", player_craft ? reference(names, head_handle(player_craft)).c_str() : "-",
                  pc ? int(pc->owner_slot) : -1);
    const craft_record* carrier_record = craft_record_at(0);
    out += format("player transition: mode %d countdown %d carrier slot %d status %d\n", transit_mode,
                  int(transit_countdown), carrier_record ? int(carrier_record->slot_state) : -1,
                  gamer ? int(gamer->carrier_status) : -1);
    // Where the run stands: the screen the next frame shows and its order letter.
    // and the crew messages still waiting to be spoken.
    const object_list<crew_message>* waiting = gamer ? gamer->message_list() : nullptr;
    out += format("player screen: %d message \"%.*s\" return %d gamer status %d crew messages %d\n",
                  int(active_screen), int(strnlen(screen_message, sizeof screen_message)), screen_message,
                  int(return_screen), gamer ? int(gamer->status) : -1, waiting ? int(waiting->count()) : -1);
    if (pc) {
        const vec3d forward = pc->transform.axis(0);
        out += format("player flight: throttle %d percent %d engines %d thrust %d/%d demands (%d, %d, %d) facing %s\n",
                      int(pc->current_speed), int(pc->throttle_percent), int(pc->engines_on), pc->flight_state & 1,
                      int(pc->flight_state_2), int(pc->control_axes[0]), int(pc->control_axes[1]),
                      int(pc->control_axes[2]), vec(forward).c_str());
        out += format("player target %s designated %s\n", reference(names, pc->craft_target).c_str(),
                      reference(names, designated_target).c_str());
        const dynamic* aimed = dynamic_resolve(pc->craft_target);
        out += format("player energy %d solar %d shield level %d command %d weapon %d store %d fuel %d"
                      " target identification %d\n",
                      int(pc->energy), int(pc->solar_power), int(pc->shield_level), int(pc->shield_command),
                      int(pc->weapon_energy), int(pc->power_store), int(pc->fuel),
                      aimed ? int(aimed->identification) : -1);
        if (const craft_record* carrier = craft_record_at(0)) {
            out += "carrier probes:";
            for (const probe_slot& p : carrier->probes)
                out += format(" %d/%d%s", int(p.item), int(p.state), dynamic_resolve(p.object) ? "*" : "");
            out += "\n";
        }
        if (gamer) {
            // The first fighters: each record's slot state (0 aboard, 1 out),
            // the gamer's status of it (6 ready, 7 readying, 10 out) and the
            // holding countdown.
            out += "player fighters:";
            for (int fc = 0; fc < 4; ++fc)
                if (const craft_record* r = craft_record_at(fc + 1))
                    out += format(" FC-%d %d/%d/%d", fc + 1, int(r->slot_state), int(gamer->fc[fc].status),
                                  int(r->landing_hold_ms));
            out += "\n";
        }
        if (gamer)
            out += format("player medals %d %d %d %d %d %d %d %d\n", int(gamer->campaign_counters[0]),
                          int(gamer->campaign_counters[1]), int(gamer->campaign_counters[2]),
                          int(gamer->campaign_counters[3]), int(gamer->campaign_counters[4]),
                          int(gamer->campaign_counters[5]), int(gamer->campaign_counters[6]),
                          int(gamer->campaign_counters[7]));
        if (pc->is_commander_body()) {
            // On foot: the person's health and FF gauge, the gesture step,
            // the station visit (kind/clock) and its cooldown, and whether
            // the body and the craft it left hold an item manager.
            const PERSON_CLASS* self = gamer ? gamer->person(0) : nullptr;
            const dynamic* left = dynamic_resolve(pc->home);
            out += format("player on foot: health %d ff %d gesture %d/%d station %d/%d cooldown %d items %d left %d\n",
                          self ? int(self->health) : -1, self ? int(self->fatigue) : -1, int(pc->gesture_step),
                          int(pc->gesture_timer), int(pc->station_refill), int(pc->station_use),
                          int(pc->station_service_ms), item_manager_of(*pc) ? 1 : 0,
                          left && item_manager_of(*left) ? 1 : 0);
            // The body's posture, whether it stands and on what, the status
            // text the HUD shows, where it is in the frame of what it stands
            // on (else of the craft it left: x ahead, y right, z up) and the
            // item in its hand (-1 none).
            const dynamic* under = dynamic_resolve(pc->standing_on);
            const dynamic* frame = under ? under : left;
            const vec3d local =
                frame ? obj_transform_unrotate(vec3d_sub(pc->position, frame->position), frame->transform) : vec3d();
            const zrItemMgr* items = item_manager_of(*pc);
            out += format("player body: posture %d landed %d on %s status \"%s\" local %s hand %d\n",
                          fp_posture(*pc), int(pc->landed), reference(names, pc->standing_on).c_str(),
                          person_state(*pc).movement_text.c_str(), vec(local).c_str(),
                          items ? items->held_item() : -1);
        }
    }
    for (int i = 0; i < region_count; ++i) {
        region& r = regions[i];
        int statics = 0;
        if (const object_group* g = group_from_handle(r.group))
            for (object_head* s = head_resolve(g->statics); s; s = head_resolve(s->next)) ++statics;
        out += format("region %d %s: loaded %d surface %d locations %d statics %d wings %d probe coverage %d\n", i,
                      r.name(), int(r.loaded), int(r.surface_kind), int(r.location_count), statics, int(r.wing_count),
                      r.loaded ? int(probe_coverage(r)) : 0);
        int n = 0;
        for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next), ++n) {
            const class_entry* entry = class_tree_from_handle(d->class_entry);
            out += format("  #%d %s \"%s\" class %s\n", n, reference(names, head_handle(d)).c_str(),
                          d->display_name(false), entry && entry->name ? entry->name.get() : "-");
            out += format("     position %s speed %.1f velocity %s radius %.1f\n", vec(d->position).c_str(),
                          double(d->speed), vec(d->velocity).c_str(), double(d->radius));
            out += format("     life %d race %d caste %d owner %d script %d order %d state %d flags 0x%x bits 0x%x"
                          " events 0x%x shield %d/%d armour %d/%d\n",
                          int(d->life), int(d->race), int(d->caste), int(d->owner_slot), int(d->script_id()),
                          int(d->order), int(d->state), unsigned(d->flags), unsigned(d->state_bits),
                          unsigned(d->event_bits), int(d->shield), int(d->shield_max), int(d->armour),
                          int(d->armour_max));
            out += format("     target %s goal %s leader %s home %s orbit %s gate %s goal_region %d\n",
                          reference(names, d->target).c_str(), reference(names, d->goal).c_str(),
                          reference(names, d->leader).c_str(), reference(names, d->home).c_str(),
                          reference(names, d->orbit_centre).c_str(), reference(names, d->route_gate).c_str(),
                          int(d->goal_region));
            // A person's crew id (-1 none) and the gesture it is at (step/timer
            // left), so a run shows who answers whom.
            if (d->is_person())
                out += format("     person %d gesture %d/%d\n", int(d->person_id), int(d->gesture_step),
                              int(d->gesture_timer));
            // A cloak at work or cloak tactics: its state (0 off, 1 engaging,
            // 2 on, 3 disengaging, 4 re-engaging), the tactics byte and the
            // flicker time left.
            if (d->cloak_state != 0 || d->cloak_tactics != 0)
                out += format("     cloak %d tactics 0x%x flicker %d\n", int(d->cloak_state), unsigned(d->cloak_tactics),
                              int(d->cloak_flicker_ms));
            // A networked object's id, and whether another machine masters it.
            if (d->mp_id != 0)
                out += format("     net %d%s\n", int(d->mp_id), (d->flags & object_remote) ? " copy" : "");
            out += bays_and_cargo(names, *d);
        }
        // The region's rounds and blast fragments in flight, counted by
        // class in list order.
        std::vector<std::pair<std::string, int>> shots;
        for (object_core* s = static_cast<object_core*>(head_resolve(r.shots)); s;
             s = static_cast<object_core*>(head_resolve(s->next))) {
            const size_t index = size_t(s->class_index);
            const std::string name = index < object_class_list.size() ? object_class_list[index].name.c_str() : "-";
            auto same = std::find_if(shots.begin(), shots.end(), [&](const auto& c) { return c.first == name; });
            if (same == shots.end()) shots.emplace_back(name, 1);
            else ++same->second;
        }
        if (!shots.empty()) {
            out += "  shots:";
            for (const auto& [name, count] : shots) out += format(" %s x%d", name.c_str(), count);
            out += "\n";
        }
    }
    for (auto [title, queue] : {std::pair{"minute events", minute_event_queue}, std::pair{"timed events", timed_event_queue}}) {
        out += format("%s:\n", title);
        for (const event* e = queue; e; e = e->next)
            out += format("  %s at %d param %d id %d\n", event_type_name(e->type), e->time, e->param, int(e->id));
    }
    out += format("objectives: %d current %d phase %d next %d\n", int(mission_objectives.objectives.size()),
                  mission_objectives.current, mission_objectives.phase, mission_objectives.next_time);
    return out;
}
