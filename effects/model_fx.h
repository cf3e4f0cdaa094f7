#pragma once
// The effect objects that a model makes when it is loaded by a special name:
// the jump gate's swirl (a real fast-particle system, effects/fast_glow.h)
// and stand-ins for the black hole, wormhole and flux anomalies, which only
// record that they were made and deleted until the anomalies exist.
#include <vector>

class zrModel;

class zrAnomalyFX {
public:
    zrAnomalyFX(zrModel* root, int kind) : root(root), kind(kind) {}
    zrModel* root;
    int kind;  // 1 black hole, 2 flux, 3 wormhole
};

// What the anomaly stand-ins saw since the last reset.
struct model_fx_record {
    std::vector<int> anomalyKinds;  // in the order they were made
    int deleted = 0;
};
extern model_fx_record model_fx_log;

// Fills the model's effect hooks (start-up does this once).
void model_fx_register();
