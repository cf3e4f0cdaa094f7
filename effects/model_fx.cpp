#include "effects/model_fx.h"

#include <algorithm>

#include "render/render.h"

model_fx_record model_fx_log;
std::vector<zrFastJumpGateFX*> jump_gate_standins;

namespace {

void* create_jump_gate(zrModel* root) {
    auto* fx = new zrFastJumpGateFX(root);
    jump_gate_standins.push_back(fx);
    ++model_fx_log.jumpGatesMade;
    return fx;
}

void* create_anomaly(zrModel* root, int kind) {
    model_fx_log.anomalyKinds.push_back(kind);
    return new zrAnomalyFX(root, kind);
}

void delete_emitter(void* emitter) {
    auto& m = jump_gate_standins;
    m.erase(std::remove(m.begin(), m.end(), static_cast<zrFastJumpGateFX*>(emitter)), m.end());
    delete static_cast<zrFastJumpGateFX*>(emitter);
    ++model_fx_log.deleted;
}

void delete_anomaly(void* anomaly) {
    delete static_cast<zrAnomalyFX*>(anomaly);
    ++model_fx_log.deleted;
}

}  // namespace

void model_fx_register() {
    model_effects.createJumpGate = create_jump_gate;
    model_effects.createAnomaly = create_anomaly;
    model_effects.deleteEmitter = delete_emitter;
    model_effects.deleteAnomaly = delete_anomaly;
}
