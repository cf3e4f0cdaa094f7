#pragma once
// Stand-ins for the effect objects that a model makes when it is loaded by a
// special name (the jump gate; black hole, wormhole and flux anomalies).
// They only record that they were made and deleted; the special-effects
// issue replaces them with the real effects behind the same model hooks.
#include <vector>

class zrModel;

class zrFastJumpGateFX {
public:
    explicit zrFastJumpGateFX(zrModel* root) : root(root) {}
    zrModel* root;
};

class zrAnomalyFX {
public:
    zrAnomalyFX(zrModel* root, int kind) : root(root), kind(kind) {}
    zrModel* root;
    int kind;  // 1 black hole, 2 flux, 3 wormhole
};

// What the stand-ins saw since the last reset.
struct model_fx_record {
    int jumpGatesMade = 0;
    std::vector<int> anomalyKinds;  // in the order they were made
    int deleted = 0;
};
extern model_fx_record model_fx_log;
// The jump gates' stand-ins that are alive.
extern std::vector<zrFastJumpGateFX*> jump_gate_standins;

// Fills the model's effect hooks (start-up does this once).
void model_fx_register();
