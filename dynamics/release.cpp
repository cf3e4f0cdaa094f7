// What an object owns, freed before the record is freed or reused.
#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/object.h"

platform::handle32 object_id_table[object_id_table_size];
platform::handle32 dock_target;
platform::handle32 last_launched;

void dynamic::release(bool keep_inventory) {
    // The person's on-foot movement record has no owned form in this record
    // (its values live inline), so there is nothing to free for it.
    block_free_chain(attached);
    if (shockwave_reference != 0) {
        if (dynamics_import.sfx_remove) dynamics_import.sfx_remove(shockwave_reference);
        shockwave_reference = 0;
    }
    if (model && dynamics_import.release_model_effects) dynamics_import.release_model_effects(this);
    if (!keep_inventory) {
        if (items) {
            if (items_release) items_release(items, model_handles().resolve(model));
            items = {};
        }
        free_model();
    }
    model = {};
    for (platform::handle32* owned : {&bay_craft, &missile_stock, &tubes, &turrets, &tracked, &patrol_regions,
                                      &patrol_objects, &path_points, &avoid_points, &bay_slots, &mounts}) {
        block_free(*owned);
    }
    block_free_chain(impact_marks);
    free_relations();
    for (platform::handle32* text : {&text_1, &custom_name, &text_3, &text_4, &text_5, &script, &cargo, &inventory}) {
        block_free(*text);
    }
    // The multiplayer record's one owned block: the last status message sent.
    block_free(mp_status_copy);
    // The fleet's command-state record kept inside a craft that left the fleet.
    block_free(kept_record);
    kept_record_kind = 0;
}

