// State blocks: recorded states captured from and applied to a device.
#include "platform/gpu/gpu.h"

namespace gpu {

// Keeps one entry for each what, stage and type. Recording the same state again replaces its value
// but keeps its place in the order.
void state_block::record(kind what, int stage, int type, uint32_t value) {
    for (entry& e : entries_) {
        if (e.what == what && e.stage == stage && e.type == type) {
            e.value = value;
            return;
        }
    }
    entries_.push_back({what, stage, type, value});
}

// Refreshes only the values of states already recorded; it adds no entries, so an empty block
// stays empty.
void state_block::capture(const device& d) {
    for (entry& e : entries_) {
        switch (e.what) {
            case kind::render: e.value = d.get_render_state(e.type); break;
            case kind::stage: e.value = d.get_texture_stage_state(e.stage, e.type); break;
            case kind::sampler: e.value = d.get_sampler_state(e.stage, e.type); break;
            // The texture's id is kept as a plain number in the shared value field, and apply
            // turns it back into a surface_id.
            case kind::texture: e.value = uint32_t(d.texture(e.stage)); break;
        }
    }
}

// Sets the states in the order they were first recorded, and leaves states without an entry alone.
void state_block::apply(device& d) const {
    for (const entry& e : entries_) {
        switch (e.what) {
            case kind::render: d.set_render_state(e.type, e.value); break;
            case kind::stage: d.set_texture_stage_state(e.stage, e.type, e.value); break;
            case kind::sampler: d.set_sampler_state(e.stage, e.type, e.value); break;
            case kind::texture: d.set_texture(e.stage, surface_id(e.value)); break;
        }
    }
}

}  // namespace gpu
