#pragma once
// The node transition effects of a model tree (jump transit, cloak fades,
// transporter fades, the dissolve of a body) and the effect anchor that
// effects attached to a model hold. The setters are members of zrModel
// (render/model/model.h); this header has the clock and the drawing's side.
//
// One rule keeps effects ending without a display: the clock step runs once
// per frame on every drawn root (from the model draw) and once per world
// tick on a model the draw has not reached since the last tick
// (`node_effect_tick`), so on a server, where nothing is drawn, every
// effect still runs its course.
#include <cstdint>

class zrModel;
class zrMesh;

// A small record shared by a node and its owned children; effects following
// the model raise `refCount`. Freed when `node` is null and `refCount` 0.
struct EffectAnchor {
    zrModel* node = nullptr;
    int32_t refCount = 0;
};
// An effect lets go of an anchor it held.
void effect_anchor_release(EffectAnchor* anchor);

// The millisecond clock the effects run on (the system's free-running one);
// tests set their own.
extern uint32_t (*node_effect_clock)();

// While 0, drawing a model leaves its effect clock alone: a HUD page that
// pictures an object already drawn in the world this frame clears it, so
// the object's effects do not run twice as fast. Normally 1.
extern int model_draw_switch;

// The per-frame clock of a root: starts, ramps and ends its effect.
void node_effect_clock_step(zrModel* root);
// The world tick's side: the clock step unless the draw ran it since the last tick.
void node_effect_tick(zrModel* root);
// Seconds since the node's own effect start (the unsigned millisecond difference).
float node_effect_time(const zrModel* node);
// The ramp coordinates of a node's mesh for the axis its effect needs,
// rebuilt only when that axis changes.
void node_effect_ramp_coordinates(zrModel* node);
// The effect draw of a visible node; `opaquePass` goes to an ordinary mesh draw.
void node_effect_draw(zrModel* node, bool opaquePass);
// The jump transit's flare: four vertices (x, y, z, ARGB colour, u, v; 24
// bytes) around `origin` in view space for the flare step B (1-31).
struct node_effect_flare_vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(node_effect_flare_vertex) == 24);
class zrVector;
void node_effect_flare_quad(int B, const zrVector& origin, node_effect_flare_vertex out[4]);
// The last ramp level written (process-wide).
int node_effect_ramp_level();
// The root's part of the destructor: the ramp texture and the anchor go.
void node_effects_release(zrModel* node);

// Forgets the ramp counters (tests).
void node_effects_reset();
