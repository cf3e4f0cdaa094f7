// Stand-in of the model node effects (see node_effects.h), kept per model
// handle, so a deleted model's effect is never found again.
#include "render/model/node_effects.h"

#include <unordered_map>

#include "render/model/model.h"

namespace {

struct node_effect {
    int kind = 0;
    float duration_ms = 0;
    float elapsed_ms = 0;
    int flag = 0;
};

std::unordered_map<uint32_t, node_effect>& effects() {
    static std::unordered_map<uint32_t, node_effect> table;
    return table;
}

uint32_t key_of(const zrModel* model) { return model ? model->handle().raw : 0; }

node_effect* find(const zrModel* model) {
    const uint32_t key = key_of(model);
    if (!key || !zrModel::fromHandle(model->handle())) return nullptr;
    auto it = effects().find(key);
    return it == effects().end() ? nullptr : &it->second;
}

node_effect* make(zrModel* model) {
    const uint32_t key = key_of(model);
    if (!key) return nullptr;
    // Entries of deleted models go when a new one is made.
    for (auto it = effects().begin(); it != effects().end();) {
        if (!zrModel::fromHandle(platform::handle32{it->first})) it = effects().erase(it);
        else ++it;
    }
    return &effects()[key];
}

}  // namespace

void node_effect_start(zrModel* model, int kind, float, int, const char*) {
    if (node_effect* e = make(model)) {
        e->kind = kind;
        e->elapsed_ms = 0;
    }
}

void node_effect_duration(zrModel* model, float seconds) {
    if (node_effect* e = find(model) ? find(model) : make(model)) e->duration_ms = seconds * 1000.0f;
}

void node_effect_advance(zrModel* model, int32_t ms) {
    if (node_effect* e = find(model); e && ms > 0) e->elapsed_ms += float(ms);
}

float node_effect_progress(const zrModel* model) {
    const node_effect* e = find(model);
    if (!e || e->kind == 0) return 1.0f;
    return e->duration_ms <= 0 ? 1.0f : e->elapsed_ms / e->duration_ms;
}

void node_effect_flag(zrModel* model, int flag) {
    if (node_effect* e = find(model) ? find(model) : make(model)) e->flag = flag;
}

int node_effect_flag_of(const zrModel* model) {
    const node_effect* e = find(model);
    return e ? e->flag : 0;
}

void node_effects_reset() { effects().clear(); }
