#include "effects/model_fx.h"

#include "effects/fast_glow.h"
#include "render/render.h"

model_fx_record model_fx_log;

namespace {

// The swirl is managed and drawn with the gate: the model's draw captures
// the camera for the systems attached to it.
void* create_jump_gate(zrModel* root) {
    auto* fx = new zrFastJumpGateFX(root);
    zrFastParticleManager::instance()->add(fx);
    root->addFastParticles(fx);
    return fx;
}

void* create_anomaly(zrModel* root, int kind) {
    model_fx_log.anomalyKinds.push_back(kind);
    return new zrAnomalyFX(root, kind);
}

void delete_emitter(void* emitter) {
    auto* fx = static_cast<zrFastJumpGateFX*>(emitter);
    zrFastParticleManager::instance()->remove(fx);
    // The model is letting go of it; the gate must not edit the model's
    // list while the model walks it.
    if (fx->ownerModel) fx->ownerModel->removeFastParticles(fx);
    fx->ownerModel = nullptr;
    delete fx;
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
