// The minute elapse: five calls make one game minute of the command state,
// each doing one phase of the work (clock and systems, the crew's own
// minute, the craft, medicine and escapees, the officers' checks), then the
// steps every call ends with: evacuation, movement, the healing device.
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/crew_classes.h"
#include "player/gamer.h"

bool GAMER_CLASS::crew_suspended() const { return mode == 2 && capital_command != 1 && instant_action != 0; }

namespace {

int ready_marines(const GAMER_CLASS& g) {
    int n = 0;
    for (int slot = 77; slot < 117; ++slot) n += (g.person(slot)->flags() & person_ready) ? 1 : 0;
    return n;
}

PERSON_CLASS* spare(const GAMER_CLASS& g, int i) { return person_handles.resolve(g.system_engineers[20 + i]); }

}  // namespace

int16_t GAMER_CLASS::elapse_minute() {
    const bool suspended = crew_suspended();
    const AssetClass* a = asset_class();
    int16_t result = 0;
    switch (gamer_phase) {
    case 0:
        ++clock_minutes;
        ++minutes_played;
        if (--date_countdown <= 0) {
            log_date_line();
            date_countdown = 1440;
        }
        result = static_cast<int16_t>(systems_step());
        markets::drift_all(1);
        break;
    case 1:
        if (suspended) break;
        marine_ready_change = static_cast<int16_t>(ready_marines(*this));
        for (int slot = 0; slot < personnel_slot_count; ++slot) person(slot)->update();
        for (int i = 0; i < 10; ++i)
            if (PERSON_CLASS* p = spare(*this, i)) p->update();
        marine_ready_change = static_cast<int16_t>(marine_ready_change - ready_marines(*this));
        if (marine_ready_change < 0 && person(5)->duty == duty_code::on_station) queue_message(5, 308);
        break;
    case 2: {
        const int fcs = a ? std::min(a->fc_count(), 16) : 0;
        const int scs = a ? std::min(a->sc_count(), 16) : 0;
        const int ocs = a ? std::min(a->oc_count(), 16) : 0;
        for (int f = 0; f < fcs; ++f) fc_readying_step(f, 1);
        for (int s = 0; s < scs; ++s) sc_repair_step(s);
        for (int o = 0; o < ocs; ++o) oc_repair_step(o);
        for (drone_record& drone : drones) drone.collect();
        break;
    }
    case 3:
        if (suspended) break;
        medical_step();
        result = static_cast<int16_t>(escapees_step());
        pay_step();
        update_rank();
        break;
    case 4:
        // The court-martial test of this phase is left out: where it stands
        // its guard never lets it run, so violations do not change the
        // status in the minute step.
        if (suspended) break;
        department_checks();
        if (items[443] > 0 && static_cast<int>(rand_float(10)) == 0 && special_item_state(443) == 2) {
            std::vector<int> worn;
            for (int c = 0; c < 65; ++c)
                if (components[c].condition < 100) worn.push_back(c);
            if (!worn.empty()) {
                const int pick = static_cast<int>(rand_float(static_cast<float>(worn.size())));
                components[worn[static_cast<size_t>(std::min<int>(pick, static_cast<int>(worn.size()) - 1))]].restore();
            }
        }
        break;
    default:
        break;
    }

    if (environment_state == 4)
        for (int slot = 0; slot < personnel_slot_count; ++slot) person(slot)->evacuation_step();
    if (!suspended)
        for (int slot = 0; slot < personnel_slot_count; ++slot)
            if (rand_float(5) < 3) person(slot)->move_step();
    for (int i = 0; i < 10; ++i)
        if (PERSON_CLASS* p = spare(*this, i)) p->move_step();
    gamer_phase = static_cast<int16_t>((gamer_phase + 1) % 5);
    if (clock_minutes % 5 == 0 && items[442] > 0 && special_item_state(442) == 2) {
        for (int slot = 0; slot < 157; ++slot) {
            PERSON_CLASS* p = person(slot);
            p->set_healing(1);
            if (p->fatigue > 0) --p->fatigue;
        }
    }
    return result;
}
