#include "effects/model_fx.h"

#include "effects/fast_glow.h"
#include "render/render.h"

namespace {

// The swirl is managed and drawn with the gate: the model's draw captures
// the camera for the systems attached to it.
void* create_jump_gate(zrModel* root) {
    auto* fx = new zrFastJumpGateFX(root);
    zrFastParticleManager::instance()->add(fx);
    root->addFastParticles(fx);
    return fx;
}

// The model keeps it and draws it with itself; the manager lists it for
// the device's release and restore.
void* create_anomaly(zrModel*, int kind) {
    if (kind < 1 || kind > 3) return nullptr;
    return new zrAnomalyFX(kind);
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

void delete_anomaly(void* anomaly) { delete static_cast<zrAnomalyFX*>(anomaly); }

}  // namespace

void model_fx_register() {
    model_effects.createJumpGate = create_jump_gate;
    model_effects.createAnomaly = create_anomaly;
    model_effects.deleteEmitter = delete_emitter;
    model_effects.deleteAnomaly = delete_anomaly;
    render_import.drawAnomaly = [](void* anomaly, int pass) {
        if (anomaly) static_cast<zrAnomalyFX*>(anomaly)->draw(pass != 0);
    };
}
